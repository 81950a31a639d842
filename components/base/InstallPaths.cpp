// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/base/InstallPaths.h"

#include "components/base/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef LECTAVO_LIBEXEC_TO_DATA
// This is the path from the libexec folder to the shipped data, and the build may define it
// differently; for example, /usr/libexec/lectavo with ../../share/lectavo gives
// /usr/share/lectavo/.
#define LECTAVO_LIBEXEC_TO_DATA "../../share/lectavo"
#endif
#ifndef LECTAVO_LIBEXEC_TO_BIN
// This is the path from the window program's libexec folder to the bin folder of the launcher.
#define LECTAVO_LIBEXEC_TO_BIN "../../bin"
#endif

namespace lectavo {

namespace {

// An empty folder stays empty, so it never turns into the root "/".
QString WithSlash(const QString &folder) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

// A folder below another, made clean (no "..") and ending with a separator.
QString Joined(const QString &base, const QString &relative) {
    // The slash is added before joining so the two names do not run together, and it is added
    // again afterwards because cleanPath drops a trailing separator.
    return WithSlash(QDir::cleanPath(WithSlash(base) + relative));
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
QString XdgFolder(const QProcessEnvironment &env, const QString &variable,
                  const QString &fallback) {
    const QString value = env.value(variable);
    // A value that is empty or relative falls through to HOME, so it is never resolved against the
    // current folder.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return WithSlash(QDir::cleanPath(value));
    QString home = env.value(QStringLiteral("HOME"));
    // If HOME is empty or relative, QDir::homePath() is used instead.
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath();
    return Joined(home, fallback);
}

} // namespace

bool IsPortableFolder(const QString &programDir) {
    // The folder is converted to the system's bytes so this check matches the launcher's Qt-free
    // one exactly.
    return IsPortableFolderPath(QFile::encodeName(programDir).toStdString());
}

TInstallPaths PortablePaths(const QString &programDir) {
    TInstallPaths p;
    p.Portable = true;
    p.DataDir = WithSlash(programDir);
    p.SettingsFile = p.DataDir + QStringLiteral("lvPlus.ini");
    p.ReadingsDir = p.DataDir + QStringLiteral("MyReadings/");
    // In a portable copy, HomeStart.txt lives in the readings folder.
    p.HomeTextDir = p.ReadingsDir;
    p.LanguageDir = p.DataDir + QStringLiteral("Language/");
    // A portable copy writes its catalogue changes in place, so the user folder and the read
    // folder are the same.
    p.UserLanguageDir = p.LanguageDir;
    p.RecoveryFile = p.DataDir + QStringLiteral("lvUnsaved.txt");
    p.PlacesFile = p.DataDir + QStringLiteral("lvPlaces.json");
    return p;
}

TInstallPaths InstalledPaths(const QString &programDir, const QString &dataRelative,
                             const QProcessEnvironment &env) {
    TInstallPaths p;
    p.Portable = false;
    p.DataDir = Joined(programDir, dataRelative);
    const QString config =
        XdgFolder(env, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config")) +
        QStringLiteral("lectavo/");
    const QString data =
        XdgFolder(env, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share")) +
        QStringLiteral("lectavo/");
    p.SettingsFile = config + QStringLiteral("lvPlus.ini");
    p.ReadingsDir = data + QStringLiteral("MyReadings/");
    // Once installed, HomeStart.txt lies directly in the user's lectavo data folder, not in
    // MyReadings/.
    p.HomeTextDir = data;
    p.UserLanguageDir = data + QStringLiteral("Language/");
    p.RecoveryFile = data + QStringLiteral("lvUnsaved.txt");
    p.PlacesFile = data + QStringLiteral("lvPlaces.json");
    // The user's own copy of the catalogue once it was changed, else the shipped one.
    p.LanguageDir = QFileInfo::exists(p.UserLanguageDir + QStringLiteral("lvplusLanguage.ini"))
                        ? p.UserLanguageDir
                        : p.DataDir + QStringLiteral("Language/");
    return p;
}

TInstallPaths ResolveInstallPaths(const QString &programDir, const QProcessEnvironment &env) {
    if (IsPortableFolder(programDir))
        return PortablePaths(programDir);
    return InstalledPaths(programDir, QStringLiteral(LECTAVO_LIBEXEC_TO_DATA), env);
}

QString WindowProgramDir(const QString &launcherDir) {
    // The launcher, which links no Qt, finds the window program by the same function.
    return QFile::decodeName(
        WindowProgramFolder(QFile::encodeName(launcherDir).toStdString()).c_str());
}

QString LauncherFile(const QString &windowProgramDir) {
    // The portable marker is checked in the window program's folder; when it is missing, the
    // launcher is found through the bin path, for example /usr/libexec/lectavo/ leads to
    // /usr/bin/lectavo.
    const QString folder = IsPortableFolder(windowProgramDir)
                               ? WithSlash(windowProgramDir)
                               : Joined(windowProgramDir, QStringLiteral(LECTAVO_LIBEXEC_TO_BIN));
    return folder + QStringLiteral("lectavo");
}

bool PrepareUserFolders(const TInstallPaths &paths, QString *error) {
    // A portable copy keeps everything beside the program, so there is nothing to make.
    if (paths.Portable)
        return true;
    // UserLanguageDir is not made here, because it is created only when the catalogue first
    // changes; the loop stops at the first folder that fails, and the message names that folder.
    for (const QString &folder :
         {QFileInfo(paths.SettingsFile).absolutePath(), paths.ReadingsDir, paths.HomeTextDir}) {
        // mkpath also succeeds when the folder already exists, so running this again is harmless.
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("Cannot create the folder %1").arg(folder);
            return false;
        }
    }
    return true;
}

} // namespace lectavo
