#include "AppTypes.h"
#include "Application.h"
#include "CommandLine.h"
#include "Logging.h"
#include "MainFormU.h"
#include "OneInstance.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace lectavo;

int main(int argc, char **argv) {
    // The Linux conventions first: they need neither a display nor the running copy.
    if (AnswerInfoSwitches(argc, argv))
        return 0;

    // The launcher (the program file "lectavo") has usually checked for a running copy already
    // and says so; started directly, the window program checks itself. A copy already running
    // takes this start's arguments and this copy ends unseen. The check runs before the GUI
    // application exists, so a handed-over start costs little more than a connection.
    const QByteArray launcher = qgetenv("LECTAVO_PROGRAM");
    const QByteArray preCheck = qgetenv("LECTAVO_PRECHECK");
    qunsetenv("LECTAVO_PROGRAM");
    qunsetenv("LECTAVO_PRECHECK");
    QStringList args;
    QString identity;
    TOneInstance::TPreCheck handOff = TOneInstance::TPreCheck::NoRunningCopy;
    {
        QCoreApplication probe(argc, argv);
        args = AbsoluteDocumentArguments(probe.arguments().mid(1), QDir::currentPath());
        identity = launcher.isEmpty() ? QCoreApplication::applicationFilePath()
                                      : QFile::decodeName(launcher);
        if (preCheck == "failed") {
            handOff = TOneInstance::TPreCheck::Failed;
        } else if (preCheck != "none") {
            TOneInstance early(identity);
            handOff = early.HandOffIfRunning(args);
            if (handOff == TOneInstance::TPreCheck::HandedOff)
                return 0;
        }
    }

    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Lectavo"));

    TStartParams params;
    params.ProgramDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/';
    params.Arguments = args;

    // Become the running copy; a copy that started at the same moment may have won meanwhile,
    // and then this one hands over after all.
    TOneInstance OneInstance1(identity);
    if (handOff == TOneInstance::TPreCheck::Failed)
        OneInstance1.ClaimIfFree();
    else if (OneInstance1.Start(params.Arguments) == TOneInstance::TStartResult::HandedOff)
        return 0;

    auto form = std::make_unique<TfrmMain>(params);
    TApplication::CloseOnTerminationSignals(form.get());
    QObject::connect(&OneInstance1, &TOneInstance::OnInstanceStarted, form.get(),
                     [&form](const QStringList &list) {
                         // Restore the window and bring it to the front, then obey the list.
                         form->RestoreApplication();
                         // The later start waits for this to return: an error is shown after.
                         try {
                             form->OneInstance1InstanceStarted(list);
                         } catch (const EError &e) {
                             const QString text = e.message();
                             QTimer::singleShot(0, qApp,
                                                [text] { TApplication::ShowException(text); });
                         }
                     });
    form->FormCreate();
    form->ShowAtStart();
    const int rc = app.exec();
    // Destroying the window writes the settings file and the catalogue.
    form.reset();
    // The exit below skips destructors: the hand-off's socket and lock file go now.
    OneInstance1.Release();
    // Everything is written. Qt 6.4's PulseAudio support can crash in its exit-time teardown
    // (see docs/SPEECH.md), so the process ends here without running static destructors.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
