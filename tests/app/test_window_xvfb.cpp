// Runs the real program in a real X window (under Xvfb in the test command), takes a
// screenshot, checks the layout's colours in it, and closes the program with SIGTERM, which
// must go through the normal close path and write the settings file.

#include "TextCodec.h"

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
};

QTEST_GUILESS_MAIN(TestWindowXvfb)
#include "test_window_xvfb.moc"
