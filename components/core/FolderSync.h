// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lectavo {

// Makes the folder's list of names durable: after a file was put in place by a rename, the new
// name is only on the disk once the folder itself is flushed, so a power loss right after the
// rename could otherwise bring the old file back (or, on some file systems, none at all).
//
// Opens the folder read-only, flushes it and closes it. A file system that cannot flush a folder
// (EINVAL) counts as success: there is nothing more to do on it. Returns false and sets *error
// (if given) when the folder cannot be opened or flushed.
bool SyncFolder(const QString &folder, QString *error = nullptr);

// SyncFolder() on the folder that holds filePath. Meant to run right after a rename has put
// filePath in place: the new file is already there, so a failure is only logged (warning in
// lectavo.settings) and the write still counts as done. Returns what SyncFolder() returned.
bool SyncFolderAfterRename(const QString &filePath);

// Whether name is one of the temporary names the program uses while it replaces target (a name
// without folder): "target.XXXXXX" (a text file being put in place) or ".target.XXXXXX" (an
// audio file being written), where XXXXXX are six letters or digits.
bool IsTemporaryNameOf(const QString &name, const QString &target);

// Held by every writer of the program while it replaces one file of a folder, from before its
// temporary file exists until the rename is done (a shared lock on the folder, so writers never
// wait for one another). A process killed while writing leaves its temporary file behind; the
// next writer of the same file removes such left-overs, but only when it can take the folder's
// lock alone, that is when no writer in any running copy of the program is at work in that
// folder, so a temporary file still being written is never taken away.
//
// Where the folder cannot be opened or locked (a missing folder, a file system without locks)
// nothing is removed and the write goes on without the lock.
class TFolderWriteGuard {
public:
    explicit TFolderWriteGuard(const QString &filePath);
    ~TFolderWriteGuard();
    TFolderWriteGuard(const TFolderWriteGuard &) = delete;
    TFolderWriteGuard &operator=(const TFolderWriteGuard &) = delete;

    // How many left-over temporary files of this file were removed when the guard was taken.
    int Removed() const { return m_removed; }

    // Flushes the folder after the rename (see SyncFolderAfterRename()).
    void SyncAfterRename();

private:
    QString m_filePath;
    int m_fd = -1;
    int m_removed = 0;
};

} // namespace lectavo
