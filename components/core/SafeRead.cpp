// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/SafeRead.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lectavo {

namespace {
QString SizeText(qint64 maxBytes) {
    if (maxBytes >= (1 << 20) && maxBytes % (1 << 20) == 0)
        return QStringLiteral("It is larger than %1 MB.").arg(maxBytes >> 20);
    return QStringLiteral("It is larger than %1 bytes.").arg(maxBytes);
}
} // namespace

bool ReadFileBytes(const QString &path, qint64 maxBytes, QByteArray &bytes, QString *error,
                   TReadBound bound) {
    const auto fail = [&](const char *what, const QString &why) {
        if (error)
            *error = QStringLiteral("%1 file %2. %3").arg(QLatin1String(what), path, why);
        return false;
    };
    maxBytes = std::max<qint64>(maxBytes, 0);
    // Opened without waiting, so a FIFO with no writer cannot hold the program up; only a
    // regular file is read at all (a FIFO, a device such as /dev/zero or a folder is refused).
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return fail("Cannot open", QString::fromLocal8Bit(std::strerror(ENOENT)) + u'.');
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail("Cannot open", QString::fromLocal8Bit(std::strerror(errno)) + u'.');
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail("Cannot open", QString::fromLocal8Bit(std::strerror(errno)) + u'.');
    if (S_ISDIR(st.st_mode))
        return fail("Cannot open", QStringLiteral("It is a folder, not a file."));
    if (!S_ISREG(st.st_mode))
        return fail("Cannot open", QStringLiteral("It is not a regular file."));
    const bool cut = bound == TReadBound::Cut;
    if (!cut && st.st_size > maxBytes)
        return fail("Cannot open", SizeText(maxBytes));

    // The file may grow while it is read: one byte over the bound is enough to refuse it.
    const qint64 limit = cut ? maxBytes : maxBytes + 1;
    QByteArray data;
    data.resize(static_cast<qsizetype>(std::min<qint64>(limit, st.st_size + 1)));
    qsizetype got = 0;
    while (got < limit) {
        if (got == data.size())
            data.resize(static_cast<qsizetype>(std::min<qint64>(limit, 2 * got + 4096)));
        const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("Cannot read", QString::fromLocal8Bit(std::strerror(errno)) + u'.');
        if (n == 0)
            break;
        got += n;
    }
    if (!cut && got > maxBytes)
        return fail("Cannot read", SizeText(maxBytes));
    data.truncate(got);
    bytes = std::move(data);
    return true;
}

} // namespace lectavo
