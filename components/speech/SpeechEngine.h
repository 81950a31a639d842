// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

namespace lectavo {

// What one text is spoken with. The component fills it in when the text is handed to Speak, so
// a later change of speed or pitch applies from the next text on.
struct SpeechSettings {
    QString Voice = QStringLiteral("Default"); // a mode name the engine accepted (HasVoice)
    int Rate = 175;                            // words per minute, as set on the component
    int Pitch = 50;                            // 0..100, as set on the component
};

// Where an engine delivers one text's speech. The component makes one sink per text; the engine
// may call it from any thread, one call at a time, and must end every text it was given with
// exactly one Finished() (also a text that was aborted).
class SpeechSink {
public:
    virtual ~SpeechSink() = default;

    // Mono 16-bit samples at the engine's SampleRate(), the text's sound in order. Blocks while
    // the component's buffer is full (about a second and a half of sound ahead of what is being
    // heard, so a long text never piles up in memory). Returns false once the text has been
    // aborted: the engine should then stop synthesising it and call Finished().
    virtual bool Audio(const qint16 *samples, qsizetype count) = 0;
    // How many samples Audio takes now without waiting.
    virtual qsizetype Space() const = 0;

    // A word begins. For a text whose engine plays its own sound (PlaysOwnSound in
    // EngineNames.h) the word is heard now, whatever sample says. textIndex is a UTF-16 index into
    // the text handed to Start; sample is the position of the word's first sample counted from the
    // first sample of this text, or -1 for "at the next sample given to Audio". Hints are fine: the
    // component reports the start of the word (run of non-blank characters) that contains
    // textIndex, and drops words that do not move forward.
    virtual void Word(qsizetype textIndex, qint64 sample = -1) = 0;

    // All of the text's sound has been given to Audio (or the text was aborted); for a text
    // whose engine plays its own sound, the text has been heard to its end.
    virtual void Finished() = 0;

    // The engine stopped before the end of the text (its process ended, for espeak-ng run in a
    // process of its own): the sound given so far is all there is. Finished() follows. The
    // engine is usable again for the next text.
    virtual void EngineFailed(const QString &reason) { Q_UNUSED(reason); }
};

// A speech synthesiser speaking one text at a time; the component owns the queue of texts.
// espeak-ng is one, in its own process (TProcessSpeechEngine) or in this one (TEspeakEngine);
// flite is another (TFliteEngine), TRoutingSpeechEngine puts several behind one by the prefix of
// the voice's name, and TScriptedSpeechEngine is the one tests drive by hand.
// Open, Close, Start and Abort are called from the user-interface thread, except that Start
// may also be called from inside the previous text's Finished(), on whatever thread the engine
// calls that from. VoiceNames, HasVoice and DefaultVoice work before Open.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // Loads the engine. False (with a reason in *error) when it cannot be used.
    virtual bool Open(QString *error) = 0;
    // Ends any text in progress (its Finished() still comes) and releases what Open took.
    virtual void Close() = 0;

    // Samples per second of the mono 16-bit sound given to SpeechSink::Audio; valid after Open.
    virtual int SampleRate() const = 0;
    // Asks the engine to give its sound at another rate (after Open): an engine that speaks
    // beside others in one stream resamples to the stream's rate. False when it cannot.
    virtual bool UseSampleRate(int rate) { return rate == SampleRate(); }

    // The mode names of the installed voices, for lists shown to the user.
    virtual QStringList VoiceNames() const = 0;
    // Whether a mode name selects an installed voice ("Default" always does).
    virtual bool HasVoice(const QString &modeName) const = 0;
    // A voice about to be used (a mode name HasVoice accepted): the engine may load what it
    // needs in the background, so that the first text spoken with it starts without delay.
    virtual void PrepareVoice(const QString &modeName) { Q_UNUSED(modeName); }

    // The rate and pitch the engine really uses for the values set on the component.
    virtual int ClampRate(int rate) const = 0;
    virtual int ClampPitch(int pitch) const = 0;

    // Begins speaking a text; returns at once, without calling the sink (the component may hold
    // its lock). Only one text is in progress at a time: the component calls Start again only
    // after Finished() of the previous text, or after Abort().
    virtual void Start(const QString &text, const SpeechSettings &settings,
                       std::shared_ptr<SpeechSink> sink) = 0;
    // Asks the engine to stop the text in progress soon; its Finished() still comes, but not
    // from inside Abort (the component may hold its lock). The sink already refuses more sound.
    virtual void Abort() = 0;

    // The component's pause, for an engine that plays its own sound (speech-dispatcher): the
    // sound stops at once and goes on where it stopped. Engines that give samples ignore it:
    // the component's audio output pauses them.
    virtual void SetPaused(bool paused) { Q_UNUSED(paused); }
};

} // namespace lectavo
