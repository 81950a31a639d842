// SPDX-License-Identifier: GPL-3.0-or-later
// The program file "lectavo". A later start hands its arguments to the copy already running
// and ends; this file links only Qt Core and Network, so that costs little more than the
// connection. A start that finds a running copy never opens a second window: when the running
// copy does not take its arguments in time, it says so and ends. Otherwise it replaces itself
// with the window program, telling it what the check found: the window program is beside it in a
// portable folder, in libexec/lectavo/ when installed.

#include "app/CommandLine.h"
#include "components/base/InstallPaths.h"
#include "components/oneinstance/OneInstance.h"
#include "export/ExportSwitch.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace lectavo;

// Saving a reading as audio (--export, --list-voices) needs no window and never hands off: the
// export program beside this one takes over. Returns -1 when the arguments are for the window,
// else only when the export program could not be started.
static int RunExportProgram(int argc, char **argv) {
    QByteArray exporter;
    {
        QCoreApplication app(argc, argv);
        if (!IsExportCommandLine(app.arguments().mid(1)))
            return -1;
        exporter = QFile::encodeName(WindowProgramDir(QCoreApplication::applicationDirPath()) +
                                     QStringLiteral("lectavo-export"));
        ::setenv("LECTAVO_PROGRAM_NAME",
                 QFileInfo(app.arguments().value(0)).fileName().toLocal8Bit().constData(), 1);
    }
    ::execv(exporter.constData(), argv);
    std::fprintf(stderr, "lectavo: cannot start %s: %s\n", exporter.constData(),
                 std::strerror(errno));
    return 1;
}

int main(int argc, char **argv) {
    if (const int exported = RunExportProgram(argc, argv); exported >= 0)
        return exported;
    if (AnswerInfoSwitches(argc, argv))
        return 0;

    QByteArray self;
    QByteArray window;
    TOneInstance::TPreCheck found;
    {
        QCoreApplication app(argc, argv);
        const QString path = QCoreApplication::applicationFilePath();
        // Handed over as given: the running copy makes file names absolute against this start's
        // folder, which goes along, after the arguments were cut to the hand-off's limits.
        const QStringList args = app.arguments().mid(1);
        TOneInstance one(path);
        found = one.HandOffIfRunning(args);
        if (found == TOneInstance::TPreCheck::HandedOff)
            return 0;
        if (found == TOneInstance::TPreCheck::Failed) {
            std::fprintf(stderr, "lectavo: %s\n", qPrintable(TOneInstance::NoAnswerMessage()));
            return 1;
        }
        self = QFile::encodeName(path);
        window = QFile::encodeName(WindowProgramDir(QCoreApplication::applicationDirPath()) +
                                   QStringLiteral("lectavo-window"));
    }
    ::setenv("LECTAVO_PROGRAM", self.constData(), 1);
    ::setenv("LECTAVO_PRECHECK", "none", 1);
    ::execv(window.constData(), argv);
    std::fprintf(stderr, "lectavo: cannot start %s: %s\n", window.constData(),
                 std::strerror(errno));
    return 1;
}
