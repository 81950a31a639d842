// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/TextLimit.h"

#include "components/core/PlusMemoText.h"

namespace lectavo {

int LimitCutPosition(const TPlusMemoText &text, int limit) {
    const int count = text.CharCount();
    if (count <= limit)
        return count;
    // The LF of a break stands one position after its CR; the break is kept whole.
    if (text.CharAt(limit) == u'\n' && text.CharAt(limit - 1) == u'\r')
        return limit + 1;
    // Never leave the first half of a surrogate pair at the end.
    if (limit > 0 && text.CharAt(limit).isLowSurrogate() &&
        text.CharAt(limit - 1).isHighSurrogate())
        return limit - 1;
    return limit;
}

TClipResult ClipToLimit(const QString &text, qint64 limit, bool wholeTextBreaks) {
    TClipResult r;
    const qsizetype n = text.size();
    qsizetype keepUnits = n;
    qint64 pos = 0;
    const bool limited = limit >= 0;
    bool cutFound = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        qsizetype units = 1;
        int positions = 1;
        if (c == u'\r') {
            positions = 2;
            if (i + 1 < n && text[i + 1] == u'\n')
                units = 2;
        } else if (c == u'\n' && wholeTextBreaks) {
            positions = 2;
            if (i + 1 < n && text[i + 1] == u'\r')
                units = 2;
        } else if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            positions = 2;
            units = 2;
        }
        // An item (character, pair or break) is kept when it starts before the limit; a pair
        // that would end past it is dropped instead, so the kept text never exceeds the limit
        // except by the LF of a break.
        if (limited && !cutFound) {
            const bool pair = positions == 2 && c != u'\r' && c != u'\n';
            if (pos >= limit || (pair && pos + 2 > limit)) {
                cutFound = true;
                keepUnits = i;
                r.Kept = pos;
            }
        }
        pos += positions;
        i += units;
    }
    r.Total = pos;
    if (!cutFound)
        r.Kept = pos;
    r.Text = keepUnits == n ? text : text.left(keepUnits);
    return r;
}

} // namespace lectavo
