// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon and minimizing on a real X display (the test command's Xvfb) with a real tray
// host, trayer: the icon appears in the tray, a left click hides the window in the tray and a
// second one brings it back, the right-click menu shows the reading's state, a minimized start
// lands in the tray and a later start brings the window back. Without a tray host (or when it
// goes away), minimizing leaves the window on the taskbar.

#include "testsupport/AppFixture.h"
#include "testsupport/ModalAnswers.h"

#include "components/core/TextCodec.h"
#include "components/widgets/TSpeedButton.h"
#include "testsupport/PortableCopy.h"
#include "testsupport/XDisplay.h"

#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <csignal>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

constexpr int kTrayWait = 10000; // ms for the tray host and the program to answer

// The map state xwininfo reports for a window ("IsViewable", "IsUnMapped"), or "" when the
// window is not there.
QString MapState(const QStringList &which) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), which);
    p.waitForFinished(5000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("Map State: "));
    if (at < 0)
        return QString();
    return out.mid(at + 11).section(u'\n', 0, 0).trimmed();
}
QString MapState(const QWidget *w) {
    return MapState({QStringLiteral("-id"), QString::number(w->winId())});
}

// The widget Qt draws the tray icon in on X11 (embedded in the tray host's window).
QWidget *TrayIconWidget() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (QByteArray(w->metaObject()->className()) == "QSystemTrayIconSys")
            return w;
    return nullptr;
}

} // namespace

class TestTrayXvfb : public WindowTest {
    Q_OBJECT
private:
    QProcess m_trayer;
    bool m_haveTrayer = false;

    bool StartTrayer() {
        m_trayer.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"),
                        QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("200"),
                        QStringLiteral("--height"), QStringLiteral("24"),
                        QStringLiteral("--SetDockType"), QStringLiteral("false")});
        if (!m_trayer.waitForStarted(5000))
            return false;
        return QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kTrayWait);
    }
    void StopTrayer() {
        if (m_trayer.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_trayer.processId()), SIGTERM);
        m_trayer.waitForFinished(5000);
        // The next test must not see the tray this one had.
        if (!QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, kTrayWait))
            qWarning("the tray was still there after the tray host ended");
    }
    void OpenWithTray(const QString &extra = QString()) {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        m_dir->Write(QStringLiteral("lvPlus.ini"),
                     QStringLiteral("[Display]\nTrayIcon=1\n") + extra);
        m_form = m_dir->Start();
        F().ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&F()));
    }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run under xvfb-run (scripts/test.sh)");
        m_haveTrayer = !QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty();
    }
    void cleanup() {
        CloseWindow();
        StopTrayer();
    }

    // No tray on the desktop: minimizing with the tray setting on keeps the window reachable
    // on the taskbar and shows no tray icon.
    void withoutTrayHostMinimizingStaysOnTaskbar() {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        OpenWithTray();
        F().showMinimized();
        QVERIFY(F().FMinimized);
        QCoreApplication::sendPostedEvents(); // a wrongly queued hide runs now
        QVERIFY(F().isVisible());
        QVERIFY(!F().HiddenInTray());
        QVERIFY(!F().antTaskbarIcon1->isVisible());
        QCOMPARE(MapState(&F()), QStringLiteral("IsViewable"));
    }

    void iconAppearsAndClicksToggleTheWindow() {
        if (!m_haveTrayer)
            QSKIP("trayer is not installed (scripts/deps.txt lists it)");
        QVERIFY(StartTrayer());
        OpenWithTray();
        // The setting shows the icon at once, with the window still on the taskbar.
        QVERIFY(F().antTaskbarIcon1->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWidget() && !F().antTaskbarIcon1->geometry().isEmpty(),
                                 kTrayWait);
        QWidget *icon = TrayIconWidget();
        QTRY_COMPARE_WITH_TIMEOUT(MapState(icon), QStringLiteral("IsViewable"), kTrayWait);
        QCOMPARE(MapState(&F()), QStringLiteral("IsViewable"));

        // A click hides the window in the tray: its window (and taskbar button) goes away.
        QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!F().isVisible(), kTrayWait);
        QVERIFY(F().FMinimized && F().HiddenInTray());
        QTRY_COMPARE_WITH_TIMEOUT(MapState(&F()), QStringLiteral("IsUnMapped"), kTrayWait);
        QVERIFY(F().antTaskbarIcon1->isVisible());

        // A second click brings it back, shown and not minimized; the icon stays.
        QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(F().isVisible() && !F().isMinimized(), kTrayWait);
        QVERIFY(!F().FMinimized);
        QTRY_COMPARE_WITH_TIMEOUT(MapState(&F()), QStringLiteral("IsViewable"), kTrayWait);
        QVERIFY(F().antTaskbarIcon1->isVisible());
    }

    // The user minimizes the window: with the setting off it stays on the taskbar and the tray
    // icon goes; with it on the window goes to the tray.
    void minimizeFollowsTheSetting() {
        if (!m_haveTrayer)
            QSKIP("trayer is not installed (scripts/deps.txt lists it)");
        QVERIFY(StartTrayer());
        OpenWithTray();
        F().FTrayIcon = false; // switched off in the options dialog: nothing changes at once
        QVERIFY(F().antTaskbarIcon1->isVisible());
        F().showMinimized();
        QCoreApplication::sendPostedEvents();
        QVERIFY(F().isVisible() && F().FMinimized && !F().HiddenInTray());
        QVERIFY(!F().antTaskbarIcon1->isVisible());
        F().RestoreApplication();
        QVERIFY(!F().FMinimized);
        F().FTrayIcon = true;
        QVERIFY(!F().antTaskbarIcon1->isVisible()); // shown only at the next minimize
        F().showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!F().isVisible(), kTrayWait);
        QVERIFY(F().antTaskbarIcon1->isVisible());
        // A reading that ends by minimizing while the window is in the tray leaves it there.
        F().showMinimized();
        QVERIFY(F().isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!F().isVisible(), kTrayWait);
        QVERIFY(F().HiddenInTray() && F().FMinimized);
    }

    // Right-click on the icon during a paused reading: the menu opens with the reading's
    // states and "Resume"; resuming from it gives the Pause caption back.
    void rightClickMenuDuringPausedReading() {
        if (!m_haveTrayer)
            QSKIP("trayer is not installed (scripts/deps.txt lists it)");
        QVERIFY(StartTrayer());
        OpenWithTray();
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWidget() != nullptr, kTrayWait);
        Memo().Lines().SetText(QStringLiteral("One sentence here. Another one there."));
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return m_dir->Engine->Busy(); }, kWait));
        QTest::mouseClick(F().sbtnVCRPause, Qt::LeftButton);
        QVERIFY(F().sbtnVCRPause->Down());

        QTest::mouseClick(TrayIconWidget(), Qt::RightButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(F().mnuTaskBarPopup->isVisible(), kTrayWait);
        QCOMPARE(F().mnuTKPause->text(), QStringLiteral("Resume"));
        QVERIFY(F().mnuTKPause->isEnabled() && F().mnuTKStop->isEnabled());
        QVERIFY(!F().mnuTKPlay->isEnabled() && !F().mnuTKPlaySelection->isEnabled());
        // The right button is not a click: the window stays where it was.
        QVERIFY(!F().FMinimized && F().isVisible());
        F().mnuTKPause->trigger();
        F().mnuTaskBarPopup->hide();
        QVERIFY(!F().sbtnVCRPause->Down());

        QTest::mouseClick(TrayIconWidget(), Qt::RightButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(F().mnuTaskBarPopup->isVisible(), kTrayWait);
        QCOMPARE(F().mnuTKPause->text(), QStringLiteral("P&ause"));
        F().mnuTaskBarPopup->hide();
        F().btnResetClick();
    }

    // Trays that open the menu on a left click never pass the click on: the menu's first item
    // brings the window back, wherever it was minimized to (the tray with a tray host, the
    // taskbar without one).
    void trayMenuShowBringsTheWindowBack_data() {
        QTest::addColumn<bool>("withTray");
        QTest::newRow("hidden in the tray") << true;
        QTest::newRow("minimized on the taskbar") << false;
    }
    void trayMenuShowBringsTheWindowBack() {
        QFETCH(bool, withTray);
        if (withTray && !m_haveTrayer)
            QSKIP("trayer is not installed (scripts/deps.txt lists it)");
        if (withTray)
            QVERIFY(StartTrayer());
        OpenWithTray();
        const QList<QAction *> items = F().mnuTaskBarPopup->actions();
        QCOMPARE(items.first(), F().mnuTKShow);
        QCOMPARE(F().mnuTKShow->text().remove(u'&'), QStringLiteral("Show Lectavo"));
        QVERIFY(items[1]->isSeparator());
        F().MinimizeApplication();
        if (withTray)
            QTRY_VERIFY_WITH_TIMEOUT(!F().isVisible() && F().HiddenInTray(), kTrayWait);
        else
            QTRY_VERIFY_WITH_TIMEOUT(F().isMinimized(), kTrayWait);
        F().mnuTKShow->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(F().isVisible() && !F().isMinimized(), kTrayWait);
        QVERIFY(!F().FMinimized && !F().HiddenInTray());
        QTRY_COMPARE_WITH_TIMEOUT(MapState(&F()), QStringLiteral("IsViewable"), kTrayWait);
        // On a window that is already shown it changes nothing.
        F().mnuTKShow->trigger();
        QCoreApplication::sendPostedEvents();
        QVERIFY(F().isVisible() && !F().isMinimized());
    }

    // The menu's last item ends the program through the window's close: the close question
    // is asked, and Cancel keeps everything as it was.
    void trayMenuExitClosesThroughTheCloseQuestion_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("do not save") << "no" << true;
    }
    void trayMenuExitClosesThroughTheCloseQuestion() {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        OpenWithTray();
        const QList<QAction *> items = F().mnuTaskBarPopup->actions();
        QCOMPARE(items.last(), F().mnuTKExit);
        QCOMPARE(F().mnuTKExit->text().remove(u'&'), QStringLiteral("Exit"));
        QVERIFY(items[items.size() - 2]->isSeparator());
        F().FPromptSave = true;
        Memo().Lines().SetText(QStringLiteral("Unsaved words."));
        QVERIFY(Memo().Modified());
        ModalAnswers answers({answer}, m_dir->Path());
        F().mnuTKExit->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(answers.Left().isEmpty(), kTrayWait);
        QCOMPARE(answers.Texts,
                 QStringList{QStringLiteral("Save current content before closing?")});
        QTRY_COMPARE_WITH_TIMEOUT(!F().isVisible(), closed, kTrayWait);
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("Unsaved words."));
    }

    // The tray host goes away while the window is hidden in it: the window comes back on the
    // taskbar, minimized.
    void trayGoingAwayBringsWindowToTaskbar() {
        if (!m_haveTrayer)
            QSKIP("trayer is not installed (scripts/deps.txt lists it)");
        QVERIFY(StartTrayer());
        OpenWithTray();
        F().MinimizeApplication();
        QTRY_VERIFY_WITH_TIMEOUT(!F().isVisible(), kTrayWait);
        StopTrayer();
        QTRY_VERIFY_WITH_TIMEOUT(F().isVisible(), kTrayWait);
        QVERIFY(F().FMinimized && F().isMinimized() && !F().HiddenInTray());
    }

    // The settings ask for a minimized start: with the tray setting the window ends hidden in
    // the tray.
    void settingsMinimizedStartGoesToTray() {
        if (!m_haveTrayer)
            QSKIP("trayer is not installed (scripts/deps.txt lists it)");
        QVERIFY(StartTrayer());
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->Write(QStringLiteral("lvPlus.ini"),
                     QStringLiteral("[Display]\nTrayIcon=1\n[Startup]\nState=1\n"));
        m_form = m_dir->Start();
        F().ShowAtStart();
        QTRY_VERIFY_WITH_TIMEOUT(F().HiddenInTray() && !F().isVisible(), kTrayWait);
        QVERIFY(F().FMinimized && F().antTaskbarIcon1->isVisible());
        F().antTaskbarIcon1Click();
        QTRY_VERIFY_WITH_TIMEOUT(F().isVisible() && !F().isMinimized(), kTrayWait);
    }

    // The real program: /STATE=1 with the tray setting starts hidden in the tray; a later start
    // hands its arguments over and the window comes back before they are obeyed.
    void minimizedStartAndHandOff() {
        if (!m_haveTrayer)
            QSKIP("trayer is not installed (scripts/deps.txt lists it)");
        QVERIFY(StartTrayer());
        QTemporaryDir dir;
        QProcess first;
        StartProgram(dir, first, {QStringLiteral("/STATE=1")});
        const QStringList byTitle{QStringLiteral("-name"), QStringLiteral("Lectavo 2002")};
        // The icon is embedded in the tray host while the window stays unmapped.
        QTRY_VERIFY_WITH_TIMEOUT(TrayHostHoldsAnIcon(), kTrayWait);
        QTest::qWait(300);
        QVERIFY(MapState(byTitle) != QStringLiteral("IsViewable"));

        QProcess second;
        second.setProcessEnvironment(first.processEnvironment());
        second.start(first.program(), {QStringLiteral("/TEXT=Hello from the second start.")});
        QVERIFY(second.waitForFinished(kTrayWait));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(MapState(byTitle), QStringLiteral("IsViewable"), kTrayWait);

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(kTrayWait));
        QCOMPARE(first.exitCode(), 0);
    }

    // Ending the program while its window is hidden in the tray goes through the close path and
    // ends it, with the settings written.
    void closedWhileInTrayEnds() {
        if (!m_haveTrayer)
            QSKIP("trayer is not installed (scripts/deps.txt lists it)");
        QVERIFY(StartTrayer());
        QTemporaryDir dir;
        QProcess program;
        StartProgram(dir, program, {QStringLiteral("/STATE=1")});
        QTRY_VERIFY_WITH_TIMEOUT(TrayHostHoldsAnIcon(), kTrayWait);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY2(program.waitForFinished(kTrayWait), "the program did not end");
        QCOMPARE(program.exitCode(), 0);
        QString ini;
        QVERIFY(ReadTextFile(dir.filePath(QStringLiteral("lvPlus.ini")), ini));
        QVERIFY(ini.contains(QStringLiteral("[Current]")));
    }

private:
    // Installs the real program with its catalogue and the tray setting in dir, and starts it.
    static void StartProgram(const QTemporaryDir &dir, QProcess &proc, const QStringList &args) {
        QVERIFY(MakePortableCopy(dir.path(), kLauncherAndWindow));
        QVERIFY(WriteTextFile(dir.filePath(QStringLiteral("lvPlus.ini")),
                              QStringLiteral("[Display]\nTrayIcon=1\n")));
        StartOnDisplay(proc, dir.filePath(QStringLiteral("lectavo")), args,
                       {{QStringLiteral("LECTAVO_AUDIO"), QStringLiteral("null")}});
        QVERIFY(proc.waitForStarted());
    }

    // True when the tray host's panel holds a window of this program: its embedded icon.
    bool TrayHostHoldsAnIcon() const {
        QProcess p;
        p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        p.waitForFinished(5000);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
        const auto indent = [](const QString &l) { return l.size() - l.trimmed().size(); };
        for (int i = 0; i < lines.size(); ++i) {
            if (!lines[i].contains(QStringLiteral("(\"panel\" \"trayer\")")))
                continue;
            for (int j = i + 1; j < lines.size() && indent(lines[j]) > indent(lines[i]); ++j)
                if (lines[j].contains(QStringLiteral("\"Lectavo\")")))
                    return true;
        }
        return false;
    }
};

int main(int argc, char **argv) {
    // The tray must be the X11 one the tray host offers, not a desktop bus service.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lectavo-test-bus");
    lectavo::TApplication app(argc, argv);
    TestTrayXvfb tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_tray_xvfb.moc"
