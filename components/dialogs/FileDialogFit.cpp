// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/FileDialogFit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>

namespace lectavo {

// Grows the hint to the minimum, then caps it by the screen: a 600x400 hint becomes 800x500, and
// with 1280x440 available it becomes 800x440. An empty available size leaves it uncapped.
QSize FirstFileDialogSize(const QSize &hint, const QSize &available) {
    const QSize wanted = hint.expandedTo(kFileDialogMinimumSize);
    return available.isEmpty() ? wanted : wanted.boundedTo(available);
}

void GiveFileDialogItsFirstSize(QFileDialog *dialog) {
    const QWidget *parent = dialog->parentWidget();
    // The parent's screen comes first so the dialog opens where its owner is; a dialog without a
    // parent falls back to its own screen.
    const QScreen *screen = parent ? parent->screen() : dialog->screen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize();
    dialog->resize(FirstFileDialogSize(dialog->sizeHint(), available));
}

void CloseFileNameCompletion(QFileDialog *dialog) {
    // Every line edit in the dialog is checked, so the name box is found without knowing its name.
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        if (QCompleter *completer = edit->completer()) {
            if (completer->popup())
                completer->popup()->hide();
        }
    }
}

} // namespace lectavo
