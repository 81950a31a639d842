// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/printing/PrintLayout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextCharFormat>
#include <algorithm>
#include <cmath>

namespace lectavo {

namespace {

// Turns paragraphs with inline style-code characters into printable pages. ParseStyleCodes strips
// the codes out and records styled runs. Layout wraps each paragraph in a QTextLayout at the
// text-area width, records every wrapped line with its offsets into the source text, then gives
// the lines pages and tops at a fixed pitch. DrawPage and PageText read the lines of one page
// back. Style state carries across paragraph boundaries because Layout passes one styles variable
// to every ParseStyleCodes call. StyleOfCode maps each of five control characters to one style bit
// and every other character to 0.
int StyleOfCode(QChar c) {
    switch (c.unicode()) {
    case 2:
        return TStyledParagraph::Bold;
    case 1:
        return TStyledParagraph::Italic;
    case 21:
        return TStyledParagraph::Underline;
    case 3:
        return TStyledParagraph::Highlight;
    case 4:
        return TStyledParagraph::AltFont;
    default:
        return 0;
    }
}

// The colour highlighted text is printed on: the editor's highlight, a pale yellow on paper.
const QColor kHighlightPaper(0xFF, 0xFF, 0x80);

// A screen font sized in pixels gets the point size it has on the screen.
QFont WithPointSize(QFont font) {
    // A font that already has a point size is returned unchanged; only pixel-sized fonts are
    // converted.
    if (font.pointSizeF() > 0)
        return font;
    // Without a screen 96 dpi is assumed, and a font with neither size is taken as 13 px. Example:
    // 16 px at 96 dpi gives 16 * 72 / 96 = 12 pt.
    double dpi = 96;
    if (const QScreen *s = QGuiApplication::primaryScreen())
        dpi = s->logicalDotsPerInchY();
    const int px = font.pixelSize() > 0 ? font.pixelSize() : 13;
    font.setPointSizeF(px * 72.0 / dpi);
    return font;
}

} // namespace

// Each code character toggles its bit in styles and is left out of Text. Source[k] is the index in
// paragraph of Text[k]. Consecutive characters with the same nonzero styles extend one run, and
// unstyled characters make no run. Example, with B as the bold code: "aBbcBd" gives Text "abcd",
// Source {0,2,3,5} and one run {Start 1, Length 2, Bold}.
TStyledParagraph ParseStyleCodes(const QString &paragraph, int &styles) {
    TStyledParagraph out;
    out.Text.reserve(paragraph.size());
    out.Source.reserve(static_cast<size_t>(paragraph.size()));
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        const int code = StyleOfCode(paragraph[i]);
        if (code) {
            styles ^= code;
            continue;
        }
        const int at = static_cast<int>(out.Text.size());
        if (styles != 0) {
            // The adjacency check stops a run from reaching across characters that had other
            // styles in between.
            if (!out.Runs.empty() && out.Runs.back().Styles == styles &&
                out.Runs.back().Start + out.Runs.back().Length == at)
                ++out.Runs.back().Length;
            else
                out.Runs.push_back({at, 1, styles});
        }
        out.Text += paragraph[i];
        out.Source.push_back(static_cast<int>(i));
    }
    return out;
}

TPrintLayout::TPrintLayout() = default;
TPrintLayout::~TPrintLayout() = default;

void TPrintLayout::Layout(const QStringList &paragraphs, const QFont &font, const QFont &altFont,
                          QPaintDevice *device, const QSizeF &paperSize,
                          const TPrintSettings &settings) {
    // Every call rebuilds the whole layout from scratch.
    m_paras.clear();
    m_lines.clear();
    m_lineIndex.clear();
    m_font = WithPointSize(font);
    m_paper = paperSize;
    // Horizontal margins use the X dpi and vertical ones the Y dpi; m_dpi keeps only the Y value.
    const double dpiX = device->logicalDpiX();
    const double dpiY = device->logicalDpiY();
    m_dpi = dpiY;

    // The area inside the margins; never narrower or lower than a tenth of an inch, so that
    // margins larger than the paper still give every line a place.
    const double left = settings.MarginLeft * dpiX;
    const double top = settings.MarginTop * dpiY;
    const double width =
        std::max(paperSize.width() - left - settings.MarginRight * dpiX, dpiX / 10);
    const double height =
        std::max(paperSize.height() - top - settings.MarginBottom * dpiY, dpiY / 10);
    m_textRect = QRectF(left, top, width, height);

    const QFontMetricsF metrics(m_font, device);
    m_textHeight = metrics.height();
    // Negative LineSpacing is a multiple of the font height, positive is inches, and zero is
    // single spacing. Example: -1.5 with a 50 px font height gives 75 px; 0.25 at 600 dpi gives
    // 150 px.
    if (settings.LineSpacing < 0)
        m_pitch = -settings.LineSpacing * m_textHeight;
    else if (settings.LineSpacing > 0)
        m_pitch = settings.LineSpacing * dpiY;
    else
        m_pitch = m_textHeight;

    QTextOption option;
    // Wrapping breaks at words, and anywhere inside a word too long for the line. Tab stops fall
    // every eight spaces.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(metrics.horizontalAdvance(u' ') * 8);

    int styles = 0;
    for (int p = 0; p < paragraphs.size(); ++p) {
        Para para;
        para.Styled = ParseStyleCodes(paragraphs[p], styles);
        // PlainText drops the runs only after parsing, so the codes are still removed and the
        // style state still advances into the next paragraph.
        if (settings.PlainText)
            para.Styled.Runs.clear();
        para.Layout = std::make_unique<QTextLayout>(para.Styled.Text, m_font, device);
        para.Layout->setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (const auto &run : para.Styled.Runs) {
            QTextCharFormat f;
            // Styled runs are forced to black ink. Highlight adds no format here; DrawPage paints
            // it as a background instead.
            f.setForeground(QColor(Qt::black));
            if (run.Styles & TStyledParagraph::AltFont)
                f.setFontFamilies({altFont.family()});
            if (run.Styles & TStyledParagraph::Bold)
                f.setFontWeight(QFont::Bold);
            if (run.Styles & TStyledParagraph::Italic)
                f.setFontItalic(true);
            if (run.Styles & TStyledParagraph::Underline)
                f.setFontUnderline(true);
            formats.append({run.Start, run.Length, f});
        }
        para.Layout->setFormats(formats);
        para.Layout->beginLayout();
        const int sourceLength = static_cast<int>(paragraphs[p].size());
        for (;;) {
            QTextLine line = para.Layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // Every line sits at its layout's origin, so DrawPage alone decides its place on the
            // page through the origin it passes to draw.
            line.setPosition(QPointF(0, 0));
            const int first = line.textStart();
            // A line's Start is an offset into the source text, codes included. The first line
            // starts at 0 so that leading codes belong to it. Later lines map their first visible
            // character through Source, and a line starting past the end of the text maps to the
            // source length. Each new line sets the Length of the previous line from the same
            // paragraph, and the last line keeps everything up to sourceLength.
            const int start = line.lineNumber() == 0 ? 0
                              : first < para.Styled.Text.size()
                                  ? para.Styled.Source[static_cast<size_t>(first)]
                                  : sourceLength;
            if (!m_lines.empty() && m_lines.back().Paragraph == p)
                m_lines.back().Length = start - m_lines.back().Start;
            m_lines.push_back({p, start, sourceLength - start, 0, 0});
            // m_lineIndex runs parallel to m_lines and holds each line's number within its
            // paragraph's QTextLayout, for lineAt.
            m_lineIndex.push_back(line.lineNumber());
        }
        para.Layout->endLayout();
        m_paras.push_back(std::move(para));
    }

    // Every page holds as many lines as fit at the pitch, the last one's text height included.
    const int perPage = height < m_textHeight
                            ? 1
                            : 1 + static_cast<int>(std::floor((height - m_textHeight) / m_pitch));
    // Lines fill pages in order, regardless of where paragraphs end. Example: height 9000 px, text
    // height 100 and pitch 150 give 1 + floor(8900 / 150) = 60 lines per page. Line n goes to page
    // n / perPage, so Page never decreases along m_lines, which DrawPage's binary search depends
    // on.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int n = static_cast<int>(i);
        m_lines[i].Page = n / perPage;
        m_lines[i].Top = top + (n % perPage) * m_pitch;
    }
    // Text with no lines still counts as one blank page.
    m_pageCount = m_lines.empty() ? 1 : m_lines.back().Page + 1;
}

// Gives the visible text of each line on the page, without codes, each followed by a newline. A
// page with no lines gives an empty string.
QString TPrintLayout::PageText(int page) const {
    QString text;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].Page != page)
            continue;
        const Para &para = m_paras[static_cast<size_t>(m_lines[i].Paragraph)];
        const QTextLine line = para.Layout->lineAt(m_lineIndex[i]);
        text += QStringView(para.Styled.Text).mid(line.textStart(), line.textLength());
        text += u'\n';
    }
    return text;
}

void TPrintLayout::DrawPage(QPainter &painter, int page) const {
    // Out-of-range pages draw nothing, not even the white paper.
    if (page < 0 || page >= m_pageCount)
        return;
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), m_paper), Qt::white);
    painter.setPen(QColor(Qt::black));
    painter.setBrush(Qt::NoBrush);
    // lower_bound finds the page's first line, which works only because lines are sorted by page.
    const auto first = std::lower_bound(m_lines.begin(), m_lines.end(), page,
                                        [](const Line &l, int pg) { return l.Page < pg; });
    for (auto it = first; it != m_lines.end() && it->Page == page; ++it) {
        const size_t i = static_cast<size_t>(it - m_lines.begin());
        const Para &para = m_paras[static_cast<size_t>(it->Paragraph)];
        const QTextLine line = para.Layout->lineAt(m_lineIndex[i]);
        const QPointF origin(m_textRect.left(), it->Top);
        // Highlighted runs get their paper colour behind the text.
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        for (const auto &run : para.Styled.Runs) {
            if (!(run.Styles & TStyledParagraph::Highlight))
                continue;
            const int a = std::max(run.Start, lineStart);
            const int b = std::min(run.Start + run.Length, lineEnd);
            if (a >= b)
                continue;
            const double x1 = line.cursorToX(a);
            const double x2 = line.cursorToX(b);
            // min and abs keep the rectangle valid when x2 lies left of x1. The highlight is
            // painted before the line so the text draws on top of it.
            painter.fillRect(
                QRectF(origin.x() + std::min(x1, x2), origin.y(), std::abs(x2 - x1), line.height()),
                kHighlightPaper);
        }
        line.draw(&painter, origin);
    }
    painter.restore();
}

} // namespace lectavo
