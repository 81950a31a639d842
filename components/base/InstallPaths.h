// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace lectavo {

// The file the build writes beside the program in the build folder. Where it is present, the
// program's folder is a portable installation that keeps everything beside the program; an
// installed program has no such file and keeps the user's files in the XDG folders.
inline constexpr const char *kPortableMarkerName = "lectavo-portable";

// Where the program finds what it ships and where it keeps the user's files. Every folder ends
// with a separator.
struct TInstallPaths {
    bool Portable = true;
    QString DataDir;         // shipped data: Help/ (help, manual, samples) and Language/
    QString SettingsFile;    // lvPlus.ini
    QString ReadingsDir;     // MyReadings/
    QString HomeTextDir;     // the folder of HomeStart.txt
    QString LanguageDir;     // the voice catalogue read at start
    QString UserLanguageDir; // where the catalogue is written on its first change
    QString RecoveryFile;    // the recovery copy of unsaved text, in the user's data folder
    QString PlacesFile;      // where the listener stopped in each document, beside it
};

// True when the folder holds the portable marker.
bool IsPortableFolder(const QString &programDir);

// Everything beside the program, as in the build folder.
TInstallPaths PortablePaths(const QString &programDir);

// An installed program in programDir (libexec/lectavo/), whose shipped data is in
// programDir + dataRelative (share/lectavo/), with the user's files in the XDG folders that env
// names (relative values are ignored, as the XDG rules say) or else under HOME.
TInstallPaths InstalledPaths(const QString &programDir, const QString &dataRelative,
                             const QProcessEnvironment &env);

// The paths of the window program in programDir: portable when the marker is there, else
// installed with the shipped data where this build installs it.
TInstallPaths
ResolveInstallPaths(const QString &programDir,
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// The folder of the window and export programs for the launcher in launcherDir: the same folder
// when it is portable, else where this build installs them (libexec/lectavo/).
QString WindowProgramDir(const QString &launcherDir);

// The launcher ("lectavo") for the window program in windowProgramDir: beside it when the folder
// is portable, else where this build installs it (bin/). A desktop session starts this file.
QString LauncherFile(const QString &windowProgramDir);

// Makes the folders the user's files go to (the settings file's folder and the readings folder)
// so the first write finds them. Nothing is made for a portable installation. False with a
// message when a folder cannot be made.
bool PrepareUserFolders(const TInstallPaths &paths, QString *error = nullptr);

} // namespace lectavo
