// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/SpeechEngine.h"
#include "components/speech/SpeechProtocol.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lectavo {

// espeak-ng in a process of its own: the speech program lectavo-speech (speech_main.cpp), which
// runs TEspeakEngine and sends the sound and the word events back over a socket
// (SpeechProtocol.h). A fault inside espeak-ng then ends that process only: the texts it held
// are reported to their sinks as failed (EngineFailed, then Finished), and a new speech program
// is started at once, so the next text speaks.
//
// Each engine has its own speech program, started when the engine is made, so that espeak-ng is
// loaded by the time the first text comes; several engines give several processes (a parallel
// export). The voice queries (VoiceNames, HasVoice) are asked of the speech program too, so that
// this process never loads espeak-ng (and the sound libraries it brings); only when no speech
// program runs are they answered by espeak-ng in this process (MakeInProcessSpeechEngine).
//
// Threads: one thread per speech program reads its replies and calls the sinks; Start may be
// called from there (from inside a Finished) as from any other thread.
class TProcessSpeechEngine final : public SpeechEngine {
public:
    // helperPath: the speech program; empty gives DefaultHelperPath().
    explicit TProcessSpeechEngine(const QString &helperPath = QString());
    ~TProcessSpeechEngine() override;

    // LECTAVO_SPEECH_HELPER when set, else lectavo-speech beside the running program.
    static QString DefaultHelperPath();

    // Starts the default speech program now, for the first engine of that program to take over,
    // so that espeak-ng loads while the program does other work (the window program calls it
    // as soon as it knows it stays). Does nothing when espeak-ng runs in this process. Should no
    // engine take it, it ends with the program, which holds its socket.
    static void StartEarly();

    bool Open(QString *error) override;
    void Close() override;
    int SampleRate() const override;
    QStringList VoiceNames() const override;
    bool HasVoice(const QString &modeName) const override;
    void PrepareVoice(const QString &modeName) override;
    int ClampRate(int rate) const override;
    int ClampPitch(int pitch) const override;
    void Start(const QString &text, const SpeechSettings &settings,
               std::shared_ptr<SpeechSink> sink) override;
    void Abort() override;
    void SetPaused(bool paused) override;

    // The process id of the speech program now in use (0 when none runs), and how many were
    // started: for tests.
    qint64 HelperProcessId() const;
    int HelperStarts() const;

    struct Helper; // one speech program (internal)

private:
    std::shared_ptr<Helper> SpawnLocked();
    void ReadReplies(const std::shared_ptr<Helper> &helper);
    void HelperEnded(const std::shared_ptr<Helper> &helper, const QString &reason);
    // Asks the speech program a voice question and waits for its answer; nothing when no speech
    // program is running or it ended before it answered.
    std::optional<QByteArray> Ask(speechwire::Frame question, const QByteArray &payload,
                                  speechwire::Frame answer) const;
    // espeak-ng in this process, for voice questions when no speech program runs; made the
    // first time it is needed (nullptr when it cannot be loaded).
    const SpeechEngine *LocalVoices() const;

    const QString m_helperPath;

    mutable std::mutex m_askMutex; // one voice question at a time
    mutable std::mutex m_localMutex;
    mutable std::unique_ptr<SpeechEngine> m_local;
    mutable bool m_localTried = false;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::shared_ptr<Helper> m_helper;               // the speech program in use
    std::vector<std::shared_ptr<Helper>> m_retired; // ended ones, their threads joined at the end
    quint64 m_nextId = 0;
    int m_rate = 22050;
    int m_starts = 0;
    bool m_destroying = false;
};

// The engine the program speaks with: espeak-ng in its own process (TProcessSpeechEngine) when
// the speech program is there, else espeak-ng in this process (with a warning).
// LECTAVO_SPEECH_ENGINE=inprocess chooses the latter (measurements).
std::unique_ptr<SpeechEngine> MakeDefaultSpeechEngine();

// espeak-ng in this process (TEspeakEngine), from the module lectavo-espeak, which is loaded
// the first time; nullptr, with the reason logged, when the module cannot be loaded.
std::unique_ptr<SpeechEngine> MakeInProcessSpeechEngine();

} // namespace lectavo
