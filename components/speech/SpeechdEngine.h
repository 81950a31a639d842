// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/SpeechEngine.h"

#include <memory>

namespace lectavo {

// speech-dispatcher's voices ("speechd:MODULE/VOICE"): the service speaks and plays the sound
// itself, through its own output, so this engine gives no samples. Each text goes to the service
// as SSML with a mark before each word (its UTF-16 index as the mark's name); a mark the service
// reports is passed on at once as the word heard now (SpeechSink::Word with sample -1, which the
// pipeline takes as heard for a text that plays itself), and the service's end of the message as
// the text's end. Pause is the message cancelled and, on resume, said again from the last word
// reported (the service's own pause waits for the next mark); Abort cancels it.
//
// The connection is made on a thread of its own when the engine is opened, time-limited: the
// voice questions wait for it at most kConnectMs (then for the voice list at most kListMs), and
// a service that is not there or does not answer in time simply has no voices. Every call to the
// service runs on that thread, so no method here waits for the service (except the voice questions,
// for the connection).
class TSpeechdEngine final : public SpeechEngine {
public:
    // How long the voice questions wait for the connection, and then for the voice list.
    static constexpr int kConnectMs = 2000;
    static constexpr int kListMs = 20000;

    TSpeechdEngine();
    ~TSpeechdEngine() override;

    bool Open(QString *error) override;
    void Close() override;
    int SampleRate() const override { return 0; }
    bool UseSampleRate(int rate) override;
    QStringList VoiceNames() const override;
    bool HasVoice(const QString &modeName) const override;
    int ClampRate(int rate) const override;
    int ClampPitch(int pitch) const override;
    void Start(const QString &text, const SpeechSettings &settings,
               std::shared_ptr<SpeechSink> sink) override;
    void Abort() override;
    void SetPaused(bool paused) override;

    // The text as SSML for the service: XML-escaped UTF-8 with <mark name="I"/> before each
    // word (I its UTF-16 index in text), from UTF-16 index `from` on; characters XML cannot
    // carry (controls, NUL, lone surrogates) as spaces.
    static QByteArray MarkedSsml(const QString &text, qsizetype from = 0);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace lectavo
