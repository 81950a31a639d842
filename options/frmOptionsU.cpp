// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/frmOptionsU.h"

#include "help/HelpWindow.h"
#include "host/WindowHost.h"
#include "options/OptionsAppearancePage.h"
#include "options/OptionsStartupPage.h"
#include "options/OptionsVoicePage.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lectavo {

TfrmOptions::TfrmOptions(TWindowHost &host, QWidget *window) : QDialog(window), m_host(host) {
    setObjectName(QStringLiteral("frmOptions"));
    // A fixed frame with only the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The dialog is filled with a fixed light grey instead of the style's window colour.
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);

    pagControlOptions = new QTabWidget(this);
    pagControlOptions->setObjectName(QStringLiteral("pagControlOptions"));
    pagControlOptions->setAccessibleName(QStringLiteral("Option pages"));
    pagControlOptions->setAccessibleDescription(
        QStringLiteral("Voice settings, start-up and appearance"));
    // The three pages are created in tab order, all with the same host and this dialog.
    tabVoiceSettings = new TOptionsVoicePage(host, *this);
    tabStartUp = new TOptionsStartupPage(host, *this);
    tabAppearance = new TOptionsAppearancePage(host, *this);
    pagControlOptions->addTab(tabVoiceSettings, QStringLiteral(" Voice Settings"));
    pagControlOptions->addTab(tabStartUp, QStringLiteral("Startup"));
    pagControlOptions->addTab(tabAppearance, QStringLiteral("Appearance"));

    btnOptionsOK = new QPushButton(QStringLiteral("Ok"), this);
    btnOptionsOK->setObjectName(QStringLiteral("btnOptionsOK"));
    btnOptionsOK->setAccessibleName(QStringLiteral("Ok"));
    btnOptionsOK->setAccessibleDescription(
        QStringLiteral("Applies the options and closes the dialog"));
    btnOptionsOK->setDefault(true);
    // The Help button is not auto-default, so Enter on any page still presses Ok.
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAccessibleName(QStringLiteral("Help"));
    btnHelp->setAccessibleDescription(QStringLiteral("Opens the help about the options"));
    btnHelp->setAutoDefault(false);
    connect(btnOptionsOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmOptions::btnHelpClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOptionsOK);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pagControlOptions);
    layout->addLayout(buttons);
    // SetFixedSize fixes the dialog at its layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // FormCreate runs last, after every page exists. It reaches the voice and appearance pages
    // only.
    FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::FormCreate() {
    tabVoiceSettings->FormCreate();
    tabAppearance->FormCreate();
    setWindowTitle(QStringLiteral("Options - ") + m_host.ProgramTitle());
    setAccessibleName(windowTitle());
    setAccessibleDescription(QStringLiteral("Options of the program"));
}

void TfrmOptions::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore. They neither
    // re-centre the dialog nor reload the voice page, so values being edited are kept.
    if (e->spontaneous())
        return;
    // Centred on the screen the main window is on.
    QWidget *window = parentWidget();
    // The dialog falls back to the primary screen when there is no parent or its screen is
    // unknown. With no screen at all it stays where it is.
    QScreen *screen =
        window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FormShow();
}

void TfrmOptions::FormShow() {
    // Only the voice page is loaded here; the start-up page loads itself from its own showEvent.
    tabVoiceSettings->FormShow();
}

// The result code is ignored. Ok, Escape and the close box all run FormClose and end as Accepted,
// so every way out applies the options.
void TfrmOptions::done(int) {
    FormClose();
    QDialog::done(QDialog::Accepted);
}

void TfrmOptions::FormClose() {
    // The exclude text first, then the start-up values (only when that page was seen in this
    // showing), then the appearance (from its first showing on), and the engine last.
    tabVoiceSettings->ApplyExcludeText();
    if (FStartupShown)
        tabStartUp->CloseSteps();
    // The start-up flag is cleared at each close, so that page hands over its values only in a
    // showing where it was seen. FAppearanceShown is not cleared here.
    FStartupShown = false;
    if (FAppearanceShown)
        tabAppearance->CloseSteps();
    // The voice page's close comes last, after every page's values are applied.
    tabVoiceSettings->FormClose();
}

void TfrmOptions::btnHelpClick() {
    QString error;
    // The help opens on the page about this dialog.
    if (!ShowHelp(this, m_host.ProgramDir(), &error, QStringLiteral("options.html")))
        m_host.ShowError(error);
}

} // namespace lectavo
