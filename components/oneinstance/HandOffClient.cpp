// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/oneinstance/HandOffClient.h"

#include "components/base/ProgramFolder.h"
#include "components/oneinstance/Sha256.h"
#include "components/oneinstance/Utf16Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace lectavo {

namespace {

using TLevel = THandOffClient::TLevel;

std::string Error() {
    return std::strerror(errno);
}

// Creates the folder and any missing parents, each new one readable only by this user. False
// (with errno set) when the path cannot be had as a folder.
bool MakeFolders(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The monotonic clock in milliseconds.
long long NowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A point in time that a wait must not pass.
class TDeadline {
public:
    explicit TDeadline(int ms) : FEnd(NowMs() + std::max(0, ms)) {}
    int Remaining() const { return static_cast<int>(std::max(0LL, FEnd - NowMs())); }
    bool Expired() const { return NowMs() >= FEnd; }

private:
    long long FEnd;
};

// Waits for events on fd until the deadline; false when it passed first (or polling failed).
bool WaitFor(int fd, short events, const TDeadline &until) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, until.Remaining());
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// Connects fd to the socket at path within the deadline. False when nothing listens there, or
// the listener's queue of connections is full.
bool Connect(int fd, const std::string &path, const TDeadline &until) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    if (!WaitFor(fd, POLLOUT, until))
        return false;
    int error = 0;
    socklen_t len = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

// The user id of the process at the other end of a connected local socket.
bool PeerUid(int fd, uid_t *uid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    *uid = cred.uid;
    return true;
}

bool WriteAll(int fd, const std::string &bytes, const TDeadline &until) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, until))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads the running copy's reply: what it sent of kDoneReply's length before it closed or the
// deadline passed.
std::string ReadReply(int fd, const TDeadline &until) {
    std::string reply;
    char buffer[8];
    while (reply.size() < THandOffClient::kDoneReply.size()) {
        const ssize_t n = ::read(fd, buffer, THandOffClient::kDoneReply.size() - reply.size());
        if (n > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLIN, until))
                break;
        } else {
            break; // closed, or the connection failed
        }
    }
    return reply;
}

void AppendU16(std::string &out, unsigned v) {
    out += static_cast<char>((v >> 8) & 0xff);
    out += static_cast<char>(v & 0xff);
}

void AppendText(std::string &out, std::u16string_view text) {
    AppendU16(out, static_cast<unsigned>(text.size()));
    for (const char16_t c : text)
        AppendU16(out, c);
}

// The user's home folder: HOME when absolute, else what the password database says.
std::string HomeFolder() {
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

} // namespace

THandOffClient::THandOffClient(std::string_view programPath, TLog log) : FLog(std::move(log)) {
    const std::string folder = RuntimeFolder(FLog);
    if (folder.empty())
        return;
    // The name is the same whichever program computes it: a hash of the canonical path as UTF-8,
    // with each byte that is not UTF-8 taken as U+FFFD, as Qt reads a file name.
    const std::string identity = EncodeUtf8(DecodeUtf8(CanonicalProgramPath(programPath)));
    const std::string base = folder + "/lectavo-" + Sha256Hex(identity).substr(0, 16);
    const std::string socketPath = base + ".socket";
    // The running copy binds the socket under a temporary name a little longer than the final
    // one.
    if (socketPath.size() + 8 >= sizeof(sockaddr_un::sun_path)) {
        Log(TLevel::Warning,
            "socket path too long, single-instance hand-off disabled: " + socketPath);
        return;
    }
    FSocketPath = socketPath;
    FLockPath = base + ".lock";
}

void THandOffClient::Log(TLevel level, const std::string &message) const {
    if (FLog)
        FLog(level, message);
}

std::string THandOffClient::RuntimeFolder(const TLog &log) {
    const auto say = [&log](TLevel level, const std::string &message) {
        if (log)
            log(level, message);
    };
    if (const char *xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0]) {
        if (xdg[0] == '/' && IsPrivateFolderPath(xdg))
            return CleanPathBytes(xdg);
        say(TLevel::Warning, std::string("XDG_RUNTIME_DIR \"") + xdg +
                                 "\" is not a private folder of this user; not using it");
    }
    // Without a runtime folder: a folder of our own inside the user's cache folder. Unlike a
    // shared temporary folder, nobody else can create that name before us and so switch the
    // hand-off off.
    std::string cache;
    if (const char *xdgCache = std::getenv("XDG_CACHE_HOME"); xdgCache && xdgCache[0] == '/')
        cache = CleanPathBytes(xdgCache);
    else if (const std::string home = HomeFolder(); !home.empty())
        cache = CleanPathBytes(home + "/.cache");
    if (cache.empty()) {
        say(TLevel::Warning,
            "no cache folder for the hand-off socket; single-instance hand-off disabled");
        return {};
    }
    if (!MakeFolders(cache)) {
        say(TLevel::Warning, "cannot create \"" + cache + "\" : " + Error());
        return {};
    }
    const std::string own = cache == "/" ? "/lectavo-handoff" : cache + "/lectavo-handoff";
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        say(TLevel::Warning, "cannot create \"" + own + "\" : " + Error());
        return {};
    }
    if (!IsPrivateFolderPath(own)) {
        say(TLevel::Warning, "\"" + own +
                                 "\" is not a private folder of this user (a link, another owner "
                                 "or open to others); single-instance hand-off disabled");
        return {};
    }
    return own;
}

std::string THandOffClient::CanonicalProgramPath(std::string_view programPath) {
    const std::string path(programPath);
    if (path.empty())
        return {};
    if (char *resolved = ::realpath(path.c_str(), nullptr)) {
        std::string out = resolved;
        std::free(resolved);
        return out;
    }
    if (path.front() == '/')
        return CleanPathBytes(path);
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return CleanPathBytes(path);
    return CleanPathBytes(std::string(cwd) + "/" + path);
}

std::vector<std::u16string>
THandOffClient::LimitArguments(const std::vector<std::u16string> &args) {
    std::vector<std::u16string> out(args.begin(),
                                    args.begin() + std::min<std::size_t>(args.size(), kMaxArgs));
    for (std::u16string &arg : out) {
        if (arg.size() > static_cast<std::size_t>(kMaxArgLength)) {
            arg.resize(kMaxArgLength);
            if (arg.back() >= 0xd800 && arg.back() <= 0xdbff)
                arg.pop_back();
        }
    }
    return out;
}

std::string THandOffClient::EncodeRequest(std::u16string_view folder,
                                          const std::vector<std::u16string> &args) {
    std::string out;
    out.reserve(4 + 2 + 2 * folder.size() + 2 + args.size() * (2 + 2 * kMaxArgLength));
    out += kRequestMagic;
    AppendText(out, folder);
    AppendU16(out, static_cast<unsigned>(args.size()));
    for (const std::u16string &arg : args)
        AppendText(out, arg);
    return out;
}

std::u16string THandOffClient::CurrentFolder() {
    char cwd[PATH_MAX + 1];
    if (!::getcwd(cwd, sizeof cwd))
        return {};
    std::u16string folder = DecodeUtf8(cwd);
    if (folder.size() > static_cast<std::size_t>(kMaxFolderLength))
        folder.clear();
    return folder;
}

bool THandOffClient::LockIsHeld() const {
    // Only looks: a missing lock file means no copy runs, and a look leaves no file behind.
    const int fd = ::open(FLockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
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

THandOffClient::TResult THandOffClient::HandOff(const std::vector<std::u16string> &args,
                                                int accessTimeoutMs, int doneTimeoutMs) const {
    const long long started = NowMs();
    const std::vector<std::u16string> limited = LimitArguments(args);
    // The working folder goes along on its own, so that relative file names are made absolute
    // by the running copy after the cut, never cut short themselves.
    const std::string request = EncodeRequest(CurrentFolder(), limited);
    // The request must be delivered within the first wait, and answered within both.
    const TDeadline access(accessTimeoutMs);
    const TDeadline done(std::max(0, accessTimeoutMs) + std::max(0, doneTimeoutMs));
    // Between tries the wait doubles, with a random part so that a burst of starts spreads out
    // instead of knocking all at once.
    std::minstd_rand random(static_cast<unsigned>(::getpid()) ^
                            static_cast<unsigned>(std::time(nullptr)) ^
                            static_cast<unsigned>(started));
    int pauseMs = 5;
    const auto pause = [&] {
        const int ms =
            std::min(access.Remaining(), pauseMs / 2 + static_cast<int>(random() % pauseMs));
        if (ms > 0) {
            timespec ts{ms / 1000, (ms % 1000) * 1000000L};
            while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
            }
        }
        pauseMs = std::min(pauseMs * 2, kMaxRetryPauseMs);
    };

    for (int attempt = 1;; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            Log(TLevel::Warning, "cannot make a socket for the hand-off: " + Error());
            return TResult::NoAnswer;
        }
        if (Connect(fd, FSocketPath, access)) {
            uid_t uid = 0;
            if (!PeerUid(fd, &uid) || uid != ::geteuid()) {
                ::close(fd);
                Log(TLevel::Warning, "hand-off socket \"" + FSocketPath + "\" belongs to user id " +
                                         std::to_string(uid) + " ; not handing off");
                return TResult::NoAnswer;
            }
            if (WriteAll(fd, request, access)) {
                const std::string reply = ReadReply(fd, done);
                if (reply == kDoneReply) {
                    ::close(fd);
                    Log(TLevel::Note, "hand-off sent: " + std::to_string(limited.size()) +
                                          " arguments, done after " +
                                          std::to_string(NowMs() - started) + " ms (" +
                                          std::to_string(attempt) + " tries)");
                    return TResult::Done;
                }
                if (done.Expired()) {
                    ::close(fd);
                    Log(TLevel::Note, "hand-off not done: the running copy did not finish in time");
                    return LockIsHeld() ? TResult::NoAnswer : TResult::Gone;
                }
            }
            // The running copy went away (or dropped us) before it was done; try again.
        }
        ::close(fd);
        if (!LockIsHeld()) {
            Log(TLevel::Note, "hand-off not done: the running copy has ended");
            return TResult::Gone;
        }
        if (access.Expired()) {
            Log(TLevel::Note, "hand-off not done: no access to the running copy in time");
            return TResult::NoAnswer;
        }
        // The running copy holds the lock but is not listening yet (or no longer), or is too
        // busy to take the connection: wait a little for it.
        pause();
    }
}

std::string THandOffClient::NoAnswerMessage(int seconds) {
    return "The program is already running, but it did not take this request within " +
           std::to_string(seconds) +
           " seconds; nothing was done. If it has stopped responding, close it and start the "
           "program again.";
}

THandOffClient::TPreCheck THandOffClient::HandOffIfRunning(const std::vector<std::u16string> &args,
                                                           int accessTimeoutMs,
                                                           int doneTimeoutMs) const {
    if (FLockPath.empty() || !LockIsHeld())
        return TPreCheck::NoRunningCopy;
    switch (HandOff(args, accessTimeoutMs, doneTimeoutMs)) {
    case TResult::Done:
        return TPreCheck::HandedOff;
    case TResult::Gone:
        return TPreCheck::NoRunningCopy;
    case TResult::NoAnswer:
        break;
    }
    return TPreCheck::Failed;
}

} // namespace lectavo
