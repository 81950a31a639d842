// SPDX-License-Identifier: GPL-3.0-or-later
// Commands from a command line: the program's own at start-up, or a later start's handed over.

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainFormU.h"
#include "components/core/Errors.h"
#include "components/core/Logging.h"
#include "components/core/TextCodec.h"
#include "components/widgets/TSpeedButton.h"
#include "documents/DocumentRules.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace lectavo {

void TfrmMain::OneInstance1InstanceStarted(const QStringList &args) {
    qCDebug(lcApp) << "processing" << args.size() << "arguments";
    // A request that brings text or reads the clipboard first ends whatever is being spoken, so
    // that nothing of the old reading acts on the new text.
    bool bringsDocument = false;
    bool readsClipboard = false;
    for (const QString &arg : args) {
        const TSwitchKind kind = ParseSwitch(arg).Kind;
        bringsDocument |= kind == swFile || kind == swText || kind == swNone;
        readsClipboard |= kind == swClip;
    }
    if (bringsDocument || readsClipboard)
        StopForOutsideRequest();
    // A request that replaces the whole text never throws away unsaved changes: with PromptSave
    // the close question is asked first (Cancel refuses the request), otherwise the text is kept
    // in the recovery copy and Undo brings it back.
    if ((bringsDocument || (readsClipboard && ClipboardMode() == acClearAndPaste)) &&
        !ConfirmOutsideReplacement()) {
        qCDebug(lcApp) << "request refused: the unsaved text stays";
        return;
    }
    FAfterReading = aaNone;
    FCmdStateGiven = false;
    bool documentTaken = false;
    TSpeedButton *pending = nullptr;
    for (const QString &arg : args) {
        const TSwitch sw = ParseSwitch(arg);
        switch (sw.Kind) {
        case swState:
            FCmdStateGiven = true;
            FCmdState = StateFromSwitch(sw.Value);
            break;
        case swAction:
            FAfterReading = ActionFromSwitch(sw.Value);
            break;
        case swClip:
            pending = sbtnVCRPastePlay;
            break;
        case swFile:
        case swText:
        case swNone: {
            if (documentTaken)
                break;
            // Whether it loads or not, the editor no longer holds the file it held before: a
            // later Save must never write over that file. A loaded document has no file name
            // until the user gives it one.
            const QString name = sw.Kind == swFile ? sw.Value : arg;
            try {
                TOpenedDocument doc;
                doc.Text = sw.Value;
                if (sw.Kind != swText) {
                    QString error;
                    bool cancelled = false;
                    const quint64 changes = TextChanges();
                    if (!ReadDocumentText(name, doc, &error, QString(), nullptr, &cancelled)) {
                        if (!cancelled)
                            throw EError(error);
                        // Given up (Esc, Cancel, the window closing): nothing changes.
                        qCDebug(lcApp) << "command-line document given up";
                        documentTaken = true;
                        break;
                    }
                    // The text was edited while the file was read: it is asked about again.
                    if (TextChanges() != changes && !ConfirmOutsideReplacement()) {
                        documentTaken = true;
                        break;
                    }
                }
                // The file is read: only now is the editor's text replaced, after unsaved text
                // was kept (with the name it had).
                KeepTextForOutsideRequest();
                FDocumentFile.clear();
                RememberReadingPlace();
                // A long text is kept in parts, its first part shown; the status bar says so.
                LoadDocumentText(doc.Text, doc.Chapters, doc.Parts);
                RememberBook(doc);
                if (!doc.Title.isEmpty())
                    SetDocumentCaption(doc.Title);
                FPlaceFile = sw.Kind != swText ? name : QString();
                documentTaken = true;
            } catch (const EError &e) {
                FDocumentFile.clear();
                // The message says why: missing, a folder, not a regular file, too large.
                const QString message = e.message();
                qCDebug(lcApp) << "command-line document failed:" << message;
                StatusPanel0->ShowMessage(message);
                // Shown once the events at hand are handled (at start-up: once the window is
                // up), so that a refused document never goes unnoticed.
                QTimer::singleShot(0, qApp, [message] { TApplication::ShowException(message); });
                if (HasUnsavedText()) {
                    // Unsaved text is never thrown away for a document that did not load: it
                    // stays as it is, unread.
                    break;
                }
                RememberReadingPlace();
                FPlaceFile.clear();
                ClearDocument();
            }
            PlusMemo1->SetModified(false);
            pending = sbtnVCRPlayBegin;
            break;
        }
        }
    }
    // At start-up the note waits until the status bar has its title.
    if (!m_startingUp)
        ShowRecoveryNote();
    if (pending) {
        pending->SetDown(true);
        // A reading that cannot start (no voice, no sound) is reported; the rest of what
        // called here goes on.
        try {
            btnPlayClick(pending);
        } catch (const EError &e) {
            ReleasePlayButtons();
            // Shown once the events at hand are handled (at start-up: once the window is up).
            const QString text = e.message();
            QTimer::singleShot(0, qApp, [text] { TApplication::ShowException(text); });
        }
    }
}

} // namespace lectavo
