// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/EspeakEngine.h"

#include "components/core/Logging.h"
#include "components/speech/EspeakWords.h"
#include "components/speech/SpeechProtocol.h"

#include <espeak-ng/speak_lib.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lectavo {

struct TEspeakEngine::Job {
    explicit Job(const QString &text) : Words(text, EspeakText(text, Text)) {}
    std::vector<wchar_t> Text; // code points, 0-terminated
    SpeechSettings Settings;
    std::shared_ptr<SpeechSink> Sink;
    std::atomic<bool> Aborted{false};
    qint64 Samples = 0;    // samples given to the sink
    TEspeakWordFeed Words; // word starts from the events, also of words without an event
};

namespace {

constexpr int kRateMin = espeakRATE_MINIMUM; // 80
constexpr int kRateMax = espeakRATE_MAXIMUM; // 450
static_assert(kRateMin == speechwire::kRateMin && kRateMax == speechwire::kRateMax,
              "the program clamps rates without espeak-ng as espeak-ng does");
constexpr char kDefaultVoice[] = "en";

// espeak-ng itself: initialised once, on its own worker thread, and used only from there.
//
// The worker starts as soon as anything asks for the engine (TEspeakEngine's constructor, or
// TEspeakEngine::StartLoading early in a program's start-up) and initialises espeak-ng while
// the caller goes on; whoever needs the engine ready waits for it on a condition variable.
// The full list of installed voices (every voice file read) is built only when something asks
// for it; a single mode name is usually confirmed from the voice files' names alone.
class EspeakRuntime {
public:
    static EspeakRuntime &Get() {
        // Never destroyed: the worker thread may still be waiting when the program ends.
        static EspeakRuntime *runtime = new EspeakRuntime;
        return *runtime;
    }

    // Starts the worker, which initialises espeak-ng; returns at once. Later calls do nothing.
    void Begin() {
        std::lock_guard lock(m_mutex);
        if (m_started)
            return;
        m_started = true;
        m_loadTimer.start();
        std::thread worker([this] { Run(); });
        m_workerId = worker.get_id();
        worker.detach();
    }

    // Waits until espeak-ng is initialised. Returns the sample rate, or 0 with the reason.
    int Initialize(QString *error) {
        Begin();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_state != State::Loading; });
        if (m_rate <= 0 && error)
            *error = m_error;
        return m_rate;
    }

    int SampleRate() const {
        std::lock_guard lock(m_mutex);
        return m_rate;
    }

    QStringList VoiceNames() {
        if (!EnsureVoiceList())
            return {};
        std::lock_guard lock(m_mutex);
        return m_voiceNames;
    }

    bool HasVoice(const QString &modeName) {
        const QString name = modeName.trimmed();
        if (name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
            return true;
        const qsizetype plus = name.indexOf(u'+');
        const QString base = (plus < 0 ? name : name.left(plus)).toLower();
        const QString variant = plus < 0 ? QString() : name.mid(plus + 1).toLower();
        if (base.isEmpty() || (plus >= 0 && variant.isEmpty()))
            return false;
        if (Initialize(nullptr) <= 0)
            return false;
        {
            // A voice file or variant file of that name confirms it without the full list: the
            // list holds every voice file under its file name too.
            std::lock_guard lock(m_mutex);
            if (!m_listed && m_voiceFiles.contains(base) &&
                (plus < 0 || m_variantFiles.contains(variant)))
                return true;
        }
        if (!EnsureVoiceList())
            return false;
        std::lock_guard lock(m_mutex);
        return m_voiceKeys.contains(base) && (plus < 0 || m_variantKeys.contains(variant));
    }

    // Selects a voice on the worker ahead of the first text spoken with it, so that loading
    // its files does not delay that text's first sound.
    void Prepare(const QByteArray &voice) {
        Begin();
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back([this, voice] { SelectVoice(voice); });
        }
        m_wake.notify_one();
    }

    void Submit(std::shared_ptr<TEspeakEngine::Job> job) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    enum class State { Loading, Ready, Failed };

    EspeakRuntime() = default;

    static QString Utf8(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

    // Worker thread: espeak-ng's initialisation, then texts and tasks one at a time.
    void Run() {
        // Phoneme events place the words espeak-ng speaks without a word event of their own
        // (TWordStartEstimator); they change neither the sound nor the word events.
        const int rate =
            espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                              espeakINITIALIZE_DONT_EXIT | espeakINITIALIZE_PHONEME_EVENTS);
        QSet<QString> voiceFiles;
        QSet<QString> variantFiles;
        if (rate > 0) {
            espeak_SetSynthCallback(&EspeakRuntime::Callback);
            const char *dataPath = nullptr;
            espeak_Info(&dataPath);
            ReadVoiceFileNames(Utf8(dataPath), voiceFiles, variantFiles);
        }
        {
            std::lock_guard lock(m_mutex);
            if (rate > 0) {
                m_rate = rate;
                m_voiceFiles = std::move(voiceFiles);
                m_variantFiles = std::move(variantFiles);
                m_state = State::Ready;
                qCDebug(lcSpeech) << "espeak-ng initialised at" << rate << "Hz on its thread in"
                                  << m_loadTimer.elapsed() << "ms";
            } else {
                m_error = QStringLiteral("espeak-ng could not be initialised (is espeak-ng-data "
                                         "installed?)");
                m_state = State::Failed;
                qCWarning(lcSpeech) << m_error;
            }
        }
        m_changed.notify_all();
        if (rate <= 0)
            return; // nothing is ever submitted to an engine that could not open
        for (;;) {
            std::function<void()> task;
            std::shared_ptr<TEspeakEngine::Job> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_tasks.empty() || !m_queue.empty(); });
                if (!m_tasks.empty()) {
                    task = std::move(m_tasks.front());
                    m_tasks.pop_front();
                } else {
                    job = std::move(m_queue.front());
                    m_queue.pop_front();
                }
            }
            if (task) {
                task();
                continue;
            }
            Speak(*job);
            job->Sink->Finished();
        }
    }

    // The names of the voice files (lang/) and variant files (voices/!v/), lower case: reading
    // the folders only, not the files.
    static void ReadVoiceFileNames(const QString &dataPath, QSet<QString> &voices,
                                   QSet<QString> &variants) {
        if (dataPath.isEmpty())
            return;
        QDirIterator langs(dataPath + QStringLiteral("/lang"), QDir::Files,
                           QDirIterator::Subdirectories);
        while (langs.hasNext())
            voices.insert(langs.nextFileInfo().fileName().toLower());
        QDirIterator marks(dataPath + QStringLiteral("/voices/!v"), QDir::Files);
        while (marks.hasNext())
            variants.insert(marks.nextFileInfo().fileName().toLower());
    }

    // Builds the full voice list once, on the worker (espeak-ng is used from there only), and
    // waits for it. False when espeak-ng could not be initialised.
    bool EnsureVoiceList() {
        if (Initialize(nullptr) <= 0)
            return false;
        if (std::this_thread::get_id() == m_workerId) {
            ListVoicesOnWorker();
            return true;
        }
        std::unique_lock lock(m_mutex);
        if (!m_listed && !m_listing) {
            m_listing = true;
            // Ahead of any text waiting: the caller is waiting for the list.
            m_tasks.push_front([this] { ListVoicesOnWorker(); });
            m_wake.notify_one();
        }
        m_changed.wait(lock, [this] { return m_listed; });
        return true;
    }

    // Worker thread.
    void ListVoicesOnWorker() {
        {
            std::lock_guard lock(m_mutex);
            if (m_listed)
                return;
        }
        QElapsedTimer timer;
        timer.start();
        QSet<QString> voiceKeys;
        QSet<QString> variantKeys;
        QSet<QString> names;
        for (const espeak_VOICE **v = espeak_ListVoices(nullptr); v && *v; ++v) {
            const espeak_VOICE *voice = *v;
            const QString identifier = Utf8(voice->identifier).toLower();
            voiceKeys.insert(identifier);
            voiceKeys.insert(identifier.section(u'/', -1));
            voiceKeys.insert(Utf8(voice->name).toLower());
            bool first = true;
            for (const char *p = voice->languages; p && *p;) {
                ++p; // priority byte
                const QString language = Utf8(p);
                voiceKeys.insert(language.toLower());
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
            variantKeys.insert(identifier.section(u'/', -1));
            variantKeys.insert(Utf8((*v)->name).toLower());
        }
        QStringList voiceNames(names.begin(), names.end());
        voiceNames.sort(Qt::CaseInsensitive);
        {
            std::lock_guard lock(m_mutex);
            m_voiceKeys = std::move(voiceKeys);
            m_variantKeys = std::move(variantKeys);
            m_voiceNames = std::move(voiceNames);
            m_listed = true;
            m_listing = false;
            qCDebug(lcSpeech) << "listed" << m_voiceNames.size() << "espeak-ng voices in"
                              << timer.elapsed() << "ms";
        }
        m_changed.notify_all();
    }

    // Worker thread.
    void SelectVoice(const QByteArray &voice) {
        if (voice == m_currentVoice)
            return;
        // A voice file's name first; else the name as a language ("zh", "en-gb"), which picks
        // that language's voice as espeak-ng's own command line does; else the default voice.
        if (espeak_SetVoiceByName(voice.constData()) != EE_OK) {
            espeak_VOICE byLanguage{};
            byLanguage.languages = voice.constData();
            if (espeak_SetVoiceByProperties(&byLanguage) != EE_OK) {
                qCWarning(lcSpeech)
                    << "espeak-ng has no voice" << voice << "- using" << kDefaultVoice;
                espeak_SetVoiceByName(kDefaultVoice);
            }
        }
        m_currentVoice = voice;
    }

    void Speak(TEspeakEngine::Job &job) {
        if (job.Aborted)
            return;
        SelectVoice(TEspeakEngine::EspeakVoiceName(job.Settings.Voice).toUtf8());
        espeak_SetParameter(espeakRATE, std::clamp(job.Settings.Rate, kRateMin, kRateMax), 0);
        espeak_SetParameter(espeakPITCH, std::clamp(job.Settings.Pitch, 0, 100), 0);
        t_job = &job;
        const espeak_ERROR result =
            espeak_Synth(job.Text.data(), job.Text.size() * sizeof(wchar_t), 0, POS_CHARACTER, 0,
                         espeakCHARS_WCHAR | espeakENDPAUSE, nullptr, nullptr);
        t_job = nullptr;
        if (result != EE_OK)
            qCWarning(lcSpeech) << "espeak_Synth failed:" << int(result);
        if (!job.Aborted)
            Report(job, job.Words.Finish(job.Samples));
    }

    static void Report(TEspeakEngine::Job &job, const std::vector<TWordStart> &words) {
        for (const TWordStart &w : words)
            job.Sink->Word(w.TextIndex, w.Sample);
    }

    static int Callback(short *wav, int count, espeak_EVENT *events) {
        TEspeakEngine::Job *job = t_job;
        if (!job)
            return 0;
        if (job->Aborted)
            return 1;
        for (espeak_EVENT *e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
            Report(*job, job->Words.Event(*e));
        if (wav && count > 0) {
            if (!job->Sink->Audio(wav, count)) {
                job->Aborted = true;
                return 1;
            }
            job->Samples += count;
        }
        return job->Aborted ? 1 : 0;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;    // the worker: a text or a task is waiting
    std::condition_variable m_changed; // waiters: initialised, or the voice list is built
    std::deque<std::shared_ptr<TEspeakEngine::Job>> m_queue;
    std::deque<std::function<void()>> m_tasks; // run before the texts waiting
    bool m_started = false;
    std::thread::id m_workerId;
    QElapsedTimer m_loadTimer;
    State m_state = State::Loading;
    int m_rate = 0;
    QString m_error;
    QSet<QString> m_voiceFiles;   // lower case: voice file names
    QSet<QString> m_variantFiles; // lower case: variant file names
    bool m_listing = false;
    bool m_listed = false;
    QSet<QString> m_voiceKeys;   // lower case: languages, identifiers, names
    QSet<QString> m_variantKeys; // lower case
    QStringList m_voiceNames;
    QByteArray m_currentVoice; // worker thread only

    static thread_local TEspeakEngine::Job *t_job;
};

thread_local TEspeakEngine::Job *EspeakRuntime::t_job = nullptr;

} // namespace

TEspeakEngine::TEspeakEngine() {
    // Loading begins now, so that it is usually done by the time the engine is opened.
    StartLoading();
}

void TEspeakEngine::StartLoading() {
    EspeakRuntime::Get().Begin();
}

void TEspeakEngine::PrepareVoice(const QString &modeName) {
    EspeakRuntime::Get().Prepare(EspeakVoiceName(modeName).toUtf8());
}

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
        m_current->Aborted = true;
    m_current.reset();
    m_open = false;
}

int TEspeakEngine::SampleRate() const {
    return EspeakRuntime::Get().SampleRate();
}

QStringList TEspeakEngine::VoiceNames() const {
    return EspeakRuntime::Get().VoiceNames();
}

bool TEspeakEngine::HasVoice(const QString &modeName) const {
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
    auto job = std::make_shared<Job>(text);
    job->Settings = settings;
    job->Sink = std::move(sink);
    {
        std::lock_guard lock(m_mutex);
        m_current = job;
    }
    EspeakRuntime::Get().Submit(std::move(job));
}

void TEspeakEngine::Abort() {
    std::lock_guard lock(m_mutex);
    if (m_current)
        m_current->Aborted = true;
}

} // namespace lectavo
