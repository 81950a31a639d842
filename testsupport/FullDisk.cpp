// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/FullDisk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace lectavo::testing {

bool FullDisk::Mount(QString *why, int sizeKiB) {
    // Mounting needs an effective uid of 0; otherwise the reason is given and nothing is mounted.
    if (::geteuid() != 0) {
        *why = QStringLiteral("mounting a small file system needs root");
        return false;
    }
    m_path = m_dir.filePath(QStringLiteral("disk"));
    QDir().mkpath(m_path);
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
    // The tmpfs is limited to sizeKiB kibibytes, and its root gets mode 0755.
    if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData()) !=
        0) {
        *why = QStringLiteral("cannot mount a tmpfs: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_mounted = true;
    return true;
}

FullDisk::~FullDisk() {
    // A lazy detach unmounts even while files on it are still open. Members are destroyed after
    // this body, so the mount is gone before m_dir deletes the folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool FullDisk::Fill() {
    const QByteArray name = QFile::encodeName(m_path + QStringLiteral("/.filler"));
    // With O_APPEND each write continues at the end of the filler.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'F');
    bool full = false;
    // Whole 4096-byte blocks are written until one fails, then single bytes to take the rest,
    // which is smaller than a block. Only a failing write ends each inner loop, and the result is
    // true when the last failure was ENOSPC.
    for (qsizetype size : {qsizetype(4096), qsizetype(1)}) {
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(size));
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
    }
    ::close(fd);
    return full;
}

void FullDisk::Free() {
    QFile::remove(m_path + QStringLiteral("/.filler"));
}

// sub is relative to the mount. The filler is removed and the names sorted, so tests can compare
// lists directly.
QStringList FullDisk::Entries(const QString &sub) const {
    QStringList names =
        QDir(m_path + u'/' + sub)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    names.sort();
    return names;
}

QByteArray FullDisk::Bytes(const QString &name) const {
    QFile f(File(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return f.readAll();
}

} // namespace lectavo::testing
