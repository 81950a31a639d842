// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/SpeechPipeline.h"

#include "components/speech/EngineNames.h"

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
    std::mutex Mutex;
    std::condition_variable SpaceFreed;

    SpeechEngine *Engine = nullptr;
    AudioOutput *Output = nullptr;
    Poster Post;
    bool Closed = false;

    // The stream: a ring buffer of samples not yet read by the output.
    std::vector<qint16> Ring;
    qsizetype Head = 0;
    qsizetype Size = 0;
    qint64 WritePos = 0; // samples written to the stream
    qint64 ReadPos = 0;  // samples read by the output
    qint64 Heard = 0;    // samples heard
    qint64 ClockNs = 0;  // when `heard` was measured

    struct Mark {
        SpeechEvent Event;
        qint64 CreatedNs = 0;
    };
    std::deque<Mark> Marks; // by position, not decreasing
    std::deque<SpeechJob> Pending;
    std::shared_ptr<JobSink> Current;
    std::weak_ptr<Shared> Self;
    // The next text's engine plays its own sound (PlaysOwnSound): it starts once every sample
    // in the stream has been heard, so the two sounds never overlap.
    bool WaitingForStream = false;

    qsizetype Capacity() const { return static_cast<qsizetype>(Ring.size()); }
    void StartNextLocked(const std::shared_ptr<Shared> &self);
    void AddMarkLocked(SpeechEvent event, qint64 position);
    // An event of a text whose engine plays its own sound: heard now.
    void PostHeardNowLocked(SpeechEvent event);
    void DispatchDueLocked();
    void FlushLocked();
};

class TSpeechPipeline::JobSink final : public SpeechSink {
public:
    JobSink(std::shared_ptr<Shared> shared, SpeechJob job, qint64 start)
        : m_shared(std::move(shared)), m_job(std::move(job)), m_start(start),
          m_ownSound(PlaysOwnSound(m_job.Settings.Voice)) {}

    bool Audio(const qint16 *samples, qsizetype count) override {
        Shared &s = *m_shared;
        std::unique_lock lock(s.Mutex);
        while (count > 0) {
            if (MAborted || s.Closed)
                return false;
            const qsizetype room = s.Capacity() - s.Size;
            if (room == 0) {
                s.SpaceFreed.wait(lock);
                continue;
            }
            const qsizetype n = std::min(room, count);
            const qsizetype tail = (s.Head + s.Size) % s.Capacity();
            const qsizetype first = std::min(n, s.Capacity() - tail);
            std::memcpy(s.Ring.data() + tail, samples, size_t(first) * sizeof(qint16));
            if (n > first)
                std::memcpy(s.Ring.data(), samples + first, size_t(n - first) * sizeof(qint16));
            s.Size += n;
            s.WritePos += n;
            samples += n;
            count -= n;
            s.Output->Wake();
        }
        return !MAborted && !s.Closed;
    }

    void Word(qsizetype textIndex, qint64 sample) override {
        Shared &s = *m_shared;
        std::lock_guard lock(s.Mutex);
        if (MAborted || m_finished || s.Closed)
            return;
        const qsizetype original = m_job.Text.ToOriginal(textIndex);
        if (original < 0)
            return;
        const qsizetype start = TSpokenText::WordStart(m_job.Text.Original, original);
        if (start < 0 || start <= m_lastWordStart)
            return; // no word there, or the same word again, or a step back
        m_lastWordStart = start;
        SpeechEvent e;
        e.Kind = SpeechEvent::Word;
        e.TextId = m_job.Id;
        e.Generation = m_job.Generation;
        e.ByteOffset = quint32(start * 2);
        if (m_ownSound)
            s.PostHeardNowLocked(e);
        else
            s.AddMarkLocked(e, sample >= 0 ? m_start + sample : s.WritePos);
    }

    void Finished() override {
        std::shared_ptr<Shared> shared = m_shared;
        Shared &s = *shared;
        std::lock_guard lock(s.Mutex);
        if (m_finished)
            return;
        m_finished = true;
        if (MAborted || s.Closed || s.Current.get() != this)
            return;
        // Words placed beyond the sound the text really gave (the engine reports a word's
        // sample ahead of its sound, and stopped before it) are never heard: the end would
        // wait behind them for good.
        while (!s.Marks.empty() && s.Marks.back().Event.TextId == m_job.Id &&
               s.Marks.back().Event.Generation == m_job.Generation &&
               s.Marks.back().Event.Position > s.WritePos)
            s.Marks.pop_back();
        SpeechEvent e;
        e.Kind = SpeechEvent::Done;
        e.TextId = m_job.Id;
        e.Generation = m_job.Generation;
        e.EngineFailed = m_engineFailed;
        e.Failure = m_failure;
        if (m_ownSound)
            s.PostHeardNowLocked(e);
        else
            s.AddMarkLocked(e, s.WritePos);
        s.Current.reset(); // the engine still holds this sink while it calls us
        s.StartNextLocked(shared);
    }

    // Reported with the text's end, once the sound made before the failure has been heard.
    void EngineFailed(const QString &reason) override {
        std::lock_guard lock(m_shared->Mutex);
        m_engineFailed = true;
        m_failure = reason;
    }

    qsizetype Space() const override {
        std::lock_guard lock(m_shared->Mutex);
        return m_shared->Capacity() - m_shared->Size;
    }

    // Guarded by Shared::mutex.
    bool MAborted = false;

private:
    std::shared_ptr<Shared> m_shared;
    SpeechJob m_job;
    qint64 m_start;
    bool m_ownSound; // the engine plays the sound itself: words and the end are heard when told
    bool m_finished = false;
    bool m_engineFailed = false;
    QString m_failure;
    qsizetype m_lastWordStart = -1;
};

void TSpeechPipeline::Shared::StartNextLocked(const std::shared_ptr<Shared> &self) {
    if (Current || Pending.empty() || Closed)
        return;
    WaitingForStream = PlaysOwnSound(Pending.front().Settings.Voice) &&
                       (!Marks.empty() || Heard + kDueTolerance < WritePos);
    if (WaitingForStream)
        return; // DispatchDueLocked starts it
    SpeechJob job = std::move(Pending.front());
    Pending.pop_front();
    const QString text = job.Text.Spoken;
    const SpeechSettings settings = job.Settings;
    Current = std::make_shared<JobSink>(self, std::move(job), WritePos);
    // Engines must not call the sink back from inside Start (see SpeechEngine), so this may be
    // called with the lock held.
    Engine->Start(text, settings, Current);
}

void TSpeechPipeline::Shared::AddMarkLocked(SpeechEvent event, qint64 position) {
    if (!Marks.empty())
        position = std::max(position, Marks.back().Event.Position);
    event.Position = position;
    Marks.push_back(Mark{event, SteadyNowNs()});
    DispatchDueLocked();
}

void TSpeechPipeline::Shared::PostHeardNowLocked(SpeechEvent event) {
    if (!Marks.empty()) {
        AddMarkLocked(std::move(event), WritePos); // behind sound still to be heard
        return;
    }
    event.Position = WritePos;
    event.HeardNs = SteadyNowNs();
    event.PostedNs = event.HeardNs;
    if (Post && !Closed)
        Post(event);
}

void TSpeechPipeline::Shared::DispatchDueLocked() {
    if (Closed)
        return;
    const double samplesPerSecond = Output->SamplesPerSecond();
    while (!Marks.empty() && Marks.front().Event.Position <= Heard + kDueTolerance) {
        Mark m = Marks.front();
        Marks.pop_front();
        qint64 heardNs = ClockNs;
        if (samplesPerSecond > 0)
            heardNs -= qint64(double(Heard - m.Event.Position) * 1e9 / samplesPerSecond);
        m.Event.HeardNs = std::max(heardNs, m.CreatedNs);
        m.Event.PostedNs = SteadyNowNs();
        if (Post)
            Post(m.Event);
    }
    if (WaitingForStream && Marks.empty() && Heard + kDueTolerance >= WritePos)
        if (const std::shared_ptr<Shared> self = Self.lock())
            StartNextLocked(self);
}

void TSpeechPipeline::Shared::FlushLocked() {
    if (Current) {
        Current->MAborted = true;
        Current.reset();
        Engine->Abort();
    }
    Pending.clear();
    WaitingForStream = false;
    Head = 0;
    Size = 0;
    WritePos = ReadPos;
    Marks.clear();
    SpaceFreed.notify_all();
}

TSpeechPipeline::TSpeechPipeline(SpeechEngine &engine, AudioOutput &output, Poster post)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->Engine = &engine;
    m_shared->Output = &output;
    m_shared->Post = std::move(post);
    m_shared->Self = m_shared;
    const int rate = std::max(1, engine.SampleRate());
    m_shared->Ring.resize(size_t(std::max(1024.0, rate * kBufferSeconds)));
}

TSpeechPipeline::~TSpeechPipeline() {
    Close();
}

void TSpeechPipeline::Enqueue(SpeechJob job) {
    std::lock_guard lock(m_shared->Mutex);
    if (m_shared->Closed)
        return;
    m_shared->Pending.push_back(std::move(job));
    m_shared->StartNextLocked(m_shared);
}

void TSpeechPipeline::Flush() {
    std::lock_guard lock(m_shared->Mutex);
    m_shared->FlushLocked();
}

void TSpeechPipeline::Close() {
    std::lock_guard lock(m_shared->Mutex);
    if (m_shared->Closed)
        return;
    m_shared->FlushLocked();
    m_shared->Closed = true;
    m_shared->Post = nullptr;
}

qsizetype TSpeechPipeline::Capacity() const {
    return m_shared->Capacity();
}

qint64 TSpeechPipeline::WrittenSamples() const {
    std::lock_guard lock(m_shared->Mutex);
    return m_shared->WritePos;
}

qsizetype TSpeechPipeline::Read(qint16 *samples, qsizetype max) {
    Shared &s = *m_shared;
    std::lock_guard lock(s.Mutex);
    const qsizetype n = std::min(max, s.Size);
    if (n <= 0)
        return 0;
    const qsizetype first = std::min(n, s.Capacity() - s.Head);
    std::memcpy(samples, s.Ring.data() + s.Head, size_t(first) * sizeof(qint16));
    if (n > first)
        std::memcpy(samples + first, s.Ring.data(), size_t(n - first) * sizeof(qint16));
    s.Head = (s.Head + n) % s.Capacity();
    s.Size -= n;
    s.ReadPos += n;
    s.SpaceFreed.notify_all();
    return n;
}

void TSpeechPipeline::Heard(qint64 heard, qint64 clockNs) {
    Shared &s = *m_shared;
    std::lock_guard lock(s.Mutex);
    s.Heard = std::max(s.Heard, heard);
    s.ClockNs = clockNs;
    s.DispatchDueLocked();
}

} // namespace lectavo
