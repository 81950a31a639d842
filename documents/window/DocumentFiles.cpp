// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu: new, open, insert, close, save, save as; the close question; the document size
// limit; the window caption.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/core/Errors.h"
#include "components/core/Logging.h"
#include "components/core/TextCodec.h"
#include "components/dialogs/FindDialogs.h"
#include "components/dialogs/PBOpenPreviewDialog.h"
#include "components/dialogs/SaveDialog.h"
#include "components/widgets/TSpeedButton.h"
#include "documents/DocumentRules.h"
#include "documents/formats/FormatsModule.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QStatusBar>

namespace lectavo {

// Creates the document dialogs and connects the File and Edit commands of this subsystem.
void TfrmMain::ConnectDocuments() {
    // The open and save dialogs are made when first used: making Qt's file dialog reads the
    // folder and its file types, which would slow every start.
    PBOpenPreviewDialog1.SetMaker([this] {
        auto *dialog = new TPBOpenPreviewDialog(this);
        dialog->setObjectName(QStringLiteral("PBOpenPreviewDialog1"));
        dialog->SetWordWrap(true);
        dialog->SetScaling(true);
        // Files whose preview is the text the program reads out of them.
        dialog->SetPreviewExtensions(
            {QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("xhtml"),
             QStringLiteral("lvux"), QStringLiteral("pdf"), QStringLiteral("epub"),
             QStringLiteral("docx"), QStringLiteral("odt"), QStringLiteral("md"),
             QStringLiteral("markdown"), QStringLiteral("fb2")});
        dialog->SetInitialDir(FDialogStartDir);
        connect(dialog, &TPBOpenPreviewDialog::Preview, this,
                &TfrmMain::PBOpenPreviewDialog1Preview);
        return dialog;
    });
    SaveDialog1.SetMaker([this] {
        auto *dialog = new TSaveDialog(this);
        dialog->setObjectName(QStringLiteral("SaveDialog1"));
        dialog->SetFilter(QStringLiteral("Text files (*.txt)|*.txt|All files|*.*"));
        dialog->SetInitialDir(FDialogStartDir);
        return dialog;
    });

    // The find dialogs are built when first used: most starts never search.
    FindDialog1.SetMaker([this] {
        auto *dialog = new TFindDialog(this);
        dialog->setObjectName(QStringLiteral("FindDialog1"));
        connect(dialog, &TFindDialog::OnFind, this, [this, dialog] { FindDialog1Find(dialog); });
        return dialog;
    });
    ReplaceDialog1.SetMaker([this] {
        auto *dialog = new TReplaceDialog(this);
        dialog->setObjectName(QStringLiteral("ReplaceDialog1"));
        connect(dialog, &TFindDialog::OnFind, this, [this, dialog] { FindDialog1Find(dialog); });
        connect(dialog, &TReplaceDialog::OnReplace, this, &TfrmMain::ReplaceDialog1Replace);
        return dialog;
    });

    connect(File1, &QMenu::aboutToShow, this, &TfrmMain::File1Click);
    connect(New1, &QAction::triggered, this, &TfrmMain::New1Click);
    connect(Open1, &QAction::triggered, this, &TfrmMain::Open1Click);
    connect(InsertFile1, &QAction::triggered, this, &TfrmMain::InsertFile1Click);
    connect(Close1, &QAction::triggered, this, &TfrmMain::Close1Click);
    connect(Save1, &QAction::triggered, this, &TfrmMain::Save1Click);
    connect(SaveAs1, &QAction::triggered, this, &TfrmMain::SaveAs1Click);
    connect(AutoSave1, &QAction::triggered, this, &TfrmMain::AutoSave1Click);
    for (QAction *a : {Find1, mnuPopupFind, Replace1, mnuPopupReplace})
        connect(a, &QAction::triggered, this, [this, a] { Find1Click(a); });
    for (QAction *a : {RepeatFind1, mnuPopupRepeatFind})
        connect(a, &QAction::triggered, this, &TfrmMain::RepeatFind1Click);

    // Shown in the status bar while a document file is read off the window's thread.
    btnCancelRead = new QPushButton(QStringLiteral("Cancel"), StatusBar1);
    btnCancelRead->setObjectName(QStringLiteral("btnCancelRead"));
    btnCancelRead->setAccessibleName(QStringLiteral("Cancel reading"));
    btnCancelRead->setAccessibleDescription(
        QStringLiteral("Stops reading the document file; the editor keeps its text (Esc)"));
    btnCancelRead->setToolTip(QStringLiteral("Stops reading the document file (Esc)"));
    StatusBar1->addPermanentWidget(btnCancelRead);
    btnCancelRead->hide();
    connect(btnCancelRead, &QPushButton::clicked, this, &TfrmMain::CancelDocumentRead);

    PlusMemo1->SetMaxChars(MaxDocumentChars);
    connect(PlusMemo1, &TPlusMemoU::OnChange, this, &TfrmMain::PlusMemo1Change);
    connect(PlusMemo1, &TPlusMemoU::OnContext, this, &TfrmMain::PlusMemo1Context);

#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TfrmMain::CommitDataRequest,
            Qt::DirectConnection);
#endif
}

void TfrmMain::SetDocumentCaption(const QString &documentName) {
    setWindowTitle(DocumentCaption(TApplication::Title(), documentName));
}

void TfrmMain::ShowNewDocumentStatus() {
    StatusPanel0->ShowMessage(TApplication::Title());
}

// --- The close question -----------------------------------------------------------------------

bool TfrmMain::FormCloseQuery() {
    bool canClose = true;
    // A termination signal ends the program without asking: the unsaved text goes to the
    // recovery copy as the window closes.
    if (HasUnsavedText() && FPromptSave && !m_discardAnswered &&
        !TApplication::TerminationRequested()) {
        const auto answer = QMessageBox::question(
            this, TApplication::Title(), QStringLiteral("Save current content before closing?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            // The text goes to exactly the chosen name; the document keeps its own name.
            if (SaveDialog1->Execute()) {
                if (WriteDocument(SaveDialog1->FileName())) {
                    SetDocumentSaved();
                    SaveRecoveryCopyNow();
                } else
                    canClose = false;
            } else {
                canClose = false;
            }
        } else if (answer != QMessageBox::No) {
            canClose = false; // Cancel, or the box closed without an answer
        }
    }
    if (canClose && FReading)
        btnResetClick();
    return canClose;
}

#ifndef QT_NO_SESSIONMANAGER
void TfrmMain::CommitDataRequest(QSessionManager &manager) {
    if (!SessionCommitData(manager.allowsInteraction()))
        manager.cancel();
    manager.release();
}
#endif

bool TfrmMain::SessionCommitData(bool allowsInteraction) {
    const bool wouldAsk = HasUnsavedText() && FPromptSave && !m_discardAnswered;
    if (!wouldAsk) {
        if (FReading)
            btnResetClick();
        return true;
    }
    // Without a chance to ask, the session must not end over a document the user would have
    // been asked about.
    if (!allowsInteraction)
        return false;
    if (!FormCloseQuery())
        return false;
    // "No" leaves the text modified; the close that ends the session does not ask again.
    if (PlusMemo1->Modified())
        m_discardAnswered = true;
    return true;
}

// --- File menu ----------------------------------------------------------------------------------

void TfrmMain::File1Click() {
    Printselection1->setEnabled(PlusMemo1->SelLength() != 0);
}

void TfrmMain::New1Click() {
    if (!FormCloseQuery())
        return;
    RememberReadingPlace();
    FPlaceFile.clear();
    ClearDocument();
    ShowNewDocumentStatus();
}

void TfrmMain::Open1Click() {
    if (!FormCloseQuery())
        return;
    ShowOpenDialogAs(QStringLiteral("Open"), QStringLiteral("Open document"),
                     QStringLiteral("Choose a text file to open in place of the document; a "
                                    "preview of the file under the cursor is shown"));
    PBOpenPreviewDialog1->SetFilter(DocumentOpenFilter());
    const bool chosen = PBOpenPreviewDialog1->Execute();
    m_previewRead.reset();
    if (!chosen)
        return;
    const QString name = PBOpenPreviewDialog1->FileName();
    // The file is read whole first: the editor keeps its text when it cannot be read, or when
    // the reading is given up.
    const quint64 changes = m_textChanges;
    TOpenedDocument doc;
    if (!ReadDocumentAsked(name, doc))
        return;
    // The text was edited while the file was read: the close question is asked again.
    if (m_textChanges != changes && !FormCloseQuery())
        return;
    RememberReadingPlace();
    LoadDocumentText(doc.Text, doc.Chapters, doc.Parts);
    RememberBook(doc);
    FPlaceFile = name;
    // A document in parts, or in a format the program cannot write, is not bound to its file:
    // Save asks for a name, so the file is never written over with a text it was not read as.
    FDocumentFile = FParts.IsLong() || !doc.Writable ? QString() : name;
    SetDocumentCaption(doc.Title.isEmpty() ? FDocumentFile : doc.Title);
    ReturnToReadingPlace();
}

namespace {

// Files up to this size are read at once: they take no noticeable time (most are plain text).
constexpr qint64 kReadHereMaxBytes = 256 * 1024;

} // namespace

bool TfrmMain::ReadDocumentText(const QString &name, TOpenedDocument &doc, QString *error,
                                const QString &password, bool *needsPassword, bool *cancelled,
                                TReadWhere where) {
    if (needsPassword)
        *needsPassword = false;
    if (cancelled)
        *cancelled = false;
    doc = TOpenedDocument();
    TReadDocumentOptions options;
    options.Password = password;
    TDocumentReadJob job(DocumentReader(), name, options);
    // A long text is cut into parts by the reader's thread too.
    if (where == TReadWhere::rwWorker)
        job.SetCutIntoParts(MaxDocumentChars);
    // One reading at a time runs off the window's thread (the commands that start one wait
    // while it runs); a small file is read at once.
    const bool offThread = where == TReadWhere::rwWorker && !m_documentRead &&
                           (m_readerGiven || QFileInfo(name).size() > kReadHereMaxBytes);
    if (!offThread) {
        job.Run();
    } else {
        // The window goes on while the reader works: it paints, answers a screen reader, and
        // takes Esc or Cancel. The wait ends when the reading ends or is given up, or when the
        // program quits.
        QEventLoop wait;
        connect(&job, &TDocumentReadJob::Finished, &wait, &QEventLoop::quit);
        job.Start();
        m_documentRead = &job;
        BeginDocumentRead(name);
        wait.exec();
        if (!job.IsFinished())
            job.Cancel();
        m_documentRead = nullptr;
        EndDocumentRead();
    }
    if (job.IsCancelled()) {
        qCDebug(lcApp) << "document reading given up:" << name;
        if (cancelled)
            *cancelled = true;
        if (error)
            error->clear();
        return false;
    }
    const TReadDocumentResult &result = job.Result();
    if (!result.Ok) {
        if (needsPassword)
            *needsPassword = result.NeedsPassword;
        if (error)
            *error = result.Error;
        return false;
    }
    doc.Text = result.Text;
    for (const TDocumentChapter &chapter : std::as_const(result.Chapters))
        doc.Chapters.push_back({chapter.Position, chapter.Title});
    doc.Title = result.Info.Title;
    doc.Author = result.Info.Author;
    doc.Cover = result.Info.Cover;
    doc.Writable = CanWriteFormat(result.Format);
    doc.Parts = job.Parts();
    return true;
}

void TfrmMain::BeginDocumentRead(const QString &name) {
    m_statusBeforeRead = StatusPanel0->text();
    StatusPanel0->ShowMessage(QStringLiteral("Reading %1...").arg(QFileInfo(name).fileName()));
    // The commands that would change the document, or read it aloud, wait for the reading.
    m_enabledBeforeRead.clear();
    const QList<QAction *> actions{New1,      Open1,         InsertFile1,
                                   Close1,    Save1,         SaveAs1,
                                   NextPart1, PreviousPart1, mnuChapters->menuAction()};
    for (QAction *a : actions) {
        m_enabledBeforeRead.push_back({a, a->isEnabled()});
        a->setEnabled(false);
    }
    for (QWidget *w :
         QList<QWidget *>{sbtnVCRPlay, sbtnVCRPlayBegin, sbtnVCRPastePlay, sbtnVCRPlaySelection}) {
        m_enabledBeforeRead.push_back({w, w->isEnabled()});
        w->setEnabled(false);
    }
    btnCancelRead->show();
}

void TfrmMain::EndDocumentRead() {
    btnCancelRead->hide();
    for (const auto &[object, enabled] : std::as_const(m_enabledBeforeRead)) {
        if (auto *a = qobject_cast<QAction *>(object))
            a->setEnabled(enabled);
        else if (auto *w = qobject_cast<QWidget *>(object))
            w->setEnabled(enabled);
    }
    m_enabledBeforeRead.clear();
    // What the caret allows now (Play Selection), and the message from before the reading:
    // a document that was read puts its own.
    PlusMemo1SelMove();
    StatusPanel0->ShowMessage(m_statusBeforeRead);
}

void TfrmMain::CancelDocumentRead() {
    if (m_documentRead)
        m_documentRead->Cancel();
}

TDocumentReadJob::TReader TfrmMain::DocumentReader() const {
    return m_readerGiven ? m_documentReader : TDocumentReadJob::TReader(&ReadDocumentFile);
}

void TfrmMain::SetDocumentReader(TDocumentReadJob::TReader reader) {
    m_readerGiven = static_cast<bool>(reader);
    m_documentReader = std::move(reader);
}

bool TfrmMain::ReadDocumentAsked(const QString &name, TOpenedDocument &doc, bool *cancelled) {
    QString error, password;
    bool needsPassword = false, gaveUp = false;
    bool read = ReadDocumentText(name, doc, &error, password, &needsPassword, &gaveUp);
    while (!read && needsPassword && !gaveUp) {
        // The question is asked here, on the window's thread; the reading then starts again.
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("PasswordDialog"));
        ask.setWindowTitle(TApplication::Title());
        ask.setAccessibleName(QStringLiteral("Document password"));
        ask.setAccessibleDescription(QStringLiteral("The password that opens this document"));
        ask.setLabelText(error);
        ask.setTextEchoMode(QLineEdit::Password);
        if (ask.exec() != QDialog::Accepted) {
            gaveUp = true;
            break;
        }
        password = ask.textValue();
        read = ReadDocumentText(name, doc, &error, password, &needsPassword, &gaveUp);
    }
    if (cancelled)
        *cancelled = gaveUp;
    if (!read && !gaveUp)
        TApplication::ShowException(error);
    return read;
}

void TfrmMain::InsertFile1Click() {
    ShowOpenDialogAs(QStringLiteral("Insert File"), QStringLiteral("Insert file"),
                     QStringLiteral("Choose a text file to insert at the caret; a preview of the "
                                    "file under the cursor is shown"));
    PBOpenPreviewDialog1->SetFilter(DocumentOpenFilter());
    const bool chosen = PBOpenPreviewDialog1->Execute();
    m_previewRead.reset();
    if (!chosen)
        return;
    const bool wasEmpty = PlusMemo1->CharCount() == 0;
    TOpenedDocument doc;
    if (!ReadDocumentAsked(PBOpenPreviewDialog1->FileName(), doc))
        return;
    const QString text = InsertFileText(doc.Text);
    // The focus returns to the editor once the dialog is gone, maybe only later.
    if (PlusMemo1->Focused() || focusWidget() == PlusMemo1)
        PlusMemo1->SetSelText(text);
    else
        PlusMemo1->Lines().Add(text);
    if (wasEmpty)
        PlusMemo1->SetModified(false);
}

void TfrmMain::ShowOpenDialogAs(const QString &title, const QString &name,
                                const QString &description) {
    PBOpenPreviewDialog1->SetTitle(title);
    PBOpenPreviewDialog1->setAccessibleName(name);
    PBOpenPreviewDialog1->setAccessibleDescription(description);
}

void TfrmMain::Close1Click() {
    if (!FormCloseQuery())
        return;
    RememberReadingPlace();
    FPlaceFile.clear();
    ClearDocument();
    PlusMemo1->SetModified(false);
    ShowNewDocumentStatus();
}

bool TfrmMain::WriteDocument(const QString &fileName) {
    // Every part of a long document, not only the one on screen.
    QString error;
    if (WriteTextFile(fileName, DocumentText(), &error))
        return true;
    TApplication::ShowException(error);
    return false;
}

void TfrmMain::Save1Click() {
    if (FDocumentFile.isEmpty()) {
        SaveAs1Click();
        return;
    }
    if (WriteDocument(FDocumentFile)) {
        SetDocumentSaved();
        SaveRecoveryCopyNow();
    }
}

void TfrmMain::SaveAs1Click() {
    SaveDialog1->SetFilter(FDocumentFilter);
    // A document not bound to a file (one in parts) is offered its file's name as a document
    // of the program's own, never the file it was read from.
    if (FDocumentFile.isEmpty() && !FPlaceFile.isEmpty()) {
        const QFileInfo source(FPlaceFile);
        SaveDialog1->SetFileName(source.absolutePath() + u'/' + source.completeBaseName() +
                                 QStringLiteral(".lvps"));
    } else {
        SaveDialog1->SetFileName(FDocumentFile);
    }
    if (!SaveDialog1->Execute())
        return;
    const QString chosen = SaveDialog1->FileName();
    const QString name = SaveAsFileName(chosen);
    // The dialog asked about the name as typed; a file under the extended name is not replaced
    // without asking either.
    if (name != chosen && QFileInfo::exists(name) &&
        QMessageBox::question(this, TApplication::Title(),
                              QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                  .arg(QDir::toNativeSeparators(name)),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    FDocumentFile = name;
    QString error;
    if (!WriteTextFile(FDocumentFile, DocumentText(), &error)) {
        // The name is dropped so that Save asks again; the text stays modified.
        FDocumentFile.clear();
        TApplication::ShowException(error);
        return;
    }
    FPlaceFile = FDocumentFile;
    SetDocumentSaved();
    SaveRecoveryCopyNow();
    SetDocumentCaption(FDocumentFile);
}

void TfrmMain::AutoSave1Click() {
    QMessageBox::information(this, TApplication::Title(),
                             QStringLiteral("The content of this document is automatically saved"));
}

void TfrmMain::PBOpenPreviewDialog1Preview(const QString &) {
    // The preview shows the text a document holds. It is read off the window's thread, so the
    // dialog goes on while a large one is read; moving on to another file gives up the reading
    // of the one before. A document too large to read while the user moves through the list is
    // not previewed.
    const QString file = PBOpenPreviewDialog1->PreviewFile();
    m_previewRead.reset();
    PBOpenPreviewDialog1->SetPreviewText(QString());
    constexpr qint64 kMaxPreviewedDocumentBytes = 4 * 1024 * 1024;
    if (QFileInfo(file).size() > kMaxPreviewedDocumentBytes)
        return;
    m_previewRead =
        std::make_unique<TDocumentReadJob>(DocumentReader(), file, TReadDocumentOptions());
    TDocumentReadJob *job = m_previewRead.get();
    connect(job, &TDocumentReadJob::Finished, this, [this, job] {
        if (job == m_previewRead.get() && !job->IsCancelled() && job->Result().Ok &&
            PBOpenPreviewDialog1->PreviewFile() == job->Path())
            PBOpenPreviewDialog1->SetPreviewText(
                job->Result().Text.left(TPBOpenPreviewDialog::kPreviewBytes));
    });
    job->Start();
}

// --- Size limit ---------------------------------------------------------------------------------

// Runs on every change of the text, also the program's own: refreshes the caret-dependent
// buttons and cuts the end of a text that grew beyond the limit, keeping the selection.
void TfrmMain::PlusMemo1Change() {
    ++m_textChanges;
    m_discardAnswered = false;
    PlusMemo1SelMove();
    // Text of an insertion that could never stay was dropped before it reached the editor.
    const qint64 dropped = PlusMemo1->TakeClippedCount();
    const int count = PlusMemo1->CharCount();
    const int cut = LimitCutPosition(PlusMemo1->Model(), MaxDocumentChars);
    if (cut >= count || m_undoing) {
        if (dropped > 0)
            StatusPanel0->ShowMessage(LimitCutNote(dropped));
        return;
    }
    const qint64 removed = count - cut + dropped;
    const int selStart = PlusMemo1->SelStart();
    const int selLength = PlusMemo1->SelLength();
    // The cut is its own edit: Undo brings the end back. It raises this handler again, which
    // then finds nothing to cut.
    PlusMemo1->Model().SetSelection(count, cut);
    PlusMemo1->Model().SetSelText(QString());
    PlusMemo1->SetSelStart(selStart);
    PlusMemo1->SetSelLength(selLength);
    StatusPanel0->ShowMessage(LimitCutNote(removed));
    qCDebug(lcApp) << "text cut at" << cut << "removed" << removed;
}

} // namespace lectavo
