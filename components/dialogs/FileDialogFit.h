// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

class QFileDialog;

namespace lectavo {

// The smallest size a file dialog opens at: room for the folder's path, the file list's columns
// and the type list beside the preview.
inline constexpr QSize kFileDialogMinimumSize{800, 500};

// The size a file dialog first opens at: its own size hint, at least kFileDialogMinimumSize,
// and never more than the screen's available room.
QSize FirstFileDialogSize(const QSize &hint, const QSize &available);

// Gives dialog its first size, on the screen of its parent. Called when it is shown for the
// first time only: later showings keep the size the user left it at, for as long as it lives.
void GiveFileDialogItsFirstSize(QFileDialog *dialog);

// Closes the name box's completion list: a dialog that ends while the list is open (Enter on a
// typed name) must not leave it on the screen, holding the next key.
void CloseFileNameCompletion(QFileDialog *dialog);

} // namespace lectavo
