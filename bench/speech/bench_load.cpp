// SPDX-License-Identifier: GPL-3.0-or-later
// Records what the speech component plays, for the load benchmark (bench/speech/bench_load.sh,
// which runs this under scripts/with-pulse.sh with busy processes beside it and analyses the
// files with analyse_load.py).
//
//     bench_load OUTDIR
//
// LECTAVO_BENCH_VOICE=NAME reads with that voice (e.g. flite:slt) instead of espeak-ng's default.
//
// Three recordings of the null sink's monitor (parec, raw s16le mono at the engine's rate):
//   reading  a page of prose read sentence by sentence, the next sentence spoken from the end
//            report as the reading controller does
//   pause    a long text paused for 600 ms after a few words, then to its end
//   stop     a long text stopped (AudioReset) after a few words
//   stalls   the reading again, the sound server stopped (SIGSTOP) for 150 ms every 1.5 s, as a
//            busy machine now and then leaves it unscheduled (LECTAVO_PULSE_PID names it)
// For each, in OUTDIR:
//   NAME.rec.raw     the recording
//   NAME.stream.raw  every sample the sound device output took from the component, in order
//                    (what the recording must hold, with nothing but silence inserted)
//   NAME.txt         one "key value..." a line: "start S" (a text's first stream sample),
//                    "word S NS" (a word's stream sample and when OnWordPosition was delivered),
//                    "chunk BYTES NS" (the recording had BYTES when a piece of it arrived at NS),
//                    "call_ns NS" and "call_heard S" (the pause or stop call and the heard
//                    position then), "restarts N" and "restart_ns NS" (the output restarted a
//                    stream it took for stalled, from its log), "finished 0|1" (every text was
//                    reported done), "rate", "period_ms".
// All times are SteadyNowNs().

#include "components/speech/AudioOutput.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/TTS.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <utility>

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

// Every sample the output takes from the component, kept in order (the source side of a
// TeeOutput).
class TeeSource final : public SampleSource {
public:
    explicit TeeSource(SampleSource *inner) : m_inner(inner) {}
    qsizetype Read(qint16 *samples, qsizetype max) override {
        const qsizetype got = m_inner->Read(samples, max);
        std::lock_guard lock(m_mutex);
        m_taken.append(reinterpret_cast<const char *>(samples), got * qsizetype(sizeof(qint16)));
        return got;
    }
    void Heard(qint64 heard, qint64 clockNs) override { m_inner->Heard(heard, clockNs); }
    QByteArray Taken() {
        std::lock_guard lock(m_mutex);
        return m_taken;
    }

private:
    SampleSource *m_inner;
    std::mutex m_mutex;
    QByteArray m_taken;
};

// The sound device output, unchanged, with a copy of the stream it plays.
class TeeOutput final : public AudioOutput {
public:
    explicit TeeOutput(std::unique_ptr<AudioOutput> inner) : m_inner(std::move(inner)) {}
    QString Name() const override { return m_inner->Name(); }
    bool Open(SampleSource *source, int sampleRate, QString *error) override {
        m_tee = std::make_unique<TeeSource>(source);
        return m_inner->Open(m_tee.get(), sampleRate, error);
    }
    void Close() override { m_inner->Close(); }
    void Wake() override { m_inner->Wake(); }
    void SetPaused(bool paused) override { m_inner->SetPaused(paused); }
    void Reset() override { m_inner->Reset(); }
    qint64 HeardSamples() const override { return m_inner->HeardSamples(); }
    HeardClock Clock() const override { return m_inner->Clock(); }
    double SamplesPerSecond() const override { return m_inner->SamplesPerSecond(); }
    QByteArray Taken() const { return m_tee ? m_tee->Taken() : QByteArray(); }

private:
    std::unique_ptr<AudioOutput> m_inner;
    std::unique_ptr<TeeSource> m_tee;
};

// Restarts of a stream the output took for stalled, with their times, from its log.
std::mutex g_restartsMutex;
QList<qint64> g_restarts;
QtMessageHandler g_previousHandler = nullptr;

void CountRestarts(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtDebugMsg && qstrcmp(context.category, "lectavo.speech") == 0) {
        if (message.contains(QLatin1String("restarting it"))) {
            std::lock_guard lock(g_restartsMutex);
            g_restarts.append(SteadyNowNs());
        }
        return; // the component's other debug messages are not wanted here
    }
    g_previousHandler(type, context, message);
}

QList<qint64> TakeRestarts() {
    std::lock_guard lock(g_restartsMutex);
    return std::exchange(g_restarts, {});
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
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            m_data += m_process.readAllStandardOutput();
            m_chunks.append(QStringLiteral("chunk %1 %2").arg(m_data.size()).arg(SteadyNowNs()));
        });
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
    // When each piece of the recording arrived: "chunk BYTES NS" lines.
    const QStringList &Chunks() const { return m_chunks; }

private:
    QProcess m_process;
    QByteArray m_data;
    QStringList m_chunks;
};

bool Write(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Stops the sound server for `stallMs` every `everyMs` while it lives (a busy machine leaving
// the server unscheduled), from a thread of its own; always lets it go on at the end.
class ServerStaller {
public:
    ServerStaller(pid_t pid, int stallMs, int everyMs) : m_pid(pid) {
        if (m_pid <= 0)
            return;
        m_thread = std::thread([this, stallMs, everyMs] {
            std::unique_lock lock(m_mutex);
            while (!m_cv.wait_for(lock, std::chrono::milliseconds(everyMs),
                                  [this] { return m_stop; })) {
                ::kill(m_pid, SIGSTOP);
                m_cv.wait_for(lock, std::chrono::milliseconds(stallMs), [this] { return m_stop; });
                ::kill(m_pid, SIGCONT);
                ++m_stalls;
            }
        });
    }
    ~ServerStaller() {
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_cv.notify_all();
            m_thread.join();
        }
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }
    int Stalls() const { return m_stalls; }

private:
    pid_t m_pid;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::atomic<int> m_stalls{0};
};

struct Run {
    QString Name;
    QStringList Texts;
    QStringList Meta;
};

// Plays `run.texts` through the sound device while recording; `during` is called once the
// first few words were heard.
bool Play(Run &run, bool fromEndReport, const std::function<void(TTTS &, Run &)> &during,
          pid_t stallServer = 0) {
    auto owned = std::make_unique<TeeOutput>(MakeDeviceAudioOutput());
    TeeOutput *output = owned.get();
    TTTS tts(MakeDefaultSpeechEngine(), std::move(owned));
    // LECTAVO_BENCH_VOICE: another voice than espeak-ng's default (e.g. flite:slt).
    if (const QString voice = qEnvironmentVariable("LECTAVO_BENCH_VOICE"); !voice.isEmpty())
        tts.SetModeName(voice);
    tts.SetActive(true);
    if (!tts.Active()) {
        std::fprintf(stderr, "the sound device did not open: %s\n",
                     qPrintable(tts.ActivationError()));
        return false;
    }
    QObject::connect(&tts, &TTTS::OnWordPosition, &tts, [&tts, &run] {
        const TTTS::EventTiming &t = tts.LastEventTiming();
        run.Meta.append(QStringLiteral("word %1 %2").arg(t.Position).arg(t.DeliveredNs));
    });
    Recorder rec;
    if (!rec.Start()) {
        std::fprintf(stderr, "parec did not start\n");
        return false;
    }
    TakeRestarts();
    bool finished = true;
    std::unique_ptr<ServerStaller> staller;
    if (stallServer > 0)
        staller = std::make_unique<ServerStaller>(stallServer, 150, 1500);
    if (fromEndReport) {
        for (const QString &t : run.Texts) {
            run.Meta.append(QStringLiteral("start %1").arg(tts.Output().HeardSamples()));
            tts.Speak(t);
            if (!WaitFor(tts, &TTTS::OnTextDataDone, 1, 30000)) {
                finished = false;
                break;
            }
        }
    } else {
        int done = 0;
        QObject::connect(&tts, &TTTS::OnTextDataDone, &tts, [&done] { ++done; });
        run.Meta.append(QStringLiteral("start %1").arg(tts.Output().HeardSamples()));
        for (const QString &t : run.Texts)
            tts.Speak(t);
        WaitFor(tts, &TTTS::OnWordPosition, 5, 10000);
        during(tts, run);
        if (done < run.Texts.size())
            finished = WaitFor(tts, &TTTS::OnTextDataDone, int(run.Texts.size()) - done, 30000);
    }
    if (staller)
        run.Meta.append(QStringLiteral("server_stalls %1").arg(staller->Stalls()));
    staller.reset();
    const QByteArray recording = rec.Stop();
    const QByteArray stream = output->Taken();
    if (!finished)
        std::fprintf(stderr, "%s: a text was not reported done\n", qPrintable(run.Name));
    const QList<qint64> restarts = TakeRestarts();
    run.Meta.append(QStringLiteral("restarts %1").arg(restarts.size()));
    for (qint64 ns : restarts)
        run.Meta.append(QStringLiteral("restart_ns %1").arg(ns));
    run.Meta.append(QStringLiteral("period_ms %1").arg(DeviceAudioPeriodMs()));
    run.Meta.append(QStringLiteral("rate %1").arg(kRate));
    run.Meta.append(QStringLiteral("finished %1").arg(finished ? 1 : 0));
    run.Meta += rec.Chunks();
    const bool written =
        Write(run.Name + QStringLiteral(".rec.raw"), recording) &&
        Write(run.Name + QStringLiteral(".stream.raw"), stream) &&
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
    // The output logs each restart of a stream it took for stalled: count them.
    QLoggingCategory::setFilterRules(QStringLiteral("lectavo.speech.debug=true"));
    g_previousHandler = qInstallMessageHandler(CountRestarts);
    const QString dir = app.arguments().at(1);
    QDir().mkpath(dir);
    int rc = 0;

    Run reading{dir + QStringLiteral("/reading"), Sentences(kProse), {}};
    rc |= Play(reading, true, {}) ? 0 : 1;

    Run pause{dir + QStringLiteral("/pause"), {kLong}, {}};
    rc |= Play(pause, false,
               [](TTTS &tts, Run &run) {
                   Sleep(37); // somewhere inside a word
                   const qint64 heard = HeardNow(tts.Output());
                   const qint64 callNs = SteadyNowNs();
                   tts.SetAudioPaused(true);
                   run.Meta.append(QStringLiteral("call_heard %1").arg(heard));
                   run.Meta.append(QStringLiteral("call_ns %1").arg(callNs));
                   Sleep(600);
                   tts.SetAudioPaused(false);
               })
              ? 0
              : 1;

    Run stop{dir + QStringLiteral("/stop"), {kLong}, {}};
    rc |= Play(stop, false,
               [](TTTS &tts, Run &run) {
                   Sleep(23);
                   const qint64 heard = HeardNow(tts.Output());
                   const qint64 callNs = SteadyNowNs();
                   tts.AudioReset();
                   run.Meta.append(QStringLiteral("call_heard %1").arg(heard));
                   run.Meta.append(QStringLiteral("call_ns %1").arg(callNs));
                   Sleep(600);
               })
              ? 0
              : 1;

    const pid_t server = pid_t(qEnvironmentVariableIntValue("LECTAVO_PULSE_PID"));
    if (server <= 0) {
        std::fprintf(stderr,
                     "LECTAVO_PULSE_PID is not set: no recording with the server stopped\n");
        rc = 1;
    } else {
        Run stalls{dir + QStringLiteral("/stalls"), Sentences(kProse), {}};
        rc |= Play(stalls, true, {}, server) ? 0 : 1;
    }

    std::fflush(nullptr);
    // Qt 6.4's PulseAudio engine may abort in its exit-time destructor: leave without it.
    std::_Exit(rc);
}
