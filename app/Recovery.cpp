// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery copy of unsaved text: kept while the document has unsaved changes, brought back
// at the next start, and the place where text replaced by a request from outside is kept.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/core/Logging.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace lectavo {

namespace {
// Quiet time after the last change before the copy is written.
constexpr int kRecoveryDelayMs = 2000;
} // namespace

void TfrmMain::ConnectRecovery() {
    QPointer<TfrmMain> self(this);
    m_recoveryWriter = std::make_unique<TRecoveryWriter>([self](bool ok, const QString &error) {
        if (ok)
            return;
        // Reported on the user-interface thread; the next change tries again.
        QMetaObject::invokeMethod(
            qApp,
            [self, error] {
                if (self && self->StatusPanel0)
                    self->StatusPanel0->ShowMessage(
                        QStringLiteral("Your unsaved text could not be kept: ") + error);
            },
            Qt::QueuedConnection);
        qCWarning(lcApp) << "recovery copy not written:" << error;
    });
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setSingleShot(true);
    m_recoveryTimer->setInterval(kRecoveryDelayMs);
    connect(m_recoveryTimer, &QTimer::timeout, this, [this] {
        const TRecoveryContent content = RecoveryContent();
        if (!m_recoveryTakenOver && !content.Unsaved)
            return;
        m_recoveryWriter->WriteLater(content);
    });
    // Started by the first change of a burst and not restarted by the ones after it, so that
    // during steady typing the copy is never more than the delay behind.
    connect(PlusMemo1, &TPlusMemoU::OnChange, this, [this] {
        if (!m_recoveryTimer->isActive())
            m_recoveryTimer->start();
    });
}

TRecoveryContent TfrmMain::RecoveryContent() const {
    TRecoveryContent content;
    if (HasUnsavedText())
        content.Unsaved = TRecoveredText{FDocumentFile, DocumentText()};
    content.Kept = m_keptText;
    return content;
}

bool TfrmMain::SaveRecoveryCopyNow() {
    if (!m_recoveryWriter || m_recoveryWriter->Path().isEmpty())
        return true;
    m_recoveryTimer->stop();
    const TRecoveryContent content = RecoveryContent();
    if (!m_recoveryTakenOver && !content.Unsaved)
        return true; // the last run's copy stays until this run has read it
    QString error;
    if (m_recoveryWriter->WriteNow(content, &error))
        return true;
    qCWarning(lcApp) << "recovery copy not written:" << error;
    StatusPanel0->ShowMessage(QStringLiteral("Your unsaved text could not be kept: ") + error);
    return false;
}

void TfrmMain::WaitForRecoveryCopy() {
    if (m_recoveryWriter)
        m_recoveryWriter->Wait();
}

void TfrmMain::RestoreRecoveryCopy() {
    QString error;
    const TRecoveryContent last = TRecoveryFile(RecoveryFilePath()).Read(&error);
    if (!error.isEmpty())
        qCWarning(lcApp) << "recovery copy not read:" << error;
    m_recoveryTakenOver = error.isEmpty();
    // The text that was unsaved at the end of the last run; when only a replaced text was
    // left (the program died right after a request from outside), that one.
    const std::optional<TRecoveredText> text = last.Unsaved ? last.Unsaved : last.Kept;
    if (last.Unsaved && last.Kept)
        m_keptText = last.Kept; // still kept until this run's close
    if (!text || text->Text.isEmpty())
        return;
    LoadDocumentText(text->Text);
    PlusMemo1->SetModified(true);
    // A text in parts is not bound to a file: Save asks for a name.
    FDocumentFile = FParts.IsLong() ? QString() : text->DocumentFile;
    SetDocumentCaption(FDocumentFile);
    m_recoveryNote = QStringLiteral("Your unsaved text from last time was restored");
    qCDebug(lcApp) << "unsaved text restored from" << RecoveryFilePath();
}

bool TfrmMain::ConfirmOutsideReplacement() {
    if (!HasUnsavedText() || m_discardAnswered)
        return true;
    if (FPromptSave && !m_startingUp && !TApplication::TerminationRequested()) {
        if (!FormCloseQuery())
            return false;
        // "No": the user gave the text up; it is not asked about again.
        if (HasUnsavedText())
            m_discardAnswered = true;
        return true;
    }
    // Without the question the text is kept just before it is replaced, so a request that
    // replaces nothing after all (a file that cannot be read) keeps nothing.
    return true;
}

void TfrmMain::KeepTextForOutsideRequest() {
    if (!HasUnsavedText() || m_discardAnswered)
        return;
    m_keptText = TRecoveredText{FDocumentFile, DocumentText()};
    // Written at once, as the only text in the copy: whatever replaces it is not unsaved yet.
    m_recoveryTimer->stop();
    QString error;
    TRecoveryContent content;
    content.Kept = m_keptText;
    if (!m_recoveryWriter->WriteNow(content, &error)) {
        qCWarning(lcApp) << "recovery copy not written:" << error;
        m_recoveryNote = QStringLiteral("Your unsaved text could not be kept: ") + error;
    } else {
        m_recoveryNote =
            QStringLiteral("Your previous text is kept in %1 (Edit > Undo brings it back)")
                .arg(QDir::toNativeSeparators(RecoveryFilePath()));
    }
    m_recoveryTakenOver = true;
    // The replacement is an edit of its own, never merged with the typing before it.
    PlusMemo1->Model().BreakUndoGroup();
}

void TfrmMain::ShowRecoveryNote() {
    if (m_recoveryNote.isEmpty())
        return;
    StatusPanel0->ShowMessage(m_recoveryNote);
    m_recoveryNote.clear();
}

} // namespace lectavo
