#include "AppTypes.h"
#include "Application.h"
#include "CommandLine.h"
#include "Logging.h"
#include "MainFormU.h"

#include <QDir>
#include <QFileInfo>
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

    auto form = std::make_unique<TfrmMain>(params);
    TApplication::CloseOnTerminationSignals(form.get());
    form->FormCreate();
    form->ShowAtStart();
    const int rc = app.exec();
    // Destroying the window writes the settings file.
    form.reset();
    return rc;
}
