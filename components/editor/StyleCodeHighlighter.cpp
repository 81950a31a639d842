// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/editor/StyleCodeHighlighter.h"

namespace lectavo {

namespace {
enum : int { kBold = 1, kItalic = 2, kUnderline = 4, kHighlight = 8, kAlt = 16 };

int FlagOf(QChar c) {
    switch (c.unicode()) {
    case 2:
        return kBold;
    case 1:
        return kItalic;
    case 21:
        return kUnderline;
    case 3:
        return kHighlight;
    case 4:
        return kAlt;
    default:
        return 0;
    }
}
} // namespace

StyleCodeHighlighter::StyleCodeHighlighter(QTextDocument *doc)
    : QSyntaxHighlighter(doc), m_altFont(QStringLiteral("Monospace")) {}

void StyleCodeHighlighter::SetAltFont(const QFont &f) {
    m_altFont = f;
    rehighlight();
}

bool StyleCodeHighlighter::IsStyleCode(QChar c) {
    return FlagOf(c) != 0;
}

void StyleCodeHighlighter::highlightBlock(const QString &text) {
    // Formatting carries across paragraphs: previousBlockState() is -1 before the first block, so
    // it is clamped to no flags.
    int state = std::max(previousBlockState(), 0);
    // The codes stay in the text as characters, so they are drawn 1 point high and transparent
    // instead of being removed.
    QTextCharFormat hidden;
    hidden.setFontPointSize(1);
    hidden.setForeground(Qt::transparent);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int flag = FlagOf(text[i]);
        if (flag) {
            // XOR makes each code a toggle: a bold code sets bit 1 and a second bold code clears
            // it again, leaving other open styles as they are.
            state ^= flag;
            setFormat(static_cast<int>(i), 1, hidden);
            continue;
        }
        if (state == 0)
            continue;
        QTextCharFormat f;
        if (state & kAlt)
            f.setFontFamilies({m_altFont.family()});
        if (state & kBold)
            f.setFontWeight(QFont::Bold);
        if (state & kItalic)
            f.setFontItalic(true);
        if (state & kUnderline)
            f.setFontUnderline(true);
        if (state & kHighlight) {
            f.setBackground(QColor(Qt::yellow));
            f.setForeground(QColor(Qt::black));
        }
        setFormat(static_cast<int>(i), 1, f);
    }
    // Storing the open flags lets Qt rehighlight the next block when they change, so an unclosed
    // code formats the paragraphs below it.
    setCurrentBlockState(state);
}

} // namespace lectavo
