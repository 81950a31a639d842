// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/ScriptedSpeechEngine.h"

#include <QTimer>
#include <vector>

namespace lectavo {

// These four mode names are what VoiceNames returns until SetVoices replaces them.
TScriptedSpeechEngine::TScriptedSpeechEngine(QObject *parent)
    : QObject(parent), m_voices({QStringLiteral("en-us"), QStringLiteral("en-gb"),
                                 QStringLiteral("fr"), QStringLiteral("de")}) {}

TScriptedSpeechEngine::~TScriptedSpeechEngine() = default;

void TScriptedSpeechEngine::SetVoices(const QStringList &modeNames) {
    m_voices = modeNames;
}

void TScriptedSpeechEngine::SetAutoSpeak(bool on, int msPerWord) {
    m_auto = on;
    m_msPerWord = msPerWord;
}

bool TScriptedSpeechEngine::Open(QString *error) {
    if (m_openFails) {
        if (error)
            *error = QStringLiteral("the scripted engine was told to fail");
        return false;
    }
    return true;
}

void TScriptedSpeechEngine::Close() {
    Abort();
}

bool TScriptedSpeechEngine::HasVoice(const QString &modeName) const {
    // "Default" is accepted whatever the list holds, compared without case.
    return modeName.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 ||
           m_voices.contains(modeName, Qt::CaseInsensitive);
}

void TScriptedSpeechEngine::Start(const QString &text, const SpeechSettings &settings,
                                  std::shared_ptr<SpeechSink> sink) {
    m_sink = std::move(sink);
    m_current = text;
    m_settings = settings;
    m_texts.append(text);
    // Each text gets a new serial. Steps still queued for an earlier text see a different m_serial
    // and do nothing.
    const quint64 serial = ++m_serial;
    m_autoPos = 0;
    // Nothing may call the sink from inside Start: everything else comes through the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, serial, text] {
            // A text aborted or finished before the event loop ran has moved m_serial on, so its
            // TextStarted never comes.
            if (serial != m_serial)
                return;
            Q_EMIT TextStarted(text);
            if (m_auto)
                AutoStep(serial);
        },
        Qt::QueuedConnection);
}

void TScriptedSpeechEngine::Abort() {
    // With no text in progress, Abort does nothing and is not counted. Bumping m_serial stops any
    // queued AutoStep of the aborted text.
    if (!m_sink)
        return;
    ++m_aborts;
    ++m_serial;
    // The sink already refuses sound; its Finished comes through the event loop.
    std::shared_ptr<SpeechSink> sink = std::move(m_sink);
    m_current.clear();
    QMetaObject::invokeMethod(
        this, [sink] { sink->Finished(); }, Qt::QueuedConnection);
}

void TScriptedSpeechEngine::EmitWord(qsizetype textIndex, qint64 sample) {
    if (m_sink)
        m_sink->Word(textIndex, sample);
}

void TScriptedSpeechEngine::EmitSilence(int ms) {
    if (!m_sink || ms <= 0)
        return;
    // At 22050 Hz, 100 ms gives 22050 * 100 / 1000 = 2205 zero samples. Audio may block while the
    // buffer is full.
    const std::vector<qint16> silence(size_t(qint64(m_rate) * ms / 1000), 0);
    m_sink->Audio(silence.data(), qsizetype(silence.size()));
}

void TScriptedSpeechEngine::FinishText() {
    if (!m_sink)
        return;
    // The sink is taken out and the serial bumped before Finished, so a Start made from inside
    // Finished finds a clean state and stale steps stop.
    std::shared_ptr<SpeechSink> sink = std::move(m_sink);
    m_current.clear();
    ++m_serial;
    // Finished may start the next text (Start), which sets m_sink again.
    sink->Finished();
}

// The order is EngineFailed first, then Finished, as the sink expects.
void TScriptedSpeechEngine::FailText(const QString &reason) {
    if (!m_sink)
        return;
    m_sink->EngineFailed(reason);
    FinishText();
}

void TScriptedSpeechEngine::AutoStep(quint64 serial) {
    if (serial != m_serial || !m_sink)
        return;
    const QString &text = m_current;
    // The next word start at or after m_autoPos.
    qsizetype i = m_autoPos;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i >= text.size()) {
        FinishText();
        return;
    }
    // At 22050 Hz and 100 ms per word, a word needs 2205 samples. The step waits until Space holds
    // all of them, so EmitSilence does not block the user-interface thread.
    const qsizetype samples = qsizetype(qint64(m_rate) * m_msPerWord / 1000);
    if (m_sink->Space() < samples) {
        // The component's buffer is full: try again when the output has taken some.
        QTimer::singleShot(5, this, [this, serial] { AutoStep(serial); });
        return;
    }
    // With no sample given, the word lands at the next sound, which is the silence that follows.
    m_sink->Word(i);
    EmitSilence(m_msPerWord);
    // For "Hello world.", the first pass reports index 0 and leaves m_autoPos at 5. The second
    // reports 6. The third finds only the end and finishes the text.
    while (i < text.size() && !text.at(i).isSpace())
        ++i;
    m_autoPos = i;
    QMetaObject::invokeMethod(
        this, [this, serial] { AutoStep(serial); }, Qt::QueuedConnection);
}

} // namespace lectavo
