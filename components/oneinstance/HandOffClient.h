// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lectavo {

// The side of the single-instance hand-off that a later start runs, in plain C++ and POSIX: the
// launcher ("lectavo"), which links no Qt library, and TOneInstance in the window program both
// use it, so the two cannot name the socket, encode a request or wait for the running copy
// differently. TOneInstance (OneInstance.h) is the running copy's side and describes the wire
// format.
class THandOffClient {
public:
    // The hand-off limits: the first kMaxArgs arguments, each at most kMaxArgLength UTF-16 units;
    // a working folder longer than kMaxFolderLength units is not sent.
    static constexpr int kMaxArgs = 10, kMaxArgLength = 300, kMaxFolderLength = 4096;
    // The longest pause of a later start between two tries to reach the running copy.
    static constexpr int kMaxRetryPauseMs = 250;
    // The first bytes of a request (and of its first version, without the working folder), and
    // the running copy's reply once it has carried a request out.
    static constexpr std::string_view kRequestMagic = "LHO2", kFirstRequestMagic = "LHO1",
                                      kDoneReply = "DONE";

    // What the hand-off has to tell: a warning is for the user, a note for whoever traces it.
    enum class TLevel { Note, Warning };
    using TLog = std::function<void(TLevel level, const std::string &message)>;

    // programPath: the program file (the bytes the system uses). The socket and lock names derive
    // from its canonical path, so two installations never talk to each other. Without a private
    // folder (see RuntimeFolder) both names stay empty and no hand-off happens.
    explicit THandOffClient(std::string_view programPath, TLog log = {});

    const std::string &SocketPath() const { return FSocketPath; }
    const std::string &LockPath() const { return FLockPath; }

    // The private folder the socket and the lock live in: XDG_RUNTIME_DIR when it is a folder
    // of this user's that nobody else may enter, else lectavo-handoff in the user's cache folder
    // ($XDG_CACHE_HOME when absolute, else ~/.cache; never a shared temporary folder, where
    // another user could create the name first), created with mode 0700 and checked the same
    // way. Empty (and logged) when neither can be had.
    static std::string RuntimeFolder(const TLog &log = {});

    // The canonical path of a program file as its identity: symbolic links resolved, or the
    // clean absolute path of a file that does not exist.
    static std::string CanonicalProgramPath(std::string_view programPath);

    // The first kMaxArgs arguments, each cut to kMaxArgLength UTF-16 units (a surrogate pair is
    // never split: a high surrogate left alone at the cut is dropped).
    static std::vector<std::u16string> LimitArguments(const std::vector<std::u16string> &args);

    // The request a new copy sends: the folder and the arguments as given, no limits applied.
    static std::string EncodeRequest(std::u16string_view folder,
                                     const std::vector<std::u16string> &args);

    // The working folder as Qt would report it (empty when it is unknown or too long to send).
    static std::u16string CurrentFolder();

    // True when a running copy holds the lock (looks without taking it, and leaves no file).
    bool LockIsHeld() const;

    enum class TResult {
        Done,     // the running copy took the arguments and said so
        NoAnswer, // a copy runs but did not take them in time (or its socket is not this user's)
        Gone      // the running copy ended meanwhile: no copy runs any more
    };
    // Hands the arguments (cut to the limits) and the working folder to the running copy: tries
    // again with growing random pauses while it cannot take the connection, for up to
    // accessTimeoutMs; then waits until both waits are spent for it to say "done". A socket owned
    // by another user is never written to.
    TResult HandOff(const std::vector<std::u16string> &args, int accessTimeoutMs,
                    int doneTimeoutMs) const;

    enum class TPreCheck { NoRunningCopy, HandedOff, Failed };
    // When a copy runs (holds the lock), hands the arguments over; otherwise does nothing.
    TPreCheck HandOffIfRunning(const std::vector<std::u16string> &args, int accessTimeoutMs,
                               int doneTimeoutMs) const;

    // What a start that could not hand over says to the user.
    static std::string NoAnswerMessage(int seconds = 20);

private:
    void Log(TLevel level, const std::string &message) const;

    std::string FSocketPath;
    std::string FLockPath;
    TLog FLog;
};

} // namespace lectavo
