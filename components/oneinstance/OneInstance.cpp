// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/oneinstance/OneInstance.h"

#include "components/core/Logging.h"
#include "components/core/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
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

const QByteArray kRequestMagic = QByteArrayLiteral("LHO2");
// The first version of the request, without the working folder; still understood.
const QByteArray kFirstRequestMagic = QByteArrayLiteral("LHO1");
const QByteArray kDoneReply = QByteArrayLiteral("DONE");

// Creates the folder and any missing parents, each new one readable only by this user. False
// (with errno set) when the path cannot be had as a folder.
bool MakeFolders(const QString &path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    const QString parent = QFileInfo(path).path();
    if (parent != path && !MakeFolders(parent))
        return false;
    return ::mkdir(name.constData(), 0700) == 0 || errno == EEXIST;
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

void AppendU16(QByteArray &out, quint16 v) {
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v & 0xff));
}

quint16 ReadU16(const QByteArray &in, qsizetype at) {
    return static_cast<quint16>((static_cast<quint8>(in[at]) << 8) |
                                static_cast<quint8>(in[at + 1]));
}

void AppendText(QByteArray &out, const QString &text) {
    AppendU16(out, static_cast<quint16>(text.size()));
    for (QChar c : text)
        AppendU16(out, c.unicode());
}

using TParse = TOneInstance::TParse;

QByteArray EncodeRequestBytes(const QString &folder, const QStringList &args) {
    QByteArray out;
    out.reserve(TOneInstance::kMaxMessageBytes);
    out += kRequestMagic;
    AppendText(out, folder);
    AppendU16(out, static_cast<quint16>(args.size()));
    for (const QString &arg : args)
        AppendText(out, arg);
    return out;
}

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
    return EncodeRequestBytes(folder, args);
}

TOneInstance::TParse TOneInstance::ParseRequest(const QByteArray &in, QString *folder,
                                                QStringList *args, const char **why) {
    return ParseRequestBytes(in, folder, args, why);
}

QString TOneInstance::RuntimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        if (QDir::isAbsolutePath(xdg) && IsPrivateFolder(xdg))
            return QDir::cleanPath(xdg);
        qCWarning(lcApp) << "XDG_RUNTIME_DIR" << xdg
                         << "is not a private folder of this user; not using it";
    }
    // Without a runtime folder: a folder of our own inside the user's cache folder. Unlike a
    // shared temporary folder, nobody else can create that name before us and so switch the
    // hand-off off.
    const QString cache =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        qCWarning(lcApp) << "no cache folder for the hand-off socket; single-instance hand-off "
                            "disabled";
        return {};
    }
    if (!MakeFolders(cache)) {
        qCWarning(lcApp) << "cannot create" << cache << ":" << std::strerror(errno);
        return {};
    }
    const QString own = cache + QStringLiteral("/lectavo-handoff");
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcApp) << "cannot create" << own << ":" << std::strerror(errno);
        return {};
    }
    if (!IsPrivateFolder(own)) {
        qCWarning(lcApp) << own
                         << "is not a private folder of this user (a link, another owner or open "
                            "to others); single-instance hand-off disabled";
        return {};
    }
    return own;
}

TOneInstance::TOneInstance(const QString &programPath, QObject *parent) : QObject(parent) {
    const QFileInfo info(programPath);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return;
    const QString base =
        folder + QStringLiteral("/lectavo-") +
        QString::fromLatin1(QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256)
                                .toHex()
                                .left(16));
    const QString socketPath = base + QStringLiteral(".socket");
    // Qt binds the socket under a temporary name a little longer than the final one.
    if (QFile::encodeName(socketPath).size() + 8 >=
        static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        qCWarning(lcApp) << "socket path too long, single-instance hand-off disabled:"
                         << socketPath;
        return;
    }
    FSocketPath = socketPath;
    FLockPath = base + QStringLiteral(".lock");
}

TOneInstance::~TOneInstance() {
    Release();
}

void TOneInstance::Release() {
    const bool heldLock = FHoldsLock;
    FHoldsLock = false;
    if (FServer) {
        const auto sockets = FServer->findChildren<QLocalSocket *>();
        for (QLocalSocket *s : sockets) {
            s->disconnect(this);
            s->abort();
        }
        FServer->disconnect(this);
        // Removes the socket file while we still hold the lock, so nobody sees it half gone.
        FServer->close();
        delete FServer;
        FServer = nullptr;
        if (QFileInfo(FSocketPath).isSymLink() || QFileInfo::exists(FSocketPath))
            QFile::remove(FSocketPath);
    }
    FConnections.clear();
    FRequests.clear();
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
    return FServer && FServer->isListening();
}

QStringList TOneInstance::LimitArguments(const QStringList &args) {
    QStringList out = args.mid(0, kMaxArgs);
    for (QString &arg : out) {
        if (arg.size() > kMaxArgLength) {
            arg.truncate(kMaxArgLength);
            if (arg.back().isHighSurrogate())
                arg.chop(1);
        }
    }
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
    // Only the holder of the lock listens, and the lock dies with its process: a socket file
    // found now was left by a copy that ended without removing it (a crash, a kill).
    if (QFileInfo::exists(FSocketPath) || QFileInfo(FSocketPath).isSymLink()) {
        qCDebug(lcApp) << "removing a stale hand-off socket" << FSocketPath;
        QFile::remove(FSocketPath);
    }
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A burst of later starts waits in the socket's queue of connections rather than being
    // refused; the program takes them up as fast as it serves them.
    server->setListenBacklogSize(kListenBacklog);
    server->setMaxPendingConnections(kMaxOpenConnections);
    if (!server->listen(FSocketPath)) {
        qCWarning(lcApp) << "cannot listen on" << FSocketPath << ":" << server->errorString();
        delete server;
        return false;
    }
    FServer = server;
    connect(FServer, &QLocalServer::newConnection, this, &TOneInstance::OnNewConnection);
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
        switch (HandOff(args, accessTimeoutMs, doneTimeoutMs)) {
        case THandOff::Done:
            return TStartResult::HandedOff;
        case THandOff::NoAnswer:
            return TStartResult::NoAnswer;
        case THandOff::Gone:
            break;
        }
    }
    return TStartResult::NoAnswer;
}

bool TOneInstance::LockIsHeld() const {
    // Only looks: a missing lock file means no copy runs, and a look leaves no file behind.
    const int fd =
        ::open(QFile::encodeName(FLockPath).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A free lock means no copy runs (a copy that died let it go with its process); it is let
    // go at once, the real claim comes later.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

TOneInstance::TPreCheck TOneInstance::HandOffIfRunning(const QStringList &args, int accessTimeoutMs,
                                                       int doneTimeoutMs) {
    if (FLockPath.isEmpty() || !LockIsHeld())
        return TPreCheck::NoRunningCopy;
    switch (HandOff(args, accessTimeoutMs, doneTimeoutMs)) {
    case THandOff::Done:
        return TPreCheck::HandedOff;
    case THandOff::Gone:
        return TPreCheck::NoRunningCopy;
    case THandOff::NoAnswer:
        break;
    }
    return TPreCheck::Failed;
}

void TOneInstance::ClaimIfFree() {
    TryBecomeRunningCopy();
}

QString TOneInstance::NoAnswerMessage(int seconds) {
    return QStringLiteral("The program is already running, but it did not take this request "
                          "within %1 seconds; nothing was done. If it has stopped responding, "
                          "close it and start the program again.")
        .arg(seconds);
}

TOneInstance::THandOff TOneInstance::HandOff(const QStringList &args, int accessTimeoutMs,
                                             int doneTimeoutMs) {
    QElapsedTimer took;
    took.start();
    const QStringList limited = LimitArguments(args);
    // The working folder goes along on its own, so that relative file names are made absolute
    // by the running copy after the cut, never cut short themselves.
    QString folder = QDir::currentPath();
    if (folder.size() > kMaxFolderLength)
        folder.clear();
    const QByteArray request = EncodeRequest(folder, limited);
    // The request must be delivered within the first wait, and answered within both.
    const QDeadlineTimer access(std::max(0, accessTimeoutMs));
    const QDeadlineTimer done(std::max(0, accessTimeoutMs) + std::max(0, doneTimeoutMs));
    const auto remaining = [](const QDeadlineTimer &t) {
        return static_cast<int>(std::max<qint64>(0, t.remainingTime()));
    };
    // Between tries the wait doubles, with a random part so that a burst of starts spreads out
    // instead of knocking all at once.
    int pauseMs = 5;
    const auto pause = [&] {
        const int ms = std::min(remaining(access),
                                pauseMs / 2 + int(QRandomGenerator::global()->bounded(pauseMs)));
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
        pauseMs = std::min(pauseMs * 2, kMaxRetryPauseMs);
    };

    for (int attempt = 1;; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(FSocketPath);
        if (socket.waitForConnected(remaining(access))) {
            uid_t uid = 0;
            pid_t pid = 0;
            if (!PeerUid(socket.socketDescriptor(), &uid, &pid) || uid != ::geteuid()) {
                qCWarning(lcApp) << "hand-off socket" << FSocketPath << "belongs to user id" << uid
                                 << "; not handing off";
                return THandOff::NoAnswer;
            }
            socket.write(request);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(remaining(access))) {
            }
            if (socket.bytesToWrite() == 0) {
                QByteArray reply;
                while (reply.size() < kDoneReply.size()) {
                    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining(done)))
                        break;
                    reply += socket.read(kDoneReply.size() - reply.size());
                }
                if (reply == kDoneReply) {
                    qCDebug(lcApp).nospace()
                        << "hand-off sent: " << limited.size() << " arguments, done after "
                        << took.elapsed() << " ms (" << attempt << " tries)";
                    return THandOff::Done;
                }
                if (done.hasExpired()) {
                    socket.abort();
                    qCDebug(lcApp) << "hand-off not done: the running copy did not finish in time";
                    return LockIsHeld() ? THandOff::NoAnswer : THandOff::Gone;
                }
            }
            // The running copy went away (or dropped us) before it was done; try again.
        }
        if (!LockIsHeld()) {
            qCDebug(lcApp) << "hand-off not done: the running copy has ended";
            return THandOff::Gone;
        }
        if (access.hasExpired()) {
            qCDebug(lcApp) << "hand-off not done: no access to the running copy in time";
            return THandOff::NoAnswer;
        }
        // The running copy holds the lock but is not listening yet (or no longer), or is too
        // busy to take the connection: wait a little for it.
        pause();
    }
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
    while (FServer && FServer->hasPendingConnections() &&
           FConnections.size() + FRequests.size() + (FProcessing ? 1 : 0) < kMaxOpenConnections) {
        QLocalSocket *socket = FServer->nextPendingConnection();
        uid_t uid = 0;
        pid_t pid = 0;
        if (!PeerUid(socket->socketDescriptor(), &uid, &pid)) {
            qCWarning(lcApp) << "refused a hand-off connection: cannot tell its user:"
                             << std::strerror(errno);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (uid != ::geteuid()) {
            qCWarning(lcApp) << "refused a hand-off connection from user id" << uid << "(process"
                             << pid << ")";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        TConnection c;
        c.Since.start();
        c.Timer = new QTimer(socket);
        c.Timer->setSingleShot(true);
        connect(c.Timer, &QTimer::timeout, this,
                [this, socket] { Drop(socket, "did not deliver its request in time"); });
        c.Timer->start(FReadTimeoutMs);
        FConnections.insert(socket, c);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (FConnections.contains(socket))
                Drop(socket, "closed before its request was complete");
            else
                socket->deleteLater();
        });
        OnReadyRead(socket);
    }
}

void TOneInstance::OnReadyRead(QLocalSocket *socket) {
    auto it = FConnections.find(socket);
    if (it == FConnections.end())
        return;
    // Never buffer more than the largest valid request: one byte over it proves it invalid.
    const qint64 room = kMaxMessageBytes + 1 - it->Buffer.size();
    it->Buffer += socket->read(room);
    if (it->Buffer.size() > kMaxMessageBytes) {
        Drop(socket, "request too large");
        return;
    }
    QString folder;
    QStringList args;
    const char *why = "";
    switch (ParseRequest(it->Buffer, &folder, &args, &why)) {
    case TParse::Incomplete:
        return;
    case TParse::Invalid:
        Drop(socket, why);
        return;
    case TParse::Complete:
        break;
    }
    TRequest request;
    request.Socket = socket;
    // Only an absolute folder can make a name absolute; without one the names stay as given.
    request.Args =
        QDir::isAbsolutePath(folder) && FResolveArguments ? FResolveArguments(args, folder) : args;
    request.Since = it->Since;
    delete it->Timer;
    FConnections.erase(it);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    FRequests.append(request);
    // Never from here: this runs inside the socket's own signal, and the handler may run a
    // nested event loop in which the socket is closed and freed under that signal's feet.
    ScheduleProcessing();
}

void TOneInstance::ScheduleProcessing() {
    if (FProcessingScheduled)
        return;
    FProcessingScheduled = true;
    QMetaObject::invokeMethod(this, &TOneInstance::ProcessRequests, Qt::QueuedConnection);
}

void TOneInstance::Drop(QLocalSocket *socket, const char *why) {
    FConnections.remove(socket);
    ScheduleAccept();
    qCDebug(lcApp) << "hand-off connection dropped:" << why;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void TOneInstance::ProcessRequests() {
    FProcessingScheduled = false;
    // A slot may run a nested event loop; a request completed meanwhile waits its turn here
    // instead of running inside the slot.
    if (FProcessing)
        return;
    FProcessing = true;
    const QPointer<TOneInstance> self(this);
    while (!FRequests.isEmpty()) {
        const TRequest request = FRequests.takeFirst();
        // Its place is free: a connection waiting in the socket's queue may come in.
        ScheduleAccept();
        // The socket may have been closed and freed while the request waited: it is only
        // looked at through its guard.
        if (!request.Socket || request.Socket->state() != QLocalSocket::ConnectedState ||
            !PeerStillWaiting(request.Socket->socketDescriptor())) {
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
        if (request.Socket && request.Socket->state() == QLocalSocket::ConnectedState) {
            request.Socket->write(kDoneReply);
            request.Socket->flush();
            request.Socket->disconnectFromServer();
        }
    }
    FProcessing = false;
}

} // namespace lectavo
