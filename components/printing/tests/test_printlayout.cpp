// SPDX-License-Identifier: GPL-3.0-or-later
// The printed page layout and the printer component's output, read back from real PDF files.

#include "components/core/Errors.h"
#include "components/editor/PlusMemoU.h"
#include "components/printing/PlusMemoUPrinter.h"
#include "components/printing/PrintLayout.h"
#include "testsupport/PdfTools.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace lectavo;
using namespace lectavo::testing;

// Registers the type so that std::vector<int> can serve as the "source" data column.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// PDF coordinates read back are in points, 72 to the inch, so margins and pitch are converted with
// this.
constexpr double kInchPt = 72.0;

// Runs written "start+length:styles", comma separated.
QString RunsText(const TStyledParagraph &p) {
    // Bold at text positions 1 and 2 reads "1+2:1"; a paragraph without runs gives an empty
    // string.
    QStringList out;
    for (const auto &r : p.Runs)
        out << QStringLiteral("%1+%2:%3").arg(r.Start).arg(r.Length).arg(r.Styles);
    return out.join(u',');
}

// A printer writing PDF files on A4 paper, with an editor holding the text to print.
struct PdfPrinter {
    // Declared first because Pdf's initializer calls Dir.filePath and members are built in
    // declaration order; the directory and its files go when the fixture does.
    QTemporaryDir Dir;
    TPlusMemoU Memo;
    TPlusMemoUPrinter Printer;
    QString Pdf = Dir.filePath(QStringLiteral("out.pdf"));
    // The editor gets its font and text, and the printer writes a PDF on A4 with its origin at the
    // paper's corner. Relayout comes last so the layout sees all of these settings.
    explicit PdfPrinter(const QString &text,
                        const QFont &font = QFont(QStringLiteral("DejaVu Sans"), 12)) {
        Memo.SetFont(font, QColor(Qt::black));
        Memo.Lines().SetText(text);
        Printer.SetMemoToPrint(&Memo);
        Printer.Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer.Printer().setOutputFileName(Pdf);
        Printer.Printer().setPageSize(QPageSize(QPageSize::A4));
        Printer.Printer().setFullPage(true);
        Printer.Relayout();
    }
    // Lines that fit on a page, worked out from the font's height on the printer.
    int LinesPerPage() {
        QPrinter &p = Printer.Printer();
        const double h = QFontMetricsF(Memo.Font(), &p).height();
        // Paper height less the 0.75 inch top and bottom margins. The first line takes h and each
        // further one 1.5 h; with h = 200 and room = 12000 that is 1 + floor(11800 / 300) = 40
        // lines.
        const double room = p.paperRect(QPrinter::DevicePixel).height() - 1.5 * p.resolution();
        return 1 + static_cast<int>(std::floor((room - h) / (1.5 * h)));
    }
};

// Short paragraphs, one printed line each, the first word of each unique.
QString Fixture(int paragraphs) {
    // Each paragraph reads "L001 alpha", bold "beta", "gamma", underlined "delta". The split
    // literals end each hex escape so that "be" and "de" are not read as hex digits. Zero-padding
    // to three digits keeps the first words distinct up to 999.
    QStringList lines;
    for (int i = 1; i <= paragraphs; ++i)
        lines << QStringLiteral("L%1 alpha \x02"
                                "beta\x02 gamma \x15"
                                "delta\x15")
                     .arg(i, 3, 10, QChar(u'0'));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

class TestPrintLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseStyleCodes_data();
    void parseStyleCodes();
    void geometry();
    void linesCoverEveryCharacter_data();
    void linesCoverEveryCharacter();
    void pdfTextAndPageCount();
    void pdfMarginsAndPitch();
    void pageRange();
    void blackOnWhitePaper();
    void unicodeReachesPaper();
    void pdfWriteFailureLeavesNoFile();
    void noPrinterChosen();
};

// Style codes differ from Style flags: code 2 gives Bold (1), code 1 Italic (2), code 21 Underline
// (4), code 3 Highlight (8) and code 4 AltFont (16).
void TestPrintLayout::parseStyleCodes_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<int>("stylesIn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<int>("stylesOut");
    QTest::addColumn<std::vector<int>>("source");

    QTest::newRow("plain") << "ab c" << 0 << "ab c"
                           << "" << 0 << std::vector<int>{0, 1, 2, 3};
    // The codes sit at positions 1 and 4, so the text "abcd" maps back to 0, 2, 3 and 5, and bold
    // covers text positions 1 and 2.
    QTest::newRow("bold word") << "a\x02"
                                  "bc\x02"
                                  "d"
                               << 0 << "abcd"
                               << "1+2:1" << 0 << std::vector<int>{0, 2, 3, 5};
    // The middle letter is bold and italic, 1 + 2 = 3; every code is switched off again by the
    // end.
    QTest::newRow("italic inside bold") << "\x02"
                                           "a\x01"
                                           "b\x01"
                                           "c\x02"
                                        << 0 << "abc"
                                        << "0+1:1,1+1:3,2+1:1" << 0 << std::vector<int>{1, 3, 5};
    // Underline is still on at the end, so 4 carries out to the next paragraph.
    QTest::newRow("underline runs on into the next paragraph")
        << "a\x15"
           "b"
        << 0 << "ab"
        << "1+1:4" << 4 << std::vector<int>{0, 2};
    // The paragraph starts underlined from stylesIn, and the code switches it off after "ab".
    QTest::newRow("style carried in and switched off") << "ab\x15"
                                                          "c"
                                                       << 4 << "abc"
                                                       << "0+2:4" << 0 << std::vector<int>{0, 1, 3};
    // "b" has highlight and alternative font, 8 + 16 = 24, and both stay on at the end.
    QTest::newRow("highlight and alternative font")
        << "\x03"
           "a\x04"
           "b"
        << 0 << "ab"
        << "0+1:8,1+1:24" << 24 << std::vector<int>{1, 3};
    // Bold stays on while italic goes on and off; the text and runs are empty, and 1 carries out.
    QTest::newRow("only codes") << "\x02\x01\x01" << 0 << ""
                                << "" << 1 << std::vector<int>{};
    // The emoji is two UTF-16 units and the combining mark is one of its own, so the bold run
    // covers 4 units.
    QTest::newRow("surrogate pair and combining mark in bold")
        << QString::fromUtf8("\x02\xF0\x9F\x98\x80"
                             "e\xCC\x81\x02")
        << 0
        << QString::fromUtf8("\xF0\x9F\x98\x80"
                             "e\xCC\x81")
        << "0+4:1" << 0 << std::vector<int>{1, 2, 3, 4};
    // Neither NUL nor U+2028 is a style code, so both stay in the text with their positions.
    QTest::newRow("NUL and line separator are text")
        << QString(QChar(0)) + QChar(0x2028) + u'x' << 0 << QString(QChar(0)) + QChar(0x2028) + u'x'
        << "" << 0 << std::vector<int>{0, 1, 2};
}

void TestPrintLayout::parseStyleCodes() {
    QFETCH(QString, paragraph);
    QFETCH(int, stylesIn);
    // A copy, because ParseStyleCodes writes the end styles back through the reference.
    int styles = stylesIn;
    const TStyledParagraph p = ParseStyleCodes(paragraph, styles);
    QTEST(p.Text, "text");
    QTEST(RunsText(p), "runs");
    QTEST(styles, "stylesOut");
    QTEST(p.Source, "source");
}

// The checks are exact multiples of the printer's resolution, so both the geometry and the font
// metrics must be taken from the printer device.
void TestPrintLayout::geometry() {
    // 0.75 inch left, top and bottom, 0.5 inch right; lines 1.5 text heights apart; a page
    // holds as many lines as fit, the next page starts again at the top margin.
    PdfPrinter pp(Fixture(200));
    const TPrintLayout &layout = pp.Printer.Layout();
    QPrinter &printer = pp.Printer.Printer();
    const double dpi = printer.resolution();
    const QSizeF paper = printer.paperRect(QPrinter::DevicePixel).size();
    QCOMPARE(layout.TextRect().left(), 0.75 * dpi);
    QCOMPARE(layout.TextRect().top(), 0.75 * dpi);
    QCOMPARE(layout.TextRect().right(), paper.width() - 0.5 * dpi);
    QCOMPARE(layout.TextRect().bottom(), paper.height() - 0.75 * dpi);
    const double h = QFontMetricsF(pp.Memo.Font(), &printer).height();
    QCOMPARE(layout.LinePitch(), 1.5 * h);

    // Above 10, so the indices perPage - 1 and perPage below fall well within the 200 lines.
    const int perPage = pp.LinesPerPage();
    QVERIFY(perPage > 10);
    const auto &lines = layout.Lines();
    QCOMPARE(static_cast<int>(lines.size()), 200);
    QCOMPARE(lines[0].Page, 0);
    QCOMPARE(lines[0].Top, 0.75 * dpi);
    QCOMPARE(lines[1].Top - lines[0].Top, 1.5 * h);
    QCOMPARE(lines[perPage - 1].Page, 0);
    QVERIFY(lines[perPage - 1].Top + h <= layout.TextRect().bottom());
    QCOMPARE(lines[perPage].Page, 1);
    QCOMPARE(lines[perPage].Top, 0.75 * dpi);
    // Ceiling division: with 40 lines a page, (200 + 39) / 40 = 5 pages.
    QCOMPARE(layout.PageCount(), (200 + perPage - 1) / perPage);
}

void TestPrintLayout::linesCoverEveryCharacter_data() {
    QTest::addColumn<QString>("text");
    const QString words = QStringLiteral("word ").repeated(300);
    // An empty text still yields one page.
    QTest::newRow("empty text") << QString();
    QTest::newRow("empty paragraphs") << QStringLiteral("\r\n\r\nx\r\n");
    QTest::newRow("long paragraph wraps") << words;
    // A word with no break opportunity must still be split across lines.
    QTest::newRow("one long word breaks anywhere") << QStringLiteral("x").repeated(2000);
    QTest::newRow("styles across wrapped lines")
        << QStringLiteral("\x02") + words + QStringLiteral("\x02 \x15") + words;
    QTest::newRow("non-BMP and combining marks")
        << QString::fromUtf8("\xF0\x9F\x98\x80 e\xCC\x81 ").repeated(400);
    QTest::newRow("line separator, NUL and tabs") << QStringLiteral("a") + QChar(0x2028) +
                                                         QStringLiteral("b\tc") + QChar(0) +
                                                         QStringLiteral("d\r\n\te");
}

void TestPrintLayout::linesCoverEveryCharacter() {
    // The printed lines of each paragraph follow one another and together hold every
    // character of it exactly once, so nothing is lost or printed twice.
    QFETCH(QString, text);
    PdfPrinter pp(text);
    const TPrintLayout &layout = pp.Printer.Layout();
    const TPlusMemoText &model = pp.Memo.Model();
    QVERIFY(layout.PageCount() >= 1);
    // Holds, for each paragraph, the next position a line must start at.
    std::vector<int> covered(static_cast<size_t>(model.ParagraphCount()), 0);
    int page = 0;
    for (const auto &line : layout.Lines()) {
        QVERIFY(line.Page >= page);
        page = line.Page;
        QCOMPARE(line.Start, covered[static_cast<size_t>(line.Paragraph)]);
        QVERIFY(line.Length >= 0);
        covered[static_cast<size_t>(line.Paragraph)] += line.Length;
    }
    for (int i = 0; i < model.ParagraphCount(); ++i)
        QCOMPARE(covered[static_cast<size_t>(i)], model.ParagraphText(i).size());
    // With no lines there is still one page; otherwise the pages run up to the last line's page.
    QCOMPARE(layout.PageCount(), layout.Lines().empty() ? 1 : layout.Lines().back().Page + 1);

    // The pages' texts, put together, are the text without its style codes and breaks.
    QString printed;
    for (int p = 0; p < layout.PageCount(); ++p)
        printed += layout.PageText(p);
    QString expected = model.Text();
    // These are the five style codes that never print.
    for (QChar code : {QChar(1), QChar(2), QChar(3), QChar(4), QChar(21)})
        expected.remove(code);
    QCOMPARE(printed.remove(u'\n'), expected.remove(QStringLiteral("\r\n")));
}

void TestPrintLayout::pdfTextAndPageCount() {
    PdfPrinter pp(Fixture(120));
    pp.Printer.PrintPages(1, pp.Printer.PageCount());
    const int perPage = pp.LinesPerPage();
    // The PDF's page count must match both the line arithmetic and the layout's own count.
    QCOMPARE(PdfPageCount(pp.Pdf), (120 + perPage - 1) / perPage);
    QCOMPARE(pp.Printer.PageCount(), PdfPageCount(pp.Pdf));

    // The words arrive in order without the style codes; each page starts with the line the
    // page count says it should.
    QString expected = Fixture(120);
    expected.remove(QChar(2)).remove(QChar(21));
    QCOMPARE(WordsOf(PdfText(pp.Pdf)), WordsOf(expected));
    const QStringList page2 = WordsOf(PdfText(pp.Pdf, 2, 2));
    QVERIFY(!page2.isEmpty());
    // With 40 lines a page, the second page must open with "L041".
    QCOMPARE(page2.first(), QStringLiteral("L%1").arg(perPage + 1, 3, 10, QChar(u'0')));
}

void TestPrintLayout::pdfMarginsAndPitch() {
    // Read back from the PDF: the text starts at the left and top margins, no word passes the
    // right margin, and lines are 1.5 text heights apart on every page.
    const QString longParagraph = QStringLiteral("margin ").repeated(60);
    PdfPrinter pp(Fixture(60) + QStringLiteral("\r\n") + longParagraph);
    pp.Printer.PrintPages(1, pp.Printer.PageCount());
    const PdfWords words = ReadPdfWords(pp.Pdf);
    QVERIFY(words.Words.size() > 100);
    // Device pixels to points: pixels × 72 / resolution, so 300 px at 1200 dpi is 18 pt.
    const double pitchPt =
        pp.Printer.Layout().LinePitch() * kInchPt / pp.Printer.Printer().resolution();
    const double textHeightPt =
        pp.Printer.Layout().TextHeight() * kInchPt / pp.Printer.Printer().resolution();

    const PdfWord &first = words.Words.front();
    QCOMPARE(first.Text, QStringLiteral("L001"));
    QVERIFY2(std::abs(first.XMin - 0.75 * kInchPt) < 1.5, qPrintable(QString::number(first.XMin)));
    QVERIFY2(first.YMin >= 0.75 * kInchPt - 0.5 && first.YMin < 0.75 * kInchPt + textHeightPt,
             qPrintable(QString::number(first.YMin)));

    double lastY = -1;
    int lastPage = 0;
    double firstYOfPage2 = -1;
    for (const PdfWord &w : words.Words) {
        // Every word, not just line starts, must stay inside the right and bottom margins, with
        // half a point of slack.
        QVERIFY2(w.XMax <= words.PageWidth - 0.5 * kInchPt + 0.5, qPrintable(w.Text));
        QVERIFY2(w.YMax <= words.PageHeight - 0.75 * kInchPt + 0.5, qPrintable(w.Text));
        // Only line-leading "L" words and the wrapped "margin" words are used to measure the
        // pitch.
        if (!w.Text.startsWith(u'L') && w.Text != QStringLiteral("margin"))
            continue;
        // Compared only when the text has moved down on the same page; words on the same line
        // share a YMin and are skipped.
        if (w.Page == lastPage && lastY >= 0 && w.YMin > lastY + 0.1)
            QVERIFY2(
                std::abs(w.YMin - lastY - pitchPt) < 0.6,
                qPrintable(QStringLiteral("%1 at %2 after %3").arg(w.Text).arg(w.YMin).arg(lastY)));
        // Checked against the first word later, to show that each page restarts at the top margin.
        if (w.Page == 2 && firstYOfPage2 < 0)
            firstYOfPage2 = w.YMin;
        lastY = w.YMin;
        lastPage = w.Page;
    }
    QVERIFY(lastPage >= 2);
    QVERIFY(std::abs(firstYOfPage2 - first.YMin) < 0.5);
}

void TestPrintLayout::pageRange() {
    PdfPrinter pp(Fixture(150));
    QVERIFY(pp.Printer.PageCount() >= 3);
    // Pages are counted from 1, so this prints the second and third pages of the layout.
    pp.Printer.PrintPages(2, 3);
    QCOMPARE(PdfPageCount(pp.Pdf), 2);
    const int perPage = pp.LinesPerPage();
    QCOMPARE(WordsOf(PdfText(pp.Pdf)).first(),
             QStringLiteral("L%1").arg(perPage + 1, 3, 10, QChar(u'0')));
}

void TestPrintLayout::blackOnWhitePaper() {
    // The editor shows white text on black; the paper gets black text on white, bold and
    // underlined runs included.
    PdfPrinter pp(Fixture(20));
    // White on black in the editor; the paper must ignore both colours.
    pp.Memo.SetFont(QFont(QStringLiteral("DejaVu Sans"), 14), QColor(Qt::white));
    pp.Memo.SetColor(QColor(Qt::black));
    pp.Printer.Relayout();
    pp.Printer.PrintPages(1, 1);
    const QImage page = RenderPdfPage(pp.Pdf, 1, 60);
    QVERIFY(!page.isNull());
    int dark = 0;
    int white = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Channels within 10 of each other mean grey; any colour from the editor would fail
            // here.
            QVERIFY2(
                std::abs(c.red() - c.green()) < 10 && std::abs(c.green() - c.blue()) < 10,
                qPrintable(
                    QStringLiteral("coloured pixel at %1,%2: %3").arg(x).arg(y).arg(c.name())));
            if (c.lightness() < 60)
                ++dark;
            else if (c.lightness() > 250)
                ++white;
        }
    }
    const int all = page.width() * page.height();
    // Mostly white paper with more than 200 dark pixels, which shows that text was drawn.
    QVERIFY2(white > all * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2 white").arg(white).arg(all)));
    QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
    // The margins stay empty paper.
    const int left = static_cast<int>(0.7 * 60);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < left; ++x)
            QCOMPARE(page.pixelColor(x, y).lightness(), 255);
}

void TestPrintLayout::unicodeReachesPaper() {
    // Characters outside any one code page print as themselves, not as a replacement character.
    const QString bmp = QString::fromUtf8("caf\xC3\xA9 \xCE\xB1\xCE\xB2\xCE\xB3 \xD0\x96\xD0\xB8");
    PdfPrinter pp(bmp);
    pp.Printer.PrintPages(1, 1);
    QCOMPARE(WordsOf(PdfText(pp.Pdf)), WordsOf(bmp));

    // poppler does not give back characters beyond the first plane from Qt's PDF files, so for
    // those the ink on the page shows they were drawn.
    auto ink = [](const QString &pdf) {
        const QImage page = RenderPdfPage(pdf, 1, 100);
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                dark += page.pixelColor(x, y).lightness() < 128;
        return dark;
    };
    const int before = ink(pp.Pdf);
    // Adds two characters beyond the first plane after the same first three words.
    pp.Memo.Lines().SetText(bmp + QString::fromUtf8(" \xF0\x9D\x90\x80\xF0\x9D\x90\x81"));
    pp.Printer.Relayout();
    pp.Printer.PrintPages(1, 1);
    QCOMPARE(WordsOf(PdfText(pp.Pdf)).mid(0, 3), WordsOf(bmp));
    // Those two characters must add more than 50 dark pixels at 100 pixels per inch.
    QVERIFY2(ink(pp.Pdf) > before + 50,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(ink(pp.Pdf))));
}

void TestPrintLayout::pdfWriteFailureLeavesNoFile() {
    PdfPrinter pp(Fixture(5));
    // The subdirectory does not exist, so the file cannot be created.
    const QString target = pp.Dir.filePath(QStringLiteral("missing/out.pdf"));
    pp.Printer.Printer().setOutputFileName(target);
    try {
        pp.Printer.PrintPages(1, 1);
        QFAIL("no error for a file that cannot be created");
    } catch (const EError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Cannot create file %1 (").arg(target)),
                 qPrintable(e.message()));
    }
    QVERIFY(!QFileInfo::exists(target));

    // A file that is written replaces an old one whole.
    QFile old(pp.Pdf);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    pp.Printer.Printer().setOutputFileName(pp.Pdf);
    pp.Printer.PrintPages(1, 1);
    QCOMPARE(PdfPageCount(pp.Pdf), 1);
    // Only out.pdf remains, so the rewrite leaves no other file beside it.
    QCOMPARE(QDir(pp.Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.pdf")});
}

void TestPrintLayout::noPrinterChosen() {
    PdfPrinter pp(Fixture(5));
    // An empty file name with PDF output leaves nowhere to print, which must raise an error.
    pp.Printer.Printer().setOutputFileName(QString());
    pp.Printer.Printer().setOutputFormat(QPrinter::PdfFormat);
    try {
        pp.Printer.PrintPages(1, 1);
        QFAIL("printed without a printer");
    } catch (const EError &e) {
        QCOMPARE(e.message(), QStringLiteral("There is no default printer currently selected"));
    }
    // The failed print must not have written anything into the directory.
    QVERIFY(QDir(pp.Dir.path()).entryList(QDir::Files).isEmpty());
}

// With QApplication included, this builds a QApplication, which the fonts, printer and PDF output
// in these tests need.
QTEST_MAIN(TestPrintLayout)
#include "test_printlayout.moc"
