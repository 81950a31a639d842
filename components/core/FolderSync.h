// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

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

// The temporary names of the program: a file being written goes to ".NAME.lectavo-XXXXXX.tmp"
// beside its target NAME (XXXXXX six letters or digits) until it is complete and renamed over
// the target. The fixed prefix, middle and suffix keep every name a user might give a file of
// their own ("essay.txt.backup", ".essay.txt.ABC123") out of this form.
//
// When NAME is so long that the temporary name would pass the longest name a folder takes
// (NAME_MAX, 255 bytes), NAME is cut inside the temporary name and followed by "~" and eight hex
// digits of a hash of the whole NAME, so the name stays recognisable and unique to its target.
//
// TemporaryStemOf() is the NAME part used for target (a name without folder);
// IsTemporaryNameOf() tells whether name is a temporary name of target; IsTemporaryName()
// whether name is a temporary name of any target.
QString TemporaryStemOf(const QString &target);
bool IsTemporaryNameOf(const QString &name, const QString &target);
bool IsTemporaryName(const QString &name);

// Held by every writer of the program while it replaces one file of a folder, from before its
// temporary file exists until the rename is done (a shared lock on the folder, so writers never
// wait for one another). A process killed while writing leaves its temporary file behind; the
// next writer in that folder removes such left-overs (every name of the temporary form above,
// whatever its target), but only when it can take the folder's lock alone, that is when no
// writer in any running copy of the program is at work in that folder, so a temporary file
// still being written is never taken away.
//
// Where the folder cannot be opened or locked (a missing folder, a file system without locks)
// nothing is removed and the write goes on without the lock.
class TFolderWriteGuard {
public:
    explicit TFolderWriteGuard(const QString &filePath);
    ~TFolderWriteGuard();
    TFolderWriteGuard(const TFolderWriteGuard &) = delete;
    TFolderWriteGuard &operator=(const TFolderWriteGuard &) = delete;

    // How many left-over temporary files were removed when the guard was taken.
    int Removed() const { return m_removed; }

    // Flushes the folder after the rename (see SyncFolderAfterRename()).
    void SyncAfterRename();

private:
    QString m_filePath;
    int m_fd = -1;
    int m_removed = 0;
};

// One file replaced atomically: Open() creates the temporary file beside the target (exclusively,
// with the permissions of the file it replaces, or those of a new file), Write() appends to it,
// Commit() flushes it to the disk, closes it, renames it over the target and flushes the folder.
// Every step is checked; on any failure, on Discard() and on destruction without Commit() the
// temporary file is removed and the old file stays as it was. A target that is a symbolic link
// to an existing file is replaced where the link points, so the link stays.
//
// Messages name the target as given: "Cannot create file NAME (the disk is full)" when the disk
// or the user's quota is full, else the system's reason in the brackets.
class TAtomicFile {
public:
    explicit TAtomicFile(const QString &path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    bool Open(QString *error);
    bool Write(const char *data, qint64 size, QString *error);
    bool Write(const QByteArray &bytes, QString *error) {
        return Write(bytes.constData(), bytes.size(), error);
    }
    bool Commit(QString *error);
    void Discard();

    // The open temporary file, for writers that write it themselves; -1 when not open.
    int Descriptor() const { return m_fd; }
    const QString &TemporaryPath() const { return m_tempPath; }
    bool IsOpen() const { return m_fd >= 0; }

    // The error number of the last failure, 0 when none failed.
    int LastError() const { return m_error; }

    // "Cannot create file NAME (reason)", the reason "the disk is full" for ENOSPC and EDQUOT.
    static QString Message(const QString &path, int error);
    // "the disk is full" for ENOSPC and EDQUOT, else the system's text for error.
    static QString Reason(int error);

private:
    QString m_path;   // as given, for messages
    QString m_target; // the file replaced (a link's destination)
    std::unique_ptr<TFolderWriteGuard> m_folder;
    int m_fd = -1;
    QString m_tempPath;
    int m_error = 0;
    int m_signalSlot = -1; // where the temporary name is noted for RemoveTemporaryFilesNow()
    bool Fail(int error, QString *message);
};

// Removes every temporary file a TAtomicFile of this process has open at this moment. Safe to
// call from a signal handler (it only reads fixed buffers and calls unlink()).
void RemoveTemporaryFilesNow() noexcept;

// Makes SIGTERM, SIGINT and SIGHUP remove the temporary files of this process
// (RemoveTemporaryFilesNow()) and end it with the exit status 128 + the signal's number, so an
// interrupted writer leaves nothing behind.
void RemoveTemporaryFilesOnTermination();

// Writes bytes to path through TAtomicFile. False with the message in *error (if given).
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace lectavo
