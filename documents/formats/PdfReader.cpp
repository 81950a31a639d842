// SPDX-License-Identifier: GPL-3.0-or-later
// PDF through poppler's Qt binding. poppler gives the words of a page and the lines they form;
// the order they are read in, the paragraphs and what is left out are decided here from the
// layout:
// - the lines of a page are ordered column by column: a gutter that no line (or only a few
//   spanning ones, a title) crosses splits the page, and lines spanning it separate the rows of
//   columns;
// - running headers and footers (the same text, digits aside, at the top or bottom of several
//   pages) and bare page numbers there are left out;
// - notes at the foot of a page (lines from the first that begins with the small raised mark of
//   a note referred to, standing apart from the text above) and the references to them (small
//   raised numbers or signs right after a word) are left out;
// - a paragraph ends where the next line is further down than the line spacing, is indented,
//   or has another size; otherwise lines join with a blank, and a word hyphenated at a line end
//   is joined again;
// - the outline's entries, if any, are the chapters.
#include "documents/formats/FormatReaders.h"

#include <QHash>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <poppler-qt6.h>

namespace lectavo::formats {

namespace {

struct TPdfLine {
    QString Text;
    QRectF Box;
    double Height = 0; // the words' height: the size of the type
    int Page = 0;      // from 0
    // The column the line was ordered in.
    double ColumnLeft = 0, ColumnRight = 0;
    double Pitch = 0; // the column's usual distance from one line's top to the next
    int ColumnLines = 0;
    // A note's mark in small raised type that began the line (taken off its text), or the
    // line's whole text when it is only such a mark.
    QString NoteMark;
};

void QuietPoppler(const QString &, const QVariant &) {}

double Median(std::vector<double> values, double fallback) {
    if (values.empty())
        return fallback;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A note's mark: a number or a sign of up to three characters.
bool IsNoteMarkText(const QString &text) {
    static const QRegularExpression mark(
        QStringLiteral("^(\\d{1,3}|[*\\x{2020}\\x{2021}\\x{00A7}]{1,3})$"));
    return mark.match(text).hasMatch();
}

struct TWord {
    QString Text;
    QRectF Box;
    bool SpaceAfter = false;
};

// The lines of a page as poppler groups its words. A note's mark set small and raised after a
// word (a note reference) is left out of the text and noted in `refs`; one that begins a line
// is taken off it and noted in the line's NoteMark.
std::vector<TPdfLine> PageLines(const Poppler::Page &page, int pageIndex, qint64 &words,
                                QSet<QString> &refs) {
    std::vector<TPdfLine> lines;
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes = page.textList();
    words += static_cast<qint64>(boxes.size());
    std::vector<TWord> line;
    auto finish = [&] {
        if (line.empty())
            return;
        std::vector<double> heights, bottoms;
        for (const TWord &w : line) {
            heights.push_back(w.Box.height());
            bottoms.push_back(w.Box.bottom());
        }
        const double height = Median(heights, 0);
        const double bottom = Median(bottoms, 0);
        auto smallRaised = [&](const TWord &w) {
            return w.Box.height() < height * 0.8 && w.Box.bottom() < bottom - height * 0.15 &&
                   IsNoteMarkText(w.Text);
        };
        TPdfLine out;
        std::vector<double> kept;
        for (size_t i = 0; i < line.size(); ++i) {
            const TWord &w = line[i];
            if (line.size() > 1 && i == 0 && smallRaised(w)) {
                out.NoteMark = w.Text;
            } else if (i > 0 && !line[i - 1].SpaceAfter && smallRaised(w) &&
                       !line[i - 1].Text.back().isDigit()) {
                refs.insert(w.Text);
                if (w.SpaceAfter && !out.Text.endsWith(u' '))
                    out.Text += u' ';
            } else {
                out.Text += w.Text;
                if (w.SpaceAfter)
                    out.Text += u' ';
                kept.push_back(w.Box.height());
            }
            out.Box = out.Box.isNull() ? w.Box : out.Box.united(w.Box);
        }
        line.clear();
        out.Text = out.Text.trimmed();
        if (out.Text.isEmpty())
            return;
        if (out.NoteMark.isEmpty() && kept.size() == 1 && IsNoteMarkText(out.Text))
            out.NoteMark = out.Text;
        out.Height = Median(kept, height);
        out.Page = pageIndex;
        lines.push_back(std::move(out));
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Poppler::TextBox &box = *boxes[i];
        line.push_back({box.text(), box.boundingBox(), box.hasSpaceAfter()});
        const bool lineGoesOn =
            box.nextWord() && i + 1 < boxes.size() && box.nextWord() == boxes[i + 1].get();
        if (!lineGoesOn)
            finish();
    }
    finish();
    return lines;
}

// Notes at the foot of a page: from the first line in its lower half that begins with the mark
// of a note referred to on this page or one before (small and raised, or a line of its own in
// small type) and stands apart from the lines above it, every line below it in its column, as
// long as none is in larger type than the page's text. Returns the lines to leave out.
std::vector<bool> FootNotes(const std::vector<TPdfLine> &lines, double pageHeight, double pageWidth,
                            const QSet<QString> &refs) {
    std::vector<bool> drop(lines.size(), false);
    if (refs.isEmpty() || lines.size() < 2)
        return drop;
    std::vector<double> heights;
    for (const TPdfLine &l : lines)
        heights.push_back(l.Height);
    const double body = Median(heights, 10);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TPdfLine &l = lines[i];
        if (l.NoteMark.isEmpty() || !refs.contains(l.NoteMark) || l.Box.top() < pageHeight / 2)
            continue;
        const bool markOnly = l.Text == l.NoteMark;
        if (markOnly && l.Height >= body * 0.8)
            continue;
        // The nearest line above in the same column ends well above it.
        const double left = l.Box.left(), right = l.Box.left() + pageWidth * 0.4;
        double above = -1;
        for (size_t j = 0; j < lines.size(); ++j) {
            const TPdfLine &a = lines[j];
            if (a.Box.top() < l.Box.top() - l.Box.height() * 0.5 && a.Box.right() > left &&
                a.Box.left() < right)
                above = std::max(above, a.Box.bottom());
        }
        if (above >= 0 && l.Box.top() - above < body * 0.8)
            continue;
        std::vector<bool> candidate(lines.size(), false);
        bool larger = false;
        for (size_t j = 0; j < lines.size(); ++j) {
            const TPdfLine &b = lines[j];
            if (b.Box.top() < l.Box.top() - 2 || b.Box.left() < left - body ||
                b.Box.left() >= right)
                continue;
            larger = larger || b.Height > body * 1.05;
            candidate[j] = true;
        }
        if (larger)
            continue;
        for (size_t j = 0; j < lines.size(); ++j)
            drop[j] = drop[j] || candidate[j];
        break;
    }
    return drop;
}

// The key under which running headers and footers repeat: digits (page numbers) and case left
// out, blanks collapsed.
QString MarginKey(const QString &text) {
    QString key;
    for (const QChar c : text) {
        if (c.isDigit())
            key += u'#';
        else if (!c.isSpace())
            key += c.toLower();
    }
    return key;
}

bool IsBarePageNumber(const QString &text) {
    static const QRegularExpression number(
        QStringLiteral("^[\\s\\-\\x{2013}\\x{2014}|.\\x{00B7}\\[\\]()]*((page|p\\.)\\s*)?"
                       "(\\d{1,5}|[ivxlcdm]{1,8})(\\s*(of|/)\\s*\\d{1,5})?"
                       "[\\s\\-\\x{2013}\\x{2014}|.\\x{00B7}\\[\\]()]*$"),
        QRegularExpression::CaseInsensitiveOption);
    return number.match(text).hasMatch();
}

// Running headers, running footers and bare page numbers: lines among the first or last two
// of a page (its lines sorted from the top), in its top or bottom eighth, that are a page number
// or whose text (digits aside) stands there on other pages nearby as well.
constexpr int kMarginWindow = 5; // pages before and after a page that are compared with it

bool IsMarginCandidate(const std::vector<TPdfLine> &lines, size_t i, double pageHeight) {
    const bool top = lines[i].Box.bottom() <= pageHeight / 8 && i < 2;
    const bool bottom = lines[i].Box.top() >= pageHeight * 7 / 8 && i + 2 >= lines.size();
    return top || bottom;
}

QSet<QString> MarginKeys(const std::vector<TPdfLine> &lines, double pageHeight) {
    QSet<QString> keys;
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsMarginCandidate(lines, i, pageHeight))
            keys.insert(MarginKey(lines[i].Text));
    return keys;
}

// The line spacing from the steps between lines of a column. The steps inside paragraphs are
// the shortest; where paragraphs are spaced and short (a word processor's default) the steps
// between them can be the most, so neither the median nor a quantile will do. It is the
// shortest step that a tenth of the steps come near (so that a line raised by a superscript
// now and then does not count), the median of those near it.
double LinePitch(std::vector<double> steps, double fallback) {
    if (steps.empty())
        return fallback;
    std::sort(steps.begin(), steps.end());
    const size_t needed = std::max<size_t>(1, steps.size() / 10);
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto end = std::upper_bound(steps.begin() + static_cast<std::ptrdiff_t>(i),
                                          steps.end(), steps[i] * 1.08);
        const size_t near = static_cast<size_t>(end - steps.begin()) - i;
        if (near >= needed)
            return steps[i + near / 2];
    }
    return steps.front();
}

// Lines of one column, top to bottom, with the column's edges and line pitch noted.
void AppendColumn(std::vector<TPdfLine> lines, std::vector<TPdfLine> &out,
                  std::vector<double> &allPitches) {
    if (lines.empty())
        return;
    std::sort(lines.begin(), lines.end(),
              [](const TPdfLine &a, const TPdfLine &b) { return a.Box.top() < b.Box.top(); });
    // Pieces of one line: poppler ends a line at a wide space (justified text), so the words of
    // a row of the column may come as several lines at the same height. They are joined left to
    // right into one.
    {
        std::vector<TPdfLine> rows;
        for (size_t i = 0; i < lines.size();) {
            size_t end = i + 1;
            const double tolerance = std::max(lines[i].Height, 1.0) * 0.3;
            while (end < lines.size() && lines[end].Box.top() - lines[i].Box.top() < tolerance &&
                   std::abs(lines[end].Box.bottom() - lines[i].Box.bottom()) < tolerance * 2)
                ++end;
            if (end == i + 1) {
                rows.push_back(std::move(lines[i]));
                i = end;
                continue;
            }
            std::sort(
                lines.begin() + static_cast<std::ptrdiff_t>(i),
                lines.begin() + static_cast<std::ptrdiff_t>(end),
                [](const TPdfLine &a, const TPdfLine &b) { return a.Box.left() < b.Box.left(); });
            TPdfLine row = std::move(lines[i]);
            for (size_t j = i + 1; j < end; ++j) {
                row.Text += u' ';
                row.Text += lines[j].Text;
                row.Box = row.Box.united(lines[j].Box);
                row.Height = std::max(row.Height, lines[j].Height);
            }
            rows.push_back(std::move(row));
            i = end;
        }
        lines = std::move(rows);
    }
    double left = lines.front().Box.left(), right = lines.front().Box.right();
    std::vector<double> pitches, heights;
    for (size_t i = 0; i < lines.size(); ++i) {
        left = std::min(left, lines[i].Box.left());
        right = std::max(right, lines[i].Box.right());
        heights.push_back(lines[i].Height);
        if (i > 0) {
            const double d = lines[i].Box.top() - lines[i - 1].Box.top();
            if (d > lines[i].Height * 0.5 && d < lines[i].Height * 3 &&
                std::abs(lines[i].Height - lines[i - 1].Height) < lines[i].Height * 0.2)
                pitches.push_back(d);
        }
    }
    // Too few steps to tell the line spacing from a paragraph gap: the whole document's is used.
    const double pitch = pitches.size() >= 4 ? LinePitch(pitches, 0) : 0;
    allPitches.insert(allPitches.end(), pitches.begin(), pitches.end());
    for (TPdfLine &line : lines) {
        line.ColumnLeft = left;
        line.ColumnRight = right;
        line.Pitch = pitch;
        line.ColumnLines = static_cast<int>(lines.size());
        out.push_back(std::move(line));
    }
}

// Orders a page's lines for reading: column by column where a gutter divides them.
void OrderLines(std::vector<TPdfLine> lines, std::vector<TPdfLine> &out,
                std::vector<double> &allPitches, int depth = 0) {
    if (lines.size() < 6 || depth > 4) {
        AppendColumn(std::move(lines), out, allPitches);
        return;
    }
    double left = lines.front().Box.left(), right = lines.front().Box.right();
    for (const TPdfLine &l : lines) {
        left = std::min(left, l.Box.left());
        right = std::max(right, l.Box.right());
    }
    const double width = right - left;
    // The x with the fewest lines across it, in the middle three fifths, inside a gap at least
    // 6 points wide that lines fall on both sides of.
    int best = -1;
    double bestX = 0;
    const int steps = static_cast<int>(std::clamp(width, 0.0, 4000.0));
    std::vector<int> crossing(static_cast<size_t>(steps + 1), 0);
    for (const TPdfLine &l : lines) {
        const int a = std::max(0, static_cast<int>(std::floor(l.Box.left() - left)));
        const int b = std::min(steps, static_cast<int>(std::ceil(l.Box.right() - left)));
        for (int x = a; x <= b; ++x)
            ++crossing[static_cast<size_t>(x)];
    }
    for (int x = steps / 5; x <= steps * 4 / 5; ++x) {
        const int c = crossing[static_cast<size_t>(x)];
        // The gap around x: as wide as the run of equally few crossings.
        int a = x, b = x;
        while (a > 0 && crossing[static_cast<size_t>(a - 1)] <= c)
            --a;
        while (b < steps && crossing[static_cast<size_t>(b + 1)] <= c)
            ++b;
        if (b - a < 6)
            continue;
        if (best < 0 || c < best) {
            best = c;
            bestX = left + (a + b) / 2.0;
        }
    }
    if (best < 0 || best > static_cast<int>(lines.size()) * 35 / 100) {
        AppendColumn(std::move(lines), out, allPitches);
        return;
    }
    int leftCount = 0, rightCount = 0;
    for (const TPdfLine &l : lines) {
        leftCount += l.Box.right() < bestX;
        rightCount += l.Box.left() > bestX;
    }
    if (leftCount < 3 || rightCount < 3) {
        AppendColumn(std::move(lines), out, allPitches);
        return;
    }
    // Rows of columns, separated by the lines that span the gutter.
    std::sort(lines.begin(), lines.end(),
              [](const TPdfLine &a, const TPdfLine &b) { return a.Box.top() < b.Box.top(); });
    std::vector<TPdfLine> leftColumn, rightColumn, spanning;
    auto flushRow = [&] {
        OrderLines(std::move(leftColumn), out, allPitches, depth + 1);
        OrderLines(std::move(rightColumn), out, allPitches, depth + 1);
        leftColumn.clear();
        rightColumn.clear();
    };
    for (TPdfLine &l : lines) {
        if (l.Box.right() < bestX) {
            leftColumn.push_back(std::move(l));
        } else if (l.Box.left() > bestX) {
            rightColumn.push_back(std::move(l));
        } else {
            flushRow();
            std::vector<TPdfLine> one;
            one.push_back(std::move(l));
            AppendColumn(std::move(one), out, allPitches);
        }
    }
    flushRow();
}

bool SameSize(const TPdfLine &a, const TPdfLine &b) {
    return std::abs(a.Height - b.Height) <= std::max(a.Height, b.Height) * 0.2;
}

// Whether line b begins a new paragraph after line a.
bool StartsParagraph(const TPdfLine &a, const TPdfLine &b) {
    const double em = std::max(b.Height, 1.0);
    const bool indented = b.Box.left() > b.ColumnLeft + em * 0.8 &&
                          b.Box.left() < b.ColumnLeft + (b.ColumnRight - b.ColumnLeft) * 0.4;
    if (!SameSize(a, b))
        return true;
    const bool below = a.Page == b.Page && b.Box.top() > a.Box.top() &&
                       b.ColumnLeft == a.ColumnLeft && b.ColumnRight == a.ColumnRight;
    if (below) {
        if (b.Box.top() - a.Box.top() > a.Pitch * 1.3 + 1)
            return true;
        const bool aIndented = a.Box.left() > a.ColumnLeft + em * 0.8;
        return indented && !aIndented;
    }
    // A new column or page: the paragraph goes on when the line before ran to the end of a
    // column of several lines without ending a sentence, and the next line is not indented.
    static const QString stops = QStringLiteral(".!?:\u2026");
    const bool full = a.ColumnLines >= 2 && a.Box.right() >= a.ColumnRight - em * 2;
    const bool sentenceEnd = stops.contains(a.Text.back());
    return !full || sentenceEnd || indented;
}

bool IsHyphen(QChar c) {
    return c == u'-' || c.unicode() == 0x2010 || c.unicode() == 0x00AD;
}

// Joins a line to the paragraph: a word hyphenated at the line's end is joined again (the
// hyphen kept when the next part begins with a capital: a compound name), else a blank.
void JoinLine(QString &paragraph, const QString &line) {
    if (paragraph.isEmpty()) {
        paragraph = line;
        return;
    }
    const qsizetype n = paragraph.size();
    if (n >= 2 && IsHyphen(paragraph[n - 1]) && paragraph[n - 2].isLetter() && !line.isEmpty() &&
        line[0].isLetter()) {
        if (line[0].isLower() || paragraph[n - 1].unicode() == 0x00AD)
            paragraph.chop(1);
        paragraph += line;
        return;
    }
    // A range broken after its hyphen ("10-" "20") is joined with the hyphen kept.
    if (n >= 2 && IsHyphen(paragraph[n - 1]) && paragraph[n - 2].isDigit() && !line.isEmpty() &&
        line[0].isDigit()) {
        paragraph += line;
        return;
    }
    paragraph += u' ';
    paragraph += line;
}

} // namespace

void ReadPdf(const QByteArray &bytes, const TReadDocumentOptions &options,
             TReadDocumentResult &result) {
    Poppler::setDebugErrorFunction(QuietPoppler, QVariant());
    const QByteArray password = options.Password.toUtf8();
    std::unique_ptr<Poppler::Document> doc =
        Poppler::Document::loadFromData(bytes, password, password);
    if (!doc)
        Fail(QStringLiteral("The file is not a PDF document, or it is damaged."));
    if (doc->isLocked()) {
        result.NeedsPassword = true;
        if (options.Password.isEmpty())
            Fail(QStringLiteral("This PDF is protected by a password. Enter the password to "
                                "open it."));
        Fail(QStringLiteral("The password is not correct for this PDF."));
    }
    const int pageCount = doc->numPages();
    if (pageCount <= 0)
        Fail(QStringLiteral("The PDF has no pages; it may be damaged or truncated."));

    result.Info.Title = doc->info(QStringLiteral("Title"));
    result.Info.Author = doc->info(QStringLiteral("Author"));

    // Pages are read one after the other and each is turned into paragraphs as soon as the
    // pages around it (kMarginWindow each way) are known, so only a few pages' lines are held.
    std::vector<double> heights(static_cast<size_t>(pageCount), 792);
    std::vector<double> widths(static_cast<size_t>(pageCount), 612);
    QSet<QString> noteRefs; // the marks of the note references met so far
    std::vector<QSet<QString>> marginKeys(static_cast<size_t>(pageCount));
    std::deque<std::vector<TPdfLine>> window; // the lines of the pages not yet turned into text
    int firstInWindow = 0;
    qint64 words = 0, chars = 0;

    TTextBuilder out(options.MaxTextChars);
    struct TParagraphStart {
        int Page;
        double Top;
        qsizetype Position;
    };
    std::vector<TParagraphStart> starts;
    QString paragraph;
    TPdfLine previous;
    bool havePrevious = false;
    std::vector<double> allPitches, allHeights;
    // A running header stands on at least three pages of the window; in a document of three
    // pages two will do, as the first page (a title page) often has none.
    const int needed = pageCount >= 4 ? 3 : 2;

    auto emitPage = [&](int p, std::vector<TPdfLine> lines) {
        const double h = heights[static_cast<size_t>(p)];
        std::vector<TPdfLine> kept;
        for (size_t i = 0; i < lines.size(); ++i) {
            bool drop = false;
            if (IsMarginCandidate(lines, i, h)) {
                const QString key = MarginKey(lines[i].Text);
                int seen = 0;
                for (int q = std::max(0, p - kMarginWindow);
                     q <= std::min(pageCount - 1, p + kMarginWindow); ++q)
                    seen += marginKeys[static_cast<size_t>(q)].contains(key);
                drop = IsBarePageNumber(lines[i].Text) || (pageCount >= 2 && seen >= needed);
            }
            if (!drop)
                kept.push_back(std::move(lines[i]));
        }
        const std::vector<bool> notes =
            FootNotes(kept, h, widths[static_cast<size_t>(p)], noteRefs);
        for (size_t i = kept.size(); i-- > 0;) {
            if (notes[i])
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
            else
                allHeights.push_back(kept[i].Height);
        }
        std::vector<TPdfLine> ordered;
        OrderLines(std::move(kept), ordered, allPitches);
        // The line spacing of the document so far, never more than a generous single spacing
        // when there are too few lines to know it, for columns too short to show their own.
        const double fallbackPitch =
            allPitches.size() >= 4
                ? LinePitch(allPitches, 12)
                : std::min(LinePitch(allPitches, 1e9), Median(allHeights, 10) * 1.35);
        for (TPdfLine &line : ordered) {
            if (line.Pitch <= 0)
                line.Pitch = fallbackPitch;
            if (havePrevious && StartsParagraph(previous, line)) {
                out.Append(paragraph);
                out.EndParagraph();
                paragraph.clear();
            }
            if (paragraph.isEmpty())
                starts.push_back({line.Page, line.Box.top(), out.ParagraphPosition()});
            JoinLine(paragraph, line.Text);
            previous = std::move(line);
            havePrevious = true;
        }
        if (allPitches.size() > 4096) {
            // Enough to know the spacing; keep the median's sample small.
            const double m = LinePitch(allPitches, 12);
            allPitches.assign(64, m);
        }
        if (allHeights.size() > 4096) {
            const double m = Median(allHeights, 10);
            allHeights.assign(64, m);
        }
    };

    for (int i = 0; i < pageCount; ++i) {
        if (options.Cancelled())
            Fail(QString::fromLatin1(kReadCancelledMessage));
        std::vector<TPdfLine> lines;
        if (std::unique_ptr<Poppler::Page> page = doc->page(i)) {
            heights[static_cast<size_t>(i)] = page->pageSizeF().height();
            widths[static_cast<size_t>(i)] = page->pageSizeF().width();
            lines = PageLines(*page, i, words, noteRefs);
        }
        std::sort(lines.begin(), lines.end(),
                  [](const TPdfLine &a, const TPdfLine &b) { return a.Box.top() < b.Box.top(); });
        for (const TPdfLine &l : lines)
            chars += l.Text.size();
        if (chars > options.MaxTextChars)
            Fail(TooLargeMessage(options.MaxTextChars));
        marginKeys[static_cast<size_t>(i)] = MarginKeys(lines, heights[static_cast<size_t>(i)]);
        window.push_back(std::move(lines));
        if (i - firstInWindow >= kMarginWindow) {
            emitPage(firstInWindow++, std::move(window.front()));
            window.pop_front();
        }
    }
    while (!window.empty()) {
        emitPage(firstInWindow++, std::move(window.front()));
        window.pop_front();
    }
    if (words == 0)
        Fail(QStringLiteral("This PDF has no text layer; it may be a scanned image. The program "
                            "reads only text, not pictures of text."));
    out.Append(paragraph);
    result.Text = out.TakeText();

    // The outline's entries, each at the first paragraph at or below its destination.
    QList<std::pair<QString, Poppler::LinkDestination>> entries;
    std::function<void(const QVector<Poppler::OutlineItem> &, int)> walk =
        [&](const QVector<Poppler::OutlineItem> &items, int depth) {
            for (const Poppler::OutlineItem &item : items) {
                if (entries.size() >= 10000 || depth > 16)
                    return;
                if (const auto dest = item.destination(); dest && dest->pageNumber() > 0)
                    entries.append({item.name(), *dest});
                if (item.hasChildren())
                    walk(item.children(), depth + 1);
            }
        };
    walk(doc->outline(), 0);
    for (const auto &[title, dest] : std::as_const(entries)) {
        const int page = dest.pageNumber() - 1;
        const double top =
            dest.isChangeTop()
                ? dest.top() * heights[static_cast<size_t>(std::clamp(page, 0, pageCount - 1))]
                : -1;
        for (const TParagraphStart &s : starts) {
            if (s.Page > page || (s.Page == page && s.Top >= top - 2)) {
                out.AddChapterAt(title, std::min(s.Position, result.Text.size()));
                break;
            }
        }
    }
    result.Chapters = out.TakeChapters();
}

} // namespace lectavo::formats
