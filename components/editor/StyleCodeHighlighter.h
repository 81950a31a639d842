// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QSyntaxHighlighter>

namespace lectavo {

// Shows the editor's style codes as the formatting they switch: 2 bold, 1 italic, 21 underline,
// 3 the highlight colours and 4 the alternative font. The codes stay in the text (they are
// positions like any other character) but are drawn as nothing.
class StyleCodeHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit StyleCodeHighlighter(QTextDocument *doc);
    void SetAltFont(const QFont &f);
    static bool IsStyleCode(QChar c);

protected:
    void highlightBlock(const QString &text) override;

private:
    QFont m_altFont;
};

} // namespace lectavo
