// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/SpeechdEngine.h"

#include "components/core/Logging.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <libspeechd.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

namespace lectavo {

namespace {

// speech-dispatcher's rate and pitch go from -100 to 100, 0 being the voice's own. Lectavo's
// rate is in words per minute (80..450, 175 the voices' own speed), its pitch 0..100 (50 own).
int ServiceRate(int wordsPerMinute) {
    const int wpm = std::clamp(wordsPerMinute, 80, 450);
    if (wpm <= 175)
        return (wpm - 175) * 100 / (175 - 80);
    return (wpm - 175) * 100 / (450 - 175);
}

int ServicePitch(int pitch) {
    return (std::clamp(pitch, 0, 100) - 50) * 2;
}

// Characters that separate words; XML cannot carry the controls, so they are spaces too.
bool IsBlank(char16_t c) {
    return c < 0x20 || QChar(c).isSpace();
}

} // namespace

struct TSpeechdEngine::State {
    struct Job {
        QString Text;
        SpeechSettings Settings;
        std::shared_ptr<SpeechSink> Sink;
        qsizetype From = 0;      // said again from this UTF-16 index (after a pause)
        qsizetype LastMark = -1; // the last word reported
        bool Said = false;       // a message for it is with the service (or being sent)
        int SayCount = 0;        // messages sent for it; a pause makes the last one stale
        size_t MsgId = 0;        // the service's id of its message, once known
        bool Aborted = false;
        bool NeedsCancel = false; // aborted while said: finished once the cancel is through
    };
    struct Event {
        size_t MsgId;
        SPDNotificationType Type;
        qsizetype Mark;
    };

    std::mutex Mutex;
    std::condition_variable Changed;
    enum class Conn { Idle, Connecting, Listing, Ready, Failed };
    Conn Connection = Conn::Idle;
    std::chrono::steady_clock::time_point Deadline;     // for the connection
    std::chrono::steady_clock::time_point ListDeadline; // for the voice list, once connected
    QStringList Voices; // MODULE/VOICE, every voice the service has: what HasVoice takes
    QStringList Listed; // the same without the variants of a listed voice: what is shown
    SPDConnection *Spd = nullptr;
    bool Closing = false;

    std::deque<std::shared_ptr<Job>> Jobs; // in the order started; the front one speaks
    bool Paused = false;
    bool CancelWanted = false;
    bool Saying = false;          // the worker waits for the service's id of a message
    std::vector<Event> Unclaimed; // events for a message whose id is not known yet

    void StartConnecting(const std::shared_ptr<State> &self);
    void Run();
    bool WaitConnected();
    void OnEvent(const Event &event);
};

namespace {

// The service's callbacks carry no pointer of ours: every engine in the process is asked.
struct Registry {
    std::mutex Mutex;
    std::vector<std::weak_ptr<TSpeechdEngine::State>> States;
};
Registry &TheRegistry() {
    static Registry *registry = new Registry; // never destroyed: callbacks may come at exit
    return *registry;
}

void Dispatch(size_t msgId, SPDNotificationType type, const char *mark) {
    qsizetype index = -1;
    if (mark) {
        bool ok = false;
        index = QByteArray(mark).toLongLong(&ok);
        if (!ok)
            return; // not one of ours
    }
    std::vector<std::shared_ptr<TSpeechdEngine::State>> states;
    {
        Registry &r = TheRegistry();
        std::lock_guard lock(r.Mutex);
        for (const auto &weak : r.States)
            if (auto state = weak.lock())
                states.push_back(std::move(state));
    }
    for (const auto &state : states)
        state->OnEvent({msgId, type, index});
}

void OnMark(size_t msgId, size_t, SPDNotificationType type, char *mark) {
    Dispatch(msgId, type, mark);
}
void OnEnd(size_t msgId, size_t, SPDNotificationType type) {
    Dispatch(msgId, type, nullptr);
}

} // namespace

void TSpeechdEngine::State::StartConnecting(const std::shared_ptr<State> &self) {
    // Called with the mutex held.
    if (Connection != Conn::Idle)
        return;
    Connection = Conn::Connecting;
    Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMs);
    {
        Registry &r = TheRegistry();
        std::lock_guard lock(r.Mutex);
        std::erase_if(r.States, [](const auto &weak) { return weak.expired(); });
        r.States.push_back(self);
    }
    // Detached: a service that never answers holds this thread only, never the program.
    std::thread([self] { self->Run(); }).detach();
}

bool TSpeechdEngine::State::WaitConnected() {
    std::unique_lock lock(Mutex);
    Changed.wait_until(lock, Deadline, [this] { return Connection != Conn::Connecting; });
    Changed.wait_until(lock, ListDeadline, [this] { return Connection != Conn::Listing; });
    return Connection == Conn::Ready;
}

void TSpeechdEngine::State::Run() {
    const auto began = std::chrono::steady_clock::now();
    char *error = nullptr;
    SPDConnection *spd = nullptr;
    QStringList voices;
    QStringList listed;
    if (SPDConnectionAddress *address = spd_get_default_address(&error)) {
        // An address set by the user (SPEECHD_ADDRESS) names a server that is already there;
        // only the default one is started on demand, as every speech-dispatcher client does.
        const int autospawn = qEnvironmentVariableIsSet("SPEECHD_ADDRESS") ? 0 : 1;
        spd =
            spd_open2("lectavo", "speech", nullptr, SPD_MODE_THREADED, address, autospawn, &error);
        SPDConnectionAddress__free(address);
    }
    if (spd) {
        // Connected: listing the voices takes longer (espeak-ng's module has over 13000, 1.6 s
        // at a load of 4 on the 2-core VM) and may wait longer than the connection.
        std::lock_guard lock(Mutex);
        Connection = Conn::Listing;
        ListDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kListMs);
        Changed.notify_all();
    }
    if (spd) {
        spd->callback_im = OnMark;
        spd->callback_end = OnEnd;
        spd->callback_cancel = OnEnd;
        spd_set_notification_on(spd, SPD_INDEX_MARKS);
        spd_set_notification_on(spd, SPD_END);
        spd_set_notification_on(spd, SPD_CANCEL);
        spd_set_data_mode(spd, SPD_DATA_SSML);
        if (char **modules = spd_list_modules(spd)) {
            for (char **m = modules; *m; ++m) {
                const QString module = QString::fromUtf8(*m);
                if (module == QLatin1String("dummy") || spd_set_output_module(spd, *m) != 0)
                    continue; // the dummy module plays a recorded apology, no voice
                if (SPDVoice **list = spd_list_synthesis_voices(spd)) {
                    QStringList names;
                    for (SPDVoice **v = list; *v; ++v)
                        if ((*v)->name)
                            names << QString::fromUtf8((*v)->name);
                    free_spd_voices(list);
                    // espeak-ng's module lists each language with each of espeak-ng's
                    // variants ("English (America)+Andy"): over 13000 names. A variant of a
                    // voice that is listed too is left out of the list, and still speaks when
                    // named.
                    const QSet<QString> all(names.begin(), names.end());
                    for (const QString &name : std::as_const(names)) {
                        voices << module + u'/' + name;
                        const qsizetype plus = name.lastIndexOf(u'+');
                        if (plus <= 0 || !all.contains(name.left(plus)))
                            listed << module + u'/' + name;
                    }
                }
            }
            free_spd_modules(modules);
        }
    } else {
        // Not having the service is ordinary: its voices are simply not there.
        qCDebug(lcSpeech) << "speech-dispatcher is not there:" << (error ? error : "no address");
    }
    free(error);

    SPDConnection *const opened = spd;
    std::unique_lock lock(Mutex);
    Spd = spd;
    Voices = voices;
    Listed = listed;
    Connection = spd ? Conn::Ready : Conn::Failed;
    qCDebug(lcSpeech) << "speech-dispatcher:" << Voices.size() << "voices, in"
                      << std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - began)
                             .count()
                      << "ms";
    Changed.notify_all();

    for (;;) {
        const auto ready = [this] {
            if (Closing || CancelWanted)
                return true;
            if (Jobs.empty())
                return false;
            const Job &front = *Jobs.front();
            return (front.Aborted && !front.NeedsCancel) || (!front.Said && !Paused);
        };
        // While a message is being spoken the service's socket is looked at every second: when it
        // ends, no end of the message would ever come.
        if (!Changed.wait_for(lock, std::chrono::seconds(1), ready)) {
            if (Jobs.empty() || !Jobs.front()->Said || Jobs.front()->MsgId == 0 || !spd)
                continue;
            const std::shared_ptr<Job> job = Jobs.front();
            lock.unlock();
            // The socket is looked at, not asked: libspeechd 0.11 crashes when a command gets no
            // reply. When the service has gone, libspeechd has closed the socket (POLLNVAL), or
            // the service's end is closed (POLLRDHUP, POLLHUP).
            pollfd fd{spd->socket, POLLRDHUP, 0};
            const int polled = ::poll(&fd, 1, 0);
            const bool answers =
                polled <= 0 || (fd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
            lock.lock();
            if (answers || Jobs.empty() || Jobs.front() != job || job->Aborted)
                continue;
            qCWarning(lcSpeech) << "speech-dispatcher stopped answering";
            Jobs.pop_front();
            lock.unlock();
            job->Sink->EngineFailed(QStringLiteral("speech-dispatcher stopped answering"));
            job->Sink->Finished();
            lock.lock();
            spd = nullptr; // the connection is broken: later texts fail at once
            Spd = nullptr;
            Connection = Conn::Failed;
            Voices.clear();
            Listed.clear();
            continue;
        }
        if (Closing)
            break;
        if (CancelWanted) {
            CancelWanted = false;
            std::vector<std::shared_ptr<Job>> cancelled;
            for (const auto &job : Jobs)
                if (job->NeedsCancel)
                    cancelled.push_back(job);
            lock.unlock();
            if (spd)
                spd_cancel(spd);
            lock.lock();
            for (const auto &job : cancelled)
                job->NeedsCancel = false;
            continue;
        }
        const std::shared_ptr<Job> job = Jobs.front();
        if (job->Aborted || !spd) {
            Jobs.pop_front();
            lock.unlock();
            if (!job->Aborted)
                job->Sink->EngineFailed(QStringLiteral("speech-dispatcher does not answer"));
            job->Sink->Finished();
            lock.lock();
            continue;
        }
        // Say it (again, after a pause, from the last word reported).
        job->Said = true;
        job->MsgId = 0;
        const int count = ++job->SayCount;
        Saying = true;
        const QString text = job->Text;
        const qsizetype from = job->From;
        const SpeechSettings settings = job->Settings;
        lock.unlock();
        const qsizetype slash = settings.Voice.indexOf(u'/');
        const QByteArray module = settings.Voice.left(slash).toUtf8();
        const QByteArray voice = settings.Voice.mid(slash + 1).toUtf8();
        spd_set_output_module(spd, module.constData());
        spd_set_synthesis_voice(spd, voice.constData());
        spd_set_voice_rate(spd, ServiceRate(settings.Rate));
        spd_set_voice_pitch(spd, ServicePitch(settings.Pitch));
        const int id = spd_say(spd, SPD_TEXT, MarkedSsml(text, from).constData());
        lock.lock();
        Saying = false;
        std::vector<Event> early;
        std::erase_if(Unclaimed, [&](const Event &e) {
            if (id > 0 && e.MsgId == size_t(id))
                early.push_back(e);
            return id <= 0 || e.MsgId <= size_t(id);
        });
        if (id <= 0) {
            qCWarning(lcSpeech) << "speech-dispatcher refused a text";
            job->Said = false;
            job->Aborted = true; // finished at the next turn of the loop
            continue;
        }
        if (job->Aborted || job->SayCount != count || !job->Said) {
            // Stopped or paused while it was being sent: that message is not wanted.
            CancelWanted = true;
            continue;
        }
        job->MsgId = size_t(id);
        lock.unlock();
        for (const Event &e : early)
            OnEvent(e);
        lock.lock();
    }
    Spd = nullptr;
    lock.unlock();
    if (opened)
        spd_close(opened);
}

void TSpeechdEngine::State::OnEvent(const Event &event) {
    std::unique_lock lock(Mutex);
    std::shared_ptr<Job> job;
    for (const auto &j : Jobs)
        if (j->MsgId == event.MsgId && j->Said)
            job = j;
    if (!job) {
        if (Saying)
            Unclaimed.push_back(event);
        return;
    }
    if (job->Aborted)
        return;
    const std::shared_ptr<SpeechSink> sink = job->Sink;
    if (event.Type == SPD_EVENT_INDEX_MARK) {
        if (event.Mark <= job->LastMark || event.Mark >= job->Text.size())
            return;
        job->LastMark = event.Mark;
        lock.unlock();
        sink->Word(event.Mark, -1);
        return;
    }
    if (event.Type != SPD_EVENT_END && event.Type != SPD_EVENT_CANCEL)
        return;
    // The end of the message, or the service cancelled it for another client: either way the
    // text is over (a pause or a stop of ours has already detached the message from the job).
    std::erase(Jobs, job);
    Changed.notify_all();
    lock.unlock();
    sink->Finished();
}

TSpeechdEngine::TSpeechdEngine() : m_state(std::make_shared<State>()) {}

TSpeechdEngine::~TSpeechdEngine() {
    std::lock_guard lock(m_state->Mutex);
    m_state->Closing = true;
    m_state->Changed.notify_all();
}

bool TSpeechdEngine::Open(QString *) {
    std::lock_guard lock(m_state->Mutex);
    m_state->StartConnecting(m_state);
    return true;
}

void TSpeechdEngine::Close() {
    std::lock_guard lock(m_state->Mutex);
    for (const auto &job : m_state->Jobs) {
        if (job->Aborted)
            continue;
        job->Aborted = true;
        if (job->Said) {
            job->NeedsCancel = true;
            m_state->CancelWanted = true;
        }
    }
    m_state->Paused = false;
    m_state->Changed.notify_all();
}

bool TSpeechdEngine::UseSampleRate(int) {
    return true; // it gives no samples: the service plays the sound
}

QStringList TSpeechdEngine::VoiceNames() const {
    {
        std::lock_guard lock(m_state->Mutex);
        m_state->StartConnecting(m_state);
    }
    if (!m_state->WaitConnected())
        return {};
    std::lock_guard lock(m_state->Mutex);
    return m_state->Listed;
}

bool TSpeechdEngine::HasVoice(const QString &modeName) const {
    {
        std::lock_guard lock(m_state->Mutex);
        m_state->StartConnecting(m_state);
    }
    if (!m_state->WaitConnected())
        return false;
    std::lock_guard lock(m_state->Mutex);
    return m_state->Voices.contains(modeName);
}

int TSpeechdEngine::ClampRate(int rate) const {
    return std::clamp(rate, 80, 450);
}

int TSpeechdEngine::ClampPitch(int pitch) const {
    return std::clamp(pitch, 0, 100);
}

void TSpeechdEngine::Start(const QString &text, const SpeechSettings &settings,
                           std::shared_ptr<SpeechSink> sink) {
    auto job = std::make_shared<State::Job>();
    job->Text = text;
    job->Settings = settings;
    job->Sink = std::move(sink);
    std::lock_guard lock(m_state->Mutex);
    m_state->StartConnecting(m_state);
    m_state->Jobs.push_back(std::move(job));
    m_state->Changed.notify_all();
}

void TSpeechdEngine::Abort() {
    std::lock_guard lock(m_state->Mutex);
    if (m_state->Jobs.empty())
        return;
    State::Job &job = *m_state->Jobs.back();
    if (job.Aborted)
        return;
    job.Aborted = true;
    if (job.Said) {
        job.NeedsCancel = true;
        m_state->CancelWanted = true;
    }
    m_state->Changed.notify_all();
}

void TSpeechdEngine::SetPaused(bool paused) {
    std::lock_guard lock(m_state->Mutex);
    if (paused == m_state->Paused)
        return;
    m_state->Paused = paused;
    if (paused && !m_state->Jobs.empty()) {
        State::Job &job = *m_state->Jobs.front();
        if (job.Said && !job.Aborted) {
            // The message is cancelled now (silence at once) and said again on resume from
            // the word last reported, which is heard again.
            job.From = std::max(job.From, job.LastMark);
            job.LastMark = job.From - 1;
            job.Said = false;
            job.MsgId = 0;
            m_state->CancelWanted = true;
        }
    }
    m_state->Changed.notify_all();
}

QByteArray TSpeechdEngine::MarkedSsml(const QString &text, qsizetype from) {
    QByteArray out = "<speak>";
    const qsizetype n = text.size();
    from = std::clamp<qsizetype>(from, 0, n);
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool blank = IsBlank(c);
        if (!blank && (i == from || IsBlank(text.at(i - 1).unicode())))
            out += "<mark name=\"" + QByteArray::number(i) + "\"/>";
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += QString(text.mid(i, 2)).toUtf8();
            ++i;
            continue;
        }
        if (blank || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += ' ';
            continue;
        }
        switch (c) {
        case u'&':
            out += "&amp;";
            break;
        case u'<':
            out += "&lt;";
            break;
        case u'>':
            out += "&gt;";
            break;
        case u'"':
            out += "&quot;";
            break;
        case u'\'':
            out += "&apos;";
            break;
        default:
            out += QString(QChar(c)).toUtf8();
        }
    }
    out += "</speak>";
    return out;
}

} // namespace lectavo
