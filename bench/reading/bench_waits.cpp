// SPDX-License-Identifier: GPL-3.0-or-later
// Processor time the main window uses while it waits for the engine: the face's message (the
// window handles events until the message ends). A scripted engine speaks at real-time pace
// into the silent clock, so the window has nothing to do but wait. Run: build/bench_waits, or
// build/bench_waits espeak for the real engine (its synthesis is counted too).
#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/speech/AudioOutput.h"
#include "components/speech/EspeakEngine.h"
#include "components/speech/ScriptedSpeechEngine.h"
#include "components/speech/TTS.h"
#include "testsupport/PortableCopy.h"
#include "testsupport/SpeechTestUtil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace lectavo;

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void Report(const char *what, double cpu, qint64 wallMs) {
    std::printf("%-40s wall %6lld ms  cpu %7.1f ms  %5.1f %% of one core\n", what,
                static_cast<long long>(wallMs), cpu * 1000, 100.0 * cpu * 1000 / double(wallMs));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    TApplication::SetErrorReporter(
        [](const QString &t) { std::printf("error: %s\n", qPrintable(t)); });
    QTemporaryDir dir;
    testing::CopyShippedCatalogue(dir.path());

    TScriptedSpeechEngine *engine = nullptr;
    TStartParams p;
    p.ProgramDir = dir.path() + u'/';
    p.ScreenSize = QSize(1024, 768);
    // "espeak": the real engine, also into the silent clock at real-time pace.
    const bool espeak = argc > 1 && QByteArray(argv[1]) == "espeak";
    p.MakeSpeech = [&engine, espeak]() -> std::unique_ptr<TTTS> {
        if (espeak)
            return std::make_unique<TTTS>(std::make_unique<TEspeakEngine>(),
                                          MakeNullAudioOutput(1.0));
        testing::ScriptedSetup setup;
        setup.Voices = QStringList{QStringLiteral("en-us"), QStringLiteral("en-gb"),
                                   QStringLiteral("fr"), QStringLiteral("de")};
        setup.AutoSpeak = true;
        setup.WordMs = 60; // 60 ms of sound per word
        return testing::MakeScriptedSpeech(setup, &engine);
    };
    TfrmMain form(p);
    form.FormCreate();

    // The face's message: about 50 words, three seconds of sound.
    QElapsedTimer wall;
    wall.start();
    double cpu = ProcessCpuSeconds();
    form.imgFaceClick();
    Report("face message", ProcessCpuSeconds() - cpu, wall.elapsed());

    return 0;
}
