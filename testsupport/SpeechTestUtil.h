// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the speech tests, and the scripted engine the tests read with. Header only:
// a test that includes this links the speech component itself.

#include "components/speech/AudioOutput.h"
#include "components/speech/ScriptedSpeechEngine.h"
#include "components/speech/TTS.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace lectavo::testing {

// How a scripted engine is set up.
struct ScriptedSetup {
    std::optional<QStringList> Voices; // the engine's voices; unset: its own default ones
    bool AutoSpeak = false;            // every text speaks by itself, WordMs of sound a word
    int WordMs = 100;
    bool OpenFails = false; // the engine cannot open, as without a sound device
    double SpeedUp = 1.0;   // of the silent output's clock
};

// A speech object over a scripted engine set up so, its sound going to the silent output;
// *engine, when given, is set to the engine, which the speech object owns.
inline std::unique_ptr<TTTS> MakeScriptedSpeech(const ScriptedSetup &setup,
                                                TScriptedSpeechEngine **engine = nullptr) {
    auto scripted = std::make_unique<TScriptedSpeechEngine>();
    if (setup.Voices)
        scripted->SetVoices(*setup.Voices);
    scripted->SetAutoSpeak(setup.AutoSpeak, setup.WordMs);
    scripted->SetOpenFails(setup.OpenFails);
    if (engine)
        *engine = scripted.get();
    return std::make_unique<TTTS>(std::move(scripted), MakeNullAudioOutput(setup.SpeedUp));
}

// Records what a TTTS reports, in order: a word as its byte offset, an end report as -1.
struct EventLog : QObject {
    explicit EventLog(TTTS &tts) {
        connect(&tts, &TTTS::OnWordPosition, this,
                [this](quint32 offset) { events.append(qint64(offset)); });
        connect(&tts, &TTTS::OnTextDataDone, this, [this] { events.append(-1); });
    }
    int Done() const { return int(events.count(-1)); }
    int Words() const { return int(events.size()) - Done(); }
    // The word offsets reported after the n-th end report (n = 0: the first text).
    QList<qint64> WordsOfText(int n) const {
        QList<qint64> out;
        int done = 0;
        for (qint64 e : events) {
            if (e < 0)
                ++done;
            else if (done == n)
                out.append(e);
        }
        return out;
    }
    QList<qint64> events;
};

// Whether UTF-16 index i of text starts a word (a run of non-blank characters).
inline bool IsWordStart(const QString &text, qsizetype i) {
    return i >= 0 && i < text.size() && !text.at(i).isSpace() &&
           (i == 0 || text.at(i - 1).isSpace());
}

inline int CountWords(const QString &text) {
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        n += IsWordStart(text, i) ? 1 : 0;
    return n;
}

} // namespace lectavo::testing
