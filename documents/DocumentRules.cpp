// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentRules.h"

#include "PlusMemoText.h"

#include <QDir>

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

bool HasExtension(const QString &fileName) {
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return fileName.indexOf(u'.', slash + 1) >= 0;
}

QString SaveAsFileName(const QString &chosen) {
    return HasExtension(chosen) ? chosen : chosen + QStringLiteral(".lvps");
}

QString InsertFileText(const QString &fileText) {
    QString out;
    out.reserve(fileText.size() + 2);
    const qsizetype n = fileText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fileText[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            const QChar other = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < n && fileText[i + 1] == other)
                ++i;
        } else {
            out += c;
        }
    }
    if (!out.isEmpty() && !out.endsWith(QStringLiteral("\r\n")))
        out += QStringLiteral("\r\n");
    return out;
}

QString DialogSearchText(int selLength, const QString &selText, const QString &wordAtCaret,
                         const QString &previous) {
    if (selLength == 0)
        return wordAtCaret;
    if (std::abs(selLength) < 64)
        return selText;
    return previous;
}

QString DocumentCaption(const QString &title, const QString &documentName) {
    if (documentName.isEmpty())
        return title;
    return title + QStringLiteral(": ") + documentName;
}

QString LimitCutNote(qint64 removed) {
    if (removed == 1)
        return QStringLiteral("1 character at the end was removed; Undo brings it back");
    return QStringLiteral("%1 characters at the end were removed; Undo brings them back")
        .arg(removed);
}

QString LongFileNote(const QString &fileName, qint64 total, qint64 kept) {
    return QStringLiteral("The file %1 has %2 characters; a document keeps at most %3, so only the "
                          "first %4 were loaded. The document is not bound to that file: Save "
                          "asks for a new name, so the file itself stays as it is.")
        .arg(QDir::toNativeSeparators(fileName))
        .arg(total)
        .arg(MaxDocumentChars)
        .arg(kept);
}

} // namespace lectavo
