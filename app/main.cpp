// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainFormU.h"
#include "app/ShownReporter.h"
#include "components/base/InstallPaths.h"
#include "components/core/Logging.h"
#include "components/oneinstance/OneInstance.h"
#include "components/speech/ProcessSpeechEngine.h"

#include "components/core/Errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace lectavo;

int main(int argc, char **argv) {
    // Termination signals are caught from the first moment: one that comes while this copy is
    // still starting is acted on at the next point where it can end cleanly, never half-way
    // through making the files (the running copy's socket and lock) that need removing.
    TApplication::InstallTerminationHandler();
    // Start-up phases are logged under lectavo.app with their time since this point.
    QElapsedTimer startup;
    startup.start();
    // The Linux conventions first: they need neither a display nor the running copy.
    if (AnswerInfoSwitches(argc, argv))
        return 0;

    // The launcher (the program file "lectavo") has usually checked for a running copy already
    // and says so; started directly, the window program checks itself. A copy already running
    // takes this start's arguments and this copy ends unseen; when it does not take them in
    // time, this start says so and ends: only the copy that holds the lock shows a window. The
    // check runs before the GUI application exists, so a handed-over start costs little more than a
    // connection.
    const QByteArray launcher = qgetenv("LECTAVO_PROGRAM");
    const QByteArray preCheck = qgetenv("LECTAVO_PRECHECK");
    qunsetenv("LECTAVO_PROGRAM");
    qunsetenv("LECTAVO_PRECHECK");
    QStringList args;    // as given: a hand-off sends them with this start's folder
    QStringList ownArgs; // file names made absolute, for this copy's own window
    QString identity;
    {
        QCoreApplication probe(argc, argv);
        // The running copy makes file names absolute after cutting them to the hand-off's
        // limits, so a long folder never cuts a name short; this copy does it for itself.
        args = probe.arguments().mid(1);
        ownArgs = AbsoluteDocumentArguments(args, QDir::currentPath());
        identity = launcher.isEmpty() ? QCoreApplication::applicationFilePath()
                                      : QFile::decodeName(launcher);
        if (preCheck != "none") {
            TOneInstance early(identity);
            switch (early.HandOffIfRunning(args)) {
            case TOneInstance::TPreCheck::HandedOff:
                return 0;
            case TOneInstance::TPreCheck::Failed:
                std::fprintf(stderr, "lectavo: %s\n", qPrintable(TOneInstance::NoAnswerMessage()));
                return 1;
            case TOneInstance::TPreCheck::NoRunningCopy:
                break;
            }
        }
    }

    // Nothing that needs cleaning up exists yet.
    if (TApplication::TerminationRequested())
        return 0;
    // This copy is about to open its window: the speech program, which the window speaks with
    // and asks about voices while it starts, loads espeak-ng meanwhile. (Should another copy
    // take over after all, it ends with this one.)
    TProcessSpeechEngine::StartEarly();

    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Lectavo"));
    TApplication::CloseOnTerminationSignals(nullptr);
    qCDebug(lcApp) << "start-up: application object made after" << startup.elapsed() << "ms";

    TStartParams params;
    // The shipped data and the user's files: beside the program in a portable folder, else in
    // the installed data folder and the XDG folders.
    params.Paths = ResolveInstallPaths(QDir(QCoreApplication::applicationDirPath()).absolutePath());
    params.ProgramDir = params.Paths.DataDir;
    params.Arguments = ownArgs;

    // Become the running copy; a copy that started at the same moment may have won meanwhile,
    // and then this one hands over after all.
    // Held so that it can end before the window is taken apart (see below).
    std::optional<TOneInstance> OneInstance1(std::in_place, identity);
    // Document names a later start hands over are made absolute against its folder.
    OneInstance1->SetArgumentResolver(AbsoluteDocumentArguments);
    switch (OneInstance1->Start(args)) {
    case TOneInstance::TStartResult::HandedOff:
        return 0;
    case TOneInstance::TStartResult::NoAnswer:
        std::fprintf(stderr, "lectavo: %s\n", qPrintable(TOneInstance::NoAnswerMessage()));
        return 1;
    case TOneInstance::TStartResult::Primary:
        break;
    }
    // A signal before the window exists: only the running copy's files need removing.
    if (TApplication::TerminationRequested()) {
        OneInstance1.reset();
        return 0;
    }

    auto form = std::make_unique<TfrmMain>(params);
    qCDebug(lcApp) << "start-up: window made after" << startup.elapsed() << "ms";
    TApplication::CloseOnTerminationSignals(form.get());
    QObject::connect(&*OneInstance1, &TOneInstance::OnInstanceStarted, form.get(),
                     &TfrmMain::HandOffReceived);
    form->FormCreate();
    qCDebug(lcApp) << "start-up: settings applied after" << startup.elapsed() << "ms";
    int rc = 0;
    if (TApplication::TerminationRequested()) {
        // A termination signal came while start-up showed a box: close now, as it would have.
        form->close();
    } else {
        // The window may be exposed while it is being shown: the watch begins before.
        if (qEnvironmentVariableIntValue("LECTAVO_REPORT_SHOWN") == 1)
            qApp->installEventFilter(new TShownReporter(form.get()));
        form->ShowAtStart();
        qCDebug(lcApp) << "start-up: window shown after" << startup.elapsed() << "ms";
        rc = app.exec();
    }
    // Shutdown has begun: this copy stops being the running copy before the window is taken
    // apart, since that may show a box (a settings file that cannot be written) whose event
    // loop would otherwise hand a later start to a window half gone. A later start then finds
    // no running copy and starts as one of its own. A termination signal from here on only
    // dismisses such a box.
    OneInstance1.reset();
    TApplication::CloseOnTerminationSignals(nullptr);
    // Destroying the window writes the settings file and the catalogue.
    form.reset();
    // Everything is written. Qt 6.4's PulseAudio support can crash in its exit-time teardown
    // (see docs/SPEECH.md), so the process ends here without running static destructors.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
