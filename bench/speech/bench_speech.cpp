// SPDX-License-Identifier: GPL-3.0-or-later
// Speech timing benchmarks. Run with real sound under a PulseAudio null sink:
//
//     scripts/with-pulse.sh build/bench_speech [first|words|rtf ...]
//
//   first  Time from Speak to the first sample heard (the output's heard position), next to
//          espeak-ng's own time to its first chunk of the same text, in the same run.
//   words  Heard-word timing: for each word, the time OnWordPosition was delivered minus the
//          time its first sample was heard, over a page of prose read sentence by sentence
//          (the next sentence is spoken from the end report, as the reading controller does).
//   rtf    Synthesis speed as a real-time factor on a 2000-word text: espeak-ng alone, and
//          through the whole component into the WAV output.
//
// LECTAVO_BENCH_VOICE=NAME speaks first and words with that voice (e.g. flite:slt); first then
// also gives Speak to the first word heard (the first sound after the voice's leading pause).
//
// All times are steady-clock (SteadyNowNs). The heard time of a sample is taken from the
// output's heard position (QAudioSink::processedUSecs) and its clock.

#include "components/speech/EspeakEngine.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/SpeechPipeline.h"
#include "components/speech/TTS.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lectavo;

namespace {
// The voice the component speaks with (LECTAVO_BENCH_VOICE), or nothing for espeak-ng's default.
void UseBenchVoice(TTTS &tts) {
    const QString voice = qEnvironmentVariable("LECTAVO_BENCH_VOICE");
    if (!voice.isEmpty()) {
        tts.SetModeName(voice);
        std::printf("  voice %s\n", qPrintable(voice));
    }
}
} // namespace

namespace {

const QString kProse = QStringLiteral(
    "The library stood at the end of a narrow street, where the houses leaned toward each other "
    "as if to share a secret. Every morning the keeper unlocked the heavy door, lit the lamps, "
    "and opened the shutters one by one. Readers came slowly at first: a student with a stack of "
    "notes, an old man who read the same newspaper every day, a child looking for stories about "
    "the sea. By noon the long tables were full, and the only sounds were turning pages and the "
    "soft ticking of the clock above the door. The keeper liked this hour best. She walked "
    "between the shelves, straightening a book here and there, and listened to the quiet work of "
    "so many minds. In the afternoon the light moved across the floor and climbed the walls. "
    "Someone always asked for a book that could not be found, and she always found it in the "
    "end, usually in a place nobody would think to look. When the sun went down she rang a small "
    "bell. The readers gathered their things, thanked her, and stepped out into the evening air. "
    "Then she put out the lamps, closed the shutters, and locked the heavy door again, already "
    "wondering who would come tomorrow and what they would be looking for.");

double Ms(qint64 ns) {
    return double(ns) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double rank = p * double(v.size() - 1);
    const size_t lo = size_t(rank);
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (rank - double(lo));
}

void Summary(const char *what, const std::vector<double> &v) {
    std::printf("  %-44s n=%3zu  median %7.2f ms  p95 %7.2f ms  min %7.2f  max %7.2f\n", what,
                v.size(), Percentile(v, 0.5), Percentile(v, 0.95),
                v.empty() ? 0 : *std::min_element(v.begin(), v.end()),
                v.empty() ? 0 : *std::max_element(v.begin(), v.end()));
}

QStringList Sentences(const QString &text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((text[i] == u'.' || text[i] == u':') && (i + 1 == text.size() || text[i + 1] == u' ')) {
            out.append(text.mid(start, i + 1 - start).trimmed());
            start = i + 1;
        }
    }
    if (start < text.size() && !text.mid(start).trimmed().isEmpty())
        out.append(text.mid(start).trimmed());
    return out;
}

// A sink that notes when the first sound arrives and counts the rest; no back-pressure.
class CaptureSink final : public SpeechSink {
public:
    bool Audio(const qint16 *, qsizetype count) override {
        if (FirstNs == 0)
            FirstNs = SteadyNowNs();
        Samples += count;
        return true;
    }
    qsizetype Space() const override { return 1 << 30; }
    void Word(qsizetype, qint64) override {}
    void Finished() override {
        DoneNs = SteadyNowNs();
        Done.set_value();
    }
    std::atomic<qint64> FirstNs{0};
    qint64 Samples = 0;
    qint64 DoneNs = 0;
    std::promise<void> Done;
};

// espeak-ng alone: time from Start to its first chunk, and to the end.
struct EngineRun {
    double FirstChunkMs;
    double TotalMs;
    qint64 Samples;
};
EngineRun RunEngine(TEspeakEngine &engine, const QString &text) {
    auto sink = std::make_shared<CaptureSink>();
    std::future<void> done = sink->Done.get_future();
    const qint64 t0 = SteadyNowNs();
    engine.Start(text, SpeechSettings{}, sink);
    done.wait();
    return {Ms(sink->FirstNs - t0), Ms(sink->DoneNs - t0), sink->Samples};
}

void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits, running the event loop, until `done()` or the timeout.
template <typename F> bool PumpUntil(F done, int timeoutMs) {
    const qint64 end = SteadyNowNs() + qint64(timeoutMs) * 1'000'000;
    while (!done() && SteadyNowNs() < end) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

int BenchFirst(int trials) {
    std::printf("first: Speak to first heard sample, %d trials each, text \"Hello there.\"\n",
                trials);
    const QString text = QStringLiteral("Hello there.");
    TEspeakEngine engine;
    QString error;
    if (!engine.Open(&error)) {
        std::printf("  espeak-ng: %s\n", qPrintable(error));
        return 1;
    }
    TTTS tts(MakeDefaultSpeechEngine(), MakeDeviceAudioOutput());
    UseBenchVoice(tts);
    tts.SetActive(true);
    if (!tts.Active()) {
        std::printf("  the sound device did not open (run under scripts/with-pulse.sh)\n");
        return 1;
    }
    int done = 0;
    QObject::connect(&tts, &TTTS::OnTextDataDone, [&done] { ++done; });
    // When the text's first word was heard (its first sound).
    qint64 firstWordHeardNs = 0;
    QObject::connect(&tts, &TTTS::OnWordPosition, [&](quint32 offset) {
        if (offset == 0)
            firstWordHeardNs = tts.LastEventTiming().HeardNs;
    });
    // Warm up.
    RunEngine(engine, text);
    tts.Speak(text);
    PumpUntil([&] { return done == 1; }, 5000);
    Pump(300);

    std::vector<double> espeakFirst, afterSilence, afterReset, gapSilence, gapReset, firstWord;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < trials; ++i) {
            const EngineRun own = RunEngine(engine, text);
            espeakFirst.push_back(own.FirstChunkMs);

            const qint64 start = tts.Output().HeardSamples();
            const int doneBefore = done;
            const qint64 t0 = SteadyNowNs();
            tts.Speak(text);
            // Busy-wait on the heard clock (the UI thread is not needed for the sound).
            HeardClock c;
            const qint64 deadline = t0 + 3'000'000'000LL;
            do {
                c = tts.Output().Clock();
            } while (c.Heard <= start && SteadyNowNs() < deadline);
            const double sps = tts.Output().SamplesPerSecond();
            const qint64 firstHeardNs = c.ClockNs - qint64(double(c.Heard - start) * 1e9 / sps);
            const double ms = Ms(firstHeardNs - t0);
            (round == 0 ? afterSilence : afterReset).push_back(ms);
            (round == 0 ? gapSilence : gapReset).push_back(ms - own.FirstChunkMs);
            if (round == 0) {
                firstWordHeardNs = 0;
                PumpUntil([&] { return done > doneBefore; }, 5000);
                if (firstWordHeardNs > 0)
                    firstWord.push_back(Ms(firstWordHeardNs - t0));
                Pump(250); // silence before the next trial
            } else {
                Pump(60);
                tts.AudioReset();
                PumpUntil([&] { return done > doneBefore; }, 5000);
                Pump(100);
            }
        }
    }
    Summary("espeak-ng first chunk (from Start)", espeakFirst);
    Summary("Speak -> first heard, after silence", afterSilence);
    Summary("  minus espeak-ng first chunk", gapSilence);
    Summary("Speak -> first heard, after AudioReset", afterReset);
    Summary("  minus espeak-ng first chunk", gapReset);
    Summary("Speak -> first word heard, after silence", firstWord);
    return 0;
}

int BenchWords() {
    const QStringList sentences = Sentences(kProse);
    std::printf(
        "words: heard-word timing over %lld sentences (%d words) of prose, read sentence by "
        "sentence\n",
        qlonglong(sentences.size()), int(kProse.split(u' ', Qt::SkipEmptyParts).size()));
    TTTS tts(MakeDefaultSpeechEngine(), MakeDeviceAudioOutput());
    UseBenchVoice(tts);
    tts.SetActive(true);
    if (!tts.Active()) {
        std::printf("  the sound device did not open (run under scripts/with-pulse.sh)\n");
        return 1;
    }
    std::vector<double> late, lateDone;
    int next = 0;
    bool finished = false;
    QObject::connect(&tts, &TTTS::OnWordPosition, [&](quint32) {
        const auto &t = tts.LastEventTiming();
        late.push_back(Ms(t.DeliveredNs - t.HeardNs));
    });
    QObject::connect(&tts, &TTTS::OnTextDataDone, [&] {
        const auto &t = tts.LastEventTiming();
        lateDone.push_back(Ms(t.DeliveredNs - t.HeardNs));
        if (next < sentences.size())
            tts.Speak(sentences[next++]);
        else
            finished = true;
    });
    const qint64 t0 = SteadyNowNs();
    tts.Speak(sentences[next++]);
    PumpUntil([&] { return finished; }, 600'000);
    std::printf("  read in %.1f s\n", Ms(SteadyNowNs() - t0) / 1000);
    Summary("OnWordPosition delivered - word heard", late);
    Summary("OnTextDataDone delivered - last sample heard", lateDone);
    return 0;
}

int BenchRtf() {
    QString text;
    int words = 0;
    while (words < 2000) {
        for (const QString &w : kProse.split(u' ', Qt::SkipEmptyParts)) {
            if (words == 2000)
                break;
            text += w + u' ';
            ++words;
        }
    }
    std::printf("rtf: synthesis speed on a %d-word text (%lld characters)\n", words,
                qlonglong(text.size()));
    TEspeakEngine engine;
    QString error;
    if (!engine.Open(&error)) {
        std::printf("  espeak-ng: %s\n", qPrintable(error));
        return 1;
    }
    const EngineRun run = RunEngine(engine, text);
    const double audioMs = double(run.Samples) * 1000.0 / engine.SampleRate();
    std::printf("  espeak-ng alone:          %.1f s of speech in %.0f ms: real-time factor %.4f "
                "(%.0fx faster than real time)\n",
                audioMs / 1000, run.TotalMs, run.TotalMs / audioMs, audioMs / run.TotalMs);

    QTemporaryDir dir;
    TTTS tts(MakeDefaultSpeechEngine(),
             MakeWavAudioOutput(dir.filePath(QStringLiteral("rtf.wav"))));
    tts.SetActive(true);
    bool done = false;
    QObject::connect(&tts, &TTTS::OnTextDataDone, [&done] { done = true; });
    const qint64 t0 = SteadyNowNs();
    tts.Speak(text);
    PumpUntil([&] { return done; }, 120'000);
    const double ms = Ms(SteadyNowNs() - t0);
    const double heardMs = double(tts.Output().HeardSamples()) * 1000.0 / 22050;
    std::printf("  component into wav output: %.1f s of speech in %.0f ms: real-time factor %.4f "
                "(%.0fx faster than real time)\n",
                heardMs / 1000, ms, ms / heardMs, heardMs / ms);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList what = app.arguments().mid(1);
    if (what.isEmpty())
        what = {QStringLiteral("first"), QStringLiteral("words"), QStringLiteral("rtf")};
    int rc = 0;
    for (const QString &w : what) {
        if (w == QLatin1String("first"))
            rc |= BenchFirst(20);
        else if (w == QLatin1String("words"))
            rc |= BenchWords();
        else if (w == QLatin1String("rtf"))
            rc |= BenchRtf();
        else {
            std::fprintf(stderr, "unknown benchmark %s (first, words, rtf)\n", qPrintable(w));
            return 2;
        }
        std::fflush(stdout);
    }
    // Qt 6.4's PulseAudio engine may abort in its exit-time destructor (it disconnects without
    // its main loop's lock): leave without the exit-time destructors.
    std::fflush(nullptr);
    std::_Exit(rc);
}
