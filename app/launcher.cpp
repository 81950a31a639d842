// SPDX-License-Identifier: GPL-3.0-or-later
// The program file "lectavo", in plain C++ and POSIX: it links no Qt library, so a start costs
// little more than the exec of the window program, and a later start little more than the
// connection. A later start hands its arguments to the copy already running and ends; a start
// that finds a running copy never opens a second window: when the running copy does not take its
// arguments in time, it says so and ends. Otherwise it replaces itself with the window program,
// telling it that no copy was running: the window program is beside it in a portable folder, in
// libexec/lectavo/ when installed. --help and --version are left to the window program, which
// answers them before it makes anything; --export and --list-voices to the export program.
//
// The hand-off is THandOffClient, the same code the window program uses when started directly,
// so both name the socket, encode the arguments and wait alike.

#include "app/InfoSwitch.h"
#include "components/base/ProgramFolder.h"
#include "components/oneinstance/HandOffClient.h"
#include "components/oneinstance/Utf16Text.h"
#include "export/ExportSwitch.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lectavo;

namespace {

// This program file's path, symbolic links resolved: what /proc says, else argv[0] found as the
// shell found it.
std::string ProgramFile(const char *argv0) {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n > 0)
        return std::string(buffer, static_cast<std::size_t>(n));
    std::string name = argv0 ? argv0 : "";
    if (name.find('/') == std::string::npos) {
        const char *path = std::getenv("PATH");
        std::string folders = path ? path : "";
        for (std::size_t at = 0; at <= folders.size();) {
            std::size_t end = folders.find(':', at);
            if (end == std::string::npos)
                end = folders.size();
            const std::string candidate =
                (end > at ? folders.substr(at, end - at) : std::string(".")) + "/" + name;
            at = end + 1;
            if (::access(candidate.c_str(), X_OK) == 0) {
                name = candidate;
                break;
            }
        }
    }
    return THandOffClient::CanonicalProgramPath(name);
}

std::string FolderOf(const std::string &file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Replaces this process with the program; returns only when it could not be started.
int Exec(const std::string &program, char **argv) {
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "lectavo: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

// Warnings of the hand-off go to standard error as the window program's log writes them.
void LogWarnings(THandOffClient::TLevel level, const std::string &message) {
    if (level == THandOffClient::TLevel::Warning)
        std::fprintf(stderr, "lectavo.app: %s\n", message.c_str());
}

} // namespace

int main(int argc, char **argv) {
    const std::span<const char *const> args(argv + (argc > 0 ? 1 : 0),
                                            static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    const std::string self = ProgramFile(argc > 0 ? argv[0] : nullptr);
    const std::string programs = WindowProgramFolder(FolderOf(self));

    // Saving a reading as audio (--export, --list-voices) needs no window and never hands off:
    // the export program beside this one takes over, under the name it was started by.
    if (IsExportCommandLine(args)) {
        const std::string given = argc > 0 ? argv[0] : "";
        ::setenv("LECTAVO_PROGRAM_NAME", given.substr(given.rfind('/') + 1).c_str(), 1);
        return Exec(programs + "lectavo-export", argv);
    }

    // --help and --version are answered by the window program before it makes anything; they are
    // never handed to a running copy.
    if (!HasInfoSwitch(args)) {
        // Handed over as given: the running copy makes file names absolute against this start's
        // folder, which goes along, after the arguments were cut to the hand-off's limits. Qt
        // reads arguments as UTF-8, and so does this.
        std::vector<std::u16string> texts;
        texts.reserve(args.size());
        for (const char *arg : args)
            texts.push_back(DecodeUtf8(arg));
        const THandOffClient client(self, LogWarnings);
        switch (client.HandOffIfRunning(texts, 10000, 10000)) {
        case THandOffClient::TPreCheck::HandedOff:
            return 0;
        case THandOffClient::TPreCheck::Failed:
            std::fprintf(stderr, "lectavo: %s\n", THandOffClient::NoAnswerMessage().c_str());
            return 1;
        case THandOffClient::TPreCheck::NoRunningCopy:
            break;
        }
    }
    ::setenv("LECTAVO_PROGRAM", self.c_str(), 1);
    ::setenv("LECTAVO_PRECHECK", "none", 1);
    return Exec(programs + "lectavo-window", argv);
}
