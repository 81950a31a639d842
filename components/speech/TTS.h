// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/AudioOutput.h"
#include "components/speech/Lexicon.h"
#include "components/speech/SpeechEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

namespace lectavo {

class TSpeechPipeline;
struct SpeechEvent;

// The speech component: queues texts, speaks them through an engine into an audio
// output, and reports each word as it is heard and each text when its last sample has been
// heard. The main window holds one as TTS1.
//
// Threads: the component lives on the user-interface thread and all its methods are called
// there. Synthesis runs on the engine's worker thread and sound on the output's own thread,
// neither of which ever waits for the user-interface thread; OnWordPosition and OnTextDataDone
// are posted to this object's thread and arrive between other events (a word that falls due
// while the thread is busy is delivered when it is free again).
//
// Properties, errors, units and the layers below: see docs/SPEECH.md.
class TTTS : public QObject {
    Q_OBJECT

public:
    // espeak-ng (in its own process: MakeDefaultSpeechEngine) and the output chosen by
    // LECTAVO_AUDIO. Opens nothing: constructing
    // never blocks nor fails.
    explicit TTTS(QObject *parent = nullptr);
    // Any engine and output (tests, benchmarks, a second engine).
    TTTS(std::unique_ptr<SpeechEngine> engine, std::unique_ptr<AudioOutput> output,
         QObject *parent = nullptr);
    ~TTTS() override;

    // Active := true opens the engine in the current mode and the audio output; nothing happens
    // if already open; if either cannot be opened it stays false, without an error.
    // Active := false releases both; the sound stops and queued texts are dropped, each
    // reported done once through the event queue (as AudioReset does).
    bool Active() const { return m_active; }
    void SetActive(bool active);
    // Why the last Active := true left the component inactive ("no sound device: is a sound
    // server running?"); empty once it opened.
    QString ActivationError() const { return m_activationError; }

    // An installed voice's mode name: espeak-ng's ("en-us", "en-us+f3", "fr"), flite's
    // ("flite:slt"), or "Default". Takes effect at the next activation. Throws EError("The value
    // assigned to the ModeName property is invalid: "NAME" is not an installed espeak-ng voice.")
    // for a name no installed voice has (VoiceRefusal in EngineNames.h words the reason).
    QString ModeName() const { return m_modeName; }
    void SetModeName(const QString &name);

    // Values pass unchanged and apply to texts handed to Speak from then on; the engine clamps
    // them to what it can do (espeak-ng: Speed 80..450 words per minute, Pitch 0..100). The
    // setters throw EError("The Active property must be TRUE before the Pitch/Speed method can
    // be called") while inactive; the getters do not throw.
    int Pitch() const { return m_pitch; }
    void SetPitch(int pitch);
    int Speed() const { return m_speed; }
    void SetSpeed(int speed);

    // Queues a text and returns at once.
    void Speak(const QString &text);

    // Pauses (silence within about 10 ms, mid-word) or resumes from the same sample; queued
    // texts stay queued.
    bool AudioPaused() const { return m_paused; }
    void SetAudioPaused(bool paused);

    // Silences at once, discards all queued text (each discarded text is reported done once,
    // through the event queue), aborts the synthesis in progress and ends a pause.
    void AudioReset();

    // The user lexicon file (see TLexicon for its format), read now (a missing file is an empty
    // lexicon) and applied to every text spoken from then on. An empty path: no lexicon.
    void SetLexiconFile(const QString &path);
    QString LexiconFile() const { return m_lexiconPath; }
    const TLexicon &Lexicon() const { return m_lexicon; }
    // Replaces the lexicon and writes it to the lexicon file (atomically). Throws EError with
    // the reason when the file cannot be written; the lexicon in use is then unchanged.
    void SetLexicon(const TLexicon &lexicon);

    // The mode names of the installed voices (for the voice options).
    QStringList VoiceNames() const;
    SpeechEngine &Engine() { return *m_engine; }
    AudioOutput &Output() { return *m_output; }

    // Timing of the event being delivered (valid inside an OnWordPosition or OnTextDataDone
    // handler): the stream sample it fell due at and when that sample was heard, by
    // SteadyNowNs(). For measurements and logs.
    struct EventTiming {
        qint64 Position = 0;
        qint64 HeardNs = 0;
        qint64 PostedNs = 0;
        qint64 DeliveredNs = 0;
    };
    const EventTiming &LastEventTiming() const { return m_lastTiming; }

Q_SIGNALS:
    // A text handed to Speak has been heard to its last sample, or was discarded (AudioReset,
    // Active := false).
    void OnTextDataDone();
    // A word of the text being spoken is about to be heard: dwByteOffset counts two bytes per
    // UTF-16 unit from the first character of that Speak call's text.
    void OnWordPosition(quint32 dwByteOffset);
    // The engine stopped in the middle of the text being spoken (espeak-ng's process ended):
    // emitted just before that text's OnTextDataDone. The engine is started again for the next
    // text, so the next Speak speaks. reason is for the log.
    void OnEngineStopped(const QString &reason);

private:
    void RequireActive(const char *operation) const;
    void Deliver(const SpeechEvent &event);
    void Shutdown();
    void ReportDiscarded(const std::deque<quint64> &ids);

    std::unique_ptr<SpeechEngine> m_engine;
    std::unique_ptr<AudioOutput> m_output;
    std::unique_ptr<TSpeechPipeline> m_pipeline;

    bool m_active = false;
    QString m_activationError;
    bool m_paused = false;
    QString m_modeName = QStringLiteral("Default");
    QString m_activeMode = QStringLiteral("Default");
    int m_pitch = 50;
    int m_speed = 175;

    QString m_lexiconPath;
    TLexicon m_lexicon;

    std::deque<quint64> m_outstanding; // texts spoken and not yet reported done, in order
    quint64 m_nextId = 0;
    quint64 m_generation = 1; // events of older generations are dropped
    EventTiming m_lastTiming;
};

} // namespace lectavo
