// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/RoutingSpeechEngine.h"

#include "components/core/Logging.h"
#include "components/speech/EngineNames.h"

namespace lectavo {

// Routes with a null Speaker are skipped, and each kept entry starts out Usable. The assertion
// expects the first kept entry to be the default engine, with an empty prefix. SampleRate,
// ClampRate and ClampPitch read that entry without any check.
TRoutingSpeechEngine::TRoutingSpeechEngine(std::vector<Route> routes) {
    for (Route &route : routes)
        if (route.Speaker)
            m_entries.push_back({route.Engine.toLower(), std::move(route.Speaker), true});
    Q_ASSERT(!m_entries.empty() && m_entries.front().Engine.isEmpty());
}

TRoutingSpeechEngine::~TRoutingSpeechEngine() = default;

// The default engine opens first because its SampleRate sets the rate every other engine must
// match. Its failure fails Open, with its own error. Any other engine that fails is only logged
// and marked unusable. An entry already marked unusable is skipped and never retried.
bool TRoutingSpeechEngine::Open(QString *error) {
    if (m_entries.empty() || !m_entries.front().Speaker->Open(error))
        return false;
    const int rate = m_entries.front().Speaker->SampleRate();
    for (size_t i = 1; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        if (!entry.Usable)
            continue;
        QString why;
        if (!entry.Speaker->Open(&why)) {
            qCWarning(lcSpeech) << EngineTitle(entry.Engine) << "is left out:" << why;
            entry.Usable = false;
        } else if (entry.Speaker->SampleRate() != rate && !entry.Speaker->UseSampleRate(rate)) {
            qCWarning(lcSpeech) << EngineTitle(entry.Engine) << "is left out: it cannot speak at"
                                << rate << "Hz";
            entry.Usable = false;
        }
    }
    return true;
}

// Every entry is closed, also those left out. m_current is cleared under the mutex, so a later
// Abort reaches no closed engine.
void TRoutingSpeechEngine::Close() {
    for (Entry &entry : m_entries)
        entry.Speaker->Close();
    std::lock_guard lock(m_mutex);
    m_current = nullptr;
}

int TRoutingSpeechEngine::SampleRate() const {
    return m_entries.front().Speaker->SampleRate();
}

// The first entry whose prefix equals the split engine name decides. A matching entry that was
// left out gives nullptr rather than letting a later entry match. *voice is written only on
// success.
const TRoutingSpeechEngine::Entry *TRoutingSpeechEngine::Find(const QString &modeName,
                                                              QString *voice) const {
    const TEngineVoice split = SplitEngineName(modeName.trimmed());
    for (const Entry &entry : m_entries) {
        if (entry.Engine != split.Engine)
            continue;
        if (!entry.Usable)
            return nullptr;
        // The default engine gets the name as it was given (its names have no prefix).
        *voice = split.Engine.isEmpty() ? modeName : split.Voice.trimmed();
        return &entry;
    }
    return nullptr;
}

QStringList TRoutingSpeechEngine::VoiceNames() const {
    QStringList names;
    for (const Entry &entry : m_entries) {
        if (!entry.Usable)
            continue;
        for (const QString &name : entry.Speaker->VoiceNames())
            names << JoinEngineName(entry.Engine, name);
    }
    return names;
}

bool TRoutingSpeechEngine::HasVoice(const QString &modeName) const {
    QString voice;
    const Entry *entry = Find(modeName, &voice);
    // A name with nothing after its prefix, such as "flite:", is refused without asking the
    // engine.
    return entry && !voice.isEmpty() && entry->Speaker->HasVoice(voice);
}

void TRoutingSpeechEngine::PrepareVoice(const QString &modeName) {
    QString voice;
    if (const Entry *entry = Find(modeName, &voice))
        entry->Speaker->PrepareVoice(voice);
}

int TRoutingSpeechEngine::ClampRate(int rate) const {
    return m_entries.front().Speaker->ClampRate(rate);
}

int TRoutingSpeechEngine::ClampPitch(int pitch) const {
    return m_entries.front().Speaker->ClampPitch(pitch);
}

void TRoutingSpeechEngine::Start(const QString &text, const SpeechSettings &settings,
                                 std::shared_ptr<SpeechSink> sink) {
    // The settings are copied so that Voice can carry the engine's own name for the voice instead
    // of the prefixed one.
    SpeechSettings own = settings;
    const Entry *entry = Find(settings.Voice, &own.Voice);
    if (!entry) {
        qCWarning(lcSpeech) << "no engine speaks" << settings.Voice << "- using espeak-ng";
        entry = &m_entries.front();
        own.Voice = QStringLiteral("Default");
    }
    {
        // Start may run inside the previous text's Finished on the engine's thread while Abort
        // runs on the user-interface thread. The mutex keeps Abort from reading m_current while it
        // changes. m_current is set before Start, so an Abort that follows reaches the new engine.
        std::lock_guard lock(m_mutex);
        m_current = entry->Speaker.get();
    }
    entry->Speaker->Start(text, own, std::move(sink));
}

void TRoutingSpeechEngine::Abort() {
    // Only the engine of the text in progress is told. The lock stays held during its Abort.
    std::lock_guard lock(m_mutex);
    if (m_current)
        m_current->Abort();
}

void TRoutingSpeechEngine::SetPaused(bool paused) {
    // Every engine hears it: one that plays its own sound keeps it for its next text too.
    for (Entry &entry : m_entries)
        if (entry.Usable)
            entry.Speaker->SetPaused(paused);
}

// The default engine's prefix is empty, so it appears first as an empty string.
QStringList TRoutingSpeechEngine::Engines() const {
    QStringList engines;
    for (const Entry &entry : m_entries)
        if (entry.Usable)
            engines << entry.Engine;
    return engines;
}

} // namespace lectavo
