// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderSync.h"

#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lectavo {

namespace {

int OpenFolder(const QString &folder) {
    const QByteArray name = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// fsync() of an open folder; 0 or the error number. EINVAL (a file system that cannot flush a
// folder) is no error.
int FlushFolder(int fd) {
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    if (rc == 0 || errno == EINVAL)
        return 0;
    return errno;
}

int Lock(int fd, int how) {
    int rc;
    do
        rc = ::flock(fd, how);
    while (rc != 0 && errno == EINTR);
    return rc;
}

QString FolderError(const char *what, const QString &folder, int e) {
    return QStringLiteral("Cannot %1 folder \"%2\". %3")
        .arg(QLatin1String(what), folder, QString::fromLocal8Bit(std::strerror(e)));
}

void LogSyncFailure(const QString &filePath, const QString &error) {
    // The new file is in place and readable; only its survival of a power loss is uncertain.
    qCWarning(lcSettings).noquote() << "wrote" << filePath << "but" << error;
}

} // namespace

bool SyncFolder(const QString &folder, QString *error) {
    const int fd = OpenFolder(folder);
    if (fd < 0) {
        if (error)
            *error = FolderError("open", folder, errno);
        return false;
    }
    const int e = FlushFolder(fd);
    ::close(fd);
    if (e != 0) {
        if (error)
            *error = FolderError("flush", folder, e);
        return false;
    }
    return true;
}

bool SyncFolderAfterRename(const QString &filePath) {
    QString error;
    if (SyncFolder(QFileInfo(filePath).absolutePath(), &error))
        return true;
    LogSyncFailure(filePath, error);
    return false;
}

bool IsTemporaryNameOf(const QString &name, const QString &target) {
    if (target.isEmpty())
        return false;
    QStringView rest(name);
    if (rest.startsWith(u'.') && rest.size() == target.size() + 8)
        rest = rest.mid(1);
    if (rest.size() != target.size() + 7 || !rest.startsWith(target) || rest[target.size()] != u'.')
        return false;
    for (const QChar c : rest.mid(target.size() + 1)) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

TFolderWriteGuard::TFolderWriteGuard(const QString &filePath) : m_filePath(filePath) {
    const QFileInfo info(filePath);
    const QString folder = info.absolutePath();
    m_fd = OpenFolder(folder);
    if (m_fd < 0)
        return;
    // Alone in the folder: no writer is at work there, so every temporary file of this file is
    // a left-over of a writer that died.
    if (Lock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        const QString target = info.fileName();
        const QDir dir(folder);
        const QStringList names = dir.entryList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Unsorted);
        for (const QString &name : names) {
            if (!IsTemporaryNameOf(name, target))
                continue;
            if (QFile::remove(dir.filePath(name))) {
                ++m_removed;
                qCDebug(lcSettings).noquote() << "removed left-over" << dir.filePath(name);
            }
        }
    }
    // Shared from here on: other writers may work beside this one, and no one cleans up.
    if (Lock(m_fd, LOCK_SH) != 0)
        qCDebug(lcSettings).noquote() << "no lock on" << folder << std::strerror(errno);
}

TFolderWriteGuard::~TFolderWriteGuard() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void TFolderWriteGuard::SyncAfterRename() {
    if (m_fd < 0) {
        SyncFolderAfterRename(m_filePath);
        return;
    }
    if (const int e = FlushFolder(m_fd); e != 0)
        LogSyncFailure(m_filePath, FolderError("flush", QFileInfo(m_filePath).absolutePath(), e));
}

} // namespace lectavo
