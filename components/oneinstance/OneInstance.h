// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/oneinstance/HandOffClient.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

class QSocketNotifier;
class QTimer;

namespace lectavo {

// Keeps one running copy per installed program file. The first start becomes the running copy
// and listens on a user-only local socket; a later start hands its arguments over to it and
// ends. The socket and its lock file live in the user's runtime folder and their names derive
// from the program file's canonical path, so two installations never talk to each other.
//
// Wire format of a hand-off (all integers big-endian; a text is a quint16 length in UTF-16 units
// followed by that many UTF-16 units):
//   new copy -> running copy: "LHO2", the new copy's working folder as a text
//                             (<= kMaxFolderLength), quint16 count (<= kMaxArgs), then each
//                             argument as a text (<= kMaxArgLength)
//   running copy -> new copy: "DONE" once every slot connected to OnInstanceStarted returned
//                             (the window's slot returns once it has carried the request out,
//                             or queued it behind an open dialog).
// The running copy makes relative document names absolute against the new copy's folder after
// the arguments were cut, so a file name is never cut short for having been made absolute.
// "LHO1" (the same without the folder: arguments are taken as they are) is still understood.
// Anything else, anything larger, or a message that does not arrive in time drops the
// connection without a reply.
// The later start's side (the names, the request, the waits) is THandOffClient, which the
// launcher uses too; this class adds the running copy's side.
class TOneInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxArgs = THandOffClient::kMaxArgs,
                         kMaxArgLength = THandOffClient::kMaxArgLength;
    // The longest working folder a request carries (a path name on Linux is at most 4096
    // bytes, so never more UTF-16 units); a longer one is not sent.
    static constexpr int kMaxFolderLength = THandOffClient::kMaxFolderLength;
    // Bytes of the largest valid request; the running copy never buffers more per connection.
    static constexpr int kMaxMessageBytes =
        4 + 2 + 2 * kMaxFolderLength + 2 + kMaxArgs * (2 + 2 * kMaxArgLength);
    // How long a connection may take to deliver its request before it is dropped.
    static constexpr int kDefaultReadTimeoutMs = 3000;
    // Connections still delivering their request or waiting for their turn, at one time; more
    // wait in the socket's queue of connections (up to kListenBacklog, as far as the system
    // allows) until these are served.
    static constexpr int kMaxOpenConnections = 32;
    static constexpr int kListenBacklog = 1024;
    // The longest pause of a later start between two tries to reach the running copy.
    static constexpr int kMaxRetryPauseMs = THandOffClient::kMaxRetryPauseMs;

    // programPath: the program file's full path; the socket and lock names derive from it, so two
    // installations never talk to each other.
    explicit TOneInstance(const QString &programPath, QObject *parent = nullptr);
    // Calls Release().
    ~TOneInstance() override;

    // Stops being the running copy: stops listening and removes the socket and the lock file,
    // then lets the lock go. For an exit that skips destructors; safe to call more than once.
    void Release();

    // What the running copy does with a request's arguments and the later start's folder before
    // handing them on (the program makes document names absolute against that folder). Called
    // only when the folder is absolute; without it the arguments go on as given. Set it before
    // Start().
    using TArgumentResolver =
        std::function<QStringList(const QStringList &args, const QString &folder)>;
    void SetArgumentResolver(TArgumentResolver resolver) {
        FResolveArguments = std::move(resolver);
    }

    enum class TStartResult { Primary, HandedOff, NoAnswer };

    // Run once in main(), after the application object and before the main window exists. Only
    // the copy that holds the lock is the running copy and shows a window. If no copy runs, this
    // copy takes the lock, becomes the running copy (starts listening) and returns Primary. If
    // one runs: sends the first 10 args (each cut to 300 UTF-16 units) in order, trying again
    // with growing pauses while the running copy cannot take the connection, for up to
    // accessTimeoutMs; then waits until both waits are spent for the running copy to report it
    // has taken them, and returns HandedOff. When the waits run out it returns NoAnswer: the
    // caller tells the user and ends, it never runs as a second copy. When the running copy
    // ends meanwhile, this copy tries to become the running copy instead. Primary also comes
    // back when no lock can be had at all (no private folder): the program then runs without
    // a hand-off.
    TStartResult Start(const QStringList &args, int accessTimeoutMs = 10000,
                       int doneTimeoutMs = 10000);

    enum class TPreCheck { NoRunningCopy, HandedOff, Failed };
    // The same hand-off as Start(), for main() to try before it builds the GUI application (a
    // later start then costs little more than connecting): when a copy is running, hands the
    // arguments over; otherwise does nothing. It never makes this copy the running one, so it
    // needs only a core application that may be destroyed afterwards. Failed: a copy runs but
    // did not take the arguments in time (tell the user and end). NoRunningCopy: call Start().
    TPreCheck HandOffIfRunning(const QStringList &args, int accessTimeoutMs = 10000,
                               int doneTimeoutMs = 10000);
    // Becomes the running copy when none runs.
    void ClaimIfFree();
    // What a start that could not hand over says to the user.
    static QString NoAnswerMessage(int seconds = 20);

    // The hand-off limits: the first kMaxArgs arguments, each cut to kMaxArgLength UTF-16 units
    // (a surrogate pair is never split: a high surrogate left alone at the cut is dropped).
    static QStringList LimitArguments(const QStringList &args);

    // The request a new copy sends (see the wire format above).
    static QByteArray EncodeRequest(const QString &folder, const QStringList &args);
    enum class TParse { Incomplete, Complete, Invalid };
    // Reads a request from the bytes received so far: Incomplete while more bytes may complete
    // it, Invalid (with the reason in *why) as soon as they cannot. A request of the first version
    // carries no working folder (*folder is then empty).
    static TParse ParseRequest(const QByteArray &in, QString *folder, QStringList *args,
                               const char **why);

    // True while this copy is the running copy and accepts hand-offs.
    bool IsListening() const;
    // Where the socket of this program file lives (empty if no private folder could be had).
    QString SocketPath() const { return FSocketPath; }
    // The lock file beside it; the running copy holds an exclusive lock on it while it runs.
    QString LockPath() const { return FLockPath; }
    // The private folder the socket and the lock live in: XDG_RUNTIME_DIR when it is a folder
    // of this user's that nobody else may enter, else lectavo-handoff in the user's cache folder
    // ($XDG_CACHE_HOME or ~/.cache; never a shared temporary folder, where another user could
    // create the name first), created with mode 0700 and checked the same way. Empty (and
    // logged) when neither can be had.
    static QString RuntimeFolder();
    // For tests: how long a connection may take to deliver its request.
    void SetReadTimeout(int ms) { FReadTimeoutMs = ms; }

Q_SIGNALS:
    // In the running copy, on the thread TOneInstance lives on (the UI thread), once per hand-off,
    // with the list in order, relative document names made absolute against the new copy's
    // working folder. The sender is told "done" only when all slots connected to this
    // signal have returned (direct connection), so the new copy waits for the processing.
    // Hand-offs are processed one at a time, in the order their requests completed; one that
    // arrives while a slot runs (in a nested event loop) waits until the slot has returned.
    void OnInstanceStarted(const QStringList &args);

private:
    // A connected socket's descriptor, closed when the owner goes.
    class TSocketFd {
    public:
        TSocketFd() = default;
        explicit TSocketFd(int fd) : FFd(fd) {}
        TSocketFd(TSocketFd &&other) noexcept : FFd(other.FFd) { other.FFd = -1; }
        TSocketFd &operator=(TSocketFd &&other) noexcept;
        TSocketFd(const TSocketFd &) = delete;
        TSocketFd &operator=(const TSocketFd &) = delete;
        ~TSocketFd() { Close(); }
        int Get() const { return FFd; }
        void Close();

    private:
        int FFd = -1;
    };
    // A connection still delivering its request. Its watcher and timer are children of this
    // object, freed from the event loop (they may be the sender of the signal that drops it).
    struct TConnection {
        TSocketFd Fd;
        QByteArray Buffer;
        QSocketNotifier *Reader = nullptr;
        QTimer *Timer = nullptr;
        QElapsedTimer Since;
    };
    // A complete request waiting for its turn; the connection stays open for the reply.
    struct TRequest {
        TSocketFd Fd;
        QStringList Args;
        QElapsedTimer Since;
    };

    enum class TClaim { Became, Taken, Failed };
    TClaim TryBecomeRunningCopy();
    bool Listen();
    // True when the lock file's name still leads to the file this copy holds open.
    bool LockStillNamed() const;
    void OnNewConnection();
    void ScheduleAccept();
    void OnReadyRead(std::uint64_t id);
    void Drop(std::uint64_t id, const char *why);
    // Frees a connection's watcher and timer once the event loop is back.
    static void Retire(TConnection &connection);
    // Requests are handed to the slots from the event loop, never from inside a socket's
    // signal.
    void ScheduleProcessing();
    void ProcessRequests();

    THandOffClient FClient;
    QString FSocketPath;
    QString FLockPath;
    int FLockFd = -1;
    bool FHoldsLock = false;
    // The listening socket and its watcher; -1 while this copy does not listen.
    int FListenFd = -1;
    QSocketNotifier *FAcceptNotifier = nullptr;
    // Keyed by a number never used again, so a late signal never reaches another connection.
    std::map<std::uint64_t, TConnection> FConnections;
    std::uint64_t FNextConnectionId = 1;
    std::deque<TRequest> FRequests;
    TArgumentResolver FResolveArguments;
    bool FProcessing = false;
    bool FProcessingScheduled = false;
    bool FAcceptScheduled = false;
    int FReadTimeoutMs = kDefaultReadTimeoutMs;
};

} // namespace lectavo
