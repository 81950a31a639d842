// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/FolderSync.h"

#include "components/core/Logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {

constexpr QStringView kTempMiddle = u".lectavo-";
constexpr QStringView kTempSuffix = u".tmp";
constexpr int kTempRandom = 6;
// The longest name a folder takes, in bytes of the file system's encoding.
constexpr qsizetype kNameMax = NAME_MAX;
// What the temporary name adds to the stem: the leading dot, the middle, the random part and
// the suffix.
constexpr qsizetype kTempExtra = 1 + 9 + kTempRandom + 4;

bool IsRandomPart(QStringView part) {
    if (part.size() != kTempRandom)
        return false;
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

// The stem of a temporary name: name without the leading dot and the fixed tail, or empty when
// name is not of the temporary form.
QStringView StemOf(QStringView name) {
    const qsizetype tail = kTempMiddle.size() + kTempRandom + kTempSuffix.size();
    if (name.size() < 1 + 1 + tail || !name.startsWith(u'.') || !name.endsWith(kTempSuffix))
        return {};
    const QStringView stem = name.mid(1, name.size() - 1 - tail);
    const QStringView middle = name.mid(1 + stem.size(), kTempMiddle.size());
    const QStringView random = name.mid(1 + stem.size() + kTempMiddle.size(), kTempRandom);
    if (middle != kTempMiddle || !IsRandomPart(random))
        return {};
    return stem;
}

QString RandomPart() {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < kTempRandom; ++i)
        out += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(62)]);
    return out;
}

} // namespace

QString TemporaryStemOf(const QString &target) {
    const qsizetype room = kNameMax - kTempExtra;
    if (QFile::encodeName(target).size() <= room)
        return target;
    // Cut at a character boundary (a surrogate pair stays whole) so the stem stays readable,
    // leaving room for "~" and the hash.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(target), QCryptographicHash::Sha1)
            .toHex()
            .left(8));
    const qsizetype keep = room - 1 - hash.size();
    QString stem;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < target.size();) {
        const qsizetype len = target[i].isHighSurrogate() && i + 1 < target.size() ? 2 : 1;
        const qsizetype n = QFile::encodeName(target.mid(i, len)).size();
        if (bytes + n > keep)
            break;
        stem += target.mid(i, len);
        bytes += n;
        i += len;
    }
    return stem + u'~' + hash;
}

bool IsTemporaryNameOf(const QString &name, const QString &target) {
    if (target.isEmpty())
        return false;
    const QStringView stem = StemOf(name);
    return !stem.isEmpty() && stem == TemporaryStemOf(target);
}

bool IsTemporaryName(const QString &name) {
    return !StemOf(name).isEmpty();
}

TFolderWriteGuard::TFolderWriteGuard(const QString &filePath) : m_filePath(filePath) {
    const QFileInfo info(filePath);
    const QString folder = info.absolutePath();
    m_fd = OpenFolder(folder);
    if (m_fd < 0)
        return;
    // Alone in the folder: no writer is at work there, so every temporary file in it is a
    // left-over of a writer that died.
    if (Lock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        const QDir dir(folder);
        const QStringList names = dir.entryList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Unsorted);
        for (const QString &name : names) {
            if (!IsTemporaryName(name))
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

// --- Temporary files a signal removes ---------------------------------------------------------

namespace {

// The temporary names of the open TAtomicFiles, encoded, in fixed buffers a signal handler may
// read. A slot is free (0), being filled or emptied (1) or holds a name (2).
struct TSignalSlot {
    std::atomic<int> state{0};
    char path[PATH_MAX + 1] = {};
};
constexpr int kSignalSlots = 32;
TSignalSlot g_signalSlots[kSignalSlots];

int NoteTemporaryFile(const QByteArray &path) {
    if (path.size() > PATH_MAX)
        return -1;
    for (int i = 0; i < kSignalSlots; ++i) {
        int expected = 0;
        if (!g_signalSlots[i].state.compare_exchange_strong(expected, 1))
            continue;
        std::memcpy(g_signalSlots[i].path, path.constData(), size_t(path.size()) + 1);
        g_signalSlots[i].state.store(2);
        return i;
    }
    return -1;
}

void ForgetTemporaryFile(int slot) {
    if (slot < 0)
        return;
    g_signalSlots[slot].state.store(1);
    g_signalSlots[slot].path[0] = 0;
    g_signalSlots[slot].state.store(0);
}

void RemoveAndExit(int sig) {
    RemoveTemporaryFilesNow();
    ::_exit(128 + sig);
}

} // namespace

void RemoveTemporaryFilesNow() noexcept {
    for (TSignalSlot &slot : g_signalSlots)
        if (slot.state.load() == 2)
            ::unlink(slot.path);
}

void RemoveTemporaryFilesOnTermination() {
    struct sigaction action {};
    action.sa_handler = &RemoveAndExit;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a second signal waits until the first has removed the files.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&action.sa_mask, sig);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

// --- TAtomicFile -------------------------------------------------------------------------------

TAtomicFile::TAtomicFile(const QString &path) : m_path(path), m_target(path) {}

TAtomicFile::~TAtomicFile() {
    Discard();
}

QString TAtomicFile::Reason(int error) {
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("the disk is full");
    return QString::fromLocal8Bit(std::strerror(error));
}

QString TAtomicFile::Message(const QString &path, int error) {
    return QStringLiteral("Cannot create file %1 (%2)").arg(path, Reason(error));
}

bool TAtomicFile::Fail(int error, QString *message) {
    m_error = error;
    if (message)
        *message = Message(m_path, error);
    Discard();
    return false;
}

bool TAtomicFile::Open(QString *error) {
    Discard();
    m_error = 0;
    m_target = m_path;
    struct stat st {};
    const bool exists = ::lstat(QFile::encodeName(m_path).constData(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // The link stays; the file it points to is replaced.
        const QString resolved = QFileInfo(m_path).canonicalFilePath();
        if (!resolved.isEmpty())
            m_target = resolved;
    }
    const QByteArray target = QFile::encodeName(m_target);
    const bool old = ::stat(target.constData(), &st) == 0;
    if (old && S_ISDIR(st.st_mode))
        return Fail(EISDIR, error);
    const QFileInfo info(m_target);
    if (info.fileName().isEmpty())
        return Fail(EISDIR, error);

    // Taken first: it also removes what writers killed earlier left in the folder.
    m_folder = std::make_unique<TFolderWriteGuard>(m_target);
    const QString prefix = info.absolutePath() + QStringLiteral("/.") +
                           TemporaryStemOf(info.fileName()) + kTempMiddle.toString();
    // A new file gets the usual permissions (the umask applies); a replaced file keeps its own.
    const mode_t mode = old ? (st.st_mode & 07777) : 0666;
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_tempPath = prefix + RandomPart() + kTempSuffix.toString();
        const QByteArray name = QFile::encodeName(m_tempPath);
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_signalSlot = NoteTemporaryFile(name);
            break;
        }
        const int e = errno;
        if ((e == EEXIST || e == EINTR) && attempt < 100)
            continue;
        m_tempPath.clear();
        return Fail(e, error);
    }
    if (old) {
        // Owner and permissions as before (an owner change is only open to root; a failure
        // leaves the file the writer's own).
        if (::fchown(m_fd, st.st_uid, st.st_gid) != 0)
            errno = 0;
        ::fchmod(m_fd, mode);
    }
    return true;
}

bool TAtomicFile::Write(const char *data, qint64 size, QString *error) {
    if (m_fd < 0)
        return Fail(EBADF, error);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Nothing written and no error: the device takes no more.
            return Fail(n < 0 ? errno : ENOSPC, error);
        }
    }
    return true;
}

bool TAtomicFile::Commit(QString *error) {
    if (m_fd < 0)
        return Fail(EBADF, error);
    // On the disk before it takes the old file's place, so a crash leaves one or the other.
    int rc;
    do
        rc = ::fsync(m_fd);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno != EINVAL)
        return Fail(errno, error);
    const int fd = m_fd;
    m_fd = -1;
    // A close interrupted by a signal has still closed the file on this system.
    if (::close(fd) != 0 && errno != EINTR)
        return Fail(errno, error);
    if (::rename(QFile::encodeName(m_tempPath).constData(),
                 QFile::encodeName(m_target).constData()) != 0)
        return Fail(errno, error);
    ForgetTemporaryFile(m_signalSlot);
    m_signalSlot = -1;
    m_tempPath.clear();
    // The new name is only durable once the folder is flushed too.
    m_folder->SyncAfterRename();
    m_folder.reset();
    return true;
}

void TAtomicFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
    ForgetTemporaryFile(m_signalSlot);
    m_signalSlot = -1;
    m_folder.reset();
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error) {
    TAtomicFile file(path);
    return file.Open(error) && file.Write(bytes, error) && file.Commit(error);
}

} // namespace lectavo
