// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the program's main() as far as the single-instance hand-off goes. It uses
// TOneInstance exactly as main() does; the environment tells it where to record and how to
// behave:
//   PROBE_OUT        file to which the running copy appends one JSON line per argument list:
//                    {"own": true|false, "t": <CLOCK_MONOTONIC ns>, "args": [...]}
//                    ("own" is the running copy's own command line)
//   PROBE_SLEEP_MS   the running copy sleeps this long in its handler
//   PROBE_ACCESS_MS, PROBE_DONE_MS   the two waits of a later start
//   PROBE_STAY=0     exit as soon as Start() returned, even as the running copy
//   PROBE_IDENTITY   program path to use instead of this executable's own
// It prints "PRIMARY listening", "PRIMARY alone", "HANDEDOFF" or "NOANSWER" once Start()
// returned, and exits with 3 after a hand-off, 4 when the running copy did not answer, 2 as a
// copy of its own. A running copy that receives a list whose
// first argument names "--probe-quit" (as given or made absolute) records it and quits.
#include "app/CommandLine.h"
#include "components/oneinstance/OneInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

qint64 MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Record(const QString &path, bool own, const QStringList &args) {
    if (path.isEmpty())
        return;
    const qint64 t = MonotonicNs();
    QJsonObject line{
        {"own", own}, {"t", QString::number(t)}, {"args", QJsonArray::fromStringList(args)}};
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

int EnvInt(const char *name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString identity = qEnvironmentVariable("PROBE_IDENTITY", app.applicationFilePath());
    const QString out = qEnvironmentVariable("PROBE_OUT");
    const int sleepMs = EnvInt("PROBE_SLEEP_MS", 0);

    lectavo::TOneInstance one(identity);
    one.SetArgumentResolver(lectavo::AbsoluteDocumentArguments);
    QObject::connect(&one, &lectavo::TOneInstance::OnInstanceStarted, &app,
                     [&](const QStringList &handed) {
                         if (sleepMs > 0)
                             QThread::msleep(static_cast<unsigned long>(sleepMs));
                         Record(out, false, handed);
                         // The name arrives made absolute against the later start's folder.
                         if (QFileInfo(handed.value(0)).fileName() == QLatin1String("--probe-quit"))
                             QTimer::singleShot(0, &app, &QCoreApplication::quit);
                     });
    const auto result =
        one.Start(args, EnvInt("PROBE_ACCESS_MS", 10000), EnvInt("PROBE_DONE_MS", 10000));
    if (result == lectavo::TOneInstance::TStartResult::HandedOff) {
        std::puts("HANDEDOFF");
        std::fflush(stdout);
        return 3;
    }
    if (result == lectavo::TOneInstance::TStartResult::NoAnswer) {
        std::puts("NOANSWER");
        std::fflush(stdout);
        return 4;
    }
    Record(out, true, args);
    std::puts(one.IsListening() ? "PRIMARY listening" : "PRIMARY alone");
    std::fflush(stdout);
    if (qEnvironmentVariable("PROBE_STAY") != QLatin1String("0"))
        app.exec();
    return 2;
}
