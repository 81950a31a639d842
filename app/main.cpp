#include "AppTypes.h"
#include "Application.h"
#include "CommandLine.h"
#include "Logging.h"
#include "MainFormU.h"
#include "OneInstance.h"

#include "Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>

using namespace lectavo;

int main(int argc, char **argv) {
    // The Linux conventions first: they need neither a display nor the running copy.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
            std::fputs(CommandLineHelp(name).toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Lectavo %s\n", kProgramVersion);
            return 0;
        }
    }

    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Lectavo"));

    TStartParams params;
    params.ProgramDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/';
    params.Arguments = AbsoluteDocumentArguments(app.arguments().mid(1), QDir::currentPath());

    // A copy already running takes this start's arguments; this copy then ends unseen.
    TOneInstance OneInstance1(QCoreApplication::applicationFilePath());
    if (OneInstance1.Start(params.Arguments) == TOneInstance::TStartResult::HandedOff)
        return 0;

    auto form = std::make_unique<TfrmMain>(params);
    TApplication::CloseOnTerminationSignals(form.get());
    QObject::connect(&OneInstance1, &TOneInstance::OnInstanceStarted, form.get(),
                     [&form](const QStringList &args) {
                         // Restore the window and bring it to the front, then obey the list.
                         if (form->isMinimized() || !form->isVisible())
                             form->showNormal();
                         form->raise();
                         form->activateWindow();
                         // The later start waits for this to return: an error is shown after.
                         try {
                             form->OneInstance1InstanceStarted(args);
                         } catch (const EError &e) {
                             const QString text = e.message();
                             QTimer::singleShot(0, qApp,
                                                [text] { TApplication::ShowException(text); });
                         }
                     });
    form->FormCreate();
    form->ShowAtStart();
    const int rc = app.exec();
    // Destroying the window writes the settings file.
    form.reset();
    return rc;
}
