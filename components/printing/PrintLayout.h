// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace lectavo {

// How a printout is laid out. Distances are in inches. A negative LineSpacing is a multiple of
// the printed font's text height, a positive one a distance in inches.
struct TPrintSettings {
    double MarginLeft = 0.75;
    double MarginRight = 0.5;
    double MarginTop = 0.75;
    double MarginBottom = 0.75;
    double LineSpacing = -1.5;
    // True prints the text without the style codes' styles (the codes themselves never print).
    bool PlainText = false;
};

// A paragraph with its style codes taken out: the text to draw and the styled runs in it.
struct TStyledParagraph {
    enum Style : int { Bold = 1, Italic = 2, Underline = 4, Highlight = 8, AltFont = 16 };
    struct Run {
        int Start;  // in Text
        int Length; // in Text
        int Styles; // a mix of Style flags
    };
    QString Text;
    std::vector<Run> Runs;
    // For each character of Text, its position in the paragraph it came from.
    std::vector<int> Source;
};

// Takes the style codes (2 bold, 1 italic, 21 underline, 3 highlight, 4 alternative font) out of
// a paragraph. `styles` holds the styles switched on at the paragraph's start and is left with
// those on at its end, since a style runs on into the next paragraph until switched off.
TStyledParagraph ParseStyleCodes(const QString &paragraph, int &styles);

// Lays a text out in printed pages: black text on white paper in the given font with the style
// codes' styles, each line at a fixed pitch, no header or footer. Lengths are in the pixels of
// the paint device the layout was made for (a printer, a PDF writer or an image).
class TPrintLayout {
public:
    // One printed line: which paragraph, which characters of it (paragraph positions), and where.
    struct Line {
        int Paragraph;
        int Start;  // first character, as a position in the paragraph
        int Length; // characters of the paragraph on this line (style codes included)
        int Page;   // from 0
        double Top; // top of the line on its page, in device pixels from the paper's top edge
    };

    TPrintLayout();
    ~TPrintLayout();
    TPrintLayout(const TPrintLayout &) = delete;
    TPrintLayout &operator=(const TPrintLayout &) = delete;

    // Lays out paragraphs (the text's paragraphs, style codes included) on paper of paperSize
    // device pixels. `device` gives the resolution and the font metrics; it must stay valid while
    // the layout is drawn. altFont is the family the alternative-font style code switches to.
    void Layout(const QStringList &paragraphs, const QFont &font, const QFont &altFont,
                QPaintDevice *device, const QSizeF &paperSize, const TPrintSettings &settings);

    int PageCount() const { return m_pageCount; }
    QSizeF PaperSize() const { return m_paper; }
    // The area inside the margins, in device pixels.
    QRectF TextRect() const { return m_textRect; }
    double LinePitch() const { return m_pitch; }
    double TextHeight() const { return m_textHeight; }
    double Dpi() const { return m_dpi; }
    const std::vector<Line> &Lines() const { return m_lines; }
    // The font as printed: the given font with a point size (a pixel-sized screen font is
    // converted at the screen's resolution), so it prints at its size on every device.
    QFont PrintFont() const { return m_font; }

    // The text printed on a page (from 0), style codes left out, a line break after each line.
    QString PageText(int page) const;

    // Draws one page (from 0) with the painter's origin at the paper's top-left corner: white
    // paper, then the text in black. Does nothing for a page out of range.
    void DrawPage(QPainter &painter, int page) const;

private:
    struct Para {
        std::unique_ptr<QTextLayout> Layout;
        TStyledParagraph Styled;
    };
    std::vector<Para> m_paras;
    std::vector<Line> m_lines;
    // For each line, the paragraph's QTextLine index.
    std::vector<int> m_lineIndex;
    QFont m_font;
    QSizeF m_paper;
    QRectF m_textRect;
    double m_pitch = 0;
    double m_textHeight = 0;
    double m_dpi = 96;
    int m_pageCount = 1;
};

} // namespace lectavo
