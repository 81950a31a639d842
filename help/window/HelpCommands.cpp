// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu of the main window: the help window, the printable manual, the sample documents
// that are loaded and read at once, the web site and the About box.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/core/Errors.h"
#include "components/core/TextCodec.h"
#include "components/widgets/TSpeedButton.h"
#include "help/HelpCore.h"
#include "help/HelpWindow.h"
#include "help/NewAbout.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QUrl>

namespace lectavo {

void TfrmMain::ConnectHelp() {
    connect(Content1, &QAction::triggered, this, &TfrmMain::Content1Click);
    connect(mnuHelpPrintableManual, &QAction::triggered, this,
            &TfrmMain::mnuHelpPrintableManualClick);
    for (QAction *item : std::as_const(SampleItems))
        connect(item, &QAction::triggered, this, [this, item] { mnuSamplesClick(item); });
    connect(mnuHelpWebSite, &QAction::triggered, this, &TfrmMain::mnuHelpWebSiteClick);
    connect(About1, &QAction::triggered, this, &TfrmMain::About1Click);
}

void TfrmMain::Content1Click() {
    QString error;
    if (!ShowHelp(this, FProgramDir, &error))
        TApplication::ShowException(error);
}

void TfrmMain::mnuHelpPrintableManualClick() {
    // Whether a browser took the page is not examined: a failure shows nothing.
    QDesktopServices::openUrl(QUrl::fromLocalFile(PrintableManualFile(FProgramDir)));
}

void TfrmMain::mnuSamplesClick(QObject *sender) {
    const auto *item = qobject_cast<QAction *>(sender);
    if (!item)
        return;
    bool isTag = false;
    const int tag = item->data().toInt(&isTag);
    const QString file = isTag ? SampleFile(FProgramDir, tag) : QString();
    if (file.isEmpty())
        return;
    if (FReading)
        btnResetClick();
    // The editor keeps its text when the sample cannot be read: the file is read whole first.
    QString text, error;
    if (!ReadTextFile(file, text, &error)) {
        TApplication::ShowException(error);
        return;
    }
    RememberReadingPlace();
    FPlaceFile.clear();
    LoadDocumentText(text);
    FDocumentFile.clear();
    SetDocumentCaption(QString());
    sbtnVCRPlay->SetDown(true);
    btnPlayClick(sbtnVCRPlay);
}

void TfrmMain::mnuHelpWebSiteClick() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebSiteAddress)));
}

void TfrmMain::About1Click() {
    // A new box each time, freed when it closes, whatever happens while it is shown. Should the
    // window go first, it takes the box with it, and the pointer knows.
    QPointer<TfrmAbout> box = new TfrmAbout(this);
    struct Free {
        QPointer<TfrmAbout> &box;
        ~Free() { delete box.data(); }
    } release{box};
    box->setWindowTitle(AboutCaption(TApplication::Title()));
    box->lblVersion->setText(AboutVersionLine(TApplication::Title(), FVersion));
    box->exec();
}

} // namespace lectavo
