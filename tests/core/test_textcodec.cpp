// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectavo;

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
        // No temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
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

private:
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
