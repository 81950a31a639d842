// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real, small file system that the test fills to the brim: a tmpfs mounted on a folder of a
// temporary folder (which needs root; a test skips when the mount is refused). Files are put on
// it while it has room; Fill() then takes every byte left, so that the next write of the program
// meets ENOSPC exactly as on a full disk.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace lectavo::testing {

class FullDisk {
public:
    // Mounts a tmpfs of sizeKiB at Path(). False with the reason in *why when it cannot be had.
    bool Mount(QString *why, int sizeKiB = 512) {
        if (::geteuid() != 0) {
            *why = QStringLiteral("mounting a small file system needs root");
            return false;
        }
        m_path = m_dir.filePath(QStringLiteral("disk"));
        QDir().mkpath(m_path);
        const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            *why = QStringLiteral("cannot mount a tmpfs: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_mounted = true;
        return true;
    }
    ~FullDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    FullDisk() = default;
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    QString Path() const { return m_path + u'/'; }
    QString File(const QString &name) const { return Path() + name; }

    // Takes every byte left with a hidden filler file: in pages while they last, then byte by
    // byte. True when the disk ended up full (the last write met ENOSPC).
    bool Fill() {
        const QByteArray name = QFile::encodeName(m_path + QStringLiteral("/.filler"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'F');
        bool full = false;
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
    // Gives the space back.
    void Free() { QFile::remove(m_path + QStringLiteral("/.filler")); }

    // Everything in the folder but the filler, hidden names included.
    QStringList Entries(const QString &sub = QString()) const {
        QStringList names =
            QDir(m_path + u'/' + sub)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral(".filler"));
        names.sort();
        return names;
    }

    // The bytes of a file, or "<missing>".
    QByteArray Bytes(const QString &name) const {
        QFile f(File(name));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArrayLiteral("<missing>");
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

} // namespace lectavo::testing
