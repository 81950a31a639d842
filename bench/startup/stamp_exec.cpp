// SPDX-License-Identifier: GPL-3.0-or-later
// startup_stamp_exec PROGRAM [ARGUMENTS...]
// Writes "start NS PID" to standard output (NS: the monotonic clock in nanoseconds, PID: this
// process, which becomes the program) and replaces itself with the program, so that the
// benchmark measures from the moment the program is executed.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("start %lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                static_cast<long>(getpid()));
    std::fflush(stdout);
    execv(argv[1], argv + 1);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 127;
}
