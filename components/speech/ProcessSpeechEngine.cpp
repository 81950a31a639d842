// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/ProcessSpeechEngine.h"

#include "components/core/Logging.h"
#include "components/speech/SpeechProtocol.h"

#include <QFile>
#include <QFileInfo>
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

// How long Open waits for a new speech program to load espeak-ng.
constexpr auto kReadyTimeout = std::chrono::seconds(20);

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

std::shared_ptr<TProcessSpeechEngine::Helper> TProcessSpeechEngine::SpawnLocked() {
    auto helper = std::make_shared<Helper>();
    ++m_starts;
    int fds[2] = {-1, -1};
    QString failure;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        failure = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        // The child's end goes to descriptor 3; moved above it first, so that dup2 always makes
        // a copy without close-on-exec.
        const int child = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
        ::close(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, child, kHelperFd);
        const QByteArray path = QFile::encodeName(m_helperPath);
        char *argv[] = {const_cast<char *>(path.constData()), nullptr};
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(child);
        if (rc != 0) {
            failure = QStringLiteral("%1: %2").arg(m_helperPath,
                                                   QString::fromLocal8Bit(std::strerror(rc)));
            ::close(fds[0]);
        } else {
            helper->Pid = pid;
            helper->Fd = fds[0];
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

QStringList TProcessSpeechEngine::VoiceNames() const {
    return m_voices.VoiceNames();
}

bool TProcessSpeechEngine::HasVoice(const QString &modeName) const {
    return m_voices.HasVoice(modeName);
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
    return m_voices.ClampRate(rate);
}

int TProcessSpeechEngine::ClampPitch(int pitch) const {
    return m_voices.ClampPitch(pitch);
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

qint64 TProcessSpeechEngine::HelperProcessId() const {
    std::lock_guard lock(m_mutex);
    return m_helper && m_helper->State != Helper::State::Ended ? m_helper->Pid : 0;
}

int TProcessSpeechEngine::HelperStarts() const {
    std::lock_guard lock(m_mutex);
    return m_starts;
}

std::unique_ptr<SpeechEngine> MakeDefaultSpeechEngine() {
    if (qgetenv("LECTAVO_SPEECH_ENGINE") == "inprocess")
        return std::make_unique<TEspeakEngine>();
    const QString helper = TProcessSpeechEngine::DefaultHelperPath();
    if (!QFileInfo(helper).isExecutable()) {
        qCWarning(lcSpeech) << "no speech program" << helper
                            << "- espeak-ng runs inside this process";
        return std::make_unique<TEspeakEngine>();
    }
    return std::make_unique<TProcessSpeechEngine>(helper);
}

} // namespace lectavo
