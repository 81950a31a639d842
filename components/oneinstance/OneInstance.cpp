// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/oneinstance/OneInstance.h"

#include "components/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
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
