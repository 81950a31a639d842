// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real, small file system that the test fills to the brim: a tmpfs mounted on a folder of a
// temporary folder (which needs root; a test skips when the mount is refused). Files are put on
// it while it has room; Fill() then takes every byte left, so that the next write of the program
// meets ENOSPC exactly as on a full disk.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lectavo::testing {

class FullDisk {
public:
    FullDisk() = default;
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Mounts a tmpfs of sizeKiB at Path(). False with the reason in *why when it cannot be had.
    bool Mount(QString *why, int sizeKiB = 512);

    QString Path() const { return m_path + u'/'; }
    QString File(const QString &name) const { return Path() + name; }

    // Takes every byte left with a hidden filler file: in pages while they last, then byte by
    // byte. True when the disk ended up full (the last write met ENOSPC).
    bool Fill();
    // Gives the space back.
    void Free();

    // Everything in the folder but the filler, hidden names included.
    QStringList Entries(const QString &sub = QString()) const;

    // The bytes of a file, or "<missing>".
    QByteArray Bytes(const QString &name) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

} // namespace lectavo::testing
