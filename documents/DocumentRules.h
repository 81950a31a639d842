// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The document rules that need no window: the size limit, file names, the text Insert File adds,
// the search text of the find dialogs and the window caption. The window's handlers call these.

#include "components/core/TextLimit.h"

#include <QString>

namespace lectavo {

// The most positions (a paragraph break counts two) a document keeps; a break that starts on
// the last kept position is kept whole, so the text may end one position later.
inline constexpr int MaxDocumentChars = 16384;

// True when the last path component has an extension: a "." after the last separator.
bool HasExtension(const QString &fileName);
// The name Save As writes to: the chosen name, with ".lvps" added when it has no extension.
QString SaveAsFileName(const QString &chosen);

// The text Insert File puts in: the file's lines (ended by CR, LF, CR LF or LF CR), each
// followed by CR LF.
QString InsertFileText(const QString &fileText);

// The search text a find dialog opens with. With no selection, the word at the caret; with a
// selection shorter than 64 positions, the selected text; otherwise the dialog's previous text.
QString DialogSearchText(int selLength, const QString &selText, const QString &wordAtCaret,
                         const QString &previous);

// The window caption for a document name: the title alone, or "title: name".
QString DocumentCaption(const QString &title, const QString &documentName);

// The status-bar note after a change pushed text off the end of the document.
QString LimitCutNote(qint64 removed);

} // namespace lectavo
