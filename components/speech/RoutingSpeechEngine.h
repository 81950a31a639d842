// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/SpeechEngine.h"

#include <mutex>
#include <vector>

namespace lectavo {

// Several speech engines behind one: the prefix of a voice's engine name (EngineNames.h) says
// which engine speaks it, "flite:slt" flite's voice slt, a name without a prefix espeak-ng's. The
// first engine is the default one (no prefix); its sample rate is the stream's, and every other
// engine is asked to give its sound at that rate (UseSampleRate) and left out if it cannot.
// An engine that cannot be opened is left out too (its voices are not listed and not accepted);
// only the default engine failing fails Open.
//
// VoiceNames lists the default engine's names as they are, then each other engine's with its
// prefix. Start hands the text to the engine its voice names, with the voice's own name; a name
// no engine takes (which HasVoice refused) is spoken by the default engine's default voice.
class TRoutingSpeechEngine final : public SpeechEngine {
public:
    struct Route {
        QString Engine; // the prefix, lower case; "" for the default engine
        std::unique_ptr<SpeechEngine> Speaker;
    };
    explicit TRoutingSpeechEngine(std::vector<Route> routes);
    ~TRoutingSpeechEngine() override;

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

    // The engines that take part (after Open: those that opened), by prefix.
    QStringList Engines() const;

private:
    struct Entry {
        QString Engine;
        std::unique_ptr<SpeechEngine> Speaker;
        bool Usable = true;
    };
    // The engine for a mode name and its own name for the voice; nullptr for an unknown prefix
    // or an engine left out.
    const Entry *Find(const QString &modeName, QString *voice) const;

    std::vector<Entry> m_entries; // the default engine first
    mutable std::mutex m_mutex;
    SpeechEngine *m_current = nullptr; // the engine of the text in progress
};

} // namespace lectavo
