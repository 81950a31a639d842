// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon and minimizing: with FTrayIcon set, a minimized window leaves the taskbar and
// lives in the tray, whose icon brings it back and whose menu controls reading.

#include "app/MainFormU.h"
#include "components/core/Logging.h"
#include "components/widgets/TSpeedButton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace lectavo {

namespace {

const char *const kTrayHint = "Lectavo 2002 - Right-click for options";
// While the window is hidden in the tray, how often the tray is looked for; when it is gone the
// window goes back to the taskbar.
constexpr int kTrayCheckMs = 1000;

// Calls the window's minimize and restore handlers whenever its minimized state changes,
// whether the user, the window manager or the program changed it.
class TMinimizeWatch : public QObject {
public:
    explicit TMinimizeWatch(TfrmMain *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == m_form && e->type() == QEvent::Close && !m_form->isVisible())
            m_form->QuitIfClosedWhileHidden();
        // Something showed the window while it sits in the tray (a reading that ends by
        // minimizing, say): it goes back to the tray.
        if (watched == m_form && e->type() == QEvent::Show && m_form->HiddenInTray())
            m_form->HideInTrayLater();
        if (watched == m_form && e->type() == QEvent::WindowStateChange) {
            if (m_form->isMinimized() && !m_form->FMinimized)
                m_form->AppMinimize();
            else if (!m_form->isMinimized() && m_form->FMinimized)
                m_form->AppRestore();
        }
        return false;
    }

private:
    TfrmMain *m_form;
};

} // namespace

void TfrmMain::InstallAppHandlers() {
    if (m_minimizeWatch)
        return;
    // The icon takes the window's picture when it is first shown (EnsureProgramIcon).
    antTaskbarIcon1 = new QSystemTrayIcon(this);
    antTaskbarIcon1->setObjectName(QStringLiteral("antTaskbarIcon1"));
    antTaskbarIcon1->setToolTip(QString::fromLatin1(kTrayHint));
    antTaskbarIcon1->setContextMenu(mnuTaskBarPopup);
    connect(antTaskbarIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A left click; the right button opens the menu and is not a click.
                if (reason == QSystemTrayIcon::Trigger)
                    antTaskbarIcon1Click();
            });
    m_trayCheck = new QTimer(this);
    m_trayCheck->setInterval(kTrayCheckMs);
    connect(m_trayCheck, &QTimer::timeout, this, &TfrmMain::CheckTrayStillThere);
    m_minimizeWatch = new TMinimizeWatch(this);
    installEventFilter(m_minimizeWatch);
}

void TfrmMain::ShowTrayIconAtStart() {
    if (!FTrayIcon || !antTaskbarIcon1)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        LogNoTrayOnce("there is no system tray on this desktop");
    EnsureProgramIcon();
    antTaskbarIcon1->show();
}

void TfrmMain::EnsureProgramIcon() {
    // The program icon is made once, for the window and the tray icon alike.
    if (windowIcon().isNull())
        setWindowIcon(ProgramIcon());
    if (antTaskbarIcon1 && antTaskbarIcon1->icon().isNull())
        antTaskbarIcon1->setIcon(windowIcon());
}

void TfrmMain::LogNoTrayOnce(const char *why) {
    if (m_noTrayLogged)
        return;
    m_noTrayLogged = true;
    qCInfo(lcApp) << "minimizing goes to the taskbar instead of the tray:" << why;
}

void TfrmMain::AppMinimize() {
    FMinimized = true;
    const bool toTray = FTrayIcon && QSystemTrayIcon::isSystemTrayAvailable();
    if (FTrayIcon && !toTray)
        LogNoTrayOnce("there is no system tray on this desktop");
    if (toTray) {
        // Hiding the window takes its taskbar button away. The hide waits until whatever is
        // minimizing the window has finished showing it.
        SetHiddenInTray(true);
        if (antTaskbarIcon1) {
            EnsureProgramIcon();
            antTaskbarIcon1->show();
        }
        HideInTrayLater();
        if (m_trayCheck)
            m_trayCheck->start();
    } else {
        SetHiddenInTray(false);
        if (antTaskbarIcon1)
            antTaskbarIcon1->hide();
        // Minimized on the taskbar: the window must be there to be restored.
        if (!isVisible())
            QTimer::singleShot(0, this, [this] {
                if (FMinimized && !m_hiddenInTray && !isVisible())
                    showMinimized();
            });
    }
    qCDebug(lcApp) << "minimized" << (toTray ? "to the tray" : "to the taskbar");
}

void TfrmMain::HideInTrayLater() {
    QTimer::singleShot(0, this, [this] {
        if (FMinimized && m_hiddenInTray)
            hide();
    });
}

void TfrmMain::AppRestore() {
    FMinimized = false;
    SetHiddenInTray(false);
    if (m_trayCheck)
        m_trayCheck->stop();
    qCDebug(lcApp) << "restored";
}

void TfrmMain::CheckTrayStillThere() {
    if (!m_hiddenInTray) {
        m_trayCheck->stop();
        return;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // The tray went away with the window in it: put the window back on the taskbar.
    LogNoTrayOnce("the system tray went away");
    m_trayCheck->stop();
    SetHiddenInTray(false);
    showMinimized();
}

void TfrmMain::MinimizeApplication() {
    if (isVisible())
        showMinimized();
    else
        setWindowState(windowState() | Qt::WindowMinimized);
    // A window that is not shown may not report the change; the handler runs here then.
    if (!FMinimized)
        AppMinimize();
}

void TfrmMain::RestoreApplication() {
    SetHiddenInTray(false);
    showNormal();
    raise();
    activateWindow();
    if (FMinimized)
        AppRestore();
}

void TfrmMain::SetHiddenInTray(bool hidden) {
    if (hidden == m_hiddenInTray)
        return;
    m_hiddenInTray = hidden;
    // While the window is hidden no window of the program is shown, and closing a message box
    // shown meanwhile would otherwise end the program.
    if (hidden) {
        m_quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
    } else {
        QGuiApplication::setQuitOnLastWindowClosed(m_quitOnLastWindowClosed);
    }
}

void TfrmMain::QuitIfClosedWhileHidden() {
    // The close path runs first; when it lets the window go, the program ends as it would
    // after closing the shown window (a hidden window's close does not end the loop by itself).
    QTimer::singleShot(0, this, [this] {
        if (m_terminating) {
            qCDebug(lcApp) << "closed while hidden in the tray: ending";
            QCoreApplication::quit();
        }
    });
}

void TfrmMain::antTaskbarIcon1Click() {
    if (FMinimized)
        RestoreApplication();
    else
        MinimizeApplication();
}

void TfrmMain::mnuTaskBarPopupPopup() {
    const auto usable = [](const TSpeedButton *b) { return b->isEnabled() && !b->Down(); };
    mnuTKPlay->setEnabled(usable(sbtnVCRPlay));
    mnuTKPlayBegin->setEnabled(usable(sbtnVCRPlayBegin));
    mnuTKStop->setEnabled(sbtnVCRStop->isEnabled());
    mnuTKPastePlay->setEnabled(usable(sbtnVCRPastePlay));
    mnuTKPause->setEnabled(sbtnVCRPause->isEnabled());
    // Not the Controls menu's caption, which may still say "Resume" from its last opening.
    mnuTKPause->setText(sbtnVCRPause->Down() ? QStringLiteral("Resume") : PauseItemCaption());
    mnuTKPlaySelection->setEnabled(usable(sbtnVCRPlaySelection));
}

void TfrmMain::WMStartMinimized(TMessageEvent *) {
    // Start-up kept the window from showing; it may show again, minimized.
    m_hiddenStart = false;
    MinimizeApplication();
}

} // namespace lectavo
