// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/FliteEngine.h"

#include "components/core/Logging.h"
#include "components/speech/RateConverter.h"
#include "components/speech/SpeechProtocol.h"

extern "C" {
#include <flite/cst_cg.h>
#include <flite/flite.h>
}

#include <QHash>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <thread>

namespace lectavo {

namespace {

constexpr int kNormalRate = 175; // words per minute at the voice's own speed
constexpr char kDefaultVoice[] = "slt";
// Of the pause flite puts before the first word (about 160 ms for slt), this much is kept: the
// rest would only delay the first sound after Play (the pause after a text stays).
constexpr double kLeadInSeconds = 0.03;
// A text's first sound is handed on once this much of it is made (or the text is shorter): the
// output starts its stream with enough in hand to ride out the time flite takes for the pieces
// after it, where a stream started on one 20 ms piece could run dry at once. A quarter of a
// second keeps the stream whole on a busy machine (with 100 ms it ran dry there, cutting gaps
// into the first words); flite makes it in about 15 ms.
constexpr double kPreRollSeconds = 0.25;
// flite works out a whole utterance (words, durations, pitch) before its first sound: about 3 ms
// for every 100 characters. So a long text is spoken as several utterances, cut after a sentence
// once a piece holds this many characters, or at a blank past the upper limit.
constexpr size_t kPieceMin = 200;
constexpr size_t kPieceMax = 1000;

} // namespace

std::vector<std::pair<size_t, size_t>> TFliteEngine::TextPieces(const std::string &text) {
    std::vector<std::pair<size_t, size_t>> out;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t length = i + 1 - begin;
        if (i + 1 >= text.size() || !blank(text[i + 1]))
            continue;
        bool cut = length >= kPieceMax;
        if (!cut && length >= kPieceMin && (text[i] == '.' || text[i] == '!' || text[i] == '?')) {
            // Not after a short word, which may be an abbreviation ("Mr.", "e.g.").
            size_t letters = 0;
            for (size_t j = i; j > begin && std::isalpha(static_cast<unsigned char>(text[j - 1]));
                 --j)
                ++letters;
            cut = text[i] != '.' || letters >= 4;
        }
        if (cut) {
            out.emplace_back(begin, i + 1);
            begin = i + 1;
        }
    }
    if (begin < text.size() || out.empty())
        out.emplace_back(begin, text.size());
    return out;
}

namespace {

// A word of the utterance: where its sound starts (at flite's rate) and where it is in the text.
struct FliteWord {
    qint64 Sample = 0;
    qsizetype Index = 0;
};

} // namespace

struct TFliteEngine::Job {
    std::string Text;                   // what flite reads
    std::vector<qsizetype> Utf16OfByte; // for each byte of Text, and one past its end
    QString Voice;
    SpeechSettings Settings;
    int OutRate = 16000;
    std::shared_ptr<SpeechSink> Sink;
    std::atomic<bool> Aborted{false};

    // Worker thread only, while the text is spoken (in pieces, see SpeakOnWorker).
    bool PieceStarted = false;    // the piece's words were read
    qint64 Skip = 0;              // samples of the piece's leading pause left out (at flite's rate)
    qint64 Base = 0;              // samples of the pieces before it, less their leading pauses
    size_t Cursor = 0;            // where in Text the next token is looked for
    std::vector<FliteWord> Words; // samples from the text's first sample (at flite's rate)
    size_t NextWord = 0;
    qsizetype LastIndex = -1; // the last word passed on: a token of several words gives one
    std::optional<TRateConverter> Converter;
    std::vector<qint16> Converted; // sound not yet handed on (the pre-roll, then each piece)
    bool Flowing = false;          // the pre-roll was handed on
};

namespace {

// The voice's shared library and its registration function.
QByteArray VoiceLibrary(const QString &name) {
    return "libflite_cmu_us_" + name.toLatin1() + ".so.1";
}
QByteArray VoiceRegistration(const QString &name) {
    return "register_cmu_us_" + name.toLatin1();
}

// Whether the voice's library can be loaded (it stays loaded: the voice is used next).
bool VoiceLibraryLoads(const QString &name) {
    static std::mutex mutex;
    static QHash<QString, bool> known;
    std::lock_guard lock(mutex);
    const auto it = known.constFind(name);
    if (it != known.constEnd())
        return *it;
    const bool loads = ::dlopen(VoiceLibrary(name).constData(), RTLD_NOW | RTLD_LOCAL) != nullptr;
    known.insert(name, loads);
    return loads;
}

QString OwnVoiceName(const QString &modeName) {
    const QString name = modeName.trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("default"))
        return QString::fromLatin1(kDefaultVoice);
    return name;
}

// flite itself: initialised once, on its own worker thread, and used only from there.
class FliteRuntime {
public:
    static FliteRuntime &Get() {
        // Never destroyed: the worker may still be inside flite when the program ends.
        static FliteRuntime *runtime = new FliteRuntime;
        return *runtime;
    }

    void Begin() {
        std::lock_guard lock(m_mutex);
        if (m_started)
            return;
        m_started = true;
        std::thread([this] { Run(); }).detach();
    }

    bool Initialize() {
        Begin();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready; });
        return true;
    }

    void Post(std::function<void()> task) {
        Begin();
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

    void Speak(const std::shared_ptr<TFliteEngine::Job> &job) {
        Post([this, job] {
            SpeakOnWorker(*job);
            job->Sink->Finished();
        });
    }

    void Prepare(const QString &voice) {
        Post([this, voice] { VoiceOnWorker(voice); });
    }

private:
    struct Voice {
        cst_voice *Flite = nullptr;
        float Stretch = 1.0f; // the voice's own duration_stretch
        float F0Mean = 0.0f;  // its own mean pitch in Hz (0: unknown, left alone)
    };

    FliteRuntime() = default;

    void Run() {
        flite_init();
        {
            std::lock_guard lock(m_mutex);
            m_ready = true;
        }
        m_changed.notify_all();
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    // Worker thread: the voice, registered the first time.
    Voice *VoiceOnWorker(const QString &name) {
        auto it = m_voices.find(name);
        if (it != m_voices.end())
            return it->second.Flite ? &it->second : nullptr;
        Voice &voice = m_voices[name];
        void *library = ::dlopen(VoiceLibrary(name).constData(), RTLD_NOW | RTLD_LOCAL);
        using Register = cst_voice *(*)(const char *);
        const auto reg =
            library
                ? reinterpret_cast<Register>(::dlsym(library, VoiceRegistration(name).constData()))
                : nullptr;
        if (!reg) {
            qCWarning(lcSpeech) << "flite has no voice" << name;
            return nullptr;
        }
        voice.Flite = reg(nullptr);
        if (!voice.Flite)
            return nullptr;
        cst_features *features = voice.Flite->features;
        voice.Stretch = get_param_float(features, "duration_stretch", 1.0f);
        voice.F0Mean = get_param_float(features, "int_f0_target_mean", 0.0f);
        if (voice.F0Mean <= 0 && feat_present(features, "cg_db"))
            voice.F0Mean = val_cg_db(feat_val(features, "cg_db"))->f0_mean;
        // One streaming callback for every text of the voice; it finds the text in m_job.
        cst_audio_streaming_info *asi = new_audio_streaming_info();
        asi->asc = &FliteRuntime::Stream;
        asi->userdata = this;
        feat_set(features, "streaming_info", audio_streaming_info_val(asi));
        return &voice;
    }

    void SpeakOnWorker(TFliteEngine::Job &job) {
        if (job.Aborted)
            return;
        Voice *voice = VoiceOnWorker(job.Voice);
        if (!voice) {
            job.Sink->EngineFailed(
                QStringLiteral("flite could not load its voice \"%1\"").arg(job.Voice));
            return;
        }
        cst_features *features = voice->Flite->features;
        const int rate = std::clamp(job.Settings.Rate, speechwire::kRateMin, speechwire::kRateMax);
        feat_set_float(features, "duration_stretch",
                       voice->Stretch * float(kNormalRate) / float(rate));
        if (voice->F0Mean > 0) {
            const int pitch = std::clamp(job.Settings.Pitch, 0, 100);
            feat_set_float(features, "int_f0_target_mean",
                           voice->F0Mean * float(std::exp2((pitch - 50) / 100.0)));
        }
        m_job = &job;
        for (const auto &[begin, end] : TFliteEngine::TextPieces(job.Text)) {
            if (job.Aborted)
                break;
            job.PieceStarted = false;
            const std::string piece = job.Text.substr(begin, end - begin);
            if (cst_utterance *utterance = flite_synth_text(piece.c_str(), voice->Flite))
                delete_utterance(utterance);
        }
        m_job = nullptr;
        // The end: the converter's last samples, the words left, and what the pre-roll held.
        if (job.Aborted || !job.Converter)
            return;
        job.Converter->Finish(job.Converted);
        PassWords(job, std::numeric_limits<qint64>::max());
        if (!job.Converted.empty())
            job.Sink->Audio(job.Converted.data(), qsizetype(job.Converted.size()));
    }

    // Worker thread: the words of the utterance, in order, with their tokens' places in the text.
    static void ReadWords(TFliteEngine::Job &job, const cst_utterance *utterance) {
        if (!utterance)
            return;
        // Each token is found in the text after the one before it.
        QHash<const cst_item *, qsizetype> tokenStart;
        size_t &cursor = job.Cursor;
        for (const cst_item *token = relation_head(utt_relation(utterance, "Token")); token;
             token = item_next(token)) {
            const std::string name = item_feat_string(token, "name");
            const std::string pre = item_feat_string(token, "prepunctuation");
            if (name.empty())
                continue;
            size_t at = job.Text.find(pre + name, cursor);
            if (at == std::string::npos || pre.empty()) {
                at = job.Text.find(name, cursor);
                if (at == std::string::npos)
                    continue;
            }
            tokenStart.insert(token, job.Utf16OfByte[at]);
            cursor = at + pre.size() + name.size();
        }
        for (const cst_item *word = relation_head(utt_relation(utterance, "Word")); word;
             word = item_next(word)) {
            const cst_item *token = item_parent(item_as(word, "Token"));
            const auto place = tokenStart.constFind(token);
            if (place == tokenStart.constEnd())
                continue;
            const cst_item *syllable = item_daughter(item_as(word, "SylStructure"));
            const cst_item *segment = syllable ? item_daughter(syllable) : nullptr;
            if (!segment)
                continue; // not spoken
            const cst_item *before = item_prev(item_as(segment, "Segment"));
            const float start = before ? item_feat_float(before, "end") : 0.0f;
            job.Words.push_back(
                {qint64(std::llround(double(start) * job.Converter->InRate())), *place});
        }
    }

    // Worker thread: passes on the words that start before input sample `before` (flite's rate).
    static void PassWords(TFliteEngine::Job &job, qint64 before) {
        for (; job.NextWord < job.Words.size() && job.Words[job.NextWord].Sample < before;
             ++job.NextWord) {
            const FliteWord &w = job.Words[job.NextWord];
            if (w.Index <= job.LastIndex)
                continue;
            job.LastIndex = w.Index;
            job.Sink->Word(w.Index, job.Converter->OutputPosition(w.Sample));
        }
    }

    // flite's audio-stream callback: a piece of the wave [start, start + size) is ready.
    static int Stream(const cst_wave *wave, int start, int size, int last,
                      cst_audio_streaming_info *asi) {
        auto *self = static_cast<FliteRuntime *>(asi->userdata);
        TFliteEngine::Job *job = self->m_job;
        if (!job || job->Aborted)
            return CST_AUDIO_STREAM_STOP;
        if (!job->PieceStarted) {
            job->PieceStarted = true;
            if (!job->Converter)
                job->Converter.emplace(wave->sample_rate, job->OutRate);
            const size_t first = job->Words.size();
            ReadWords(*job, asi->utt);
            // The sound starts a little before the piece's first word; the words are counted
            // from the text's first sample.
            job->Skip = 0;
            if (job->Words.size() > first) {
                const qint64 leadIn = qint64(kLeadInSeconds * wave->sample_rate);
                job->Skip = std::max<qint64>(0, job->Words[first].Sample - leadIn);
            }
            for (size_t i = first; i < job->Words.size(); ++i)
                job->Words[i].Sample += job->Base - job->Skip;
        }
        // The piece [start, start + size) of flite's wave, less what falls before Skip.
        const qint64 from = std::max<qint64>(start, job->Skip);
        const qint64 to = qint64(start) + std::max(size, 0);
        if (to > from && wave->samples)
            job->Converter->Push(wave->samples + from, qsizetype(to - from), job->Converted);
        PassWords(*job, job->Base + to - job->Skip);
        if (last)
            job->Base += std::max<qint64>(0, to - job->Skip);
        if (!job->Flowing && qint64(job->Converted.size()) < qint64(kPreRollSeconds * job->OutRate))
            return CST_AUDIO_STREAM_CONT;
        job->Flowing = true;
        const bool taken =
            job->Converted.empty() ||
            job->Sink->Audio(job->Converted.data(), qsizetype(job->Converted.size()));
        job->Converted.clear();
        if (!taken) {
            job->Aborted = true;
            return CST_AUDIO_STREAM_STOP;
        }
        return job->Aborted ? CST_AUDIO_STREAM_STOP : CST_AUDIO_STREAM_CONT;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    bool m_started = false;
    bool m_ready = false;
    std::map<QString, Voice> m_voices;  // worker thread only
    TFliteEngine::Job *m_job = nullptr; // worker thread only: the text being spoken
};

} // namespace

TFliteEngine::TFliteEngine() = default;

TFliteEngine::~TFliteEngine() {
    Close();
}

QStringList TFliteEngine::KnownVoices() {
    return {QStringLiteral("slt"), QStringLiteral("rms"), QStringLiteral("awb"),
            QStringLiteral("kal16"), QStringLiteral("kal")};
}

bool TFliteEngine::Open(QString *error) {
    Q_UNUSED(error);
    return FliteRuntime::Get().Initialize();
}

void TFliteEngine::Close() {
    Abort();
}

int TFliteEngine::SampleRate() const {
    return m_rate;
}

bool TFliteEngine::UseSampleRate(int rate) {
    if (rate < 8000 || rate > 192000)
        return false;
    m_rate = rate;
    return true;
}

QStringList TFliteEngine::VoiceNames() const {
    QStringList names;
    for (const QString &name : KnownVoices())
        if (VoiceLibraryLoads(name))
            names << name;
    return names;
}

bool TFliteEngine::HasVoice(const QString &modeName) const {
    const QString name = OwnVoiceName(modeName);
    return KnownVoices().contains(name) && VoiceLibraryLoads(name);
}

void TFliteEngine::PrepareVoice(const QString &modeName) {
    FliteRuntime::Get().Prepare(OwnVoiceName(modeName));
}

int TFliteEngine::ClampRate(int rate) const {
    return std::clamp(rate, speechwire::kRateMin, speechwire::kRateMax);
}

int TFliteEngine::ClampPitch(int pitch) const {
    return std::clamp(pitch, speechwire::kPitchMin, speechwire::kPitchMax);
}

std::string TFliteEngine::FliteText(const QString &text, std::vector<qsizetype> *utf16OfByte) {
    std::string out;
    out.reserve(size_t(text.size()));
    utf16OfByte->clear();
    utf16OfByte->reserve(size_t(text.size()) + 1);
    const auto put = [&](char c, qsizetype index) {
        out.push_back(c);
        utf16OfByte->push_back(index);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            put(' ', at);
            continue;
        }
        if (c < 0x80) {
            const bool control = c < 0x20 || c == 0x7F;
            put(control && c != u'\t' && c != u'\n' && c != u'\r' ? ' ' : char(c), at);
            continue;
        }
        switch (c) {
        case U'\u2018':
        case U'\u2019':
        case U'\u201A':
        case U'\u201B':
        case U'\u2032':
            put('\'', at);
            continue;
        case U'\u201C':
        case U'\u201D':
        case U'\u201E':
        case U'\u201F':
        case U'\u2033':
        case U'\u00AB':
        case U'\u00BB':
            put('"', at);
            continue;
        case U'\u2010':
        case U'\u2011':
        case U'\u2012':
        case U'\u2013':
        case U'\u2014':
        case U'\u2015':
        case U'\u2212':
            put('-', at);
            continue;
        default:
            break;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing || category == QChar::Other_Format)
            continue; // belongs to the letter before it, or is never seen
        const QString decomposed =
            QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
        bool any = false;
        for (const QChar d : decomposed) {
            if (d.unicode() >= 0x20 && d.unicode() < 0x7F) {
                put(char(d.unicode()), at);
                any = true;
            }
        }
        if (!any)
            put(' ', at);
    }
    utf16OfByte->push_back(text.size());
    return out;
}

void TFliteEngine::Start(const QString &text, const SpeechSettings &settings,
                         std::shared_ptr<SpeechSink> sink) {
    auto job = std::make_shared<Job>();
    job->Text = FliteText(text, &job->Utf16OfByte);
    job->Voice = OwnVoiceName(settings.Voice);
    job->Settings = settings;
    job->OutRate = m_rate;
    job->Sink = std::move(sink);
    {
        std::lock_guard lock(m_mutex);
        m_current = job;
    }
    FliteRuntime::Get().Speak(job);
}

void TFliteEngine::Abort() {
    std::lock_guard lock(m_mutex);
    if (m_current)
        m_current->Aborted = true;
}

} // namespace lectavo
