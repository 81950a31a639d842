// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/DocumentRules.h"

#include <QDir>

namespace lectavo {

bool HasExtension(const QString &fileName) {
    // The separator is whichever of '/' or '\\' comes last. With neither, lastIndexOf gives -1 and
    // the search starts at 0. Example: "dir.v2/notes" has its slash at 6 and no '.' from 7 on, so
    // it has no extension.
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
            // A CR LF or LF CR pair is one line end, so its second character is skipped. "a\r\nb"
            // and "a\n\rb" both give "a\r\nb\r\n", while "\r\r" counts as two line ends.
            const QChar other = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < n && fileText[i + 1] == other)
                ++i;
        } else {
            out += c;
        }
    }
    // The last line gets CR LF even when the file's text has no final line end. Empty text stays
    // empty.
    if (!out.isEmpty() && !out.endsWith(QStringLiteral("\r\n")))
        out += QStringLiteral("\r\n");
    return out;
}

QString DialogSearchText(int selLength, const QString &selText, const QString &wordAtCaret,
                         const QString &previous) {
    if (selLength == 0)
        return wordAtCaret;
    // A negative length counts by its size: -10 gives the selected text, while 64 or -64 gives the
    // previous text.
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

} // namespace lectavo
