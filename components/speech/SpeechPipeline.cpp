// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/SpeechPipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace lectavo {

namespace {
// A mark is due when the heard position is at most this many samples short of it (the heard
// position of the sound device is converted from microseconds and may round down).
constexpr qint64 kDueTolerance = 2;
// The stream's buffer: how far the engine may run ahead of what the output has taken.
constexpr double kBufferSeconds = 1.5;
} // namespace

struct TSpeechPipeline::Shared {
    std::mutex mutex;
    std::condition_variable spaceFreed;

    SpeechEngine *engine = nullptr;
    AudioOutput *output = nullptr;
    Poster post;
    bool closed = false;

    // The stream: a ring buffer of samples not yet read by the output.
    std::vector<qint16> ring;
    qsizetype head = 0;
    qsizetype size = 0;
    qint64 writePos = 0; // samples written to the stream
    qint64 readPos = 0;  // samples read by the output
    qint64 heard = 0;    // samples heard
    qint64 clockNs = 0;  // when `heard` was measured

    struct Mark {
        SpeechEvent event;
        qint64 createdNs = 0;
    };
    std::deque<Mark> marks; // by position, not decreasing
    std::deque<SpeechJob> pending;
    std::shared_ptr<JobSink> current;

    qsizetype Capacity() const { return static_cast<qsizetype>(ring.size()); }
    void StartNextLocked(const std::shared_ptr<Shared> &self);
    void AddMarkLocked(SpeechEvent event, qint64 position);
    void DispatchDueLocked();
    void FlushLocked();
};

class TSpeechPipeline::JobSink final : public SpeechSink {
public:
    JobSink(std::shared_ptr<Shared> shared, SpeechJob job, qint64 start)
        : m_shared(std::move(shared)), m_job(std::move(job)), m_start(start) {}

    bool Audio(const qint16 *samples, qsizetype count) override {
        Shared &s = *m_shared;
        std::unique_lock lock(s.mutex);
        while (count > 0) {
            if (m_aborted || s.closed)
                return false;
            const qsizetype room = s.Capacity() - s.size;
            if (room == 0) {
                s.spaceFreed.wait(lock);
                continue;
            }
            const qsizetype n = std::min(room, count);
            const qsizetype tail = (s.head + s.size) % s.Capacity();
            const qsizetype first = std::min(n, s.Capacity() - tail);
            std::memcpy(s.ring.data() + tail, samples, size_t(first) * sizeof(qint16));
            if (n > first)
                std::memcpy(s.ring.data(), samples + first, size_t(n - first) * sizeof(qint16));
            s.size += n;
            s.writePos += n;
            samples += n;
            count -= n;
            s.output->Wake();
        }
        return !m_aborted && !s.closed;
    }

    void Word(qsizetype textIndex, qint64 sample) override {
        Shared &s = *m_shared;
        std::lock_guard lock(s.mutex);
        if (m_aborted || m_finished || s.closed)
            return;
        const qsizetype original = m_job.text.ToOriginal(textIndex);
        if (original < 0)
            return;
        const qsizetype start = TSpokenText::WordStart(m_job.text.original, original);
        if (start < 0 || start <= m_lastWordStart)
            return; // no word there, or the same word again, or a step back
        m_lastWordStart = start;
        SpeechEvent e;
        e.kind = SpeechEvent::Word;
        e.textId = m_job.id;
        e.generation = m_job.generation;
        e.byteOffset = quint32(start * 2);
        s.AddMarkLocked(e, sample >= 0 ? m_start + sample : s.writePos);
    }

    void Finished() override {
        std::shared_ptr<Shared> shared = m_shared;
        Shared &s = *shared;
        std::lock_guard lock(s.mutex);
        if (m_finished)
            return;
        m_finished = true;
        if (m_aborted || s.closed || s.current.get() != this)
            return;
        // Words placed beyond the sound the text really gave (the engine reports a word's
        // sample ahead of its sound, and stopped before it) are never heard: the end would
        // wait behind them for good.
        while (!s.marks.empty() && s.marks.back().event.textId == m_job.id &&
               s.marks.back().event.generation == m_job.generation &&
               s.marks.back().event.position > s.writePos)
            s.marks.pop_back();
        SpeechEvent e;
        e.kind = SpeechEvent::Done;
        e.textId = m_job.id;
        e.generation = m_job.generation;
        e.engineFailed = m_engineFailed;
        e.failure = m_failure;
        s.AddMarkLocked(e, s.writePos);
        s.current.reset(); // the engine still holds this sink while it calls us
        s.StartNextLocked(shared);
    }

    // Reported with the text's end, once the sound made before the failure has been heard.
    void EngineFailed(const QString &reason) override {
        std::lock_guard lock(m_shared->mutex);
        m_engineFailed = true;
        m_failure = reason;
    }

    qsizetype Space() const override {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->Capacity() - m_shared->size;
    }

    // Guarded by Shared::mutex.
    bool m_aborted = false;

private:
    std::shared_ptr<Shared> m_shared;
    SpeechJob m_job;
    qint64 m_start;
    bool m_finished = false;
    bool m_engineFailed = false;
    QString m_failure;
    qsizetype m_lastWordStart = -1;
};

void TSpeechPipeline::Shared::StartNextLocked(const std::shared_ptr<Shared> &self) {
    if (current || pending.empty() || closed)
        return;
    SpeechJob job = std::move(pending.front());
    pending.pop_front();
    const QString text = job.text.spoken;
    const SpeechSettings settings = job.settings;
    current = std::make_shared<JobSink>(self, std::move(job), writePos);
    // Engines must not call the sink back from inside Start (see SpeechEngine), so this may be
    // called with the lock held.
    engine->Start(text, settings, current);
}

void TSpeechPipeline::Shared::AddMarkLocked(SpeechEvent event, qint64 position) {
    if (!marks.empty())
        position = std::max(position, marks.back().event.position);
    event.position = position;
    marks.push_back(Mark{event, SteadyNowNs()});
    DispatchDueLocked();
}

void TSpeechPipeline::Shared::DispatchDueLocked() {
    if (closed)
        return;
    const double samplesPerSecond = output->SamplesPerSecond();
    while (!marks.empty() && marks.front().event.position <= heard + kDueTolerance) {
        Mark m = marks.front();
        marks.pop_front();
        qint64 heardNs = clockNs;
        if (samplesPerSecond > 0)
            heardNs -= qint64(double(heard - m.event.position) * 1e9 / samplesPerSecond);
        m.event.heardNs = std::max(heardNs, m.createdNs);
        m.event.postedNs = SteadyNowNs();
        if (post)
            post(m.event);
    }
}

void TSpeechPipeline::Shared::FlushLocked() {
    if (current) {
        current->m_aborted = true;
        current.reset();
        engine->Abort();
    }
    pending.clear();
    head = 0;
    size = 0;
    writePos = readPos;
    marks.clear();
    spaceFreed.notify_all();
}

TSpeechPipeline::TSpeechPipeline(SpeechEngine &engine, AudioOutput &output, Poster post)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->engine = &engine;
    m_shared->output = &output;
    m_shared->post = std::move(post);
    const int rate = std::max(1, engine.SampleRate());
    m_shared->ring.resize(size_t(std::max(1024.0, rate * kBufferSeconds)));
}

TSpeechPipeline::~TSpeechPipeline() {
    Close();
}

void TSpeechPipeline::Enqueue(SpeechJob job) {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->closed)
        return;
    m_shared->pending.push_back(std::move(job));
    m_shared->StartNextLocked(m_shared);
}

void TSpeechPipeline::Flush() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->FlushLocked();
}

void TSpeechPipeline::Close() {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->closed)
        return;
    m_shared->FlushLocked();
    m_shared->closed = true;
    m_shared->post = nullptr;
}

qsizetype TSpeechPipeline::Capacity() const {
    return m_shared->Capacity();
}

qint64 TSpeechPipeline::WrittenSamples() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->writePos;
}

qsizetype TSpeechPipeline::Read(qint16 *samples, qsizetype max) {
    Shared &s = *m_shared;
    std::lock_guard lock(s.mutex);
    const qsizetype n = std::min(max, s.size);
    if (n <= 0)
        return 0;
    const qsizetype first = std::min(n, s.Capacity() - s.head);
    std::memcpy(samples, s.ring.data() + s.head, size_t(first) * sizeof(qint16));
    if (n > first)
        std::memcpy(samples + first, s.ring.data(), size_t(n - first) * sizeof(qint16));
    s.head = (s.head + n) % s.Capacity();
    s.size -= n;
    s.readPos += n;
    s.spaceFreed.notify_all();
    return n;
}

void TSpeechPipeline::Heard(qint64 heard, qint64 clockNs) {
    Shared &s = *m_shared;
    std::lock_guard lock(s.mutex);
    s.heard = std::max(s.heard, heard);
    s.clockNs = clockNs;
    s.DispatchDueLocked();
}

} // namespace lectavo
