// SPDX-License-Identifier: GPL-3.0-or-later
// speech-dispatcher's voice against a private service (testsupport/SpeechdService.h) whose sound
// goes into the null sink of scripts/with-pulse.sh, recorded from its monitor:
//
//     scripts/with-pulse.sh build/bench_speechd [RUNS]
//
// - Play to first sound: from Speak to the first sound in the recording, and to the first word
//   reported, after a silence;
// - each word reported minus the heard start of that word in the recording, for words that
//   follow a pause ("one, two, three, ..."), so that each start is the end of a silence of 60 ms
//   or more: median and p95.
// Figures in docs/SPEECH.md.

#include "components/speech/SpeechEngines.h"
#include "components/speech/TTS.h"
#include "testsupport/SinkRecorder.h"
#include "testsupport/SpeechTestUtil.h"
#include "testsupport/SpeechdService.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

constexpr int kRate = 22050;
constexpr int kWindow = kRate / 200; // 5 ms
constexpr int kLoud = 300;
const QString kVoice = QStringLiteral("speechd:espeak-ng/English (America)");

std::vector<bool> SoundWindows(const std::vector<qint16> &s) {
    std::vector<bool> out;
    for (size_t i = 0; i + kWindow <= s.size(); i += kWindow) {
        int peak = 0;
        for (size_t j = i; j < i + kWindow; ++j)
            peak = std::max(peak, std::abs(int(s[j])));
        out.push_back(peak >= kLoud);
    }
    return out;
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (qEnvironmentVariableIsEmpty("LECTAVO_PULSE_SINK")) {
        std::fprintf(stderr, "run under scripts/with-pulse.sh\n");
        return 2;
    }
    PrivateSpeechd service;
    QString why;
    if (!service.Start(&why)) {
        std::fprintf(stderr, "no speech-dispatcher: %s\n", qPrintable(why));
        return 2;
    }
    TTTS tts(MakeSpeechEngines(), MakeNullAudioOutput(1));
    tts.SetModeName(kVoice);
    tts.SetActive(true);
    EventLog log(tts);

    std::vector<double> toSound;
    std::vector<double> toWord;
    std::vector<double> markMinusHeard;
    const QString counting = QStringLiteral("one, two, three, four, five, six, seven, eight.");
    for (int run = 0; run < runs; ++run) {
        SinkRecorder rec(kRate);
        if (!rec.Start(200))
            return 3;
        std::vector<qint64> reportedMs;
        const auto connection = QObject::connect(&tts, &TTTS::OnWordPosition, &app,
                                                 [&] { reportedMs.push_back(rec.Now()); });
        const int done = log.Done();
        QTest::qWait(300);
        const qint64 speakMs = rec.Now();
        tts.Speak(counting);
        if (!QTest::qWaitFor([&] { return log.Done() > done; }, 20000))
            return 4;
        QTest::qWait(300);
        QObject::disconnect(connection);
        const std::vector<bool> heard = SoundWindows(rec.Stop());
        // Word starts: sound after 60 ms of silence (the first sound too).
        std::vector<double> starts;
        for (size_t i = 0, quiet = 12; i < heard.size(); ++i) {
            if (heard[i] && quiet >= 12)
                starts.push_back(double(i) * 5.0);
            quiet = heard[i] ? 0 : quiet + 1;
        }
        if (starts.empty() || reportedMs.empty())
            continue;
        toSound.push_back(starts.front() - double(speakMs));
        toWord.push_back(double(reportedMs.front() - speakMs));
        for (const qint64 r : reportedMs) {
            const auto nearest =
                std::min_element(starts.begin(), starts.end(), [&](double a, double b) {
                    return std::abs(a - double(r)) < std::abs(b - double(r));
                });
            markMinusHeard.push_back(double(r) - *nearest);
        }
    }
    std::printf("runs %d, words %zu\n", runs, markMinusHeard.size());
    std::printf("Speak to first sound heard: median %.1f ms, p95 %.1f ms\n", Quantile(toSound, 0.5),
                Quantile(toSound, 0.95));
    std::printf("Speak to first word reported: median %.1f ms, p95 %.1f ms\n",
                Quantile(toWord, 0.5), Quantile(toWord, 0.95));
    std::printf("word reported minus heard start: median %.1f ms, p95 %.1f ms, min %.1f, max "
                "%.1f\n",
                Quantile(markMinusHeard, 0.5), Quantile(markMinusHeard, 0.95),
                Quantile(markMinusHeard, 0.0), Quantile(markMinusHeard, 1.0));
    tts.SetActive(false);
    service.Stop();
    std::fflush(stdout);
    std::_Exit(0);
}
