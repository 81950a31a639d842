// SPDX-License-Identifier: GPL-3.0-or-later
// The sound device output: Qt Multimedia's QAudioSink (PulseAudio, or PipeWire through its
// PulseAudio service), driven in push mode from a thread of its own.
//
// The heard position is QAudioSink::processedUSecs(), converted to samples and added to the
// samples taken before the last reset (reset() sets processedUSecs() back to 0). The bytes the
// sink has taken run a few hundred milliseconds ahead of what is heard and are never used for
// timing. suspend()/resume() pause and resume (corks the stream: the position holds and the
// sound continues from the same sample); reset() followed by start() discards what the sink
// holds.

#include "components/speech/AudioOutput.h"

#include "components/core/Logging.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <vector>

namespace lectavo {

namespace {

constexpr int kTickMs = 4; // how often the heard position is read while playing
// The sink's buffer (PulseAudio's target length) is asked for this much sound more than the
// longest stall it rides out: the server grants somewhat less than it is asked for (about half
// of 500 ms on a null sink).
constexpr int kStallMs = 250;
constexpr int kBufferMs = 2 * kStallMs;
constexpr int kOpenTimeoutMs = 5000; // opening or closing the sink never takes longer
// Once everything written has been heard and nothing more comes for this long, the stream is
// corked: a running sink wakes its thread every period even when it has nothing to play.
constexpr int kParkAfterMs = 500;

// State shared between the user-interface thread and the audio thread.
struct DeviceShared {
    std::mutex PumpMutex;      // held while samples move from the source to the sink
    bool ResetPending = false; // guarded by pumpMutex: read nothing until the reset is done
    std::atomic<bool> WakePosted{false};
    std::atomic<qint64> Heard{0};
    std::mutex ClockMutex;
    HeardClock Clock;
};

// Lives in the audio thread; everything it does happens there.
class DeviceWorker : public QObject {
public:
    DeviceWorker(DeviceShared &shared, SampleSource *source, int rate)
        : m_shared(shared), m_source(source), m_rate(rate) {}

    bool OpenSink(const QAudioDevice &device, QString *error) {
        QAudioFormat format;
        format.setSampleRate(m_rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = new QAudioSink(device, format, this);
        m_sink->setBufferSize(DeviceAudioBufferBytes(m_rate));
        m_io = m_sink->start();
        if (!m_io || m_sink->error() != QAudio::NoError ||
            m_sink->state() == QAudio::StoppedState) {
            if (error)
                *error = QStringLiteral("the sound device %1 could not be opened (error %2)")
                             .arg(device.description())
                             .arg(int(m_sink->error()));
            delete m_sink;
            m_sink = nullptr;
            m_io = nullptr;
            return false;
        }
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(kTickMs);
        m_timer->callOnTimeout(this, [this] { Pump(); });
        m_parkTimer = new QTimer(this);
        m_parkTimer->setSingleShot(true);
        m_parkTimer->setInterval(kParkAfterMs);
        m_parkTimer->callOnTimeout(this, [this] { Park(); });
        m_parked = false;
        m_scratch.resize(4096);
        // A stream is taken for stuck only once nothing has left the sink for longer than its
        // whole buffer (as granted) plays.
        m_stallWatch = TStalledPlaybackWatch(m_rate, m_sink->bufferSize() / 2);
        m_clockBridge = THeardClockBridge(m_rate);
        qCDebug(lcSpeech) << "sound device" << device.description() << "opened, buffer"
                          << m_sink->bufferSize() << "bytes";
        return true;
    }

    void CloseSink() {
        if (m_timer)
            m_timer->stop();
        if (m_parkTimer)
            m_parkTimer->stop();
        if (m_sink) {
            m_sink->stop();
            delete m_sink;
            m_sink = nullptr;
            m_io = nullptr;
        }
    }

    void Pump() {
        m_shared.WakePosted = false;
        if (!m_sink)
            return;
        Unpark();
        bool dry = false;
        if (!m_paused) {
            std::lock_guard lock(m_shared.PumpMutex);
            if (!m_shared.ResetPending)
                dry = Feed();
        }
        const qint64 now = SteadyNowNs();
        const qint64 heard = MeasureHeard(now);
        Publish(heard, now);
        if (dry && !m_kicked && m_burst > 0 && m_burst < m_sink->bufferSize() / 2) {
            // A short sound stays below PulseAudio's pre-buffer and would never start:
            // cork and uncork, which triggers playback.
            m_kicked = true;
            m_sink->suspend();
            m_sink->resume();
        } else if (m_stallWatch.Check(heard, Written(), Free(), m_paused, now)) {
            qCDebug(lcSpeech) << "nothing left the sink for" << m_stallWatch.LimitNs() / 1'000'000
                              << "ms with" << Written() - heard << "samples waiting: restarting it";
            m_sink->suspend();
            m_sink->resume();
        }
        const bool busy = !m_paused && (!dry || heard < Written());
        if (busy && !m_timer->isActive())
            m_timer->start();
        else if (!busy)
            m_timer->stop();
        // Idle and not paused: cork the stream a little later, unless sound comes first.
        if (busy || m_paused)
            m_parkTimer->stop();
        else if (!m_parked && !m_parkTimer->isActive())
            m_parkTimer->start();
    }

    // Corks an idle stream, so that nothing wakes while nothing plays. The heard position holds
    // while it is corked, as in a pause.
    void Park() {
        if (!m_sink || m_paused || m_parked || m_lastHeard < Written())
            return;
        m_sink->suspend();
        m_parked = true;
    }

    void Unpark() {
        if (!m_parked || m_paused)
            return;
        m_parked = false;
        m_sink->resume();
        m_burstStartNs = SteadyNowNs();
        m_burstStartHeard = m_lastHeard;
        m_clockBridge.Restart();
    }

    void SetPaused(bool paused) {
        if (!m_sink || paused == m_paused)
            return;
        m_paused = paused;
        if (paused) {
            m_sink->suspend();
            m_timer->stop();
            m_parkTimer->stop();
            const qint64 now = SteadyNowNs();
            Publish(MeasureHeard(now), now);
        } else {
            m_sink->resume();
            m_parked = false;
            m_burstStartNs = SteadyNowNs();
            m_burstStartHeard = m_lastHeard;
            m_clockBridge.Restart();
            Pump();
        }
    }

    void DoReset() {
        if (m_sink) {
            m_sink->reset();
            m_io = m_sink->start();
            if (!m_io)
                qCWarning(lcSpeech) << "the sound device could not be restarted after a reset";
        }
        m_paused = false;
        m_parked = false;
        m_leftover.clear();
        m_base = m_readTotal; // what the sink held is discarded: it counts as heard
        m_lastHeard = m_base;
        m_burst = 0;
        m_kicked = false;
        m_clockBridge.Restart();
        {
            std::lock_guard lock(m_shared.PumpMutex);
            m_shared.ResetPending = false;
        }
        const qint64 now = SteadyNowNs();
        Publish(m_base, now);
        Pump();
    }

private:
    qint64 Written() const { return m_readTotal - qint64(m_leftover.size()); }

    // The sink's free space in samples. It grows as the sink takes sound out to be played (and
    // after running empty it is more than the buffer holds: only its changes are used).
    qint64 Free() const { return m_sink->bytesFree() / 2; }

    // Moves samples from the source into the sink, as many as it takes. True when the source
    // ran dry.
    bool Feed() {
        if (!m_io)
            return true;
        qint64 freeBytes = m_sink->bytesFree();
        if (!m_leftover.empty()) {
            const qint64 bytes = std::min<qint64>(freeBytes, qint64(m_leftover.size()) * 2) & ~1;
            const qint64 w = std::max<qint64>(
                0, m_io->write(reinterpret_cast<const char *>(m_leftover.data()), bytes));
            m_leftover.erase(m_leftover.begin(), m_leftover.begin() + w / 2);
            freeBytes -= w;
            if (!m_leftover.empty())
                return false;
        }
        while (freeBytes >= 2) {
            const qsizetype want = qsizetype(std::min<qint64>(freeBytes / 2, m_scratch.size()));
            const qsizetype got = m_source->Read(m_scratch.data(), want);
            if (got == 0)
                return true;
            if (m_lastHeard >= Written()) {
                // Everything before was heard: a new burst of sound starts now.
                m_burst = 0;
                m_kicked = false;
                m_burstStartNs = SteadyNowNs();
                m_burstStartHeard = Written();
                m_clockBridge.Restart();
            }
            m_readTotal += got;
            m_burst += got;
            const qint64 w = std::max<qint64>(
                0, m_io->write(reinterpret_cast<const char *>(m_scratch.data()), got * 2));
            if (w < got * 2)
                m_leftover.assign(m_scratch.begin() + w / 2, m_scratch.begin() + got);
            freeBytes -= w;
            if (!m_leftover.empty())
                return false;
        }
        return false;
    }

    qint64 MeasureHeard(qint64 now) {
        const qint64 usecs = m_sink->processedUSecs();
        qint64 heard = m_base + (usecs * m_rate + 500'000) / 1'000'000;
        if (!m_paused) {
            // The server's clock may stand still while the sink plays on.
            heard = m_clockBridge.Heard(heard, Written() + Free(), now);
            // processedUSecs() extrapolates from PulseAudio's last timing report, which may be
            // old when a burst starts after a silence: never let the position run faster than
            // the wall clock.
            const qint64 cap =
                m_burstStartHeard + qint64(double(now - m_burstStartNs) * 1e-9 * m_rate) + 1;
            heard = std::min(heard, std::max(cap, m_lastHeard));
        }
        heard = std::clamp(heard, m_lastHeard, std::max(m_lastHeard, Written()));
        m_lastHeard = heard;
        return heard;
    }

    void Publish(qint64 heard, qint64 now) {
        m_shared.Heard = heard;
        {
            std::lock_guard lock(m_shared.ClockMutex);
            m_shared.Clock = HeardClock{now, heard, !m_paused && heard < Written()};
        }
        m_source->Heard(heard, now);
    }

    DeviceShared &m_shared;
    SampleSource *m_source;
    int m_rate;
    QAudioSink *m_sink = nullptr;
    QIODevice *m_io = nullptr;
    QTimer *m_timer = nullptr;
    QTimer *m_parkTimer = nullptr;
    bool m_parked = false; // the stream is corked because nothing plays
    std::vector<qint16> m_scratch;
    std::vector<qint16> m_leftover; // taken from the source, not yet accepted by the sink
    qint64 m_readTotal = 0;         // samples taken from the source
    qint64 m_base = 0;              // heard position when the sink was last (re)started
    qint64 m_lastHeard = 0;
    qint64 m_burstStartNs = 0;
    qint64 m_burstStartHeard = 0;
    qint64 m_burst = 0;
    bool m_kicked = false;
    TStalledPlaybackWatch m_stallWatch{22050, 0};
    THeardClockBridge m_clockBridge{22050};
    bool m_paused = false;
};

class TDeviceAudioOutput final : public AudioOutput {
public:
    ~TDeviceAudioOutput() override { Close(); }

    QString Name() const override { return QStringLiteral("default"); }

    bool Open(SampleSource *source, int sampleRate, QString *error) override {
        Close();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            if (error)
                *error = QStringLiteral("no sound device: is a sound server running?");
            return false;
        }
        m_rate = sampleRate;
        m_shared = std::make_unique<DeviceShared>();
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("lectavo-audio"));
        m_worker = new DeviceWorker(*m_shared, source, sampleRate);
        m_worker->moveToThread(m_thread);
        m_thread->start(QThread::HighPriority);

        auto result = std::make_shared<std::promise<std::pair<bool, QString>>>();
        std::future<std::pair<bool, QString>> opened = result->get_future();
        DeviceWorker *worker = m_worker;
        QMetaObject::invokeMethod(
            worker,
            [worker, device, result] {
                QString why;
                const bool ok = worker->OpenSink(device, &why);
                result->set_value({ok, why});
            },
            Qt::QueuedConnection);
        if (opened.wait_for(std::chrono::milliseconds(kOpenTimeoutMs)) !=
            std::future_status::ready) {
            if (error)
                *error = QStringLiteral("the sound device did not open in time");
            Abandon();
            return false;
        }
        const auto [ok, why] = opened.get();
        if (!ok) {
            if (error)
                *error = why;
            StopThread();
            return false;
        }
        return true;
    }

    void Close() override {
        if (!m_thread)
            return;
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> closed = done->get_future();
        DeviceWorker *worker = m_worker;
        QMetaObject::invokeMethod(
            worker,
            [worker, done] {
                worker->CloseSink();
                done->set_value();
            },
            Qt::QueuedConnection);
        if (closed.wait_for(std::chrono::milliseconds(kOpenTimeoutMs)) !=
            std::future_status::ready) {
            qCWarning(lcSpeech) << "the sound device did not close in time";
            Abandon();
            return;
        }
        StopThread();
    }

    void Wake() override {
        if (!m_worker || m_shared->WakePosted.exchange(true))
            return;
        DeviceWorker *worker = m_worker;
        QMetaObject::invokeMethod(
            worker, [worker] { worker->Pump(); }, Qt::QueuedConnection);
    }

    void SetPaused(bool paused) override {
        if (!m_worker)
            return;
        DeviceWorker *worker = m_worker;
        QMetaObject::invokeMethod(
            worker, [worker, paused] { worker->SetPaused(paused); }, Qt::QueuedConnection);
    }

    void Reset() override {
        if (!m_worker)
            return;
        {
            std::lock_guard lock(m_shared->PumpMutex);
            m_shared->ResetPending = true;
        }
        DeviceWorker *worker = m_worker;
        QMetaObject::invokeMethod(
            worker, [worker] { worker->DoReset(); }, Qt::QueuedConnection);
    }

    qint64 HeardSamples() const override { return m_shared ? m_shared->Heard.load() : 0; }

    HeardClock Clock() const override {
        if (!m_shared)
            return {};
        std::lock_guard lock(m_shared->ClockMutex);
        return m_shared->Clock;
    }

    double SamplesPerSecond() const override { return m_rate.load(); }

private:
    void StopThread() {
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
        delete m_thread;
        m_worker = nullptr;
        m_thread = nullptr;
    }

    // The audio thread hangs in the sound system: leave it (and what it uses) behind.
    void Abandon() {
        m_thread = nullptr;
        m_worker = nullptr;
        (void)m_shared.release();
    }

    std::atomic<int> m_rate{22050};
    std::unique_ptr<DeviceShared> m_shared;
    QThread *m_thread = nullptr;
    DeviceWorker *m_worker = nullptr;
};

} // namespace

int DeviceAudioPeriodMs() {
    return kTickMs;
}

int DeviceAudioStallMs() {
    return kStallMs;
}

qsizetype DeviceAudioBufferBytes(int sampleRate) {
    const qint64 samples = (qint64(std::max(sampleRate, 1)) * (kBufferMs + kTickMs) + 999) / 1000;
    return qsizetype(samples * 2);
}

std::unique_ptr<AudioOutput> MakeDeviceAudioOutput() {
    return std::make_unique<TDeviceAudioOutput>();
}

} // namespace lectavo
