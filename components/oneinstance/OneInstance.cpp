// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/oneinstance/OneInstance.h"

#include "components/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace lectavo {

namespace {

const QByteArray kRequestMagic(THandOffClient::kRequestMagic.data(),
                               qsizetype(THandOffClient::kRequestMagic.size()));
// The first version of the request, without the working folder; still understood.
const QByteArray kFirstRequestMagic(THandOffClient::kFirstRequestMagic.data(),
                                    qsizetype(THandOffClient::kFirstRequestMagic.size()));
const QByteArray kDoneReply(THandOffClient::kDoneReply.data(),
                            qsizetype(THandOffClient::kDoneReply.size()));

std::u16string ToU16(const QString &text) {
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()),
                          std::size_t(text.size()));
}

std::vector<std::u16string> ToU16(const QStringList &list) {
    std::vector<std::u16string> out;
    out.reserve(std::size_t(list.size()));
    for (const QString &s : list)
        out.push_back(ToU16(s));
    return out;
}

// What the hand-off client has to say goes to the program's log.
void LogToQt(THandOffClient::TLevel level, const std::string &message) {
    if (level == THandOffClient::TLevel::Warning)
        qCWarning(lcApp).noquote() << QString::fromStdString(message);
    else
        qCDebug(lcApp).noquote() << QString::fromStdString(message);
}

// The user id of the process at the other end of a connected local socket.
bool PeerUid(qintptr fd, uid_t *uid, pid_t *pid) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (fd < 0 || ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof cred)
        return false;
    *uid = cred.uid;
    *pid = cred.pid;
    return true;
}

// False when the new copy at the other end has closed its side: it stopped waiting and runs on
// as a copy of its own, so its request must not be carried out a second time here.
bool PeerStillWaiting(qintptr fd) {
    struct pollfd p {};
    p.fd = static_cast<int>(fd);
    p.events = POLLIN | POLLRDHUP;
    if (::poll(&p, 1, 0) < 0)
        return true;
    return (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) == 0;
}

quint16 ReadU16(const QByteArray &in, qsizetype at) {
    return static_cast<quint16>((static_cast<quint8>(in[at]) << 8) |
                                static_cast<quint8>(in[at + 1]));
}

using TParse = TOneInstance::TParse;

// Reads one length-prefixed text at *at, no longer than maxLength units.
TParse ParseText(const QByteArray &in, qsizetype *at, int maxLength, QString *text,
                 const char **why) {
    if (in.size() < *at + 2)
        return TParse::Incomplete;
    const int len = ReadU16(in, *at);
    if (len > maxLength) {
        *why = "text too long";
        return TParse::Invalid;
    }
    if (in.size() < *at + 2 + 2 * len)
        return TParse::Incomplete;
    *at += 2;
    QString result(len, Qt::Uninitialized);
    for (int k = 0; k < len; ++k, *at += 2)
        result[k] = QChar(ReadU16(in, *at));
    *text = result;
    return TParse::Complete;
}

// Reads a request from the bytes received so far. Checks each limit as soon as the bytes that
// carry it are in, so a peer sending garbage is dropped without waiting for more. A request of
// the first version carries no working folder (*folder stays empty).
TParse ParseRequestBytes(const QByteArray &in, QString *folder, QStringList *args,
                         const char **why) {
    const qsizetype magicLen = kRequestMagic.size();
    const qsizetype have = std::min(in.size(), magicLen);
    const bool current = in.left(have) == kRequestMagic.left(have);
    const bool first = in.left(have) == kFirstRequestMagic.left(have);
    if (!current && !first) {
        *why = "not a hand-off request";
        return TParse::Invalid;
    }
    if (in.size() < magicLen)
        return TParse::Incomplete;
    qsizetype at = magicLen;
    QString from;
    if (current) {
        const TParse r = ParseText(in, &at, TOneInstance::kMaxFolderLength, &from, why);
        if (r != TParse::Complete)
            return r;
    }
    if (in.size() < at + 2)
        return TParse::Incomplete;
    const int count = ReadU16(in, at);
    at += 2;
    if (count > TOneInstance::kMaxArgs) {
        *why = "too many arguments";
        return TParse::Invalid;
    }
    QStringList result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString arg;
        const TParse r = ParseText(in, &at, TOneInstance::kMaxArgLength, &arg, why);
        if (r != TParse::Complete)
            return r;
        result.append(arg);
    }
    if (at != in.size()) {
        *why = "bytes after the request";
        return TParse::Invalid;
    }
    *folder = from;
    *args = result;
    return TParse::Complete;
}

} // namespace

QByteArray TOneInstance::EncodeRequest(const QString &folder, const QStringList &args) {
    const std::string bytes = THandOffClient::EncodeRequest(ToU16(folder), ToU16(args));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

TOneInstance::TParse TOneInstance::ParseRequest(const QByteArray &in, QString *folder,
                                                QStringList *args, const char **why) {
    return ParseRequestBytes(in, folder, args, why);
}

QString TOneInstance::RuntimeFolder() {
    return QFile::decodeName(THandOffClient::RuntimeFolder(LogToQt).c_str());
}

TOneInstance::TOneInstance(const QString &programPath, QObject *parent)
    : QObject(parent), FClient(QFile::encodeName(programPath).toStdString(), LogToQt),
      FSocketPath(QFile::decodeName(FClient.SocketPath().c_str())),
      FLockPath(QFile::decodeName(FClient.LockPath().c_str())) {}

TOneInstance::~TOneInstance() {
    Release();
}

TOneInstance::TSocketFd &TOneInstance::TSocketFd::operator=(TSocketFd &&other) noexcept {
    if (this != &other) {
        Close();
        FFd = other.FFd;
        other.FFd = -1;
    }
    return *this;
}

void TOneInstance::TSocketFd::Close() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

void TOneInstance::Retire(TConnection &connection) {
    if (connection.Reader) {
        connection.Reader->setEnabled(false);
        connection.Reader->disconnect();
        connection.Reader->deleteLater();
        connection.Reader = nullptr;
    }
    if (connection.Timer) {
        connection.Timer->stop();
        connection.Timer->disconnect();
        connection.Timer->deleteLater();
        connection.Timer = nullptr;
    }
}

void TOneInstance::Release() {
    const bool heldLock = FHoldsLock;
    FHoldsLock = false;
    for (auto &[id, connection] : FConnections)
        Retire(connection);
    FConnections.clear(); // closes their sockets
    FRequests.clear();
    if (FListenFd >= 0) {
        FAcceptNotifier->setEnabled(false);
        FAcceptNotifier->disconnect();
        FAcceptNotifier->deleteLater();
        FAcceptNotifier = nullptr;
        ::close(FListenFd);
        FListenFd = -1;
        // Removes the socket file while we still hold the lock, so nobody sees it half gone.
        ::unlink(QFile::encodeName(FSocketPath).constData());
    }
    if (FLockFd >= 0) {
        // Only the holder of the lock removes its file. A copy that opened the old file just
        // now finds, once it gets the lock, that the name no longer leads to it, and tries again.
        if (heldLock)
            ::unlink(QFile::encodeName(FLockPath).constData());
        ::close(FLockFd); // releases the lock
        FLockFd = -1;
    }
}

bool TOneInstance::IsListening() const {
    return FListenFd >= 0;
}

QStringList TOneInstance::LimitArguments(const QStringList &args) {
    QStringList out;
    for (const std::u16string &arg : THandOffClient::LimitArguments(ToU16(args)))
        out << QString(reinterpret_cast<const QChar *>(arg.data()), qsizetype(arg.size()));
    return out;
}

TOneInstance::TClaim TOneInstance::TryBecomeRunningCopy() {
    if (FHoldsLock)
        return TClaim::Became;
    if (FLockPath.isEmpty())
        return TClaim::Failed;
    // A running copy removes the lock file as it ends; if that happened after we opened it, the
    // lock we get is on a file nobody else will find, so the name is opened again (a few times
    // at most: each round means another copy has just ended).
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (FLockFd < 0) {
            FLockFd = ::open(QFile::encodeName(FLockPath).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (FLockFd < 0) {
                qCWarning(lcApp) << "cannot open" << FLockPath << ":" << std::strerror(errno);
                return TClaim::Failed;
            }
        }
        if (::flock(FLockFd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK || errno == EINTR)
                return TClaim::Taken;
            qCWarning(lcApp) << "cannot lock" << FLockPath << ":" << std::strerror(errno);
            return TClaim::Failed;
        }
        if (!LockStillNamed()) {
            ::close(FLockFd);
            FLockFd = -1;
            continue;
        }
        FHoldsLock = true;
        // The lock is kept even when the socket cannot be opened: this copy is the one that
        // runs, and later starts that cannot reach it say so instead of opening a second one.
        if (!Listen())
            qCWarning(lcApp) << "this copy runs without taking hand-offs";
        return TClaim::Became;
    }
    qCWarning(lcApp) << "the lock file" << FLockPath << "keeps being replaced";
    return TClaim::Failed;
}

bool TOneInstance::LockStillNamed() const {
    struct stat held {};
    struct stat named {};
    return ::fstat(FLockFd, &held) == 0 &&
           ::lstat(QFile::encodeName(FLockPath).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool TOneInstance::Listen() {
    const QByteArray path = QFile::encodeName(FSocketPath);
    // Only the holder of the lock listens, and the lock dies with its process: a socket file
    // found now was left by a copy that ended without removing it (a crash, a kill).
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        qCDebug(lcApp) << "removing a stale hand-off socket" << FSocketPath;
        ::unlink(path.constData());
    }
    // The socket is bound under a temporary name, made user-only, and only then renamed into
    // place, so no later start ever finds it with wider rights. Only the holder of the lock
    // binds, so the temporary name is this copy's alone; one left by a crash is removed.
    const QByteArray temporary = path + ".new";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(temporary.size()) >= sizeof address.sun_path) {
        qCWarning(lcApp) << "cannot listen on" << FSocketPath << ": the name is too long";
        return false;
    }
    std::memcpy(address.sun_path, temporary.constData(), std::size_t(temporary.size()));
    ::unlink(temporary.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        qCWarning(lcApp) << "cannot listen on" << FSocketPath << ":" << std::strerror(errno);
        return false;
    }
    const auto fail = [&](const char *what) {
        const int error = errno;
        qCWarning(lcApp) << "cannot listen on" << FSocketPath << ":" << what
                         << std::strerror(error);
        ::close(fd);
        ::unlink(temporary.constData());
        return false;
    };
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail("bind:");
    if (::chmod(temporary.constData(), 0600) != 0)
        return fail("chmod:");
    // A burst of later starts waits in the socket's queue of connections rather than being
    // refused; the program takes them up as fast as it serves them.
    if (::listen(fd, kListenBacklog) != 0)
        return fail("listen:");
    if (::rename(temporary.constData(), path.constData()) != 0)
        return fail("rename:");
    FListenFd = fd;
    FAcceptNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FAcceptNotifier, &QSocketNotifier::activated, this, &TOneInstance::OnNewConnection);
    qCDebug(lcApp) << "running copy, listening on" << FSocketPath;
    return true;
}

TOneInstance::TStartResult TOneInstance::Start(const QStringList &args, int accessTimeoutMs,
                                               int doneTimeoutMs) {
    // Each round means the running copy ended while this start waited for it, and another
    // start may have become the running copy meanwhile: a few rounds at most.
    for (int round = 0; round < 8; ++round) {
        switch (TryBecomeRunningCopy()) {
        case TClaim::Became:
            return TStartResult::Primary;
        case TClaim::Failed:
            // No hand-off can be had here at all (no private folder, no lock file): the program
            // runs without one rather than not at all.
            return TStartResult::Primary;
        case TClaim::Taken:
            break;
        }
        switch (FClient.HandOff(ToU16(args), accessTimeoutMs, doneTimeoutMs)) {
        case THandOffClient::TResult::Done:
            return TStartResult::HandedOff;
        case THandOffClient::TResult::NoAnswer:
            return TStartResult::NoAnswer;
        case THandOffClient::TResult::Gone:
            break;
        }
    }
    return TStartResult::NoAnswer;
}

TOneInstance::TPreCheck TOneInstance::HandOffIfRunning(const QStringList &args, int accessTimeoutMs,
                                                       int doneTimeoutMs) {
    switch (FClient.HandOffIfRunning(ToU16(args), accessTimeoutMs, doneTimeoutMs)) {
    case THandOffClient::TPreCheck::HandedOff:
        return TPreCheck::HandedOff;
    case THandOffClient::TPreCheck::Failed:
        return TPreCheck::Failed;
    case THandOffClient::TPreCheck::NoRunningCopy:
        break;
    }
    return TPreCheck::NoRunningCopy;
}

void TOneInstance::ClaimIfFree() {
    TryBecomeRunningCopy();
}

QString TOneInstance::NoAnswerMessage(int seconds) {
    return QString::fromStdString(THandOffClient::NoAnswerMessage(seconds));
}

void TOneInstance::ScheduleAccept() {
    if (FAcceptScheduled)
        return;
    FAcceptScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FAcceptScheduled = false;
            OnNewConnection();
        },
        Qt::QueuedConnection);
}

void TOneInstance::OnNewConnection() {
    // Connections being read and requests waiting for their turn are bounded, so a flood
    // cannot pile up behind a slow handler; more wait in the socket's queue (they are not
    // refused) and are taken up as these are served.
    const auto hasRoom = [this] {
        return FConnections.size() + FRequests.size() + (FProcessing ? 1 : 0) <
               std::size_t(kMaxOpenConnections);
    };
    bool wait = false;
    while (FListenFd >= 0 && hasRoom()) {
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the waiting connection stays queued; the socket
                // is looked at again in a while instead of at every turn of the event loop.
                qCWarning(lcApp) << "cannot accept a hand-off connection:" << std::strerror(errno);
                wait = true;
            }
            break;
        }
        TSocketFd socket(fd);
        uid_t uid = 0;
        pid_t pid = 0;
        if (!PeerUid(fd, &uid, &pid)) {
            qCWarning(lcApp) << "refused a hand-off connection: cannot tell its user:"
                             << std::strerror(errno);
            continue;
        }
        if (uid != ::geteuid()) {
            qCWarning(lcApp) << "refused a hand-off connection from user id" << uid << "(process"
                             << pid << ")";
            continue;
        }
        const std::uint64_t id = FNextConnectionId++;
        TConnection &c = FConnections[id];
        c.Fd = std::move(socket);
        c.Since.start();
        c.Timer = new QTimer(this);
        c.Timer->setSingleShot(true);
        connect(c.Timer, &QTimer::timeout, this,
                [this, id] { Drop(id, "did not deliver its request in time"); });
        c.Timer->start(FReadTimeoutMs);
        c.Reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(c.Reader, &QSocketNotifier::activated, this, [this, id] { OnReadyRead(id); });
        OnReadyRead(id);
    }
    // While there is no room the listening socket is not watched (it would wake the event loop
    // at every turn); a place that frees up schedules this again.
    if (FAcceptNotifier) {
        FAcceptNotifier->setEnabled(!wait && hasRoom());
        if (wait) {
            QTimer::singleShot(1000, this, [this] {
                if (FAcceptNotifier)
                    FAcceptNotifier->setEnabled(true);
            });
        }
    }
}

void TOneInstance::OnReadyRead(std::uint64_t id) {
    auto it = FConnections.find(id);
    if (it == FConnections.end())
        return;
    TConnection &c = it->second;
    // Never buffer more than the largest valid request: one byte over it proves it invalid.
    bool closed = false;
    while (c.Buffer.size() <= kMaxMessageBytes) {
        const qsizetype have = c.Buffer.size();
        const qsizetype room = kMaxMessageBytes + 1 - have;
        c.Buffer.resize(have + room);
        const ssize_t n = ::recv(c.Fd.Get(), c.Buffer.data() + have, std::size_t(room), 0);
        c.Buffer.resize(have + std::max<qsizetype>(n, 0));
        if (n > 0)
            continue;
        if (n == 0) {
            closed = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        Drop(id, "could not be read");
        return;
    }
    if (c.Buffer.size() > kMaxMessageBytes) {
        Drop(id, "request too large");
        return;
    }
    QString folder;
    QStringList args;
    const char *why = "";
    switch (ParseRequest(c.Buffer, &folder, &args, &why)) {
    case TParse::Incomplete:
        if (closed)
            Drop(id, "closed before its request was complete");
        return;
    case TParse::Invalid:
        Drop(id, why);
        return;
    case TParse::Complete:
        break;
    }
    TRequest request;
    // Only an absolute folder can make a name absolute; without one the names stay as given.
    request.Args =
        QDir::isAbsolutePath(folder) && FResolveArguments ? FResolveArguments(args, folder) : args;
    // The resolver may have released this object's sockets.
    it = FConnections.find(id);
    if (it == FConnections.end())
        return;
    request.Fd = std::move(it->second.Fd);
    request.Since = it->second.Since;
    Retire(it->second);
    FConnections.erase(it);
    FRequests.push_back(std::move(request));
    // Never from here: this runs inside the socket watcher's signal, and the handler may run a
    // nested event loop in which the connection is closed under that signal's feet.
    ScheduleProcessing();
}

void TOneInstance::ScheduleProcessing() {
    if (FProcessingScheduled)
        return;
    FProcessingScheduled = true;
    QMetaObject::invokeMethod(this, &TOneInstance::ProcessRequests, Qt::QueuedConnection);
}

void TOneInstance::Drop(std::uint64_t id, const char *why) {
    auto it = FConnections.find(id);
    if (it == FConnections.end())
        return;
    Retire(it->second);
    FConnections.erase(it); // closes the socket
    ScheduleAccept();
    qCDebug(lcApp) << "hand-off connection dropped:" << why;
}

void TOneInstance::ProcessRequests() {
    FProcessingScheduled = false;
    // A slot may run a nested event loop; a request completed meanwhile waits its turn here
    // instead of running inside the slot.
    if (FProcessing)
        return;
    FProcessing = true;
    const QPointer<TOneInstance> self(this);
    while (!FRequests.empty()) {
        const TRequest request = std::move(FRequests.front());
        FRequests.pop_front();
        // Its place is free: a connection waiting in the socket's queue may come in.
        ScheduleAccept();
        if (request.Fd.Get() < 0 || !PeerStillWaiting(request.Fd.Get())) {
            qCDebug(lcApp).nospace() << "hand-off skipped: the new copy stopped waiting ("
                                     << request.Args.size() << " arguments)";
            continue;
        }
        const qint64 waited = request.Since.elapsed();
        QElapsedTimer took;
        took.start();
        Q_EMIT OnInstanceStarted(request.Args);
        if (!self)
            return;
        qCDebug(lcApp).nospace() << "hand-off received: " << request.Args.size()
                                 << " arguments, processed in " << took.elapsed() << " ms ("
                                 << waited << " ms after it arrived)";
        // A copy released meanwhile answers nobody. The four bytes fit in an empty socket's
        // buffer; a new copy that hung up meanwhile is not written to (and raises no signal).
        if (FListenFd >= 0 &&
            ::send(request.Fd.Get(), kDoneReply.constData(), std::size_t(kDoneReply.size()),
                   MSG_NOSIGNAL | MSG_DONTWAIT) != kDoneReply.size())
            qCDebug(lcApp) << "the new copy could not be told the hand-off is done";
        // The connection closes as the request goes.
    }
    FProcessing = false;
}

} // namespace lectavo
