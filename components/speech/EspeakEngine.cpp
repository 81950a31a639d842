// SPDX-License-Identifier: GPL-3.0-or-later
#include "EspeakEngine.h"

#include "Logging.h"

#include <espeak-ng/speak_lib.h>

#include <QSet>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

static_assert(sizeof(wchar_t) == 4, "espeakCHARS_WCHAR is used with UTF-32 wchar_t");

namespace lectavo {

struct TEspeakEngine::Job {
    std::vector<wchar_t> text;           // code points, 0-terminated
    std::vector<qsizetype> utf16OfPoint; // code point index -> UTF-16 index
    SpeechSettings settings;
    std::shared_ptr<SpeechSink> sink;
    std::atomic<bool> aborted{false};
    int lastPosition = 0; // last word event's text_position passed on
};

namespace {

constexpr int kRateMin = espeakRATE_MINIMUM; // 80
constexpr int kRateMax = espeakRATE_MAXIMUM; // 450
constexpr char kDefaultVoice[] = "en";

// espeak-ng itself: initialised once, then used only from the worker thread.
class EspeakRuntime {
public:
    static EspeakRuntime &Get() {
        // Never destroyed: the worker thread may still be waiting when the program ends.
        static EspeakRuntime *runtime = new EspeakRuntime;
        return *runtime;
    }

    // Initialises espeak-ng and starts the worker on first use. Returns the sample rate, or 0.
    int Initialize(QString *error) {
        std::lock_guard lock(m_mutex);
        if (!m_initialized) {
            m_initialized = true;
            const int rate =
                espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
            if (rate <= 0) {
                m_error = QStringLiteral("espeak-ng could not be initialised (is espeak-ng-data "
                                         "installed?)");
                qCWarning(lcSpeech) << m_error;
            } else {
                m_rate = rate;
                espeak_SetSynthCallback(&EspeakRuntime::Callback);
                ReadVoicesLocked();
                m_worker = std::thread([this] { Run(); });
                m_worker.detach();
                qCDebug(lcSpeech) << "espeak-ng initialised at" << rate << "Hz with"
                                  << m_languages.size() << "voices";
            }
        }
        if (m_rate <= 0 && error)
            *error = m_error;
        return m_rate;
    }

    int SampleRate() const {
        std::lock_guard lock(m_mutex);
        return m_rate;
    }

    QStringList VoiceNames() const {
        std::lock_guard lock(m_mutex);
        return m_voiceNames;
    }

    bool HasVoice(const QString &modeName) const {
        const QString name = modeName.trimmed();
        if (name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
            return true;
        std::lock_guard lock(m_mutex);
        const qsizetype plus = name.indexOf(u'+');
        const QString base = (plus < 0 ? name : name.left(plus)).toLower();
        const QString variant = plus < 0 ? QString() : name.mid(plus + 1).toLower();
        if (base.isEmpty() || !m_voiceKeys.contains(base))
            return false;
        return plus < 0 || (!variant.isEmpty() && m_variantKeys.contains(variant));
    }

    void Submit(std::shared_ptr<TEspeakEngine::Job> job) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    EspeakRuntime() = default;

    static QString Utf8(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

    void ReadVoicesLocked() {
        QSet<QString> names;
        for (const espeak_VOICE **v = espeak_ListVoices(nullptr); v && *v; ++v) {
            const espeak_VOICE *voice = *v;
            const QString identifier = Utf8(voice->identifier).toLower();
            m_voiceKeys.insert(identifier);
            m_voiceKeys.insert(identifier.section(u'/', -1));
            m_voiceKeys.insert(Utf8(voice->name).toLower());
            bool first = true;
            for (const char *p = voice->languages; p && *p;) {
                ++p; // priority byte
                const QString language = Utf8(p);
                m_voiceKeys.insert(language.toLower());
                m_languages.insert(language.toLower());
                if (first && !language.isEmpty())
                    names.insert(language);
                first = false;
                p += std::strlen(p) + 1;
            }
        }
        espeak_VOICE spec{};
        spec.languages = "variant";
        for (const espeak_VOICE **v = espeak_ListVoices(&spec); v && *v; ++v) {
            const QString identifier = Utf8((*v)->identifier).toLower();
            m_variantKeys.insert(identifier.section(u'/', -1));
            m_variantKeys.insert(Utf8((*v)->name).toLower());
        }
        m_voiceNames = QStringList(names.begin(), names.end());
        m_voiceNames.sort(Qt::CaseInsensitive);
    }

    void Run() {
        for (;;) {
            std::shared_ptr<TEspeakEngine::Job> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            Speak(*job);
            job->sink->Finished();
        }
    }

    void Speak(TEspeakEngine::Job &job) {
        if (job.aborted)
            return;
        const QByteArray voice = TEspeakEngine::EspeakVoiceName(job.settings.voice).toUtf8();
        if (voice != m_currentVoice) {
            if (espeak_SetVoiceByName(voice.constData()) != EE_OK) {
                qCWarning(lcSpeech)
                    << "espeak-ng has no voice" << voice << "- using" << kDefaultVoice;
                espeak_SetVoiceByName(kDefaultVoice);
            }
            m_currentVoice = voice;
        }
        espeak_SetParameter(espeakRATE, std::clamp(job.settings.rate, kRateMin, kRateMax), 0);
        espeak_SetParameter(espeakPITCH, std::clamp(job.settings.pitch, 0, 100), 0);
        t_job = &job;
        const espeak_ERROR result =
            espeak_Synth(job.text.data(), job.text.size() * sizeof(wchar_t), 0, POS_CHARACTER, 0,
                         espeakCHARS_WCHAR | espeakENDPAUSE, nullptr, nullptr);
        t_job = nullptr;
        if (result != EE_OK)
            qCWarning(lcSpeech) << "espeak_Synth failed:" << int(result);
    }

    static int Callback(short *wav, int count, espeak_EVENT *events) {
        TEspeakEngine::Job *job = t_job;
        if (!job)
            return 0;
        if (job->aborted)
            return 1;
        for (espeak_EVENT *e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
            if (e->type != espeakEVENT_WORD || e->length <= 0)
                continue;
            const int position = e->text_position; // 1-based, in code points
            if (position <= job->lastPosition || position < 1 ||
                size_t(position) > job->utf16OfPoint.size())
                continue;
            job->lastPosition = position;
            job->sink->Word(job->utf16OfPoint[size_t(position - 1)], e->sample);
        }
        if (wav && count > 0 && !job->sink->Audio(wav, count)) {
            job->aborted = true;
            return 1;
        }
        return job->aborted ? 1 : 0;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<TEspeakEngine::Job>> m_queue;
    std::thread m_worker;
    bool m_initialized = false;
    int m_rate = 0;
    QString m_error;
    QSet<QString> m_voiceKeys;   // lower case: languages, identifiers, names
    QSet<QString> m_variantKeys; // lower case
    QSet<QString> m_languages;
    QStringList m_voiceNames;
    QByteArray m_currentVoice; // worker thread only

    static thread_local TEspeakEngine::Job *t_job;
};

thread_local TEspeakEngine::Job *EspeakRuntime::t_job = nullptr;

} // namespace

TEspeakEngine::TEspeakEngine() = default;

TEspeakEngine::~TEspeakEngine() {
    Close();
}

bool TEspeakEngine::Open(QString *error) {
    if (EspeakRuntime::Get().Initialize(error) <= 0)
        return false;
    m_open = true;
    return true;
}

void TEspeakEngine::Close() {
    std::lock_guard lock(m_mutex);
    if (m_current)
        m_current->aborted = true;
    m_current.reset();
    m_open = false;
}

int TEspeakEngine::SampleRate() const {
    return EspeakRuntime::Get().SampleRate();
}

QStringList TEspeakEngine::VoiceNames() const {
    EspeakRuntime::Get().Initialize(nullptr);
    return EspeakRuntime::Get().VoiceNames();
}

bool TEspeakEngine::HasVoice(const QString &modeName) const {
    EspeakRuntime::Get().Initialize(nullptr);
    return EspeakRuntime::Get().HasVoice(modeName);
}

int TEspeakEngine::ClampRate(int rate) const {
    return std::clamp(rate, kRateMin, kRateMax);
}

int TEspeakEngine::ClampPitch(int pitch) const {
    return std::clamp(pitch, 0, 100);
}

QString TEspeakEngine::EspeakVoiceName(const QString &modeName) {
    const QString name = modeName.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(kDefaultVoice);
    return name;
}

void TEspeakEngine::Start(const QString &text, const SpeechSettings &settings,
                          std::shared_ptr<SpeechSink> sink) {
    auto job = std::make_shared<Job>();
    job->settings = settings;
    job->sink = std::move(sink);
    job->text.reserve(size_t(text.size()) + 1);
    job->utf16OfPoint.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        job->utf16OfPoint.push_back(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            job->text.push_back(wchar_t(QChar::surrogateToUcs4(c, text.at(i + 1))));
            ++i;
        } else if (c.isSurrogate()) {
            job->text.push_back(wchar_t(0xFFFD));
        } else {
            job->text.push_back(c.unicode() == 0 ? wchar_t(' ') : wchar_t(c.unicode()));
        }
    }
    job->text.push_back(0);
    {
        std::lock_guard lock(m_mutex);
        m_current = job;
    }
    EspeakRuntime::Get().Submit(std::move(job));
}

void TEspeakEngine::Abort() {
    std::lock_guard lock(m_mutex);
    if (m_current)
        m_current->aborted = true;
}

} // namespace lectavo
