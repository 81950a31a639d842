// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/PortableCopy.h"

#include <QDir>
#include <QFile>

namespace lectavo::testing {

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
    for (const QString &name : programs + QStringList{QStringLiteral("lectavo-portable")})
        ok = QFile::copy(build + name, folder + u'/' + name) && ok;
    if (withCatalogue)
        ok = CopyShippedCatalogue(folder) && ok;
    return ok;
}

} // namespace lectavo::testing
