// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Cutting a text so that it keeps at most a given number of editor positions (a paragraph break
// counts two), without splitting a break or a character: the text model's own arithmetic, used
// by the editor for what is put into it and by the document rules for the document limit.

#include <QString>

namespace lectavo {

class TPlusMemoText;

// Where the text must be cut so that it keeps at most `limit` positions: `limit`, or one more
// when position `limit` is the LF of a break, or one less when position `limit` is the second
// half of a surrogate pair (a character is never split). Returns CharCount() or more when the
// text is within the limit.
int LimitCutPosition(const TPlusMemoText &text, int limit);

// What ClipToLimit found.
struct TClipResult {
    QString Text;     // the kept beginning of the text, in its own line-end form
    qint64 Total = 0; // positions of the whole text
    qint64 Kept = 0;  // positions of Text
    bool Clipped() const { return Kept < Total; }
};

// The beginning of `text` that a document of at most `limit` positions keeps, cut by the same
// rule as LimitCutPosition (a break or a character that starts before `limit` is kept whole).
// With wholeTextBreaks each CR, LF, CR LF and LF CR is a break (a file or a whole text);
// otherwise only CR and CR LF are (text put in at the caret; a lone LF stays a character).
// A negative limit keeps everything.
TClipResult ClipToLimit(const QString &text, qint64 limit, bool wholeTextBreaks);

} // namespace lectavo
