// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/SpeechEngine.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace lectavo {

// A speech engine that tests drive step by step, in place of espeak-ng:
//
//     auto engine = std::make_unique<TScriptedSpeechEngine>();
//     TScriptedSpeechEngine *script = engine.get();
//     TTTS tts(std::move(engine), MakeNullAudioOutput(50));
//     tts.SetActive(true);
//     tts.Speak("Hello world.");
//     QTRY_VERIFY(script->Busy());     // the text reached the engine
//     script->EmitWord(0);             // "Hello" begins (UTF-16 index into the text)
//     script->EmitSilence(100);        // 100 ms of sound
//     script->EmitWord(6);             // "world" begins
//     script->FinishText();            // the text is done
//     // OnWordPosition(0), OnWordPosition(12) and OnTextDataDone then arrive through the
//     // event loop, timed by the audio output like the real engine's.
//
// Or, with SetAutoSpeak(true), every text is spoken by itself: a word event at each word start
// followed by `msPerWord` of silence, then the end, one step per pass of the event loop.
//
// All methods are called on the thread the engine lives on (the user-interface thread). The
// index passed to EmitWord is into the text the engine got, which differs from the text given
// to Speak only where the user lexicon replaced words.
class TScriptedSpeechEngine : public QObject, public SpeechEngine {
    Q_OBJECT

public:
    explicit TScriptedSpeechEngine(QObject *parent = nullptr);
    ~TScriptedSpeechEngine() override;

    // Configuration (before activation).
    void SetVoices(const QStringList &modeNames); // default: en-us, en-gb, fr, de
    void SetOpenFails(bool fails) { m_openFails = fails; }
    void SetSampleRate(int rate) { m_rate = rate; }
    void SetAutoSpeak(bool on, int msPerWord = 100);

    // The text in progress.
    bool Busy() const { return m_sink != nullptr; }
    QString CurrentText() const { return m_current; }
    SpeechSettings CurrentSettings() const { return m_settings; }
    // Every text started, in order, and how many were aborted.
    QStringList Texts() const { return m_texts; }
    int AbortCount() const { return m_aborts; }

    // Steps of the text in progress (ignored when no text is in progress).
    // sample: where the word's sound begins, counted from the text's first sample, as espeak-ng
    // reports it (ahead of the sound given so far); -1 is at the next sound.
    void EmitWord(qsizetype textIndex, qint64 sample = -1);
    // `ms` milliseconds of silence as the text's sound. Waits while the component's buffer is
    // full (keep it under a second, or let the output run).
    void EmitSilence(int ms);
    void FinishText();
    // The engine stops in the middle of the text, as espeak-ng's process ending does: the
    // sink hears why (EngineFailed), then the text is finished.
    void FailText(const QString &reason = QStringLiteral("test: the engine stopped"));

    // SpeechEngine
    bool Open(QString *error) override;
    void Close() override;
    int SampleRate() const override { return m_rate; }
    QStringList VoiceNames() const override { return m_voices; }
    bool HasVoice(const QString &modeName) const override;
    int ClampRate(int rate) const override { return rate; }
    int ClampPitch(int pitch) const override { return pitch; }
    void Start(const QString &text, const SpeechSettings &settings,
               std::shared_ptr<SpeechSink> sink) override;
    void Abort() override;
    // Kept for the test to read: the component's pause, for an engine playing its own sound.
    void SetPaused(bool paused) override { m_paused = paused; }
    bool Paused() const { return m_paused; }

Q_SIGNALS:
    // Posted: arrives through the event loop after the component handed the engine a text.
    void TextStarted(const QString &text);

private:
    void AutoStep(quint64 serial);

    QStringList m_voices;
    bool m_openFails = false;
    int m_rate = 22050;
    bool m_auto = false;
    int m_msPerWord = 100;

    std::shared_ptr<SpeechSink> m_sink;
    QString m_current;
    SpeechSettings m_settings;
    QStringList m_texts;
    int m_aborts = 0;
    quint64 m_serial = 0; // which text the posted steps belong to
    qsizetype m_autoPos = 0;
    bool m_paused = false;
};

} // namespace lectavo
