// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/SpeechEngine.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lectavo {

// One text of an export's plan: what the engine is given, where it stands in the book (for
// messages: "chapter 3 of 12, “Evening”"), and whether it starts a new part of the book (a
// chapter) that must sound the same whatever came before it.
struct TPlannedText {
    QString Spoken;
    QString Where;
    bool NewPart = false;
};

// The number of speech processes an export uses when the user says nothing: one per core.
int DefaultExportJobs();

// Whether several engines can speak at once here: espeak-ng keeps global state, so it must run in
// speech programs of its own (TProcessSpeechEngine), one per engine.
bool CanSpeakInParallel();

// The engine an export of these texts speaks with: a TParallelSpeechEngine of `jobs` speech
// programs (0: DefaultExportJobs()) when espeak-ng can run in processes of its own, else the
// program's one engine (MakeDefaultSpeechEngine).
std::unique_ptr<SpeechEngine> MakeExportEngine(int jobs, std::vector<TPlannedText> plan,
                                               const SpeechSettings &settings,
                                               std::chrono::milliseconds hangTimeout);

// Speaks a plan of texts known in advance on several engines at once (espeak-ng, one speech
// program each) and hands each text's speech, in the planned order, to the sink given to Start.
//
// The sound is the same whatever the number of engines. espeak-ng's sound for a text depends a
// little on what the same process spoke before (its voice keeps running state that nothing
// resets, not even a new espeak_Initialize), so the plan is cut into blocks that depend on the
// texts alone: a block begins at each NewPart text and after kBlockChars characters (unless
// less than half that is left of the part), and each
// block is spoken, text after text, by a speech program of its own, started fresh for it (the
// next one is started while the block is spoken, so espeak-ng loads meanwhile). Engines take
// the blocks in order as each becomes free.
//
// Memory stays bounded: what an engine has made ahead of the text being handed over is held in
// memory up to Options::AheadBytes per engine; past it the engine waits (its speech program is
// held back by its socket), except for the text being handed over, which flows through.
//
// An engine that fails (its speech program crashed or was killed) or that gives nothing for
// HangTimeout while a text of its is being waited for fails the text being handed over at once,
// with a message naming the failing engine's text (EngineFailed, then Finished); nothing of the
// failed engine's sound is handed over after that, and every text after it is refused.
//
// Several exports may read one plan at once, each its own range of it (a chapter each, so that
// chapter files are written, and encoded, side by side): MakeReader gives an engine for a range,
// which hands that range's texts over in order, on a thread of its own. The object itself is the
// reader of the whole plan.
//
// Open may be called several times (each chapter's export opens its engine); the engines start
// with the first. Close ends the text being handed over; the engines stop with the object, which
// must outlive the readers it made.
class TParallelSpeechEngine final : public SpeechEngine {
public:
    using Factory = std::function<std::unique_ptr<SpeechEngine>()>;
    struct Options {
        qsizetype AheadBytes = 8 << 20;
        std::chrono::milliseconds HangTimeout{60000};
    };
    // Some ten minutes of speech, half a second or so of espeak-ng's work: small enough to share
    // a short book among the engines, large enough that a speech program started for each
    // block costs little.
    static constexpr qsizetype kBlockChars = 10000;
    // The sound gathered before the reader of a text is woken: about three quarters of a second.
    static constexpr qsizetype kWakeSamples = 16384;

    TParallelSpeechEngine(int engines, Factory make, std::vector<TPlannedText> plan,
                          const SpeechSettings &settings, const Options &options);
    ~TParallelSpeechEngine() override;
    TParallelSpeechEngine(const TParallelSpeechEngine &) = delete;
    TParallelSpeechEngine &operator=(const TParallelSpeechEngine &) = delete;

    // An engine handing over the plan's texts [first, end) in order.
    std::unique_ptr<SpeechEngine> MakeReader(size_t first, size_t end);

    bool Open(QString *error) override;
    void Close() override;
    int SampleRate() const override;
    QStringList VoiceNames() const override;
    bool HasVoice(const QString &modeName) const override;
    int ClampRate(int rate) const override;
    int ClampPitch(int pitch) const override;
    // Must be the plan's next text, with the plan's settings; anything else fails the text.
    void Start(const QString &text, const SpeechSettings &settings,
               std::shared_ptr<SpeechSink> sink) override;
    void Abort() override;

    int Engines() const { return int(m_workers.size()); }

private:
    struct Event {
        std::vector<qint16> Samples; // sound, or a word when empty
        qsizetype WordIndex = 0;
        qint64 WordSample = -1;
    };
    struct Slot {
        int Worker = -1;
        std::deque<Event> Events;
        bool Done = false;
        bool Giving = false;   // a reader is handing it over: its sound always flows
        qsizetype Pending = 0; // samples among Events
    };
    struct Worker {
        int Number = 0;                 // 1-based, for messages
        SpeechEngine *Engine = nullptr; // the block's engine, while one is spoken
        qsizetype Buffered = 0;
        size_t BlockEnd = 0;   // just after the block's last text
        bool HeldBack = false; // waiting in WorkerAudio while it is far enough ahead
        std::chrono::steady_clock::time_point LastSign{};
        std::thread Thread;
    };
    class WorkerSink;
    class Reader;
    friend class WorkerSink;
    friend class Reader;

    bool OpenPool(QString *error);
    void Work(Worker &worker);
    void StartText(Worker &worker, size_t text);
    void WorkerAudio(Worker &worker, size_t text, const qint16 *samples, qsizetype count,
                     bool *keep);
    void WorkerWord(Worker &worker, size_t text, qsizetype index, qint64 sample);
    void WorkerFinished(Worker &worker, size_t text);
    void WorkerFailed(Worker &worker, size_t text, const QString &reason);
    void FailLocked(const QString &message);
    QString Describe(size_t text) const;

    const std::vector<TPlannedText> m_plan;
    const SpeechSettings m_settings;
    const Options m_options;
    const Factory m_make;
    std::vector<size_t> m_blocks; // the first text of each block, then the plan's size
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::unique_ptr<SpeechEngine> m_first; // opened by Open, then speaks the first block
    bool m_voiceFound = false;             // the plan's voice, as Open found it

    std::mutex m_openMutex;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    size_t m_nextBlock = 0; // the next block an engine takes
    bool m_opened = false;
    bool m_stopping = false;
    QString m_failure; // the first failure, for every text after it
    int m_rate = 22050;
    std::unique_ptr<SpeechEngine> m_whole; // the reader of the whole plan
};

} // namespace lectavo
