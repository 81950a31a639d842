// SPDX-License-Identifier: GPL-3.0-or-later
// The Edit menu and the editor's popup menu.

#include "app/MainFormU.h"

#include <QAction>
#include <QKeyEvent>
#include <utility>

namespace lectavo {

// Refreshes the enabled state when the Edit menu or the popup menu opens, and before a
// shortcut is tested.
void TfrmMain::Edit1Click() {
    const bool selection = PlusMemo1->SelLength() != 0;
    Cut1->setEnabled(selection);
    Copy1->setEnabled(selection);
    Undo1->setEnabled(PlusMemo1->CanUndo());
    Redo1->setEnabled(PlusMemo1->CanRedo());
    mnuPopupCut->setEnabled(Cut1->isEnabled());
    mnuPopupCopy->setEnabled(Copy1->isEnabled());
    mnuPopupUndo->setEnabled(Undo1->isEnabled());
    mnuPopupRedo->setEnabled(Redo1->isEnabled());
}

// Undo is not subject to the size limit: undoing the cut that followed an edit brings the end
// back, and undoing the edit then returns to the text before it.
void TfrmMain::Undo1Click() {
    const bool wasUndoing = std::exchange(m_undoing, true);
    PlusMemo1->Undo();
    m_undoing = wasUndoing;
}
void TfrmMain::Redo1Click() {
    PlusMemo1->Redo();
}

void TfrmMain::Cut1Click() {
    if (PlusMemo1->SelLength() != 0)
        FOwnCopy = true;
    PlusMemo1->CutToClipboard();
}

void TfrmMain::Copy1Click() {
    PlusMemo1->CopyToClipboard();
    if (PlusMemo1->SelLength() != 0)
        FOwnCopy = true;
}

void TfrmMain::Paste1Click() {
    PlusMemo1->PasteFromClipboard();
}

// Hands the editor a Delete key: the selection, or else the character after the caret, goes.
void TfrmMain::Clear1Click() {
    PlusMemo1->KeyDown(Qt::Key_Delete, Qt::NoModifier);
}

void TfrmMain::Selectall1Click() {
    PlusMemo1->SelectAll();
}

// Empties the text as one edit that can be undone.
void TfrmMain::ClearAll1Click() {
    PlusMemo1->SelectAll();
    PlusMemo1->SetSelText(QString());
}

} // namespace lectavo
