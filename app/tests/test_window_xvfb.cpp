// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real program in a real X window (under Xvfb in the test command), takes a
// screenshot, checks the layout's colours in it, and closes the program with SIGTERM, which
// must go through the normal close path and write the settings file, whatever box is open. A
// later start while the program is ending (an error box at exit) must neither crash it nor be
// lost.

#include "components/core/TextCodec.h"
#include "testsupport/PortableCopy.h"
#include "testsupport/XDisplay.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace lectavo::testing;

namespace {

// Where the window with this title is, whether shown or not; empty when there is none.
QRect FindWindow(const QString &title) {
    const QList<XWindow> found = FindXWindows(title);
    return found.isEmpty() ? QRect() : found.first().Rect;
}

} // namespace

class TestWindowXvfb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void realWindowLayoutAndSigterm() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
        QTemporaryDir dir;
        // A complete installation: the launcher, the window program it starts and the voice
        // catalogue beside them.
        QVERIFY(MakePortableCopy(dir.path(), kLauncherAndWindow));
        const QString program = dir.filePath(QStringLiteral("lectavo"));

        QProcess proc;
        StartOnDisplay(proc, program);
        QVERIFY(proc.waitForStarted());

        QRect win;
        QTRY_VERIFY_WITH_TIMEOUT((win = FindWindow(QStringLiteral("Lectavo 2002"))).isValid(),
                                 10000);
        QTest::qWait(500); // let it paint
        QCOMPARE(win.size(), QSize(600, 480));

        const QString shot = QStringLiteral(LECTAVO_BINARY_DIR "/Testing/main-window.png");
        QDir().mkpath(QStringLiteral(LECTAVO_BINARY_DIR "/Testing"));
        QVERIFY(QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"), shot}) == 0);
        const QImage img(shot);
        QVERIFY(!img.isNull());
        const QRgb panel = qRgb(0x4E, 0x4E, 0x4E);
        // Control column, right column and top strip are dark grey; the editor is pale yellow.
        QCOMPARE(img.pixel(win.x() + 4, win.y() + win.height() / 2), panel);
        QCOMPARE(img.pixel(win.right() - 4, win.y() + win.height() / 2), panel);
        QCOMPARE(img.pixel(win.x() + win.width() / 2, win.y() + win.height() / 2),
                 qRgb(0xFF, 0xFF, 0xCC));

        ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
        QVERIFY(proc.waitForFinished(10000));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
        QString ini;
        QVERIFY(lectavo::ReadTextFile(dir.filePath(QStringLiteral("lvPlus.ini")), ini));
        QVERIFY(ini.startsWith(QStringLiteral("[Current]\nLanguage=0\n")));
        QVERIFY(ini.contains(QStringLiteral("Height=480\nWidth=600\n")));
    }

    // An error box open at start-up: SIGTERM closes the box and the program, through the normal
    // close path. Without the catalogue, start-up stops short and no setting is written (the
    // user's file keeps what it held); a command-line reading that cannot start (its sound
    // output cannot be opened) leaves the rest of start-up whole (the window is sized), and the
    // run's settings are written.
    void sigtermClosesStartupErrorBox_data() {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("settingsWritten");
        QTest::newRow("no catalogue") << false << QStringList() << false;
        QTest::newRow("command-line reading without sound")
            << true << QStringList{QStringLiteral("/TEXT=Hello there.")} << true;
    }
    void sigtermClosesStartupErrorBox() {
        QFETCH(bool, catalogue);
        QFETCH(QStringList, args);
        QFETCH(bool, settingsWritten);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
        QTemporaryDir dir;
        QVERIFY(MakePortableCopy(dir.path(), kLauncherAndWindow, catalogue));
        const QString program = dir.filePath(QStringLiteral("lectavo"));
        const QString title = QStringLiteral("Broken Copy");
        QVERIFY(lectavo::WriteTextFile(dir.filePath(QStringLiteral("lvPlus.ini")),
                                       QStringLiteral("[Program]\nProgramTitle=") + title +
                                           QStringLiteral("\n[Mine]\nKey=kept\n")));
        QProcess proc;
        StartOnDisplay(
            proc, program, args,
            {{QStringLiteral("LECTAVO_AUDIO"),
              QStringLiteral("wav:") + dir.filePath(QStringLiteral("missing/out.wav"))}});
        QVERIFY(proc.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(BoxShown(title), 30000);
        QCOMPARE(MainWindowShown(title), settingsWritten);

        ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
        QVERIFY(proc.waitForFinished(10000));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
        QString ini;
        QVERIFY(lectavo::ReadTextFile(dir.filePath(QStringLiteral("lvPlus.ini")), ini));
        QVERIFY2(ini.contains(QStringLiteral("Key=kept")), qPrintable(ini));
        QVERIFY2(ini.contains(QStringLiteral("[Current]")) == settingsWritten, qPrintable(ini));
    }

    // A later start while the running copy shows its exit-time error box (the settings file
    // could not be read, so it is not written): the ending copy takes no hand-off and does not
    // crash; the later start becomes a running copy of its own with its text; SIGTERM then
    // closes the box. The first copy closes by itself when its command-line reading ends.
    void laterStartDuringExitBox() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
        QTemporaryDir dir;
        QVERIFY(MakePortableCopy(dir.path(), kLauncherAndWindow));
        const QString program = dir.filePath(QStringLiteral("lectavo"));
        const QString title = QStringLiteral("Lectavo 2002");
        const QString iniPath = dir.filePath(QStringLiteral("lvPlus.ini"));
        // A folder in the settings file's place: it cannot be read, and at exit a box says so.
        QVERIFY(QDir().mkpath(iniPath + QStringLiteral("/x")));
        QProcess first;
        StartOnDisplay(first, program,
                       {QStringLiteral("/ACTION=CLOSE"), QStringLiteral("/TEXT=Hi.")},
                       {{QStringLiteral("LECTAVO_AUDIO"),
                         QStringLiteral("wav:") + dir.filePath(QStringLiteral("out.wav"))}});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(BoxShown(title), 30000);
        QVERIFY(!MainWindowShown(title));
        QVERIFY(QDir(iniPath).removeRecursively());

        QProcess second;
        StartOnDisplay(second, program, {QStringLiteral("/TEXT=Second start.")});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowShown(title), 30000);
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_GUILESS_MAIN(TestWindowXvfb)
#include "test_window_xvfb.moc"
