// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OptionsStartupPage.h"

#include "components/base/InstallPaths.h"
#include "components/base/ProgramInfo.h"

#include "components/core/TextCodec.h"
#include "components/dialogs/PBOpenPreviewDialog.h"
#include "host/WindowHost.h"
#include "options/OptionsRules.h"
#include "options/frmOptionsU.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

namespace lectavo {

namespace {

// The program file a desktop session should start: the launcher (beside the window program in a
// portable folder, in bin/ when installed) when it is there, else this program.
QString ProgramFile(const QString &programDir) {
    const QString launcher = LauncherFile(programDir);
    if (QFileInfo(launcher).isExecutable())
        return QFileInfo(launcher).absoluteFilePath();
    return QCoreApplication::applicationFilePath();
}

} // namespace

TOptionsStartupPage::TOptionsStartupPage(TWindowHost &host, TfrmOptions &dialog)
    : m_host(host), m_dialog(dialog) {
    setObjectName(QStringLiteral("tabStartUp"));
    setAccessibleName(QStringLiteral("Startup"));
    setAccessibleDescription(QStringLiteral("What the program shows and how its window starts"));

    GroupBox1 = new QGroupBox(QStringLiteral("Home Document"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    rbHomeBlank = new QRadioButton(QStringLiteral("Start with a blank document"), GroupBox1);
    rbHomeBlank->setObjectName(QStringLiteral("rbHomeBlank"));
    rbHomeBlank->setAccessibleDescription(QStringLiteral("The editor starts empty"));
    rbHomeText = new QRadioButton(QStringLiteral("Start with this text"), GroupBox1);
    rbHomeText->setObjectName(QStringLiteral("rbHomeText"));
    rbHomeText->setAccessibleDescription(QStringLiteral("The editor starts with the text below"));
    memoHomeText = new QPlainTextEdit(GroupBox1);
    memoHomeText->setObjectName(QStringLiteral("memoHomeText"));
    memoHomeText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoHomeText->setTabChangesFocus(true);
    memoHomeText->setToolTip(QStringLiteral("Text to show in Home at startup"));
    memoHomeText->setAccessibleName(QStringLiteral("Home text"));
    memoHomeText->setAccessibleDescription(QStringLiteral("Text to show in Home at startup"));
    memoHomeText->setFixedHeight(80);
    rbHomeFile = new QRadioButton(QStringLiteral("Start with this file"), GroupBox1);
    rbHomeFile->setObjectName(QStringLiteral("rbHomeFile"));
    rbHomeFile->setAccessibleDescription(QStringLiteral("The editor starts with the file below"));
    // The path is shown in a read-only field rather than a label, so that a screen reader reads
    // it under its own name ("Home file") with the path as its value, and reaches it with Tab
    // even when no file is chosen yet.
    lblHomeFile = new QLineEdit(QStringLiteral("lblHomeFile"), GroupBox1);
    lblHomeFile->setObjectName(QStringLiteral("lblHomeFile"));
    lblHomeFile->setReadOnly(true);
    QPalette pal = lblHomeFile->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    lblHomeFile->setPalette(pal);
    lblHomeFile->setFocusPolicy(Qt::StrongFocus);
    lblHomeFile->setAccessibleName(QStringLiteral("Home file"));
    lblHomeFile->setAccessibleDescription(QStringLiteral("The file to start with"));
    btnFileBrowse = new QPushButton(QStringLiteral("Browse..."), GroupBox1);
    btnFileBrowse->setObjectName(QStringLiteral("btnFileBrowse"));
    btnFileBrowse->setAccessibleName(QStringLiteral("Browse for the home file"));
    btnFileBrowse->setAccessibleDescription(QStringLiteral("Choose the file to start with"));
    m_homeKinds = new QButtonGroup(this);
    m_homeKinds->addButton(rbHomeBlank, hkBlank);
    m_homeKinds->addButton(rbHomeText, hkHomeText);
    m_homeKinds->addButton(rbHomeFile, hkFile);
    for (QRadioButton *b : {rbHomeBlank, rbHomeText, rbHomeFile})
        b->setProperty("Tag", m_homeKinds->id(b));
    auto *homeLayout = new QGridLayout(GroupBox1);
    homeLayout->addWidget(rbHomeBlank, 0, 0, 1, 2);
    homeLayout->addWidget(rbHomeText, 1, 0, 1, 2);
    homeLayout->addWidget(memoHomeText, 2, 0, 1, 2);
    homeLayout->addWidget(rbHomeFile, 3, 0, 1, 2);
    homeLayout->addWidget(lblHomeFile, 4, 0);
    homeLayout->addWidget(btnFileBrowse, 4, 1);
    homeLayout->setColumnStretch(0, 1);

    cbAutoRun = new QCheckBox(this);
    cbAutoRun->setObjectName(QStringLiteral("cbAutoRun"));
    Label9 = new QLabel(QStringLiteral("Automatically run Lectavo when you log in"), this);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setWordWrap(true);
    Label9->setBuddy(cbAutoRun);
    cbAutoRun->setAccessibleName(Label9->text());
    cbAutoRun->setAccessibleDescription(
        QStringLiteral("Starts the program whenever you log in to the desktop"));

    rgStartupState = new QGroupBox(QStringLiteral("Startup State"), this);
    rgStartupState->setObjectName(QStringLiteral("rgStartupState"));
    StartupStateItems = new QButtonGroup(this);
    auto *stateLayout = new QVBoxLayout(rgStartupState);
    const char *const states[] = {"Start at last position", "Start Minimized", "Start Centered"};
    const char *const stateTips[] = {"The window opens where it was last closed",
                                     "The window starts minimized",
                                     "The window opens in the middle of the screen"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(QLatin1String(states[i]), rgStartupState);
        b->setAccessibleDescription(QLatin1String(stateTips[i]));
        StartupStateItems->addButton(b, i);
        stateLayout->addWidget(b);
    }
    cbReadOnStartup = new QCheckBox(QStringLiteral("Read Home text at startup"), this);
    cbReadOnStartup->setObjectName(QStringLiteral("cbReadOnStartup"));
    cbReadOnStartup->setAccessibleDescription(
        QStringLiteral("Reads the home text aloud when the program starts"));
    cbReadOnStartup->hide();
    cbPromptSave = new QCheckBox(QStringLiteral("Ask to save changes before closing"), this);
    cbPromptSave->setObjectName(QStringLiteral("cbPromptSave"));
    cbPromptSave->setAccessibleName(cbPromptSave->text());
    cbPromptSave->setAccessibleDescription(QStringLiteral(
        "When ticked, closing the program or replacing a changed document asks whether to save "
        "it first. When not ticked, unsaved text is kept and restored at the next start"));

    PBOpenPreviewDialog1 = new TPBOpenPreviewDialog(this);
    PBOpenPreviewDialog1->SetShowPreview(true);
    PBOpenPreviewDialog1->SetWordWrap(true);
    PBOpenPreviewDialog1->SetScaling(true);
    PBOpenPreviewDialog1->SetFilter(QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));

    auto *autoRun = new QHBoxLayout;
    autoRun->addWidget(cbAutoRun);
    autoRun->addWidget(Label9, 1);
    auto *page = new QVBoxLayout(this);
    page->addWidget(GroupBox1);
    page->addLayout(autoRun);
    page->addWidget(rgStartupState);
    page->addWidget(cbPromptSave);
    page->addWidget(cbReadOnStartup);
    page->addStretch(1);

    connect(memoHomeText, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loadingHomeText)
            m_homeTextEdited = true;
    });
    connect(btnFileBrowse, &QPushButton::clicked, this, &TOptionsStartupPage::btnFileBrowseClick);
    // Every change of the box that does not come from the page itself writes the entry: a click,
    // a key, or a screen reader's toggle action (which changes the state without a click). The
    // page ticks the box with its signals blocked, so showing the page never writes.
    connect(cbAutoRun, &QCheckBox::toggled, this, &TOptionsStartupPage::cbAutoRunClick);
}

void TOptionsStartupPage::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (!e->spontaneous())
        tabStartUpShow();
}

void TOptionsStartupPage::tabStartUpShow() {
    QString text;
    if (ReadTextFile(m_host.HomeTextDir() + QLatin1String(kHomeTextFileName), text)) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        if (text.endsWith(u'\n'))
            text.chop(1);
    } else {
        text.clear();
    }
    m_loadingHomeText = true;
    memoHomeText->setPlainText(text);
    m_loadingHomeText = false;
    m_homeTextEdited = false;
    m_dialog.FStartupShown = true;
    const TStartupOptions options = m_host.StartupOptions();
    lblHomeFile->setText(options.HomeFile);
    if (QAbstractButton *b = m_homeKinds->button(options.HomeKind)) {
        b->setChecked(true);
    } else {
        // A stored kind the page does not offer ticks no button.
        m_homeKinds->setExclusive(false);
        for (QAbstractButton *each : m_homeKinds->buttons())
            each->setChecked(false);
        m_homeKinds->setExclusive(true);
    }
    cbReadOnStartup->setChecked(options.ReadOnStartup);
    cbPromptSave->setChecked(options.PromptSave);
    if (QAbstractButton *b = StartupStateItems->button(options.StartupState))
        b->setChecked(true);
    // Read only: showing the page never writes the entry.
    QString entry;
    SetAutoRunTicked(ReadTextFile(AutostartFile(), entry) && AutostartEntryInForce(entry));
}

void TOptionsStartupPage::SetAutoRunTicked(bool ticked) {
    const QSignalBlocker block(cbAutoRun);
    cbAutoRun->setChecked(ticked);
}

void TOptionsStartupPage::btnFileBrowseClick() {
    PBOpenPreviewDialog1->SetFileName(lblHomeFile->text());
    if (PBOpenPreviewDialog1->Execute())
        lblHomeFile->setText(QFileInfo(PBOpenPreviewDialog1->FileName()).absoluteFilePath());
}

void TOptionsStartupPage::cbAutoRunClick() {
    const QString file = AutostartFile();
    if (cbAutoRun->isChecked()) {
        QString error;
        if (!QDir().mkpath(AutostartFolder())) {
            error = QStringLiteral("the folder %1 cannot be made").arg(AutostartFolder());
        } else if (WriteTextFile(file, AutostartEntryText(ProgramFile(m_host.ProgramDir())),
                                 &error)) {
            return;
        }
        // The box stays ticked until the page is shown again, which shows the truth.
        m_host.ShowError(
            QStringLiteral("The program cannot be set to start when you log in: %1").arg(error));
    } else {
        // A failure here leaves the entry; the next showing of the page shows it ticked.
        QFile::remove(file);
    }
}

int TOptionsStartupPage::TickedHomeKind() const {
    return m_homeKinds->checkedId();
}

void TOptionsStartupPage::CloseSteps() {
    if (m_homeTextEdited) {
        // The raw text keeps every character as typed (no-break spaces, line separators);
        // only its paragraph breaks become the file's line ends.
        const QStringList lines =
            memoHomeText->document()->toRawText().split(QChar::ParagraphSeparator);
        const QString text = memoHomeText->document()->isEmpty()
                                 ? QString()
                                 : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // A home text that cannot be written (a full disk) is left as it was on the disk; the
        // user is told, and the edited text stays in the page to be written at the next close.
        QString error;
        if (WriteTextFile(m_host.HomeTextDir() + QLatin1String(kHomeTextFileName), text, &error))
            m_homeTextEdited = false;
        else
            m_host.ShowError(error);
    }
    TStartupOptions options = m_host.StartupOptions();
    options.HomeFile = lblHomeFile->text();
    options.HomeKind = HomeKindAtClose(TickedHomeKind(), options.HomeKind);
    options.ReadOnStartup = cbReadOnStartup->isChecked();
    options.PromptSave = cbPromptSave->isChecked();
    if (StartupStateItems->checkedId() >= 0)
        options.StartupState = StartupStateItems->checkedId();
    m_host.SetStartupOptions(options);
}

} // namespace lectavo
