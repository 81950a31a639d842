// SPDX-License-Identifier: GPL-3.0-or-later
// The real window program loads the help window and the sound device output from modules beside
// it the first time they are used. With the module there the part works; without it, using the
// part shows a box that says so, and the program carries on and closes as usual.

#include "testsupport/PortableCopy.h"
#include "testsupport/XDisplay.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace lectavo::testing;

class TestModulesXvfb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moduleUsedOrMissing_data() {
        QTest::addColumn<QString>("module"); // removed from the copy unless present
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("args"); // what the program is started with
        QTest::addColumn<QString>("key");      // then pressed in its window
        QTest::addColumn<QString>("opened");   // the window the part opens, when present
        QTest::newRow("help") << QStringLiteral("lectavo-help.so") << true << QStringList()
                              << QStringLiteral("F1") << QStringLiteral("Lectavo Help");
        QTest::newRow("help missing") << QStringLiteral("lectavo-help.so") << false << QStringList()
                                      << QStringLiteral("F1") << QString();
        // A reading asked for on the command line opens the sound output at once.
        QTest::newRow("sound missing")
            << QStringLiteral("lectavo-sound.so") << false
            << QStringList{QStringLiteral("/TEXT=Hello there.")} << QString() << QString();
        // Print (Ctrl+P) loads the printer, whose preview opens.
        QTest::newRow("printing") << QStringLiteral("lectavo-print.so") << true << QStringList()
                                  << QStringLiteral("ctrl+p") << QStringLiteral("Print preview");
        QTest::newRow("printing missing") << QStringLiteral("lectavo-print.so") << false
                                          << QStringList() << QStringLiteral("ctrl+p") << QString();
        // A document that is not plain text, given on the command line, needs the readers.
        QTest::newRow("document readers missing")
            << QStringLiteral("lectavo-formats.so") << false
            << QStringList{QStringLiteral("{dir}/book.epub")} << QString() << QString();
    }
    void moduleUsedOrMissing() {
        QFETCH(QString, module);
        QFETCH(bool, present);
        QFETCH(QStringList, args);
        QFETCH(QString, key);
        QFETCH(QString, opened);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (!key.isEmpty() && xdotool.isEmpty())
            QSKIP("xdotool is not installed");
        QTemporaryDir dir;
        QVERIFY(MakePortableCopy(dir.path(), kLauncherAndWindow));
        // The help collection the help window shows.
        const QString help = dir.filePath(QStringLiteral("Help"));
        QVERIFY(QDir().mkpath(help));
        for (const char *file : {"lvplus.qhc", "lvplus.qch"})
            QVERIFY(QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/Help/") + QLatin1String(file),
                                help + u'/' + QLatin1String(file)));
        const QString moduleFile = dir.filePath(module);
        QVERIFY2(QFile::exists(moduleFile), qPrintable(moduleFile));
        if (!present)
            QVERIFY(QFile::remove(moduleFile));
        const QString title = QStringLiteral("Lectavo 2002");
        // A small book beside the copy, for the rows that open one.
        {
            QFile book(dir.filePath(QStringLiteral("book.epub")));
            QVERIFY(book.open(QIODevice::WriteOnly));
            book.write("PK\x03\x04\x14\0\0\0\0\0mimetypeapplication/epub+zip");
        }
        for (QString &arg : args)
            arg.replace(QStringLiteral("{dir}"), dir.path());

        QProcess proc;
        StartOnDisplay(proc, dir.filePath(QStringLiteral("lectavo")), args,
                       {{QStringLiteral("LECTAVO_AUDIO"), QStringLiteral("default")}});
        QVERIFY(proc.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowShown(title), 30000);
        const auto outcome = [&] {
            return present
                       ? !FindXWindows(opened).isEmpty() && FindXWindows(opened).first().Viewable
                       : BoxShown(title);
        };
        if (!key.isEmpty()) {
            // A key that reached the window before it took keys is pressed again.
            for (int attempt = 0; attempt < 3 && !outcome(); ++attempt) {
                QTest::qWait(300); // until the window takes keys
                QCOMPARE(QProcess::execute(xdotool,
                                           {QStringLiteral("search"), QStringLiteral("--name"),
                                            QStringLiteral("^") + title + u'$',
                                            QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                            QStringLiteral("key"), key}),
                         0);
                if (QTest::qWaitFor(outcome, 8000))
                    break;
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(outcome(), 30000);
        if (present)
            QVERIFY(!BoxShown(title));
        // The program carries on, and closes as usual.
        QCOMPARE(proc.state(), QProcess::Running);
        QVERIFY(MainWindowShown(title));
        ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
        QVERIFY(proc.waitForFinished(10000));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
    }
};

QTEST_MAIN(TestModulesXvfb)
#include "test_modules_xvfb.moc"
