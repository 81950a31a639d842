// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/SpeechEngine.h"

#include <QStringList>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace lectavo {

// The flite engine (libflite 2.2, Debian's flite1-dev; the English voices slt, rms, awb, kal16
// and kal of libflite1). Its voices are named without a prefix here ("slt"); behind
// TRoutingSpeechEngine they are "flite:slt".
//
// flite runs in one worker thread shared by the process, one text at a time (flite keeps no
// state between texts, but its voices and lexicon are not made for use from several threads).
// A voice's library (libflite_cmu_us_NAME.so.1) is loaded the first time the voice is asked for,
// so only the voices used are in memory. The sound is streamed: flite's audio-stream callback
// (cst_audio_streaming_info) hands each piece of the wave as it is made, converted to the
// engine's rate (TRateConverter; flite's voices speak at 16 kHz, kal at 8 kHz) and passed to the
// sink; Abort makes the callback return CST_AUDIO_STREAM_STOP. The words are read from the
// utterance when the first piece comes (its Word, Token, SylStructure and Segment relations are
// complete by then): a word starts where its first segment starts (the end of the segment
// before it), and is placed at the start of its token in the text given to Start. Of the pause
// flite puts before the first word only 30 ms is kept, so that the first sound follows Play
// as closely as espeak-ng's does.
//
// The text handed to flite is plain ASCII made from the text, one piece per character, with a
// table from each byte back to its character's UTF-16 index: letters with accents lose them
// (compatibility decomposition, so "é" is "e" and "𝐀" is "A"), combining marks are dropped,
// typographic quotes, apostrophes and dashes become their ASCII forms, and every other character
// flite cannot read (controls, NUL, other scripts, symbols) becomes a space.
//
// Rate: words per minute, clamped to 80..450 as for espeak-ng; 175 is the voice's own speed
// (flite's duration_stretch is the voice's times 175 / rate). Pitch 0..100, 50 the voice's own:
// the voice's mean pitch (int_f0_target_mean) is scaled by 2^((pitch - 50) / 100), half an
// octave down at 0 and up at 100.
class TFliteEngine final : public SpeechEngine {
public:
    TFliteEngine();
    ~TFliteEngine() override;

    // The voices Lectavo knows, in the order they are listed.
    static QStringList KnownVoices();

    bool Open(QString *error) override;
    void Close() override;
    int SampleRate() const override;
    bool UseSampleRate(int rate) override;
    QStringList VoiceNames() const override;
    bool HasVoice(const QString &modeName) const override;
    void PrepareVoice(const QString &modeName) override;
    int ClampRate(int rate) const override;
    int ClampPitch(int pitch) const override;
    void Start(const QString &text, const SpeechSettings &settings,
               std::shared_ptr<SpeechSink> sink) override;
    void Abort() override;

    // The ASCII text flite is given for a text, and for each of its bytes (and one past the
    // end) the UTF-16 index in the text of the character it comes from.
    static std::string FliteText(const QString &text, std::vector<qsizetype> *utf16OfByte);

    // The pieces [begin, end) of flite's text that are spoken as utterances of their own: flite
    // works out a whole utterance before its first sound (about 3 ms for every 100 characters),
    // so a long text is cut after a sentence end (".", "!" or "?" before a blank, not after a
    // word of fewer than four letters, which may be an abbreviation) once a piece holds 200
    // characters, or at a blank past 1000. Together they are the whole text, in order.
    static std::vector<std::pair<size_t, size_t>> TextPieces(const std::string &text);

    struct Job; // one text for the worker thread (internal)

private:
    std::mutex m_mutex;
    std::shared_ptr<Job> m_current;
    int m_rate = 16000;
};

} // namespace lectavo
