// SPDX-License-Identifier: GPL-3.0-or-later
// "lectavo-export": saves a reading as audio without a window. The program "lectavo" replaces
// itself with this one when its arguments ask for --export or --list-voices, so that command
// line never hands off to a running copy and loads no widget library.

#include "components/base/InstallPaths.h"
#include "components/core/FolderSync.h"
#include "export/ExportCommandLine.h"
#include "reading/LVUXLang.h"

#include <QCoreApplication>
#include <cstdlib>

int main(int argc, char **argv) {
    // A termination signal or Ctrl+C part-way removes the hidden temporary file of the audio
    // (and subtitles) before the program ends; the old files stay as they were.
    lectavo::RemoveTemporaryFilesOnTermination();
    QCoreApplication app(argc, argv);
    // The voice catalogue the window program uses: beside this program in a portable folder,
    // else the user's copy or the shipped one.
    lectavo::SetLanguageFolder(
        lectavo::ResolveInstallPaths(QCoreApplication::applicationDirPath()).LanguageDir);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString name = qEnvironmentVariableIsSet("LECTAVO_PROGRAM_NAME")
                             ? qEnvironmentVariable("LECTAVO_PROGRAM_NAME")
                             : QStringLiteral("lectavo");
    return lectavo::RunExportCommand(args, name);
}
