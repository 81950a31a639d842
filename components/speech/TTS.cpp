// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/TTS.h"

#include "components/core/Errors.h"
#include "components/core/Logging.h"
#include "components/speech/EngineNames.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/SpeechPipeline.h"

namespace lectavo {

TTTS::TTTS(QObject *parent)
    : TTTS(MakeDefaultSpeechEngine(), MakeAudioOutputFromEnvironment(), parent) {}

TTTS::TTTS(std::unique_ptr<SpeechEngine> engine, std::unique_ptr<AudioOutput> output,
           QObject *parent)
    : QObject(parent), m_engine(std::move(engine)), m_output(std::move(output)) {
    qRegisterMetaType<quint32>("quint32");
}

TTTS::~TTTS() {
    Shutdown();
}

void TTTS::Shutdown() {
    if (!m_active)
        return;
    ++m_generation;
    const std::deque<quint64> dropped = std::exchange(m_outstanding, {});
    // Order: stop accepting and posting, then the engine (its worker stops at the next
    // callback), then the output, whose thread reads from the pipeline.
    m_pipeline->Close();
    if (m_paused)
        m_engine->SetPaused(false);
    m_engine->Close();
    m_output->Close();
    m_pipeline.reset();
    m_active = false;
    m_paused = false;
    ReportDiscarded(dropped);
}

void TTTS::ReportDiscarded(const std::deque<quint64> &ids) {
    // Each dropped text is reported done once, through the event queue like every report, so
    // whoever counts the texts handed over stays right. Reports still queued when this object
    // goes are never delivered.
    for (const quint64 id : ids) {
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                m_lastTiming = EventTiming{0, SteadyNowNs(), SteadyNowNs(), SteadyNowNs()};
                qCDebug(lcSpeech) << "text" << id << "done (discarded)";
                Q_EMIT OnTextDataDone();
            },
            Qt::QueuedConnection);
    }
}

void TTTS::SetActive(bool active) {
    if (active == m_active)
        return;
    if (!active) {
        qCDebug(lcSpeech) << "deactivated";
        Shutdown();
        return;
    }
    QString error;
    if (!m_engine->Open(&error)) {
        qCWarning(lcSpeech) << "the speech engine could not be opened:" << error;
        m_activationError = error;
        return;
    }
    m_activeMode = m_modeName;
    ++m_generation;
    m_pipeline =
        std::make_unique<TSpeechPipeline>(*m_engine, *m_output, [this](const SpeechEvent &event) {
            // Called on the engine's or the output's thread, never after the pipeline was
            // closed (Shutdown closes it before this object goes). Qt drops the call if this
            // object is gone by the time the event loop gets to it.
            QMetaObject::invokeMethod(
                this, [this, event] { Deliver(event); }, Qt::QueuedConnection);
        });
    if (!m_output->Open(m_pipeline.get(), m_engine->SampleRate(), &error)) {
        qCWarning(lcSpeech) << "the audio output" << m_output->Name()
                            << "could not be opened:" << error;
        m_pipeline->Close();
        m_pipeline.reset();
        m_engine->Close();
        m_activationError = error;
        return;
    }
    m_activationError.clear();
    m_active = true;
    m_paused = false;
    qCDebug(lcSpeech) << "activated: mode" << m_activeMode << "output" << m_output->Name();
}

void TTTS::SetModeName(const QString &name) {
    if (!m_engine->HasVoice(name))
        throw EError(QStringLiteral("The value assigned to the ModeName property is invalid: ") +
                     VoiceRefusal(name));
    m_modeName = name;
    // The voice is loaded in the background now, so that the first Play speaks at once.
    m_engine->PrepareVoice(name);
}

void TTTS::RequireActive(const char *operation) const {
    if (!m_active)
        throw EError(
            QStringLiteral("The Active property must be TRUE before the %1 method can be called")
                .arg(QLatin1String(operation)));
}

void TTTS::SetPitch(int pitch) {
    RequireActive("Pitch");
    m_pitch = pitch;
}

void TTTS::SetSpeed(int speed) {
    RequireActive("Speed");
    m_speed = speed;
}

void TTTS::Speak(const QString &text) {
    RequireActive("Speak");
    SpeechJob job;
    job.Id = ++m_nextId;
    job.Generation = m_generation;
    job.Text = m_lexicon.Apply(text);
    job.Settings.Voice = m_activeMode;
    job.Settings.Rate = m_speed;
    job.Settings.Pitch = m_pitch;
    m_outstanding.push_back(job.Id);
    qCDebug(lcSpeech) << "speak text" << job.Id << "of" << text.size() << "characters";
    m_pipeline->Enqueue(std::move(job));
}

void TTTS::SetAudioPaused(bool paused) {
    RequireActive("AudioPaused");
    if (paused == m_paused)
        return;
    m_paused = paused;
    m_output->SetPaused(paused);
    m_engine->SetPaused(paused); // an engine that plays its own sound pauses it
    qCDebug(lcSpeech) << (paused ? "paused" : "resumed");
}

void TTTS::AudioReset() {
    RequireActive("AudioReset");
    ++m_generation;
    m_pipeline->Flush();
    m_output->Reset();
    if (m_paused)
        m_engine->SetPaused(false);
    m_paused = false;
    const std::deque<quint64> discarded = std::exchange(m_outstanding, {});
    qCDebug(lcSpeech) << "reset:" << discarded.size() << "texts discarded";
    ReportDiscarded(discarded);
}

void TTTS::SetLexiconFile(const QString &path) {
    m_lexiconPath = path;
    QString error;
    if (!TLexicon::Load(path, m_lexicon, &error))
        qCWarning(lcSpeech) << "the lexicon" << path << "could not be read:" << error;
}

void TTTS::SetLexicon(const TLexicon &lexicon) {
    if (!m_lexiconPath.isEmpty()) {
        QString error;
        if (!lexicon.Save(m_lexiconPath, &error))
            throw EError(error);
    }
    m_lexicon = lexicon;
}

QStringList TTTS::VoiceNames() const {
    return m_engine->VoiceNames();
}

void TTTS::Deliver(const SpeechEvent &event) {
    if (event.Generation != m_generation || m_outstanding.empty() ||
        m_outstanding.front() != event.TextId)
        return; // from before a reset or a deactivation
    const qint64 now = SteadyNowNs();
    m_lastTiming = EventTiming{event.Position, event.HeardNs, event.PostedNs, now};
    const double lateMs = double(now - event.HeardNs) / 1e6;
    if (event.Kind == SpeechEvent::Word) {
        qCDebug(lcSpeech).nospace()
            << "text " << event.TextId << " word at byte " << event.ByteOffset << " (sample "
            << event.Position << ", delivered " << lateMs << " ms after heard)";
        Q_EMIT OnWordPosition(event.ByteOffset);
    } else {
        m_outstanding.pop_front();
        if (event.EngineFailed) {
            qCWarning(lcSpeech) << "text" << event.TextId
                                << "stopped: the speech engine ended:" << event.Failure;
            Q_EMIT OnEngineStopped(event.Failure);
        }
        qCDebug(lcSpeech).nospace() << "text " << event.TextId << " done (sample " << event.Position
                                    << ", delivered " << lateMs << " ms after heard)";
        Q_EMIT OnTextDataDone();
    }
}

} // namespace lectavo
