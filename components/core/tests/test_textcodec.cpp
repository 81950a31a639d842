// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/Errors.h"
#include "components/core/FolderSync.h"
#include "components/core/IniFile.h"
#include "components/core/MemIniFile.h"
#include "components/core/TextCodec.h"
#include "testsupport/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectavo;
using lectavo::testing::FullDisk;

class TestTextCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Hello") << QStringLiteral("Hello");
        QTest::newRow("bom skipped") << QByteArray("\xEF\xBB\xBFHi") << QStringLiteral("Hi");
        QTest::newRow("utf8 accents") << QByteArray("caf\xC3\xA9") << QStringLiteral("café");
        QTest::newRow("astral") << QByteArray("\xF0\x9F\x98\x80!")
                                << QString::fromUtf16(u"\U0001F600!");
        QTest::newRow("latin1 e-acute") << QByteArray("caf\xE9") << QStringLiteral("café");
        QTest::newRow("cp1252 quotes and euro")
            << QByteArray("\x93Hi\x94 \x80") << QString::fromUtf16(u"\u201CHi\u201D \u20AC");
        QTest::newRow("truncated sequence")
            << QByteArray("a\xC3") << QString::fromUtf16(u"a\u00C3");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QString::fromUtf16(u"\u00C0\u00AF");
        QTest::newRow("surrogate encoded")
            << QByteArray("\xED\xA0\x80") << QString::fromUtf16(u"\u00ED\u00A0\u20AC");
        QTest::newRow("cr lf kept") << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
        // Files another editor saved as UTF-16 or UTF-32 start with a byte-order mark.
        const auto B = [](const char *bytes, int n) { return QByteArray(bytes, n); };
        QTest::newRow("utf16le") << B("\xFF\xFE[\0C\0u\0r\0]\0\r\0\n\0\xE9\0", 18)
                                 << QStringLiteral("[Cur]\r\né");
        QTest::newRow("utf16be") << B("\xFE\xFF\0[\0C\0u\0r\0]\0\r\0\n\0\xE9", 18)
                                 << QStringLiteral("[Cur]\r\né");
        QTest::newRow("utf16le astral")
            << B("\xFF\xFE\x3D\xD8\x00\xDE!\0", 8) << QString::fromUtf16(u"\U0001F600!");
        QTest::newRow("utf16be astral")
            << B("\xFE\xFF\xD8\x3D\xDE\x00\0!", 8) << QString::fromUtf16(u"\U0001F600!");
        QTest::newRow("utf32le") << B("\xFF\xFE\0\0H\0\0\0\x00\xF6\x01\x00", 12)
                                 << QString::fromUtf16(u"H\U0001F600");
        QTest::newRow("utf32be") << B("\0\0\xFE\xFF\0\0\0H\x00\x01\xF6\x00", 12)
                                 << QString::fromUtf16(u"H\U0001F600");
        QTest::newRow("utf16le mark only") << B("\xFF\xFE", 2) << QString();
        QTest::newRow("utf16le nul kept") << B("\xFF\xFE"
                                               "a\0\0\0b\0",
                                               8)
                                          << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("utf16le lone surrogate") << B("\xFF\xFE"
                                                     "a\0\x3D\xD8"
                                                     "b\0",
                                                     8)
                                                << QString::fromUtf16(u"a\uFFFDb");
        QTest::newRow("utf16le odd last byte") << B("\xFF\xFE"
                                                    "a\0b",
                                                    5)
                                               << QString::fromUtf16(u"a\uFFFD");
        QTest::newRow("utf16le second mark kept") << B("\xFF\xFE\xFF\xFE"
                                                       "a\0",
                                                       6)
                                                  << QString(QChar(0xFEFF)) + u'a';
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeText(bytes), text);
    }

    void encodeHasNoBom() { QCOMPARE(EncodeText(QStringLiteral("é")), QByteArray("\xC3\xA9")); }

    void writeReplacesAtomically() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        QVERIFY(WriteTextFile(path, QStringLiteral("one")));
        QVERIFY(WriteTextFile(path, QStringLiteral("twö")));
        QString text;
        QVERIFY(ReadTextFile(path, text));
        QCOMPARE(text, QStringLiteral("twö"));
        // No temporary file is left behind, hidden ones included.
        QCOMPARE(AllEntries(dir.path()), QStringList{u"f.txt"_qs});
    }

    void writeFailureKeepsOldFileAndSaysWhy() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        QVERIFY(WriteTextFile(path, QStringLiteral("old")));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QString error;
        const bool ok = WriteTextFile(path, QStringLiteral("new"), &error);
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        if (ok)
            QSKIP("running with rights that ignore folder permissions (root)");
        QVERIFY(error.contains(path));
        QString text;
        QVERIFY(ReadTextFile(path, text));
        QCOMPARE(text, QStringLiteral("old"));
    }

    void readMissingFileFails() {
        QString text, error;
        QVERIFY(!ReadTextFile(QStringLiteral("/nonexistent/x.txt"), text, &error));
        QVERIFY(!error.isEmpty());
    }

    // Only regular files within the bound are read; anything else fails at once with a reason,
    // never blocks (a FIFO without a writer) and never reads without end (/dev/zero).
    void readRefusesWhatIsNoBoundedRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fifo") << u"fifo"_qs << u"not a regular file"_qs;
        QTest::newRow("endless device") << u"/dev/zero"_qs << u"not a regular file"_qs;
        QTest::newRow("folder") << u"folder"_qs << u"folder"_qs;
        QTest::newRow("one byte over the bound") << u"over"_qs << u"larger than 8 MB"_qs;
    }
    void readRefusesWhatIsNoBoundedRegularFile() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(u"f.txt"_qs);
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(u"f.txt"_qs));
        else if (kind == u"over")
            QCOMPARE(::truncate(SparseFile(path), kMaxTextFileBytes + 1), 0);
        else
            path = kind;
        QString text = u"untouched"_qs, error;
        QVERIFY(!ReadTextFile(path, text, &error));
        QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
        QCOMPARE(text, u"untouched"_qs);
    }

    void readTakesAFileRightAtTheBound() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"f.txt"_qs);
        QCOMPARE(::truncate(SparseFile(path), kMaxTextFileBytes), 0);
        QString text, error;
        QVERIFY2(ReadTextFile(path, text, &error), qPrintable(error));
        QCOMPARE(text.size(), kMaxTextFileBytes);
        QCOMPARE(text.back(), QChar(0));
    }

    // A write that fails at any stage (no folder to write in, a folder where the file should be,
    // the disk refusing more bytes part-way) leaves the folder exactly as it was: the old file
    // untouched and no temporary file beside it.
    void writeFailureLeavesNoTemporaryFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("sizeLimit");
        const QString big = QString(200000, u'ä');
        QTest::newRow("folder missing") << u"missing/f.txt"_qs << u"new"_qs << qint64(-1);
        QTest::newRow("target is a folder") << u"sub"_qs << u"new"_qs << qint64(-1);
        QTest::newRow("file size limit part-way") << u"f.txt"_qs << big << qint64(4096);
    }
    void writeFailureLeavesNoTemporaryFile() {
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(qint64, sizeLimit);
        QTemporaryDir dir;
        QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"old"_qs));
        QVERIFY(QDir(dir.path()).mkdir(u"sub"_qs));
        const QStringList before = AllEntries(dir.path());

        // The size limit makes writes past it fail with EFBIG even for root; the signal that
        // would otherwise end the process is ignored for the time of the write.
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (sizeLimit >= 0) {
            rlimit lim = old;
            lim.rlim_cur = rlim_t(sizeLimit);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lim), 0);
        }
        QString error;
        const bool ok = WriteTextFile(dir.filePath(target), text, &error);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!ok);
        QVERIFY2(error.contains(dir.filePath(target)), qPrintable(error));
        QCOMPARE(AllEntries(dir.path()), before);
        QCOMPARE(AllEntries(dir.filePath(u"sub"_qs)), QStringList{});
        QString kept;
        QVERIFY(ReadTextFile(dir.filePath(u"f.txt"_qs), kept));
        QCOMPARE(kept, u"old"_qs);
    }

    // On a real file system with no byte left, every writer of a text file fails with the
    // reason, keeps the old file byte for byte and leaves nothing beside it; once there is room
    // again the same write goes through.
    void fullDiskKeepsTheOldFile_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("text");
        for (const char *writer : {"text file", "settings file", "catalogue"}) {
            QTest::addRow("%s, a few bytes", writer) << QString::fromLatin1(writer) << u"new"_qs;
            QTest::addRow("%s, more than the disk", writer)
                << QString::fromLatin1(writer) << QString(300000, u'ä');
        }
    }
    void fullDiskKeepsTheOldFile() {
        QFETCH(QString, writer);
        QFETCH(QString, text);
        FullDisk disk;
        QString why;
        if (!disk.Mount(&why))
            QSKIP(qPrintable(why));
        const QString path = disk.File(u"f.ini"_qs);
        const QByteArray old = "[Current]\r\nLanguage=1\r\n\xC3\xA9\r\n";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        QVERIFY(disk.Fill());
        const QStringList before = disk.Entries();

        const auto write = [&](QString *error) {
            if (writer == u"text file")
                return WriteTextFile(path, text, error);
            try {
                if (writer == u"settings file") {
                    TMemIniFile ini(path);
                    ini.WriteString(u"Current"_qs, u"Text"_qs, text);
                    ini.UpdateFile();
                } else {
                    TIniFile ini(path);
                    ini.WriteString(u"English"_qs, u"Text"_qs, text);
                    ini.UpdateFile();
                }
            } catch (const EError &e) {
                *error = e.message();
                return false;
            }
            return true;
        };
        QString error;
        QVERIFY2(!write(&error), "a write to a full disk reported success");
        QVERIFY2(error.contains(u"Cannot create file %1 (the disk is full)"_qs.arg(path)),
                 qPrintable(error));
        QCOMPARE(disk.Bytes(u"f.ini"_qs), old);
        QCOMPARE(disk.Entries(), before);

        disk.Free();
        if (text.size() > 1000)
            return; // more than the disk holds even when empty
        error.clear();
        QVERIFY2(write(&error), qPrintable(error));
        QVERIFY(disk.Bytes(u"f.ini"_qs) != old);
        QCOMPARE(disk.Entries(), before);
    }

    // A replaced file keeps its permissions.
    void replacedFileKeepsItsPermissions() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"f.txt"_qs);
        QVERIFY(WriteTextFile(path, u"one"_qs));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(WriteTextFile(path, u"two"_qs));
        QCOMPARE(QFile::permissions(path) & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    // A link to a settings file stays a link: the file it points to is replaced.
    void linkStaysALink() {
        QTemporaryDir dir;
        const QString real = dir.filePath(u"real.ini"_qs);
        const QString link = dir.filePath(u"link.ini"_qs);
        QVERIFY(WriteTextFile(real, u"one"_qs));
        QVERIFY(QFile::link(real, link));
        QVERIFY(WriteTextFile(link, u"two"_qs));
        QVERIFY(QFileInfo(link).isSymLink());
        QString text;
        QVERIFY(ReadTextFile(real, text));
        QCOMPARE(text, u"two"_qs);
    }

    void syncFolderFlushesARealFolder() {
        QTemporaryDir dir;
        QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"x"_qs));
        QString error;
        QVERIFY2(SyncFolder(dir.path(), &error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QVERIFY(SyncFolderAfterRename(dir.filePath(u"f.txt"_qs)));
    }

    void syncFolderRefusesWhatIsNoFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << u"missing"_qs << QString::fromLocal8Bit(strerror(ENOENT));
        QTest::newRow("a file") << u"f.txt"_qs << QString::fromLocal8Bit(strerror(ENOTDIR));
    }
    void syncFolderRefusesWhatIsNoFolder() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"x"_qs));
        QString error;
        QVERIFY(!SyncFolder(dir.filePath(name), &error));
        QVERIFY2(error.contains(dir.filePath(name)) && error.contains(reason), qPrintable(error));
        // After a rename the failure is only logged: the new file is already in place.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"but Cannot open folder"_qs));
        QVERIFY(!SyncFolderAfterRename(dir.filePath(name) + u"/g.txt"_qs));
    }

    // Only names of the program's own temporary form are ever taken for left-overs: a user's
    // file beside the one being written never is, whatever it looks like.
    void temporaryNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<bool>("ofAnyFile"); // a temporary name of some other file
        QTest::newRow("ours") << u".f.txt.lectavo-AbC123.tmp"_qs << u"f.txt"_qs << true << true;
        QTest::newRow("ours, digits")
            << u".f.txt.lectavo-000000.tmp"_qs << u"f.txt"_qs << true << true;
        QTest::newRow("settings backup")
            << u"lvPlus.ini.backup"_qs << u"lvPlus.ini"_qs << false << false;
        QTest::newRow("document backup")
            << u"essay.txt.backup"_qs << u"essay.txt"_qs << false << false;
        QTest::newRow("catalogue edited")
            << u"lvplusLanguage.ini.edited"_qs << u"lvplusLanguage.ini"_qs << false << false;
        QTest::newRow("audio backup") << u"talk.wav.backup"_qs << u"talk.wav"_qs << false << false;
        QTest::newRow("six letters") << u"essay.txt.abcdef"_qs << u"essay.txt"_qs << false << false;
        QTest::newRow("hidden six letters")
            << u".essay.txt.ABC123"_qs << u"essay.txt"_qs << false << false;
        QTest::newRow("the file itself") << u"f.txt"_qs << u"f.txt"_qs << false << false;
        QTest::newRow("no leading dot")
            << u"f.txt.lectavo-AbC123.tmp"_qs << u"f.txt"_qs << false << false;
        QTest::newRow("seven letters")
            << u".f.txt.lectavo-AbC1234.tmp"_qs << u"f.txt"_qs << false << false;
        QTest::newRow("five letters")
            << u".f.txt.lectavo-AbC12.tmp"_qs << u"f.txt"_qs << false << false;
        QTest::newRow("other file's")
            << u".g.txt.lectavo-AbC123.tmp"_qs << u"f.txt"_qs << false << true;
        QTest::newRow("longer name")
            << u".xf.txt.lectavo-AbC123.tmp"_qs << u"f.txt"_qs << false << true;
        QTest::newRow("punctuation")
            << u".f.txt.lectavo-AbC-23.tmp"_qs << u"f.txt"_qs << false << false;
        QTest::newRow("other suffix")
            << u".f.txt.lectavo-AbC123.tmp2"_qs << u"f.txt"_qs << false << false;
        QTest::newRow("other middle")
            << u".f.txt.lectava-AbC123.tmp"_qs << u"f.txt"_qs << false << false;
        QTest::newRow("two dots") << u"..f.txt.lectavo-AbC123.tmp"_qs << u"f.txt"_qs << false
                                  << true;
        QTest::newRow("non-ascii letter")
            << u".f.txt.lectavo-AbCé23.tmp"_qs << u"f.txt"_qs << false << false;
        QTest::newRow("no name") << u"..lectavo-AbC123.tmp"_qs << u""_qs << false << false;
    }
    void temporaryNames() {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QFETCH(bool, temporary);
        QFETCH(bool, ofAnyFile);
        QCOMPARE(IsTemporaryNameOf(name, target), temporary);
        QCOMPARE(IsTemporaryName(name), ofAnyFile);
    }

    // A user's files beside every kind of file the program writes survive any number of writes,
    // whether or not a left-over of the program lies there too; the left-over goes.
    void writesNeverRemoveTheUsersFiles_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("userFile");
        const QStringList targets = {u"lvPlus.ini"_qs, u"essay.txt"_qs, u"lvplusLanguage.ini"_qs,
                                     u"talk.wav"_qs};
        const QStringList suffixes = {u".backup"_qs, u".edited"_qs, u".abcdef"_qs, u".ABC123"_qs};
        for (const QString &t : targets) {
            for (const QString &x : suffixes) {
                QTest::addRow("%s%s", qPrintable(t), qPrintable(x)) << t << t + x;
                QTest::addRow(".%s%s", qPrintable(t), qPrintable(x)) << t << u'.' + t + x;
            }
        }
    }
    void writesNeverRemoveTheUsersFiles() {
        QFETCH(QString, target);
        QFETCH(QString, userFile);
        QTemporaryDir dir;
        QVERIFY(WriteTextFile(dir.filePath(userFile), u"mine"_qs));
        QVERIFY(PlainFile(dir.filePath(u'.' + target + u".lectavo-Zz9Zz9.tmp"_qs)));
        QVERIFY(WriteTextFile(dir.filePath(target), u"one"_qs));
        QVERIFY(WriteTextFile(dir.filePath(target), u"two"_qs));
        QStringList expected = {target, userFile};
        expected.sort();
        QStringList got = AllEntries(dir.path());
        got.sort();
        QCOMPARE(got, expected);
        QString text;
        QVERIFY(ReadTextFile(dir.filePath(userFile), text));
        QCOMPARE(text, u"mine"_qs);
    }

    // The longest legal names (255 bytes) still get a temporary name a folder takes, which is
    // recognised as theirs and no one else's.
    void longNamesGetAShortenedTemporaryName_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("235 letters, fits as it is") << QString(235, u'a');
        QTest::newRow("236 letters") << QString(236, u'a');
        QTest::newRow("250 letters") << QString(246, u'a') + u".txt"_qs;
        QTest::newRow("255 letters") << QString(251, u'b') + u".wav"_qs;
        QTest::newRow("125 two-byte letters") << QString(121, u'é') + u".txt"_qs;
        QTest::newRow("62 four-byte letters")
            << QString::fromUtf16(u"\U0001F600").repeated(62) + u".txt"_qs;
    }
    void longNamesGetAShortenedTemporaryName() {
        QFETCH(QString, target);
        QVERIFY(QFile::encodeName(target).size() <= 255);
        QTemporaryDir dir;
        const QString path = dir.filePath(target);
        QString error;
        QVERIFY2(WriteTextFile(path, u"old"_qs, &error), qPrintable(error));
        TAtomicFile file(path);
        QVERIFY2(file.Open(&error), qPrintable(error));
        const QString temp = QFileInfo(file.TemporaryPath()).fileName();
        QVERIFY(QFile::encodeName(temp).size() <= 255);
        QVERIFY2(IsTemporaryNameOf(temp, target), qPrintable(temp));
        // Recognisable: it begins with the start of the name.
        QVERIFY(temp.startsWith(u'.' + target.left(100)));
        // Another long name with the same beginning has a temporary name of its own.
        QString other = target;
        other[other.size() - 5] = other[other.size() - 5] == u'z' ? u'y' : u'z';
        QVERIFY(!IsTemporaryNameOf(temp, other));
        QVERIFY(file.Write(QByteArray("new"), &error));
        QVERIFY2(file.Commit(&error), qPrintable(error));
        QCOMPARE(AllEntries(dir.path()), QStringList{target});
        QString text;
        QVERIFY(ReadTextFile(path, text));
        QCOMPARE(text, u"new"_qs);
    }

    // A writer killed between creating its temporary file and the rename leaves that file; the
    // next write in the same folder removes it and nothing else.
    void writeRemovesLeftOversInTheFolder() {
        QTemporaryDir dir;
        // Left-overs of any file in the folder: no writer is at work there.
        const QStringList leftOvers = {u".f.txt.lectavo-xyzXYZ.tmp"_qs,
                                       u".g.txt.lectavo-AbC123.tmp"_qs};
        const QStringList others = {u"f.txt.AbC123"_qs, u".f.txt.xyzXYZ"_qs, u"f.txt.bak"_qs,
                                    u".f.txt.lectavo-AbC123.tmp.bak"_qs};
        for (const QString &n : leftOvers + others)
            QVERIFY(PlainFile(dir.filePath(n)));
        QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"new"_qs));
        QStringList expected = others + QStringList{u"f.txt"_qs};
        expected.sort();
        QStringList got = AllEntries(dir.path());
        got.sort();
        QCOMPARE(got, expected);
    }

    // While another writer (in this or another running copy) is at work in the folder, a
    // temporary file may be its own: it is left alone until the folder is quiet again.
    void leftOversStayWhileAnotherWriterWorks() {
        QTemporaryDir dir;
        const QString leftOver = dir.filePath(u".f.txt.lectavo-AbC123.tmp"_qs);
        {
            // The other writer is at work, with a temporary file that looks like a left-over.
            const TFolderWriteGuard other(dir.filePath(u"g.txt"_qs));
            QVERIFY(PlainFile(leftOver));
            QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"one"_qs));
            QVERIFY(QFile::exists(leftOver));
        }
        QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"two"_qs));
        QVERIFY(!QFile::exists(leftOver));
        QString text;
        QVERIFY(ReadTextFile(dir.filePath(u"f.txt"_qs), text));
        QCOMPARE(text, u"two"_qs);
    }

private:
    static QStringList AllEntries(const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    }

    // Creates a small file directly, as a writer killed part-way leaves it.
    static bool PlainFile(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    }

    // Creates an empty file and returns its name for truncate(), which makes it sparse.
    static QByteArray SparseFile(const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        return QFile::encodeName(path);
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "test_textcodec.moc"
