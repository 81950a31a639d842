// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/PrivateFolder.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace lectavo {

bool IsPrivateFolder(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace lectavo
