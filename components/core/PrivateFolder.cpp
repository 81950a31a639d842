// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/PrivateFolder.h"

#include "components/base/ProgramFolder.h"

#include <QFile>

namespace lectavo {

bool IsPrivateFolder(const QString &path) {
    // The check is made on the path converted to the file system's local 8-bit encoding, not on
    // the QString itself.
    return IsPrivateFolderPath(QFile::encodeName(path).toStdString());
}

} // namespace lectavo
