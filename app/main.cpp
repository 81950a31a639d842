#include "Application.h"
#include "Logging.h"
#include "MainFormU.h"

#include <QDir>

using namespace lectavo;

int main(int argc, char **argv) {
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Lectavo"));

    TStartParams params;
    params.ProgramDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/';
    params.Arguments = app.arguments().mid(1);

    auto form = std::make_unique<TfrmMain>(params);
    TApplication::CloseOnTerminationSignals(form.get());
    form->FormCreate();
    form->show();
    const int rc = app.exec();
    // Destroying the window writes the settings file.
    form.reset();
    return rc;
}
