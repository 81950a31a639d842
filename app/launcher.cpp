// The program file "lectavo". A later start hands its arguments to the copy already running
// and ends; this file links only Qt Core and Network, so that costs little more than the
// connection. Otherwise it replaces itself with the window program beside it, telling it what
// the check found.

#include "AppTypes.h"
#include "CommandLine.h"
#include "OneInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace lectavo;

int main(int argc, char **argv) {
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
        self = QFile::encodeName(path);
        window = QFile::encodeName(QCoreApplication::applicationDirPath() +
                                   QStringLiteral("/lectavo-window"));
    }
    ::setenv("LECTAVO_PROGRAM", self.constData(), 1);
    ::setenv("LECTAVO_PRECHECK", found == TOneInstance::TPreCheck::Failed ? "failed" : "none", 1);
    ::execv(window.constData(), argv);
    std::fprintf(stderr, "lectavo: cannot start %s: %s\n", window.constData(),
                 std::strerror(errno));
    return 1;
}
