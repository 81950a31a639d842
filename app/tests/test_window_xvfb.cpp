// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real program in a real X window (under Xvfb in the test command), takes a
// screenshot, checks the layout's colours in it, and closes the program with SIGTERM, which
// must go through the normal close path and write the settings file, whatever box is open. A
// later start while the program is ending (an error box at exit) must neither crash it nor be
// lost.

#include "components/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// Geometry of the top-level window with this title, from xwininfo; empty when not there.
QRect FindWindow(const QString &title) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished(5000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression re(
        QStringLiteral("\"%1\": \\(.*\\)\\s+(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)")
            .arg(QRegularExpression::escape(title)));
    const auto m = re.match(out);
    if (!m.hasMatch())
        return QRect();
    return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                 m.captured(2).toInt());
}

struct XWindow {
    QString id;
    QRect rect;
    bool viewable = false;
};

// Every top-level window with this title, whether shown or not.
QList<XWindow> FindWindows(const QString &title) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished(5000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression re(
        QStringLiteral("(0x[0-9a-f]+) \"%1\": \\(.*\\)\\s+(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)")
            .arg(QRegularExpression::escape(title)));
    QList<XWindow> found;
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        XWindow w;
        w.id = m.captured(1);
        w.rect = QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(),
                       m.captured(3).toInt());
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), w.id});
        info.waitForFinished(5000);
        w.viewable = info.readAllStandardOutput().contains("IsViewable");
        found << w;
    }
    return found;
}

// A shown window with this title that is not the main window (600 x 480): a message box.
bool BoxShown(const QString &title) {
    for (const XWindow &w : FindWindows(title))
        if (w.viewable && w.rect.size() != QSize(600, 480))
            return true;
    return false;
}

bool MainWindowShown(const QString &title) {
    for (const XWindow &w : FindWindows(title))
        if (w.viewable && w.rect.size() == QSize(600, 480))
            return true;
    return false;
}

// The launcher and the window program in a fresh folder, with the shipped voice catalogue
// beside them unless told otherwise; returns the launcher's path.
QString Install(const QTemporaryDir &dir, bool withCatalogue = true) {
    const QString program = dir.filePath(QStringLiteral("lectavo"));
    QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/lectavo"), program);
    QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/lectavo-window"),
                dir.filePath(QStringLiteral("lectavo-window")));
    QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/lectavo-portable"),
                dir.filePath(QStringLiteral("lectavo-portable")));
    if (withCatalogue) {
        QDir().mkpath(dir.filePath(QStringLiteral("Language")));
        const QString shipped = QStringLiteral(LECTAVO_SOURCE_DIR "/data/Language/");
        for (const QString &f : QDir(shipped).entryList(QDir::Files))
            QFile::copy(shipped + f, dir.filePath(QStringLiteral("Language/") + f));
    }
    return program;
}

// Starts the program on the X display; with wavFile, its sound goes to that file.
void StartOnX(QProcess &proc, const QString &program, const QStringList &args = {},
              const QString &wavFile = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!wavFile.isEmpty())
        env.insert(QStringLiteral("LECTAVO_AUDIO"), QStringLiteral("wav:") + wavFile);
    proc.setProcessEnvironment(env);
    proc.start(program, args);
}

} // namespace

class TestWindowXvfb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void realWindowLayoutAndSigterm() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("lectavo"));
        // The launcher and the window program it starts.
        QVERIFY(QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/lectavo"), program));
        QVERIFY(QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/lectavo-window"),
                            dir.filePath(QStringLiteral("lectavo-window"))));
        QVERIFY(QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/lectavo-portable"),
                            dir.filePath(QStringLiteral("lectavo-portable"))));
        // A complete installation: the program with its voice catalogue beside it.
        QDir().mkpath(dir.filePath(QStringLiteral("Language")));
        const QString shipped = QStringLiteral(LECTAVO_SOURCE_DIR "/data/Language/");
        for (const QString &f : QDir(shipped).entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped + f, dir.filePath(QStringLiteral("Language/") + f)));

        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        proc.setProcessEnvironment(env);
        proc.start(program, {});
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
        const QString program = Install(dir, catalogue);
        const QString title = QStringLiteral("Broken Copy");
        QVERIFY(lectavo::WriteTextFile(dir.filePath(QStringLiteral("lvPlus.ini")),
                                       QStringLiteral("[Program]\nProgramTitle=") + title +
                                           QStringLiteral("\n[Mine]\nKey=kept\n")));
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LECTAVO_AUDIO"),
                   QStringLiteral("wav:") + dir.filePath(QStringLiteral("missing/out.wav")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        proc.setProcessEnvironment(env);
        proc.start(program, args);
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
        const QString program = Install(dir);
        const QString title = QStringLiteral("Lectavo 2002");
        const QString iniPath = dir.filePath(QStringLiteral("lvPlus.ini"));
        // A folder in the settings file's place: it cannot be read, and at exit a box says so.
        QVERIFY(QDir().mkpath(iniPath + QStringLiteral("/x")));
        QProcess first;
        StartOnX(first, program, {QStringLiteral("/ACTION=CLOSE"), QStringLiteral("/TEXT=Hi.")},
                 dir.filePath(QStringLiteral("out.wav")));
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(BoxShown(title), 30000);
        QVERIFY(!MainWindowShown(title));
        QVERIFY(QDir(iniPath).removeRecursively());

        QProcess second;
        StartOnX(second, program, {QStringLiteral("/TEXT=Second start.")});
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
