// SPDX-License-Identifier: GPL-3.0-or-later
// Records what the speech component plays, for the load benchmark (bench/speech/bench_load.sh,
// which runs this under scripts/with-pulse.sh with busy processes beside it and analyses the
// files with analyse_load.py).
//
//     bench_load OUTDIR
//
// Three recordings of the null sink's monitor (parec, raw s16le mono at the engine's rate), each
// next to the sound the engine made for the same texts (the WAV output: the reference):
//   reading  a page of prose read sentence by sentence, the next sentence spoken from the end
//            report as the reading controller does
//   pause    a long text paused for 600 ms after a few words, then to its end
//   stop     a long text stopped (AudioReset) after a few words
// For each, OUTDIR/NAME.ref.raw, OUTDIR/NAME.rec.raw and OUTDIR/NAME.txt (one "key value" a
// line: sentence starts as stream samples, the heard position at the pause or stop call, the
// output's period).

#include "components/speech/AudioOutput.h"
#include "components/speech/EspeakEngine.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/TTS.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace lectavo;

namespace {

constexpr int kRate = 22050;

const QString kProse = QStringLiteral(
    "The library stood at the end of a narrow street, where the houses leaned toward each other "
    "as if to share a secret. Every morning the keeper unlocked the heavy door, lit the lamps, "
    "and opened the shutters one by one. Readers came slowly at first: a student with a stack of "
    "notes, an old man who read the same newspaper every day, a child looking for stories about "
    "the sea. By noon the long tables were full, and the only sounds were turning pages and the "
    "soft ticking of the clock above the door. The keeper liked this hour best. She walked "
    "between the shelves, straightening a book here and there, and listened to the quiet work of "
    "so many minds. In the afternoon the light moved across the floor and climbed the walls.");

const QString kLong = QStringLiteral(
    "Someone always asked for a book that could not be found, and she always found it in the "
    "end, usually in a place nobody would think to look, behind the atlases or under the "
    "counter where the lost umbrellas waited for their owners.");

QStringList Sentences(const QString &text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'.' && (i + 1 == text.size() || text[i + 1] == u' ')) {
            out.append(text.mid(start, i + 1 - start).trimmed());
            start = i + 1;
        }
    }
    return out;
}

// Runs the event loop until `signal` of `sender` has fired `count` times more, or the timeout.
template <typename Signal> bool WaitFor(TTTS &tts, Signal signal, int count, int timeoutMs) {
    QEventLoop loop;
    int seen = 0;
    const auto c = QObject::connect(&tts, signal, &loop, [&] {
        if (++seen >= count)
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return seen >= count;
}

void Sleep(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The heard position now, extrapolated from the output's last reading of it.
qint64 HeardNow(AudioOutput &out) {
    const HeardClock c = out.Clock();
    qint64 heard = c.Heard;
    if (c.Running)
        heard += qint64(double(SteadyNowNs() - c.ClockNs) * 1e-9 * out.SamplesPerSecond());
    return heard;
}

// The engine's sound for `texts`, spoken one after the other; *starts gets each text's first
// stream sample.
QByteArray Reference(const QStringList &texts, QList<qint64> *starts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ref.wav"));
    {
        TTTS tts(MakeDefaultSpeechEngine(), MakeWavAudioOutput(path));
        tts.SetActive(true);
        for (const QString &t : texts) {
            if (starts)
                starts->append(tts.Output().HeardSamples());
            tts.Speak(t);
            if (!WaitFor(tts, &TTTS::OnTextDataDone, 1, 10000))
                std::fprintf(stderr, "the reference did not finish\n");
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().mid(44);
}

class Recorder {
public:
    bool Start() {
        m_process.setProgram(QStringLiteral("parec"));
        m_process.setArguments(
            {QStringLiteral("--device=%1.monitor").arg(qEnvironmentVariable("LECTAVO_PULSE_SINK")),
             QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
             QStringLiteral("--format=s16le"), QStringLiteral("--latency-msec=10"),
             QStringLiteral("--raw")});
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_data += m_process.readAllStandardOutput(); });
        m_process.start();
        if (!m_process.waitForStarted(3000))
            return false;
        Sleep(300); // the recording runs before anything is played
        return true;
    }
    QByteArray Stop() {
        Sleep(300);
        m_process.terminate();
        m_process.waitForFinished(3000);
        m_data += m_process.readAllStandardOutput();
        return m_data;
    }

private:
    QProcess m_process;
    QByteArray m_data;
};

bool Write(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

struct Run {
    QString Name;
    QStringList Texts;
    QByteArray Reference;
    QList<qint64> Starts;
    QStringList Meta;
};

// Plays `run.texts` through the sound device while recording; `during` is called once the
// first few words were heard.
bool Play(Run &run, bool fromEndReport, const std::function<void(TTTS &, Run &)> &during) {
    run.Reference = Reference(run.Texts, &run.Starts);
    TTTS tts(MakeDefaultSpeechEngine(), MakeDeviceAudioOutput());
    tts.SetActive(true);
    if (!tts.Active()) {
        std::fprintf(stderr, "the sound device did not open: %s\n",
                     qPrintable(tts.ActivationError()));
        return false;
    }
    Recorder rec;
    if (!rec.Start()) {
        std::fprintf(stderr, "parec did not start\n");
        return false;
    }
    bool finished = true;
    if (fromEndReport) {
        for (const QString &t : run.Texts) {
            tts.Speak(t);
            if (!WaitFor(tts, &TTTS::OnTextDataDone, 1, 30000)) {
                finished = false;
                break;
            }
        }
    } else {
        int done = 0;
        QObject::connect(&tts, &TTTS::OnTextDataDone, &tts, [&done] { ++done; });
        for (const QString &t : run.Texts)
            tts.Speak(t);
        WaitFor(tts, &TTTS::OnWordPosition, 5, 10000);
        during(tts, run);
        if (done < run.Texts.size())
            finished = WaitFor(tts, &TTTS::OnTextDataDone, int(run.Texts.size()) - done, 30000);
    }
    const QByteArray recording = rec.Stop();
    if (!finished)
        std::fprintf(stderr, "%s: a text was not reported done\n", qPrintable(run.Name));
    for (qint64 s : run.Starts)
        run.Meta.append(QStringLiteral("start %1").arg(s));
    run.Meta.append(QStringLiteral("period_ms %1").arg(DeviceAudioPeriodMs()));
    run.Meta.append(QStringLiteral("rate %1").arg(kRate));
    const bool written =
        Write(run.Name + QStringLiteral(".rec.raw"), recording) &&
        Write(run.Name + QStringLiteral(".ref.raw"), run.Reference) &&
        Write(run.Name + QStringLiteral(".txt"), (run.Meta.join(u'\n') + u'\n').toUtf8());
    return finished && written && !recording.isEmpty();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: bench_load OUTDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("LECTAVO_PULSE_SINK")) {
        std::fprintf(stderr, "run under scripts/with-pulse.sh (it sets LECTAVO_PULSE_SINK)\n");
        return 2;
    }
    const QString dir = app.arguments().at(1);
    QDir().mkpath(dir);
    int rc = 0;

    Run reading{dir + QStringLiteral("/reading"), Sentences(kProse), {}, {}, {}};
    rc |= Play(reading, true, {}) ? 0 : 1;

    Run pause{dir + QStringLiteral("/pause"), {kLong}, {}, {}, {}};
    rc |= Play(pause, false,
               [](TTTS &tts, Run &run) {
                   Sleep(37); // somewhere inside a word
                   const qint64 heard = HeardNow(tts.Output());
                   tts.SetAudioPaused(true);
                   run.Meta.append(QStringLiteral("call_heard %1").arg(heard));
                   Sleep(600);
                   tts.SetAudioPaused(false);
               })
              ? 0
              : 1;

    Run stop{dir + QStringLiteral("/stop"), {kLong}, {}, {}, {}};
    rc |= Play(stop, false,
               [](TTTS &tts, Run &run) {
                   Sleep(23);
                   const qint64 heard = HeardNow(tts.Output());
                   tts.AudioReset();
                   run.Meta.append(QStringLiteral("call_heard %1").arg(heard));
                   Sleep(600);
               })
              ? 0
              : 1;

    std::fflush(nullptr);
    // Qt 6.4's PulseAudio engine may abort in its exit-time destructor: leave without it.
    std::_Exit(rc);
}
