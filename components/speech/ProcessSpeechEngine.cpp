// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/ProcessSpeechEngine.h"

#include "components/base/LoadedModule.h"
#include "components/core/Logging.h"
#include "components/speech/EspeakModule.h"
#include "components/speech/SpeechProtocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace lectavo {

using namespace speechwire;

namespace {

// How long Open waits for a new speech program to load espeak-ng, and a voice question for
// its answer (the full list reads every voice file).
constexpr auto kReadyTimeout = std::chrono::seconds(20);
constexpr auto kAnswerTimeout = std::chrono::seconds(20);

struct InFlight {
    quint64 Id = 0;
    std::shared_ptr<SpeechSink> Sink;
    bool Aborted = false; // its sound is no longer wanted; its End is still awaited
};

QString DescribeStatus(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char *name = ::strsignal(sig);
        return QStringLiteral("the speech program was ended by signal %1 (%2)")
            .arg(sig)
            .arg(QString::fromLocal8Bit(name ? name : "unknown"));
    }
    if (WIFEXITED(status))
        return QStringLiteral("the speech program exited with status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("the speech program ended");
}

} // namespace

struct TProcessSpeechEngine::Helper {
    enum class State { Starting, Ready, Ended };

    pid_t Pid = -1;
    int Fd = -1;
    std::thread Reader;
    std::mutex SendMutex; // one frame at a time; taken while m_mutex is held to keep the order

    // Guarded by the engine's m_mutex.
    State State = State::Starting;
    bool Reaped = false; // its process id is no longer ours
    QString Reason;      // why it ended, or why it could not start
    std::deque<InFlight> Texts;
    Frame Awaited{};                  // the answer to the voice question asked, if any
    std::optional<QByteArray> Answer; // its payload, once it came

    bool Send(Frame type, const QByteArray &payload) { return SendFrame(Fd, type, payload); }
};

TProcessSpeechEngine::TProcessSpeechEngine(const QString &helperPath)
    : m_helperPath(helperPath.isEmpty() ? DefaultHelperPath() : helperPath) {
    // Started now, so that espeak-ng is loaded by the time the first text comes.
    std::lock_guard lock(m_mutex);
    m_helper = SpawnLocked();
}

TProcessSpeechEngine::~TProcessSpeechEngine() {
    std::vector<std::shared_ptr<Helper>> all;
    {
        std::lock_guard lock(m_mutex);
        m_destroying = true;
        all = m_retired;
        if (m_helper)
            all.push_back(m_helper);
    }
    {
        std::lock_guard lock(m_mutex);
        for (const auto &h : all) {
            // The speech program may be inside espeak-ng; it has nothing to save, so it is
            // ended at once, and its reader sees the socket close.
            if (h->Pid > 0 && !h->Reaped)
                ::kill(h->Pid, SIGKILL);
            if (h->Fd >= 0)
                ::shutdown(h->Fd, SHUT_RDWR);
        }
    }
    for (const auto &h : all) {
        if (h->Reader.joinable())
            h->Reader.join();
        if (h->Fd >= 0)
            ::close(h->Fd);
    }
}

QString TProcessSpeechEngine::DefaultHelperPath() {
    const QByteArray env = qgetenv("LECTAVO_SPEECH_HELPER");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    const QFileInfo self(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return self.absolutePath() + QStringLiteral("/lectavo-speech");
}

namespace {

// Starts the speech program at path with its end of a new socket on descriptor 3. The program's
// end of the socket in *fd, or false with the reason.
bool SpawnSpeechProgram(const QString &helperPath, pid_t *pid, int *fd, QString *failure) {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        *failure = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The child's end goes to descriptor 3; moved above it first, so that dup2 always makes a
    // copy without close-on-exec.
    const int child = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child, kHelperFd);
    const QByteArray path = QFile::encodeName(helperPath);
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    const int rc = ::posix_spawn(pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(child);
    if (rc != 0) {
        *failure =
            QStringLiteral("%1: %2").arg(helperPath, QString::fromLocal8Bit(std::strerror(rc)));
        ::close(fds[0]);
        return false;
    }
    *fd = fds[0];
    return true;
}

// A speech program started by StartEarly, waiting for the first engine of its path.
struct EarlyStart {
    QString Path;
    pid_t Pid = -1;
    int Fd = -1;
};
std::mutex g_earlyMutex;
std::optional<EarlyStart> g_early;

} // namespace

void TProcessSpeechEngine::StartEarly() {
    if (qgetenv("LECTAVO_SPEECH_ENGINE") == "inprocess")
        return;
    const QString path = DefaultHelperPath();
    if (!QFileInfo(path).isExecutable())
        return;
    std::lock_guard lock(g_earlyMutex);
    if (g_early)
        return;
    EarlyStart early;
    QString failure;
    if (!SpawnSpeechProgram(path, &early.Pid, &early.Fd, &failure))
        return; // the engine tries again, and says why it could not
    early.Path = path;
    g_early = early;
}

std::shared_ptr<TProcessSpeechEngine::Helper> TProcessSpeechEngine::SpawnLocked() {
    auto helper = std::make_shared<Helper>();
    ++m_starts;
    QString failure;
    {
        std::lock_guard lock(g_earlyMutex);
        if (g_early && g_early->Path == m_helperPath) {
            helper->Pid = g_early->Pid;
            helper->Fd = g_early->Fd;
            g_early.reset();
        }
    }
    if (helper->Fd < 0) {
        pid_t pid = -1;
        int fd = -1;
        if (SpawnSpeechProgram(m_helperPath, &pid, &fd, &failure)) {
            helper->Pid = pid;
            helper->Fd = fd;
        }
    }
    if (helper->Fd < 0) {
        helper->State = Helper::State::Ended;
        helper->Reason =
            QStringLiteral("the speech program could not be started (%1)").arg(failure);
        qCWarning(lcSpeech) << helper->Reason;
    } else {
        qCDebug(lcSpeech) << "speech program" << helper->Pid << "started";
    }
    // Every speech program has a reader, even one that did not start: it reports the texts
    // handed to it as failed, never from inside Start.
    helper->Reader = std::thread([this, helper] { ReadReplies(helper); });
    return helper;
}

void TProcessSpeechEngine::ReadReplies(const std::shared_ptr<Helper> &helper) {
    Frame type{};
    QByteArray payload;
    QString failed;
    while (ReceiveFrame(helper->Fd, type, payload)) {
        TFrameReader r(payload);
        if (type == Frame::Ready) {
            const int rate = r.I32();
            {
                std::lock_guard lock(m_mutex);
                if (rate > 0)
                    m_rate = rate;
                helper->State = Helper::State::Ready;
            }
            m_changed.notify_all();
            continue;
        }
        if (type == Frame::Failed) {
            failed = r.String();
            break;
        }
        if (type == Frame::VoiceFound || type == Frame::VoiceList) {
            {
                std::lock_guard lock(m_mutex);
                if (helper->Awaited == type)
                    helper->Answer = payload;
            }
            m_changed.notify_all();
            continue;
        }
        const quint64 id = r.U64();
        std::shared_ptr<SpeechSink> sink;
        bool aborted = false;
        {
            std::lock_guard lock(m_mutex);
            // Texts are spoken in the order they were handed over: a reply belongs to the first.
            if (helper->Texts.empty() || helper->Texts.front().Id != id)
                continue;
            InFlight &text = helper->Texts.front();
            sink = text.Sink;
            aborted = text.Aborted;
            if (type == Frame::End)
                helper->Texts.pop_front();
        }
        switch (type) {
        case Frame::Audio: {
            const quint32 count = r.U32();
            const qint16 *samples = r.Samples(count);
            if (aborted || !samples)
                break;
            if (!sink->Audio(samples, qsizetype(count))) {
                // The sound is no longer wanted: the speech program stops the text soon.
                std::lock_guard lock(m_mutex);
                if (!helper->Texts.empty() && helper->Texts.front().Id == id)
                    helper->Texts.front().Aborted = true;
                std::lock_guard send(helper->SendMutex);
                TFrameWriter w;
                w.U64(id);
                helper->Send(Frame::Abort, w.Bytes());
            }
            break;
        }
        case Frame::Word: {
            const qint64 index = r.I64();
            const qint64 sample = r.I64();
            if (!aborted && r.Ok())
                sink->Word(qsizetype(index), sample);
            break;
        }
        case Frame::End:
            sink->Finished();
            break;
        case Frame::TextFailed: {
            const QString why = r.String();
            if (!aborted && r.Ok())
                sink->EngineFailed(why);
            break;
        }
        default:
            break;
        }
    }
    QString reason = helper->Reason;
    if (helper->Pid > 0) {
        // Waited for without reaping first, so that the process id stays ours (and the
        // destructor's kill cannot reach another process) until it is marked as gone.
        siginfo_t info{};
        while (::waitid(P_PID, id_t(helper->Pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        int status = 0;
        std::lock_guard lock(m_mutex);
        const pid_t r = ::waitpid(helper->Pid, &status, 0);
        helper->Reaped = true;
        reason =
            r == helper->Pid ? DescribeStatus(status) : QStringLiteral("the speech program ended");
    }
    if (!failed.isEmpty())
        reason = failed;
    HelperEnded(helper, reason);
}

void TProcessSpeechEngine::HelperEnded(const std::shared_ptr<Helper> &helper,
                                       const QString &reason) {
    std::deque<InFlight> texts;
    bool destroying;
    {
        std::lock_guard lock(m_mutex);
        const bool wasReady = helper->State == Helper::State::Ready;
        helper->State = Helper::State::Ended;
        helper->Reason = reason;
        texts = std::exchange(helper->Texts, {});
        destroying = m_destroying;
        if (!destroying) {
            qCWarning(lcSpeech).nospace() << "speech program " << helper->Pid << ": " << reason;
            m_retired.push_back(helper); // its reader is joined when the engine goes
            if (m_helper == helper) {
                m_helper.reset();
                // A speech program that had been working is replaced at once, so the next text
                // finds espeak-ng loaded; one that never came up is tried again only when
                // something is spoken (Open or Start), never in a loop.
                if (wasReady)
                    m_helper = SpawnLocked();
            }
        }
    }
    m_changed.notify_all();
    for (InFlight &text : texts) {
        if (!destroying && !text.Aborted)
            text.Sink->EngineFailed(reason);
        text.Sink->Finished();
    }
}

bool TProcessSpeechEngine::Open(QString *error) {
    std::unique_lock lock(m_mutex);
    if (!m_helper)
        m_helper = SpawnLocked();
    const std::shared_ptr<Helper> helper = m_helper;
    m_changed.wait_for(lock, kReadyTimeout,
                       [&] { return helper->State != Helper::State::Starting; });
    if (helper->State == Helper::State::Ready)
        return true;
    if (error)
        *error = helper->State == Helper::State::Starting
                     ? QStringLiteral("the speech program did not answer")
                     : helper->Reason;
    return false;
}

void TProcessSpeechEngine::Close() {
    Abort();
}

int TProcessSpeechEngine::SampleRate() const {
    std::lock_guard lock(m_mutex);
    return m_rate;
}

std::optional<QByteArray> TProcessSpeechEngine::Ask(Frame question, const QByteArray &payload,
                                                    Frame answer) const {
    std::lock_guard asking(m_askMutex);
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Helper> helper = m_helper;
    if (!helper)
        return std::nullopt;
    QElapsedTimer waited;
    waited.start();
    m_changed.wait_for(lock, kReadyTimeout,
                       [&] { return helper->State != Helper::State::Starting; });
    if (helper->State != Helper::State::Ready)
        return std::nullopt;
    helper->Awaited = answer;
    helper->Answer.reset();
    {
        std::lock_guard send(helper->SendMutex);
        lock.unlock();
        helper->Send(question, payload);
    }
    lock.lock();
    m_changed.wait_for(lock, kAnswerTimeout, [&] {
        return helper->Answer.has_value() || helper->State == Helper::State::Ended;
    });
    std::optional<QByteArray> result = std::exchange(helper->Answer, std::nullopt);
    helper->Awaited = Frame{};
    if (!result)
        qCWarning(lcSpeech) << "the speech program did not answer a voice question";
    else
        qCDebug(lcSpeech) << "voice question answered after" << waited.nsecsElapsed() / 1000
                          << "us";
    return result;
}

const SpeechEngine *TProcessSpeechEngine::LocalVoices() const {
    std::lock_guard lock(m_localMutex);
    if (!m_localTried) {
        m_localTried = true;
        m_local = MakeInProcessSpeechEngine();
    }
    return m_local.get();
}

QStringList TProcessSpeechEngine::VoiceNames() const {
    if (const std::optional<QByteArray> answer = Ask(Frame::ListVoices, {}, Frame::VoiceList)) {
        TFrameReader r(*answer);
        const quint32 count = r.U32();
        QStringList names;
        for (quint32 i = 0; i < count && r.Ok(); ++i)
            names << r.String();
        if (r.Ok())
            return names;
    }
    const SpeechEngine *local = LocalVoices();
    return local ? local->VoiceNames() : QStringList();
}

bool TProcessSpeechEngine::HasVoice(const QString &modeName) const {
    TFrameWriter w;
    w.String(modeName);
    if (const std::optional<QByteArray> answer =
            Ask(Frame::HasVoice, w.Bytes(), Frame::VoiceFound)) {
        TFrameReader r(*answer);
        const qint32 found = r.I32();
        if (r.Ok())
            return found != 0;
    }
    const SpeechEngine *local = LocalVoices();
    return local && local->HasVoice(modeName);
}

void TProcessSpeechEngine::PrepareVoice(const QString &modeName) {
    std::unique_lock lock(m_mutex);
    if (!m_helper || m_helper->State == Helper::State::Ended)
        return;
    const std::shared_ptr<Helper> helper = m_helper;
    std::lock_guard send(helper->SendMutex);
    lock.unlock();
    TFrameWriter w;
    w.String(modeName);
    helper->Send(Frame::Prepare, w.Bytes());
}

int TProcessSpeechEngine::ClampRate(int rate) const {
    return std::clamp(rate, kRateMin, kRateMax);
}

int TProcessSpeechEngine::ClampPitch(int pitch) const {
    return std::clamp(pitch, kPitchMin, kPitchMax);
}

void TProcessSpeechEngine::Start(const QString &text, const SpeechSettings &settings,
                                 std::shared_ptr<SpeechSink> sink) {
    std::unique_lock lock(m_mutex);
    if (!m_helper)
        m_helper = SpawnLocked();
    const std::shared_ptr<Helper> helper = m_helper;
    const quint64 id = ++m_nextId;
    helper->Texts.push_back(InFlight{id, std::move(sink), false});
    if (helper->State == Helper::State::Ended)
        return; // it could not be started: its reader reports the text as failed
    std::lock_guard send(helper->SendMutex);
    lock.unlock();
    TFrameWriter w;
    w.U64(id);
    w.I32(settings.Rate);
    w.I32(settings.Pitch);
    w.String(settings.Voice);
    w.String(text);
    // A write that fails means the speech program has gone: its reader reports the text.
    helper->Send(Frame::Speak, w.Bytes());
}

void TProcessSpeechEngine::Abort() {
    std::unique_lock lock(m_mutex);
    if (!m_helper || m_helper->Texts.empty())
        return;
    const std::shared_ptr<Helper> helper = m_helper;
    InFlight &last = helper->Texts.back();
    if (last.Aborted)
        return;
    last.Aborted = true;
    const quint64 id = last.Id;
    std::lock_guard send(helper->SendMutex);
    lock.unlock();
    TFrameWriter w;
    w.U64(id);
    helper->Send(Frame::Abort, w.Bytes());
}

void TProcessSpeechEngine::SetPaused(bool paused) {
    // Only an engine that plays its own sound acts on it; it goes to the speech program there is.
    std::unique_lock lock(m_mutex);
    if (!m_helper || m_helper->State == Helper::State::Ended)
        return;
    const std::shared_ptr<Helper> helper = m_helper;
    std::lock_guard send(helper->SendMutex);
    lock.unlock();
    TFrameWriter w;
    w.I32(paused ? 1 : 0);
    helper->Send(Frame::Pause, w.Bytes());
}

qint64 TProcessSpeechEngine::HelperProcessId() const {
    std::lock_guard lock(m_mutex);
    return m_helper && m_helper->State != Helper::State::Ended ? m_helper->Pid : 0;
}

int TProcessSpeechEngine::HelperStarts() const {
    std::lock_guard lock(m_mutex);
    return m_starts;
}

std::unique_ptr<SpeechEngine> MakeDefaultSpeechEngine() {
    const QString helper = TProcessSpeechEngine::DefaultHelperPath();
    const bool inProcess = qgetenv("LECTAVO_SPEECH_ENGINE") == "inprocess";
    if (inProcess || !QFileInfo(helper).isExecutable()) {
        if (!inProcess)
            qCWarning(lcSpeech) << "no speech program" << helper
                                << "- espeak-ng runs inside this process";
        if (std::unique_ptr<SpeechEngine> engine = MakeInProcessSpeechEngine())
            return engine;
    }
    // Without espeak-ng in this process either, the speech program that cannot start says why
    // when the engine is opened.
    return std::make_unique<TProcessSpeechEngine>(helper);
}

std::unique_ptr<SpeechEngine> MakeInProcessSpeechEngine() {
    QString why;
    const auto make = reinterpret_cast<TMakeEspeakEngine>(
        ResolveModuleFunction(QString::fromLatin1(kEspeakModule), kMakeEspeakEngine, &why));
    if (!make) {
        qCWarning(lcSpeech) << "espeak-ng cannot run inside this process:" << why;
        return nullptr;
    }
    return std::unique_ptr<SpeechEngine>(make());
}

} // namespace lectavo
