// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/AudioOutput.h"

#include "components/core/Logging.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace lectavo {

namespace {

// Common part of the two outputs that run a plain thread: the thread, its wake-up and the
// published heard position.
class ThreadedOutput : public AudioOutput {
public:
    ~ThreadedOutput() override = default;

    bool Open(SampleSource *source, int sampleRate, QString *error) override {
        Close();
        if (!OpenTarget(sampleRate, error))
            return false;
        m_source = source;
        m_rate = sampleRate;
        {
            std::lock_guard lock(m_mutex);
            m_stop = false;
            m_paused = false;
            m_woken = true;
        }
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    void Close() override {
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_cv.notify_all();
            m_thread.join();
        }
        CloseTarget();
        m_source = nullptr;
    }

    void Wake() override {
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_cv.notify_all();
    }

    void SetPaused(bool paused) override {
        {
            std::lock_guard lock(m_mutex);
            if (paused && !m_paused)
                m_pausedAtNs = SteadyNowNs();
            m_paused = paused;
            m_woken = true;
        }
        m_cv.notify_all();
    }

    void Reset() override {
        {
            std::lock_guard lock(m_mutex);
            m_paused = false;
            m_resetRequested = true;
            m_woken = true;
        }
        m_cv.notify_all();
    }

    qint64 HeardSamples() const override { return m_heard.load(); }

    HeardClock Clock() const override {
        std::lock_guard lock(m_clockMutex);
        return m_clock;
    }

protected:
    virtual bool OpenTarget(int sampleRate, QString *error) = 0;
    virtual void CloseTarget() {}
    // One round of work. Called on the output's thread without the lock. `paused` and the time
    // of the pause are as of the round's start. Returns how long to sleep before the next round
    // unless woken (negative: until woken).
    virtual qint64 Step(bool paused, qint64 pausedAtNs, bool reset) = 0;

    void Publish(qint64 heard, qint64 clockNs, bool running) {
        m_heard.store(heard);
        {
            std::lock_guard lock(m_clockMutex);
            m_clock = HeardClock{clockNs, heard, running};
        }
        m_source->Heard(heard, clockNs);
    }

    SampleSource *m_source = nullptr;
    std::atomic<int> m_rate{22050}; // read by SamplesPerSecond on other threads
    qint64 m_readTotal = 0;         // samples taken from the source since the object was made

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        qint64 sleepNs = -1;
        while (!m_stop) {
            if (!m_woken) {
                if (sleepNs < 0)
                    m_cv.wait(lock, [this] { return m_stop || m_woken; });
                else
                    m_cv.wait_for(lock, std::chrono::nanoseconds(sleepNs),
                                  [this] { return m_stop || m_woken; });
                if (m_stop)
                    break;
            }
            m_woken = false;
            const bool paused = m_paused;
            const qint64 pausedAt = m_pausedAtNs;
            const bool reset = m_resetRequested;
            m_resetRequested = false;
            lock.unlock();
            sleepNs = Step(paused, pausedAt, reset);
            lock.lock();
        }
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    bool m_paused = false;
    bool m_woken = false;
    bool m_resetRequested = false;
    qint64 m_pausedAtNs = 0;

    std::atomic<qint64> m_heard{0};
    mutable std::mutex m_clockMutex;
    HeardClock m_clock;
};

// A silent clock: takes the sound at `speedUp` times real time.
class TNullAudioOutput final : public ThreadedOutput {
public:
    explicit TNullAudioOutput(double speedUp) : m_speedUp(speedUp > 0 ? speedUp : 1.0) {}
    ~TNullAudioOutput() override { Close(); }

    QString Name() const override {
        return m_speedUp == 1.0 ? QStringLiteral("null") : QStringLiteral("null:%1").arg(m_speedUp);
    }
    double SamplesPerSecond() const override { return m_rate.load() * m_speedUp; }

protected:
    bool OpenTarget(int, QString *) override {
        m_flowing = false;
        m_scratch.resize(4096);
        return true;
    }

    qint64 Step(bool paused, qint64 pausedAtNs, bool reset) override {
        const qint64 now = SteadyNowNs();
        if (reset) {
            // Nothing is held here: the heard position is what was taken from the source.
            m_flowing = false;
            Publish(m_readTotal, now, false);
            paused = false;
        }
        if (paused) {
            if (m_flowing) {
                Advance(pausedAtNs);
                m_flowing = false;
            }
            Publish(m_readTotal, now, false);
            return -1;
        }
        if (!m_flowing) {
            // Start the clock if the source has something.
            const qsizetype got = m_source->Read(m_scratch.data(), 1);
            if (got == 0)
                return -1;
            m_readTotal += got;
            m_flowing = true;
            m_startNs = now;
            m_startHeard = m_readTotal - got;
        }
        Advance(now);
        Publish(m_readTotal, now, m_flowing);
        return m_flowing ? 2'000'000 : -1;
    }

private:
    // Takes from the source what the clock has played by `when`.
    void Advance(qint64 when) {
        const qint64 due =
            m_startHeard + qint64(double(when - m_startNs) * 1e-9 * m_rate * m_speedUp);
        while (m_readTotal < due) {
            const qsizetype want =
                qsizetype(std::min<qint64>(due - m_readTotal, qint64(m_scratch.size())));
            const qsizetype got = m_source->Read(m_scratch.data(), want);
            m_readTotal += got;
            if (got < want) {
                m_flowing = false; // ran dry; the clock restarts with the next samples
                break;
            }
        }
    }

    double m_speedUp;
    std::vector<qint16> m_scratch;
    bool m_flowing = false;
    qint64 m_startNs = 0;
    qint64 m_startHeard = 0;
};

// Writes everything into one WAV file (mono, 16-bit), as fast as the samples come.
class TWavAudioOutput final : public ThreadedOutput {
public:
    explicit TWavAudioOutput(QString path) : m_file(std::move(path)) {}
    ~TWavAudioOutput() override {
        Close();
        m_file.close();
    }

    QString Name() const override { return QStringLiteral("wav:") + m_file.fileName(); }
    double SamplesPerSecond() const override { return 0; } // not a real-time clock

protected:
    bool OpenTarget(int sampleRate, QString *error) override {
        m_scratch.resize(8192);
        if (m_file.isOpen())
            return true; // one file for the whole life of the output, across Close/Open
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (error)
                *error = QStringLiteral("cannot write %1: %2")
                             .arg(m_file.fileName(), m_file.errorString());
            return false;
        }
        m_fileRate = sampleRate;
        m_dataBytes = 0;
        WriteHeader();
        return true;
    }

    void CloseTarget() override {
        if (m_file.isOpen()) {
            WriteHeader();
            m_file.flush();
        }
    }

    qint64 Step(bool paused, qint64, bool) override {
        if (!paused) {
            bool wrote = false;
            for (;;) {
                const qsizetype got = m_source->Read(m_scratch.data(), m_scratch.size());
                if (got == 0)
                    break;
                m_file.write(reinterpret_cast<const char *>(m_scratch.data()),
                             got * qint64(sizeof(qint16)));
                m_dataBytes += got * qint64(sizeof(qint16));
                m_readTotal += got;
                wrote = true;
                Publish(m_readTotal, SteadyNowNs(), false);
            }
            if (wrote) {
                WriteHeader(); // keeps the file valid while the program runs
                m_file.flush();
            }
        }
        Publish(m_readTotal, SteadyNowNs(), false);
        return -1;
    }

private:
    void WriteHeader() {
        const qint64 end = m_file.pos();
        const quint32 dataBytes = quint32(std::min<qint64>(m_dataBytes, 0xFFFFFFF0LL));
        char h[44];
        auto put32 = [&h](int at, quint32 v) { qToLittleEndian<quint32>(v, h + at); };
        auto put16 = [&h](int at, quint16 v) { qToLittleEndian<quint16>(v, h + at); };
        std::memcpy(h, "RIFF", 4);
        put32(4, 36 + dataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(16, 16);
        put16(20, 1); // PCM
        put16(22, 1); // mono
        put32(24, quint32(m_fileRate));
        put32(28, quint32(m_fileRate * 2));
        put16(32, 2);
        put16(34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(40, dataBytes);
        m_file.seek(0);
        m_file.write(h, sizeof h);
        m_file.seek(std::max<qint64>(end, 44));
    }

    QFile m_file;
    std::vector<qint16> m_scratch;
    int m_fileRate = 22050;
    qint64 m_dataBytes = 0;
};

} // namespace

TStalledPlaybackWatch::TStalledPlaybackWatch(int sampleRate, qint64 bufferSamples)
    : m_bufferSamples(std::max<qint64>(bufferSamples, 0)),
      m_limitNs(qint64(double(std::max<qint64>(bufferSamples, 0)) * 1e9 / std::max(sampleRate, 1)) +
                kGraceNs) {}

bool TStalledPlaybackWatch::Check(qint64 heard, qint64 written, qint64 free, bool paused,
                                  qint64 nowNs) {
    // Sound waits while not all of it was heard, and also while the sink is not empty although
    // the heard position says all was heard (a clock that ran on while nothing played).
    if (paused || (heard >= written && free >= m_bufferSamples)) {
        m_heard = -1; // paused, or nothing waiting: nothing to watch
        return false;
    }
    const qint64 drained = written + free;
    if (heard != m_heard || drained != m_drained) {
        // Sound left the sink or the heard position moved: the stream plays.
        m_heard = heard;
        m_drained = drained;
        m_sinceNs = nowNs;
        return false;
    }
    if (nowNs - m_sinceNs < m_limitNs)
        return false;
    m_sinceNs = nowNs;
    return true;
}

qint64 THeardClockBridge::Heard(qint64 reported, qint64 drained, qint64 nowNs) {
    const auto samples = [this](qint64 ns) { return qint64(double(ns) * 1e-9 * m_rate); };
    if (m_reported < 0) {
        m_lead = 0;
    } else if (reported != m_reported) {
        // The clock moves again: keep what the position gained while it stood still, less
        // whatever it now moved beyond the time passed (it caught up).
        const qint64 caughtUp = (reported - m_reported) - samples(nowNs - m_sinceNs);
        m_lead = std::max<qint64>(0, std::max(m_lead, m_given - m_reported) -
                                         std::max<qint64>(0, caughtUp));
    }
    if (reported != m_reported) {
        m_reported = reported;
        m_sinceNs = nowNs;
        m_drained = drained;
    }
    qint64 heard = reported + m_lead;
    const qint64 standing = nowNs - m_sinceNs;
    if (standing >= kStandingNs && drained > m_drained) {
        // The clock stands still while the sink plays on.
        heard += std::min(samples(standing), drained - m_drained);
    }
    m_given = std::max(reported, heard);
    return m_given;
}

std::unique_ptr<AudioOutput> MakeNullAudioOutput(double speedUp) {
    return std::make_unique<TNullAudioOutput>(speedUp);
}

std::unique_ptr<AudioOutput> MakeWavAudioOutput(const QString &path) {
    return std::make_unique<TWavAudioOutput>(path);
}

std::unique_ptr<AudioOutput> MakeAudioOutput(const QString &spec) {
    const QString s = spec.trimmed();
    if (s.isEmpty() || s.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        return MakeDeviceAudioOutputOnFirstUse();
    if (s.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return MakeNullAudioOutput(1.0);
    if (s.startsWith(QLatin1String("null:"), Qt::CaseInsensitive)) {
        bool ok = false;
        const double speedUp = s.mid(5).toDouble(&ok);
        if (ok && speedUp > 0)
            return MakeNullAudioOutput(speedUp);
    }
    if (s.startsWith(QLatin1String("wav:"), Qt::CaseInsensitive) && s.size() > 4)
        return MakeWavAudioOutput(s.mid(4));
    qCWarning(lcSpeech) << "LECTAVO_AUDIO:" << spec
                        << "is not one of default, null, null:N, wav:PATH - using the sound device";
    return MakeDeviceAudioOutputOnFirstUse();
}

std::unique_ptr<AudioOutput> MakeAudioOutputFromEnvironment() {
    return MakeAudioOutput(qEnvironmentVariable("LECTAVO_AUDIO"));
}

} // namespace lectavo
