// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/SpeechEngine.h"

#include <memory>
#include <mutex>

namespace lectavo {

// The espeak-ng engine (libespeak-ng 1.51).
//
// espeak-ng is one library-wide synthesiser: it is initialised once per process with
// AUDIO_OUTPUT_SYNCHRONOUS (22050 Hz mono, 16-bit), and every synthesis runs in one worker
// thread shared by all TEspeakEngine objects, one text at a time, with voice, rate and pitch set
// in that thread just before the text. The text goes in as wchar_t (espeakCHARS_WCHAR); its word
// events (1-based code point positions) are turned into UTF-16 indices; events of length 0 and
// events that do not move forward are dropped. Abort makes the synthesis callback return 1,
// which stops espeak-ng within about a millisecond (espeak_Cancel does not stop a synchronous
// synthesis).
//
// Start-up: the worker thread initialises espeak-ng as soon as an engine is made (or
// StartLoading is called). Only what the current voice needs is loaded then: a mode name is
// confirmed from the voice files' names where it can be, and the full voice list (every voice
// file read) is built on the worker when VoiceNames, or HasVoice for another kind of name,
// first needs it.
//
// Mode names: an espeak-ng voice ("en-us", "fr", "de"; a language name, the voice file's name
// such as "gmw/en-US" or "en-US", or the voice's name) with an optional variant after "+"
// ("en-us+f3", "en+klatt"). "Default" is espeak-ng's default voice, "en".
// Rate: words per minute, clamped to 80..450 (espeak-ng's documented range). Pitch: clamped to
// 0..100 (50 is the voice's normal pitch).
class TEspeakEngine final : public SpeechEngine {
public:
    // Starts loading espeak-ng on the worker thread (see StartLoading).
    TEspeakEngine();
    ~TEspeakEngine() override;

    // Starts espeak-ng's initialisation on its worker thread and returns at once; a program
    // calls it early so that the engine is ready by the time it is first needed. Open, and the
    // voice queries, wait for the initialisation only if it has not finished yet.
    static void StartLoading();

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

    // The espeak-ng voice name a mode name is spoken with ("Default" gives "en").
    static QString EspeakVoiceName(const QString &modeName);

    struct Job; // one text for the worker thread (internal)

private:
    std::mutex m_mutex; // Start may come from the worker thread, Abort from the UI thread
    std::shared_ptr<Job> m_current;
    bool m_open = false;
};

} // namespace lectavo
