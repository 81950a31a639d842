// SPDX-License-Identifier: GPL-3.0-or-later
// The safe open: regular files only, never waiting, never more than the bound.

#include "components/core/SafeRead.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace lectavo;

class TestSafeRead : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readFileBytes_data() {
        QTest::addColumn<QString>("kind"); // what the path is
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("bound");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes"); // read, when ok
        QTest::addColumn<QString>("reason");   // in the error, when not
        // The bound is stored in the table as an int and turned back into TReadBound for the call;
        // Refuse fails when the file is larger than maxBytes, while Cut keeps only the first
        // maxBytes bytes.
        const int refuse = int(TReadBound::Refuse);
        const int cut = int(TReadBound::Cut);
        QTest::newRow("file") << "file" << qint64(10) << refuse << true << QByteArray("0123456789")
                              << QString();
        QTest::newRow("empty file")
            << "empty" << qint64(10) << refuse << true << QByteArray() << QString();
        QTest::newRow("file over the bound")
            << "file" << qint64(9) << refuse << false << QByteArray()
            << QStringLiteral("It is larger than 9 bytes.");
        // With Cut and a bound of 4, the ten-byte file "0123456789" yields its first four bytes,
        // "0123", and the read succeeds.
        QTest::newRow("file cut at the bound")
            << "file" << qint64(4) << cut << true << QByteArray("0123") << QString();
        QTest::newRow("fifo") << "fifo" << qint64(10) << refuse << false << QByteArray()
                              << QStringLiteral("It is not a regular file.");
        // Cut changes nothing for a FIFO: anything that is not a regular file is refused before
        // any byte is read.
        QTest::newRow("fifo, cut") << "fifo" << qint64(10) << cut << false << QByteArray()
                                   << QStringLiteral("It is not a regular file.");
        // Kinds that match no branch below are used as the path itself, so this row reads the
        // device file directly.
        QTest::newRow("device") << "/dev/zero" << qint64(10) << cut << false << QByteArray()
                                << QStringLiteral("It is not a regular file.");
        QTest::newRow("folder") << "folder" << qint64(10) << refuse << false << QByteArray()
                                << QStringLiteral("It is a folder, not a file.");
        QTest::newRow("missing") << "missing" << qint64(10) << refuse << false << QByteArray()
                                 << QStringLiteral("No such file or directory");
        // An empty kind also falls to the last branch, so the path is an empty string and the
        // error is the system's missing-file text.
        QTest::newRow("empty name") << "" << qint64(10) << refuse << false << QByteArray()
                                    << QStringLiteral("No such file or directory");
    }
    void readFileBytes() {
        QFETCH(QString, kind);
        QFETCH(qint64, maxBytes);
        QFETCH(int, bound);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path;
        if (kind == QLatin1String("file") || kind == QLatin1String("empty")) {
            path = dir.filePath(QStringLiteral("f.txt"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("file"))
                f.write("0123456789");
        } else if (kind == QLatin1String("fifo")) {
            path = dir.filePath(QStringLiteral("pipe"));
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == QLatin1String("folder")) {
            // The temporary folder itself is passed, so the read meets a folder.
            path = dir.path();
        } else if (kind == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("none"));
        } else {
            path = kind;
        }
        // Filled before the call, so a failed read can be shown to leave the output untouched.
        QByteArray got("left alone");
        QString error;
        // A FIFO with no writer would block a plain open forever; the two-second limit fails the
        // row if the read waits instead of refusing at once.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(ReadFileBytes(path, maxBytes, got, &error, TReadBound(bound)), ok);
        QVERIFY(clock.elapsed() < 2000);
        if (ok) {
            QCOMPARE(got, bytes);
        } else {
            QCOMPARE(got, QByteArray("left alone"));
            QVERIFY2(error.contains(reason), qPrintable(error));
            // Each error has to name the path between " file " and a full stop, for example "...
            // file /tmp/x/pipe.".
            QVERIFY2(error.contains(QStringLiteral(" file ") + path + u'.'), qPrintable(error));
        }
    }
};

QTEST_GUILESS_MAIN(TestSafeRead)
#include "test_saferead.moc"
