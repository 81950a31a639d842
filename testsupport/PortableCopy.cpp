// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/PortableCopy.h"

#include <QDir>
#include <QFile>

namespace lectavo::testing {

// Only plain files of the shipped Language folder are copied, not subfolders; LECTAVO_SOURCE_DIR
// is a string fixed at compile time.
bool CopyShippedCatalogue(const QString &folder) {
    const QString shipped = QStringLiteral(LECTAVO_SOURCE_DIR "/data/Language/");
    const QString target = folder + QStringLiteral("/Language/");
    bool ok = QDir().mkpath(target);
    for (const QString &f : QDir(shipped).entryList(QDir::Files))
        ok = QFile::copy(shipped + f, target + f) && ok;
    return ok;
}

bool MakePortableCopy(const QString &folder, const QStringList &programs, bool withCatalogue) {
    const QString build = QStringLiteral(LECTAVO_BINARY_DIR "/");
    bool ok = true;
    // The portable marker is copied with every set of programs; the modules are whatever
    // lectavo-*.so files the build folder holds.
    QStringList files = programs + QStringList{QStringLiteral("lectavo-portable")};
    // The window program loads modules from beside it on first use.
    if (programs.contains(QStringLiteral("lectavo-window")))
        files += QDir(build).entryList({QStringLiteral("lectavo-*.so")}, QDir::Files);
    for (const QString &name : std::as_const(files))
        ok = QFile::copy(build + name, folder + u'/' + name) && ok;
    if (withCatalogue)
        ok = CopyShippedCatalogue(folder) && ok;
    return ok;
}

} // namespace lectavo::testing
