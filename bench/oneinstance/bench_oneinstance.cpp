// SPDX-License-Identifier: GPL-3.0-or-later
// Times a later start against a running copy (both oneinstance_probe, which uses TOneInstance as
// main() does):
//   received   from starting the later copy to the running copy's handler getting the list
//   handed off from starting the later copy to its exit after the running copy said "done"
//   bare       from starting a program that only connects to the socket to its exit
// Prints the median, minimum and maximum of each over N starts (default 20).
#include "components/oneinstance/OneInstance.h"
#include "testsupport/TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using lectavo::testing::JsonLines;

namespace {

qint64 NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

pid_t Spawn(const QByteArray &program, const std::vector<QByteArray> &args) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.constData()));
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    // The probe's own report line is not wanted here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
}

void Report(const char *what, std::vector<double> ms) {
    const double median = Median(ms);
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    std::printf("%-11s median %7.2f ms   min %7.2f   max %7.2f   (%zu starts)\n", what, median,
                ms.front(), ms.back(), n);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int starts = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QString dir = app.applicationDirPath();
    const QByteArray probe = QFile::encodeName(dir + "/oneinstance_probe");
    const QByteArray bare = QFile::encodeName(dir + "/oneinstance_bare_connect");
    QTemporaryDir runtime;
    const QString out = runtime.filePath("received.jsonl");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("PROBE_OUT", QFile::encodeName(out));

    const pid_t running = Spawn(probe, {});
    while (JsonLines(out).isEmpty())
        QThread::msleep(1);
    const QByteArray socket =
        QFile::encodeName(lectavo::TOneInstance(dir + "/oneinstance_probe").SocketPath());

    std::vector<double> received, handedOff, bareMs;
    for (int i = 0; i < starts; ++i) {
        const qsizetype before = JsonLines(out).size();
        const qint64 t0 = NowNs();
        const pid_t later = Spawn(probe, {"/CLIP", "/TEXT=" + QByteArray::number(i)});
        const int code = WaitExit(later);
        const qint64 t1 = NowNs();
        const QList<QJsonObject> records = JsonLines(out);
        if (code != 3 || records.size() != before + 1) {
            std::fprintf(stderr, "start %d was not handed off (exit %d)\n", i, code);
            return 1;
        }
        const qint64 got = records.back().value("t").toString().toLongLong();
        received.push_back(double(got - t0) / 1e6);
        handedOff.push_back(double(t1 - t0) / 1e6);

        const qint64 b0 = NowNs();
        const int bareCode = WaitExit(Spawn(bare, {socket}));
        bareMs.push_back(double(NowNs() - b0) / 1e6);
        if (bareCode != 0) {
            std::fprintf(stderr, "the bare connect failed (exit %d)\n", bareCode);
            return 1;
        }
    }
    const pid_t quit = Spawn(probe, {"--probe-quit"});
    WaitExit(quit);
    WaitExit(running);

    Report("received", received);
    Report("handed off", handedOff);
    Report("bare", bareMs);
    std::printf("received / bare: %.2f   handed off / bare: %.2f (medians)\n",
                Median(received) / Median(bareMs), Median(handedOff) / Median(bareMs));
    return 0;
}
