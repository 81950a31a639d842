// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ParallelSpeech.h"

#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/SpeechProtocol.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace lectavo {

int DefaultExportJobs() {
    return std::max(1, QThread::idealThreadCount());
}

bool CanSpeakInParallel() {
    return qgetenv("LECTAVO_SPEECH_ENGINE") != "inprocess" &&
           QFileInfo(TProcessSpeechEngine::DefaultHelperPath()).isExecutable();
}

std::unique_ptr<SpeechEngine> MakeExportEngine(int jobs, std::vector<TPlannedText> plan,
                                               const SpeechSettings &settings,
                                               std::chrono::milliseconds hangTimeout) {
    if (jobs <= 0)
        jobs = DefaultExportJobs();
    if (plan.empty() || !CanSpeakInParallel())
        return MakeDefaultSpeechEngine();
    TParallelSpeechEngine::Options options;
    options.HangTimeout = hangTimeout;
    return std::make_unique<TParallelSpeechEngine>(
        jobs, [] { return std::make_unique<TProcessSpeechEngine>(); }, std::move(plan), settings,
        options);
}

// What one engine says about a text it was given, passed to the pool with the engine and the
// text it belongs to.
class TParallelSpeechEngine::WorkerSink final : public SpeechSink {
public:
    WorkerSink(TParallelSpeechEngine &pool, Worker &worker, size_t text)
        : m_pool(pool), m_worker(worker), m_text(text) {}
    bool Audio(const qint16 *samples, qsizetype count) override {
        bool keep = true;
        m_pool.WorkerAudio(m_worker, m_text, samples, count, &keep);
        return keep;
    }
    qsizetype Space() const override { return 1 << 20; }
    void Word(qsizetype textIndex, qint64 sample) override {
        m_pool.WorkerWord(m_worker, m_text, textIndex, sample);
    }
    void Finished() override { m_pool.WorkerFinished(m_worker, m_text); }
    void EngineFailed(const QString &reason) override {
        m_pool.WorkerFailed(m_worker, m_text, reason);
    }

private:
    TParallelSpeechEngine &m_pool;
    Worker &m_worker;
    const size_t m_text;
};

TParallelSpeechEngine::TParallelSpeechEngine(int engines, Factory make,
                                             std::vector<TPlannedText> plan,
                                             const SpeechSettings &settings, const Options &options)
    : m_plan(std::move(plan)), m_settings(settings), m_options(options), m_make(std::move(make)) {
    m_slots.resize(m_plan.size());
    // The blocks depend on the texts alone, never on the number of engines. A part's short end
    // stays with the block before it: a speech program started for a few sentences costs more
    // than it saves.
    std::vector<qsizetype> rest(m_plan.size() + 1, 0); // characters from here to the part's end
    for (size_t i = m_plan.size(); i-- > 0;)
        rest[i] = m_plan[i].Spoken.size() +
                  (i + 1 < m_plan.size() && !m_plan[i + 1].NewPart ? rest[i + 1] : 0);
    qsizetype chars = 0;
    for (size_t i = 0; i < m_plan.size(); ++i) {
        if (i == 0 || m_plan[i].NewPart || (chars >= kBlockChars && rest[i] >= kBlockChars / 2)) {
            m_blocks.push_back(i);
            chars = 0;
        }
        chars += m_plan[i].Spoken.size();
    }
    m_blocks.push_back(m_plan.size());
    const int count = std::max(1, std::min(engines, int(m_blocks.size()) - 1));
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->Number = i + 1;
        m_workers.push_back(std::move(worker));
    }
    m_first = m_make(); // its speech program starts loading now
    m_whole = MakeReader(0, m_plan.size());
}

TParallelSpeechEngine::~TParallelSpeechEngine() {
    m_whole.reset();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // Each worker ends its speech programs; a reader waiting in WorkerAudio is let go by the stop.
    for (auto &worker : m_workers)
        if (worker->Thread.joinable())
            worker->Thread.join();
    m_first.reset();
}

bool TParallelSpeechEngine::OpenPool(QString *error) {
    // One opening at a time: the readers of several chapters open at once.
    std::lock_guard opening(m_openMutex);
    std::unique_lock lock(m_mutex);
    if (m_opened)
        return true;
    if (!m_failure.isEmpty() || !m_first) {
        if (error)
            *error = m_failure;
        return false;
    }
    lock.unlock();
    QString why;
    const bool opened = m_first->Open(&why);
    lock.lock();
    if (!opened) {
        m_failure = why;
        m_first.reset();
        if (error)
            *error = why;
        return false;
    }
    m_rate = m_first->SampleRate();
    m_voiceFound = m_first->HasVoice(m_settings.Voice);
    m_opened = true;
    for (auto &worker : m_workers)
        worker->Thread = std::thread([this, w = worker.get()] { Work(*w); });
    return true;
}

void TParallelSpeechEngine::Work(Worker &worker) {
    std::unique_ptr<SpeechEngine> engine, spare;
    for (;;) {
        size_t block = 0;
        bool more = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || !m_failure.isEmpty() || m_nextBlock + 1 >= m_blocks.size())
                break;
            block = m_nextBlock++;
            more = m_nextBlock + 1 < m_blocks.size();
            for (size_t t = m_blocks[block]; t < m_blocks[block + 1]; ++t)
                m_slots[t].Worker = worker.Number - 1;
            worker.BlockEnd = m_blocks[block + 1];
            worker.LastSign = std::chrono::steady_clock::now();
            if (m_first)
                engine = std::move(m_first);
        }
        // Each block gets a speech program that has spoken nothing yet; the next one starts
        // loading while this block is spoken.
        if (!engine)
            engine = spare ? std::move(spare) : m_make();
        if (more && !spare)
            spare = m_make();
        QString why;
        if (!engine->Open(&why)) {
            std::lock_guard lock(m_mutex);
            FailLocked(QStringLiteral("speech process %1 of %2 could not be started (%3) for %4")
                           .arg(worker.Number)
                           .arg(m_workers.size())
                           .arg(why, Describe(m_blocks[block])));
            break;
        }
        {
            std::lock_guard lock(m_mutex);
            worker.Engine = engine.get();
        }
        StartText(worker, m_blocks[block]);
        bool over = false;
        {
            std::unique_lock lock(m_mutex);
            const size_t last = m_blocks[block + 1] - 1;
            m_changed.wait(
                lock, [&] { return m_stopping || !m_failure.isEmpty() || m_slots[last].Done; });
            over = m_stopping || !m_failure.isEmpty();
            worker.Engine = nullptr;
        }
        engine.reset(); // its speech program ends
        if (over)
            break;
    }
    engine.reset();
    spare.reset();
}

void TParallelSpeechEngine::StartText(Worker &worker, size_t text) {
    worker.Engine->Start(m_plan[text].Spoken, m_settings,
                         std::make_shared<WorkerSink>(*this, worker, text));
}

void TParallelSpeechEngine::FailLocked(const QString &message) {
    if (m_failure.isEmpty() && !m_stopping)
        m_failure = message;
    m_changed.notify_all();
}

void TParallelSpeechEngine::WorkerAudio(Worker &worker, size_t text, const qint16 *samples,
                                        qsizetype count, bool *keep) {
    std::unique_lock lock(m_mutex);
    // Held back while this engine is far enough ahead; the text being handed over always flows.
    // Once held back, it waits until half of what it held was taken, so that it then runs for a
    // while instead of waking for every frame taken.
    const auto mayGo = [&](qsizetype limit) {
        return m_stopping || !m_failure.isEmpty() || m_slots[text].Giving ||
               worker.Buffered < limit;
    };
    if (!mayGo(m_options.AheadBytes)) {
        worker.HeldBack = true;
        m_changed.wait(lock, [&] { return mayGo(m_options.AheadBytes / 2); });
        worker.HeldBack = false;
    }
    if (m_stopping || !m_failure.isEmpty()) {
        *keep = false;
        return;
    }
    Slot &slot = m_slots[text];
    Event event;
    event.Samples.assign(samples, samples + count);
    slot.Events.push_back(std::move(event));
    slot.Pending += count;
    worker.Buffered += count * qsizetype(sizeof(qint16));
    worker.LastSign = std::chrono::steady_clock::now();
    // Only a reader handing this text over waits for its sound, and it is woken for a good deal
    // of it at a time (the engine gives a few milliseconds a call): waking a thread for each
    // would cost more than the writing.
    const bool awaited = slot.Giving && slot.Pending >= kWakeSamples;
    lock.unlock();
    if (awaited)
        m_changed.notify_all();
}

void TParallelSpeechEngine::WorkerWord(Worker &worker, size_t text, qsizetype index,
                                       qint64 sample) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || !m_failure.isEmpty())
            return;
        Event event;
        event.WordIndex = index;
        event.WordSample = sample;
        m_slots[text].Events.push_back(std::move(event));
        worker.LastSign = std::chrono::steady_clock::now();
        if (!m_slots[text].Giving)
            return; // no reader waits for it
    }
    m_changed.notify_all();
}

void TParallelSpeechEngine::WorkerFinished(Worker &worker, size_t text) {
    bool next = false;
    bool awaited = false;
    {
        std::lock_guard lock(m_mutex);
        m_slots[text].Done = true;
        worker.LastSign = std::chrono::steady_clock::now();
        next = !m_stopping && m_failure.isEmpty() && text + 1 < worker.BlockEnd;
        // A reader handing this text over, and the worker's thread at the block's end, wait.
        awaited = m_slots[text].Giving || !next;
    }
    if (awaited)
        m_changed.notify_all();
    // The block's next text is started from the engine's own thread, which the engine allows
    // from inside Finished, so the engine goes on without waiting for another thread.
    if (next)
        StartText(worker, text + 1);
}

void TParallelSpeechEngine::WorkerFailed(Worker &worker, size_t text, const QString &reason) {
    std::lock_guard lock(m_mutex);
    FailLocked(QStringLiteral("speech process %1 of %2 stopped while speaking %3: %4")
                   .arg(worker.Number)
                   .arg(m_workers.size())
                   .arg(Describe(text), reason));
}

QString TParallelSpeechEngine::Describe(size_t text) const {
    if (text >= m_plan.size())
        return QStringLiteral("past the end of the text");
    QString start = m_plan[text].Spoken.simplified();
    if (start.size() > 40) {
        start.truncate(start.at(39).isHighSurrogate() ? 39 : 40);
        start += QChar(0x2026);
    }
    const QString sentence = QStringLiteral("the sentence \u201C%1\u201D").arg(start);
    return m_plan[text].Where.isEmpty() ? sentence
                                        : m_plan[text].Where + QStringLiteral(", ") + sentence;
}

// One range of the plan handed over in order, to the sink of each Start, from a thread of its
// own.
class TParallelSpeechEngine::Reader final : public SpeechEngine {
public:
    Reader(TParallelSpeechEngine &pool, size_t first, size_t end)
        : m_pool(pool), m_next(first), m_end(end) {}
    ~Reader() override {
        {
            std::lock_guard lock(m_pool.m_mutex);
            m_closing = true;
        }
        m_pool.m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool Open(QString *error) override {
        if (!m_pool.OpenPool(error))
            return false;
        std::lock_guard lock(m_pool.m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Deliver(); });
        return true;
    }
    void Close() override { Abort(); }
    int SampleRate() const override {
        std::lock_guard lock(m_pool.m_mutex);
        return m_pool.m_rate;
    }
    QStringList VoiceNames() const override {
        std::lock_guard lock(m_pool.m_mutex);
        return m_pool.m_voiceFound ? QStringList{m_pool.m_settings.Voice} : QStringList();
    }
    bool HasVoice(const QString &modeName) const override {
        std::lock_guard lock(m_pool.m_mutex);
        return m_pool.m_voiceFound && modeName == m_pool.m_settings.Voice;
    }
    int ClampRate(int rate) const override {
        return std::clamp(rate, speechwire::kRateMin, speechwire::kRateMax);
    }
    int ClampPitch(int pitch) const override { return std::clamp(pitch, 0, 100); }

    void Start(const QString &text, const SpeechSettings &settings,
               std::shared_ptr<SpeechSink> sink) override {
        {
            std::lock_guard lock(m_pool.m_mutex);
            const size_t index = m_next++;
            const SpeechSettings &planned = m_pool.m_settings;
            const bool ok = index < m_end && m_pool.m_plan[index].Spoken == text &&
                            settings.Voice == planned.Voice && settings.Rate == planned.Rate &&
                            settings.Pitch == planned.Pitch;
            if (!ok)
                m_pool.FailLocked(QStringLiteral("the export asked for a text out of its plan"));
            m_giving = std::min(index, m_end);
            m_sink = std::move(sink);
        }
        m_pool.m_changed.notify_all();
    }
    void Abort() override {
        {
            std::lock_guard lock(m_pool.m_mutex);
            if (m_giving != SIZE_MAX)
                m_abort = true;
        }
        m_pool.m_changed.notify_all();
    }

private:
    void Deliver();

    TParallelSpeechEngine &m_pool;
    size_t m_next;
    const size_t m_end;
    // Guarded by the pool's mutex.
    size_t m_giving = SIZE_MAX; // the text being handed over
    std::shared_ptr<SpeechSink> m_sink;
    bool m_abort = false;
    bool m_closing = false;
    std::thread m_thread;
};

void TParallelSpeechEngine::Reader::Deliver() {
    TParallelSpeechEngine &pool = m_pool;
    std::unique_lock lock(pool.m_mutex);
    for (;;) {
        pool.m_changed.wait(
            lock, [this, &pool] { return pool.m_stopping || m_closing || m_giving != SIZE_MAX; });
        if (pool.m_stopping || m_closing)
            break;
        const size_t text = m_giving;
        const std::shared_ptr<SpeechSink> sink = m_sink;
        if (text >= m_end)
            pool.FailLocked(QStringLiteral("the export asked for a text out of its plan"));
        else
            pool.m_slots[text].Giving = true;
        // The engine's time to show a sign of life starts now: it may have been held back while
        // it was ahead.
        if (text < m_end && pool.m_slots[text].Worker >= 0)
            pool.m_workers[size_t(pool.m_slots[text].Worker)]->LastSign =
                std::chrono::steady_clock::now();
        if (text < m_end && pool.m_slots[text].Worker >= 0 &&
            pool.m_workers[size_t(pool.m_slots[text].Worker)]->HeldBack)
            pool.m_changed.notify_all(); // the engine held back on this text may go on
        while (pool.m_failure.isEmpty() && !m_abort && !pool.m_stopping && !m_closing) {
            Slot &slot = pool.m_slots[text];
            if (!slot.Events.empty()) {
                // Everything there is, handed over outside the lock.
                std::deque<Event> events;
                events.swap(slot.Events);
                slot.Pending = 0;
                Worker &worker = *pool.m_workers[size_t(slot.Worker)];
                for (const Event &event : events)
                    worker.Buffered -= qsizetype(event.Samples.size() * sizeof(qint16));
                const bool release =
                    worker.HeldBack && worker.Buffered < pool.m_options.AheadBytes / 2;
                lock.unlock();
                if (release)
                    pool.m_changed.notify_all(); // the engine held back may go on
                bool refused = false;
                for (const Event &event : events) {
                    if (!event.Samples.empty())
                        refused =
                            !sink->Audio(event.Samples.data(), qsizetype(event.Samples.size()));
                    else
                        sink->Word(event.WordIndex, event.WordSample);
                    if (refused)
                        break;
                }
                lock.lock();
                if (refused)
                    break;
                continue;
            }
            if (slot.Done)
                break;
            if (slot.Worker < 0) {
                pool.m_changed.wait(lock);
                continue;
            }
            // Nothing yet: the engine speaking this text must show a sign of life in time.
            Worker &worker = *pool.m_workers[size_t(slot.Worker)];
            const auto timeout = pool.m_options.HangTimeout;
            if (pool.m_changed.wait_until(lock, worker.LastSign + timeout) ==
                    std::cv_status::timeout &&
                slot.Events.empty() && !slot.Done &&
                std::chrono::steady_clock::now() >= worker.LastSign + timeout) {
                pool.FailLocked(
                    QStringLiteral("speech process %1 of %2 stopped responding (nothing for %3 "
                                   "seconds) while speaking %4")
                        .arg(worker.Number)
                        .arg(pool.m_workers.size())
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count())
                        .arg(pool.Describe(text)));
            }
        }
        const QString failed = pool.m_failure;
        if (text < m_end) {
            // Whatever is left of a text not handed over in full is dropped.
            Slot &slot = pool.m_slots[text];
            if (slot.Worker >= 0)
                for (const Event &event : slot.Events)
                    pool.m_workers[size_t(slot.Worker)]->Buffered -=
                        qsizetype(event.Samples.size() * sizeof(qint16));
            slot.Events.clear();
            slot.Giving = false;
        }
        m_giving = SIZE_MAX;
        m_sink.reset();
        m_abort = false;
        lock.unlock();
        pool.m_changed.notify_all();
        if (!failed.isEmpty())
            sink->EngineFailed(failed);
        sink->Finished(); // may hand the next text over (Start)
        lock.lock();
    }
}

std::unique_ptr<SpeechEngine> TParallelSpeechEngine::MakeReader(size_t first, size_t end) {
    return std::make_unique<Reader>(*this, first, std::min(end, m_plan.size()));
}

bool TParallelSpeechEngine::Open(QString *error) {
    return m_whole->Open(error);
}

void TParallelSpeechEngine::Close() {
    m_whole->Close();
}

int TParallelSpeechEngine::SampleRate() const {
    return m_whole->SampleRate();
}

QStringList TParallelSpeechEngine::VoiceNames() const {
    return m_whole->VoiceNames();
}

bool TParallelSpeechEngine::HasVoice(const QString &modeName) const {
    return m_whole->HasVoice(modeName);
}

int TParallelSpeechEngine::ClampRate(int rate) const {
    return m_whole->ClampRate(rate);
}

int TParallelSpeechEngine::ClampPitch(int pitch) const {
    return m_whole->ClampPitch(pitch);
}

void TParallelSpeechEngine::Start(const QString &text, const SpeechSettings &settings,
                                  std::shared_ptr<SpeechSink> sink) {
    m_whole->Start(text, settings, std::move(sink));
}

void TParallelSpeechEngine::Abort() {
    m_whole->Abort();
}

} // namespace lectavo
