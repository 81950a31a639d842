// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderSync.h"
#include "TextCodec.h"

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

// Qt Test runs each slot named x once per row that the matching x_data slot adds. Every test works
// in its own QTemporaryDir, which deletes its folder when the slot returns.
class TestTextCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs raw bytes with the text they must decode to. Valid UTF-8 is decoded as such,
    // and a leading BOM is dropped. From "latin1 e-acute" on, the bytes are not valid UTF-8, and
    // the expected text maps each byte on its own, with 0x80 becoming U+20AC and 0x93/0x94
    // becoming curly quotes.
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Hello") << QStringLiteral("Hello");
        QTest::newRow("bom skipped") << QByteArray("\xEF\xBB\xBFHi") << QStringLiteral("Hi");
        QTest::newRow("utf8 accents") << QByteArray("caf\xC3\xA9") << QStringLiteral("café");
        // The 4-byte sequence must come out as one surrogate pair followed by '!'.
        QTest::newRow("astral") << QByteArray("\xF0\x9F\x98\x80!")
                                << QString::fromUtf16(u"\U0001F600!");
        QTest::newRow("latin1 e-acute") << QByteArray("caf\xE9") << QStringLiteral("café");
        QTest::newRow("cp1252 quotes and euro")
            << QByteArray("\x93Hi\x94 \x80") << QString::fromUtf16(u"\u201CHi\u201D \u20AC");
        // A lead byte with no continuation is neither dropped nor replaced by U+FFFD: "a\xC3"
        // gives 'a' then U+00C3.
        QTest::newRow("truncated sequence")
            << QByteArray("a\xC3") << QString::fromUtf16(u"a\u00C3");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QString::fromUtf16(u"\u00C0\u00AF");
        QTest::newRow("surrogate encoded")
            << QByteArray("\xED\xA0\x80") << QString::fromUtf16(u"\u00ED\u00A0\u20AC");
        // Line ends pass through unchanged, with no CR LF to LF conversion.
        QTest::newRow("cr lf kept") << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeText(bytes), text);
    }

    // EncodeText writes UTF-8 without a BOM, although DecodeText accepts one: "é" is exactly the
    // two bytes C3 A9.
    void encodeHasNoBom() { QCOMPARE(EncodeText(QStringLiteral("é")), QByteArray("\xC3\xA9")); }

    // The second write replaces an existing file, and reading it back must give the new text,
    // non-ASCII included.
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
        // The owner may list and enter the folder but not create or rename entries in it, so a
        // write that puts a new file beside the target cannot succeed.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QString error;
        const bool ok = WriteTextFile(path, QStringLiteral("new"), &error);
        // Permissions are restored before any check, because a failing QVERIFY returns from the
        // slot at once and QTemporaryDir could then not empty the folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        // A process that ignores folder permissions writes successfully, and the test is skipped
        // rather than failed.
        if (ok)
            QSKIP("running with rights that ignore folder permissions (root)");
        QVERIFY(error.contains(path));
        QString text;
        QVERIFY(ReadTextFile(path, text));
        QCOMPARE(text, QStringLiteral("old"));
    }

    void readMissingFileFails() {
        QString text, error;
        // The parent folder does not exist, so the read must fail and fill the error text.
        QVERIFY(!ReadTextFile(QStringLiteral("/nonexistent/x.txt"), text, &error));
        QVERIFY(!error.isEmpty());
    }

    // Only regular files within the bound are read; anything else fails at once with a reason,
    // never blocks (a FIFO without a writer) and never reads without end (/dev/zero).
    void readRefusesWhatIsNoBoundedRegularFile_data() {
        // kind chooses what the body builds at f.txt; a value matching no branch is used as the
        // path itself, as "/dev/zero" is. reason is a piece the error text must contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fifo") << u"fifo"_qs << u"not a regular file"_qs;
        QTest::newRow("endless device") << u"/dev/zero"_qs << u"not a regular file"_qs;
        QTest::newRow("folder") << u"folder"_qs << u"folder"_qs;
        // The file is made one byte longer than kMaxTextFileBytes, the size
        // readTakesAFileRightAtTheBound shows is still accepted.
        QTest::newRow("one byte over the bound") << u"over"_qs << u"larger than 8 MB"_qs;
    }
    void readRefusesWhatIsNoBoundedRegularFile() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(u"f.txt"_qs);
        // With no writer, a plain blocking open for reading waits for one, so this row hangs
        // instead of failing if the reader opens it that way.
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(u"f.txt"_qs));
        else if (kind == u"over")
            QCOMPARE(::truncate(SparseFile(path), kMaxTextFileBytes + 1), 0);
        else
            path = kind;
        // text is preset so that the last check proves a refused read leaves the output untouched
        // instead of clearing it.
        QString text = u"untouched"_qs, error;
        QVERIFY(!ReadTextFile(path, text, &error));
        // QVERIFY2 prints the actual error text when either part is missing.
        QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
        QCOMPARE(text, u"untouched"_qs);
    }

    // A file of exactly kMaxTextFileBytes must be read whole. truncate extends the empty file with
    // zero bytes without writing them, so the test costs little disk.
    void readTakesAFileRightAtTheBound() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"f.txt"_qs);
        QCOMPARE(::truncate(SparseFile(path), kMaxTextFileBytes), 0);
        QString text, error;
        QVERIFY2(ReadTextFile(path, text, &error), qPrintable(error));
        // Every byte is zero, so each becomes one UTF-16 unit and the text length equals the byte
        // count.
        QCOMPARE(text.size(), kMaxTextFileBytes);
        // NUL bytes are kept as characters; none ends the text early.
        QCOMPARE(text.back(), QChar(0));
    }

    // A write that fails at any stage (no folder to write in, a folder where the file should be,
    // the disk refusing more bytes part-way) leaves the folder exactly as it was: the old file
    // untouched and no temporary file beside it.
    void writeFailureLeavesNoTemporaryFile_data() {
        // target is a name inside the temporary folder; sizeLimit is an RLIMIT_FSIZE in bytes, and
        // -1 leaves the limit alone.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("sizeLimit");
        // 200000 copies of 'ä' take 400000 bytes in UTF-8, far past the 4096-byte limit, so the
        // write fails after some bytes have already gone to disk.
        const QString big = QString(200000, u'ä');
        QTest::newRow("folder missing") << u"missing/f.txt"_qs << u"new"_qs << qint64(-1);
        // "sub" is made as a folder below, so a file cannot take its place, at the latest at the
        // rename.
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
        // The snapshot holds f.txt and sub; the write must leave exactly these.
        const QStringList before = AllEntries(dir.path());

        // The size limit makes writes past it fail with EFBIG even for root; the signal that
        // would otherwise end the process is ignored for the time of the write.
        rlimit old{};
        // The current limits are saved so they can be put back after the write.
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process when a write passes RLIMIT_FSIZE; while it is
        // ignored, the write fails with EFBIG instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (sizeLimit >= 0) {
            rlimit lim = old;
            // Only the soft limit is lowered. The hard limit stays, so the old soft limit can be
            // restored without privileges.
            lim.rlim_cur = rlim_t(sizeLimit);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lim), 0);
        }
        QString error;
        const bool ok = WriteTextFile(dir.filePath(target), text, &error);
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Both are restored before the checks, since a failing QVERIFY returns early and would
        // otherwise leave them in force for every later test.
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!ok);
        QVERIFY2(error.contains(dir.filePath(target)), qPrintable(error));
        // AllEntries includes hidden names, so any temporary file left behind makes this
        // comparison fail.
        QCOMPARE(AllEntries(dir.path()), before);
        // Nothing may have been created inside the folder that stands where the file should be.
        QCOMPARE(AllEntries(dir.filePath(u"sub"_qs)), QStringList{});
        QString kept;
        QVERIFY(ReadTextFile(dir.filePath(u"f.txt"_qs), kept));
        QCOMPARE(kept, u"old"_qs);
    }

    // SyncFolderAfterRename takes the path of a file and works on the folder holding it; here that
    // folder exists, so it succeeds.
    void syncFolderFlushesARealFolder() {
        QTemporaryDir dir;
        QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"x"_qs));
        QString error;
        QVERIFY2(SyncFolder(dir.path(), &error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QVERIFY(SyncFolderAfterRename(dir.filePath(u"f.txt"_qs)));
    }

    // The expected reason is the C library's message for the errno, so the check follows the
    // system's wording and locale.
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
        // The file's parent is the failing name, so the after-rename sync meets the same error: it
        // returns false and logs a warning, which ignoreMessage requires to appear.
        QVERIFY(!SyncFolderAfterRename(dir.filePath(name) + u"/g.txt"_qs));
    }

    // For f.txt, a temporary name is the name, a dot and exactly six ASCII letters or digits, with
    // or without one leading dot. Other lengths, punctuation, non-ASCII letters, another base
    // name, extra leading characters and a missing dot are all rejected.
    void temporaryNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");
        QTest::newRow("text writer's") << u"f.txt.AbC123"_qs << true;
        QTest::newRow("audio writer's") << u".f.txt.xyzXYZ"_qs << true;
        QTest::newRow("the file itself") << u"f.txt"_qs << false;
        QTest::newRow("backup") << u"f.txt.bak"_qs << false;
        QTest::newRow("seven letters") << u"f.txt.AbC1234"_qs << false;
        QTest::newRow("five letters") << u"f.txt.AbC12"_qs << false;
        QTest::newRow("other file's") << u"g.txt.AbC123"_qs << false;
        QTest::newRow("longer name") << u"xf.txt.AbC123"_qs << false;
        QTest::newRow("punctuation") << u"f.txt.AbC-23"_qs << false;
        QTest::newRow("no dot") << u"f.txtXAbC123"_qs << false;
        QTest::newRow("two dots") << u"..f.txt.AbC123"_qs << false;
        QTest::newRow("non-ascii letter") << u"f.txt.AbCé23"_qs << false;
    }
    void temporaryNames() {
        QFETCH(QString, name);
        QFETCH(bool, temporary);
        // The second argument is the file whose temporary names are looked for.
        QCOMPARE(IsTemporaryNameOf(name, u"f.txt"_qs), temporary);
    }

    // A writer killed between creating its temporary file and the rename leaves that file; the
    // next write of the same file removes it and nothing else.
    void writeRemovesLeftOversOfTheSameFile() {
        QTemporaryDir dir;
        // Left-overs of f.txt in both accepted shapes, next to look-alikes that must survive.
        const QStringList leftOvers = {u".f.txt.xyzXYZ"_qs, u"f.txt.AbC123"_qs};
        const QStringList others = {u"f.txt.AbC-23"_qs, u"f.txt.bak"_qs, u"g.txt.AbC123"_qs};
        for (const QString &n : leftOvers + others)
            QVERIFY(WriteTextFile(dir.filePath(n), u"x"_qs));
        // This write must remove exactly the two left-overs and nothing else.
        QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"new"_qs));
        QStringList expected = others + QStringList{u"f.txt"_qs};
        // Both lists are sorted the same way, so the comparison does not depend on the order
        // entryList returns.
        expected.sort();
        QStringList got = AllEntries(dir.path());
        got.sort();
        QCOMPARE(got, expected);
    }

    // While another writer (in this or another running copy) is at work in the folder, a
    // temporary file may be its own: it is left alone until the folder is quiet again.
    void leftOversStayWhileAnotherWriterWorks() {
        QTemporaryDir dir;
        const QString leftOver = dir.filePath(u"f.txt.AbC123"_qs);
        QVERIFY(WriteTextFile(leftOver, u"x"_qs));
        {
            // The guard on g.txt stands for another writer at work in the same folder. It removes
            // nothing, because the only left-over belongs to f.txt.
            const TFolderWriteGuard other(dir.filePath(u"g.txt"_qs));
            QCOMPARE(other.Removed(), 0);
            // The write succeeds while the guard lives, but keeps f.txt.AbC123, which could be the
            // other writer's.
            QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"one"_qs));
            QVERIFY(QFile::exists(leftOver));
        }
        // The guard has gone out of scope, so this write finds a quiet folder and removes the
        // left-over.
        QVERIFY(WriteTextFile(dir.filePath(u"f.txt"_qs), u"two"_qs));
        QVERIFY(!QFile::exists(leftOver));
        QString text;
        QVERIFY(ReadTextFile(dir.filePath(u"f.txt"_qs), text));
        QCOMPARE(text, u"two"_qs);
    }

private:
    static QStringList AllEntries(const QString &folder) {
        // Hidden and system entries are included, so a temporary name starting with a dot cannot
        // slip past the checks.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    }

    // Creates an empty file and returns its name for truncate(), which makes it sparse.
    static QByteArray SparseFile(const QString &path) {
        QFile f(path);
        // On failure the empty name makes the caller's truncate fail, and with it the QCOMPARE
        // around it.
        if (!f.open(QIODevice::WriteOnly))
            return {};
        // f closes when it goes out of scope, before the caller's truncate runs.
        return QFile::encodeName(path);
    }
};

// The tests need no GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestTextCodec)
#include "test_textcodec.moc"
