// SPDX-License-Identifier: GPL-3.0-or-later
// Find, Repeat Find and Replace over the main editor, through the modeless find dialogs.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/dialogs/FindDialogs.h"
#include "documents/DocumentRules.h"

#include <QAction>
#include <QMessageBox>

namespace lectavo {

// Opens the Find dialog (Find commands) or the Replace dialog (Replace commands) with the word
// at the caret or a short selection as its search text.
void TfrmMain::Find1Click(QAction *sender) {
    TFindDialog *dialog = sender == Find1 || sender == mnuPopupFind
                              ? FindDialog1.get()
                              : static_cast<TFindDialog *>(ReplaceDialog1.get());
    dialog->SetFindText(DialogSearchText(PlusMemo1->SelLength(), PlusMemo1->SelText(),
                                         PlusMemo1->WordAtCaret(), dialog->FindText()));
    dialog->Execute();
}

// Searches from the caret with the dialog's text and options. A match is selected in the
// editor; no match says so and closes the dialog.
void TfrmMain::FindDialog1Find(TFindDialog *sender) {
    if (PlusMemo1->FindTxt(sender->FindText(), sender->Down(), sender->WholeWord(),
                           sender->MatchCase())) {
        PlusMemo1->SetFocus();
        PlusMemo1->ScrollInView();
    } else {
        QMessageBox::information(sender->isVisible() ? static_cast<QWidget *>(sender) : this,
                                 TApplication::Title(), QStringLiteral("Search string not found"));
        sender->CloseDialog();
    }
    activateWindow();
    if (FindDialog1.IsMade() && sender == FindDialog1.get()) {
        RepeatFind1->setEnabled(true);
        mnuPopupRepeatFind->setEnabled(true);
    }
}

// The Find dialog's last search again, even when that dialog is closed.
void TfrmMain::RepeatFind1Click() {
    FindDialog1Find(FindDialog1);
}

// Replace puts the replacement text in place of the selection (or at the caret). Replace All
// replaces every match from the caret to the end of the text; the caret ends after each
// replacement, so replaced text is never searched again.
void TfrmMain::ReplaceDialog1Replace() {
    TReplaceDialog *dialog = ReplaceDialog1;
    if (dialog->ReplaceAll()) {
        // One edit for every match: one change to the document (and one cut at the size limit),
        // one redraw, one Undo. A search or replacement text with a line break is replaced one
        // match at a time.
        if (PlusMemo1->ReplaceAll(dialog->FindText(), dialog->ReplaceText(), dialog->WholeWord(),
                                  dialog->MatchCase()) < 0) {
            while (PlusMemo1->FindTxt(dialog->FindText(), true, dialog->WholeWord(),
                                      dialog->MatchCase()))
                PlusMemo1->SetSelText(dialog->ReplaceText());
        }
    } else {
        PlusMemo1->SetSelText(dialog->ReplaceText());
    }
    activateWindow();
    RepeatFind1->setEnabled(true);
    mnuPopupRepeatFind->setEnabled(true);
}

// The editor reports clicks on text that carries a context (a link). The link highlighter is
// detached at start-up and the editor has no keywords, so no text carries one: nothing to do.
void TfrmMain::PlusMemo1Context(int, int, int) {}

} // namespace lectavo
