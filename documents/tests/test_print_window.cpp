// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's "Print..." and "Print selection..." through the real main window, printed to
// PDF files from the preview and read back with poppler's tools.

#include "components/printing/PlusMemoUPrinter.h"
#include "components/printing/PrintPreview.h"
#include "testsupport/AppFixture.h"
#include "testsupport/PdfTools.h"

#include <QAction>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// Numbered paragraphs with bold and underlined words, long enough for several pages.
QString Document() {
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("W%1 reads \x02"
                                "aloud\x02 to \x15"
                                "everyone\x15 here")
                     .arg(i, 3, 10, QChar(u'0'));
    return lines.join(QStringLiteral("\r\n"));
}

QString WithoutCodes(QString text) {
    return text.remove(QChar(2)).remove(QChar(21));
}

} // namespace

class TestPrintWindow : public WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<ProgramFolder>();
        m_form = m_dir->Start();
        Memo().Lines().SetText(Document());
        Memo().SetModified(false);
    }
    void cleanup() { CloseWindow(); }
    void printCommands_data();
    void printCommands();
    void noPrinterIsReported();
};

void TestPrintWindow::printCommands_data() {
    QTest::addColumn<bool>("selectionOnly");
    QTest::addColumn<bool>("whiteOnBlack");
    QTest::newRow("whole text") << false << false;
    QTest::newRow("whole text, white-on-black display") << false << true;
    QTest::newRow("selection") << true << false;
    QTest::newRow("selection, white-on-black display") << true << true;
}

void TestPrintWindow::printCommands() {
    QFETCH(bool, selectionOnly);
    QFETCH(bool, whiteOnBlack);
    if (whiteOnBlack) {
        Memo().SetFont(QFont(QStringLiteral("DejaVu Sans"), 14), QColor(Qt::white));
        Memo().SetColor(QColor(Qt::black));
    }
    // The selection runs backwards from the middle of a line on page 2 to one on page 3.
    const QString text = Memo().Lines().Text();
    const int from = static_cast<int>(text.indexOf(QStringLiteral("aloud"), text.indexOf("W070")));
    const int to = static_cast<int>(text.indexOf(QStringLiteral(" here"), text.indexOf("W085")));
    Memo().SetSelStart(to);
    Memo().SetSelLength(from - to);
    const QString expected = WithoutCodes(selectionOnly ? Memo().SelText() : text);

    const QString pdf = m_dir->File(QStringLiteral("printout.pdf"));
    bool previewed = false;
    TPlusMemoUPrinter *printer = F().PlusMemoUPrinter1;
    connect(printer, &TPlusMemoUPrinter::PreviewOpened, this, [&](TPlusMemoUPrintPreview *p) {
        previewed = true;
        QVERIFY(printer->MemoToPrint());
        QVERIFY(printer->MemoToPrint() != &Memo());
        QVERIFY(!printer->MemoToPrint()->isVisible());
        printer->Printer().setOutputFormat(QPrinter::PdfFormat);
        printer->Printer().setOutputFileName(pdf);
        p->btnPrint->click();
        QTimer::singleShot(0, p, [p] { p->btnClose->click(); });
    });
    QAction *command = selectionOnly ? F().Printselection1 : F().Print1;
    command->setEnabled(true); // the File menu enables it for a selection when it opens
    command->trigger();

    QVERIFY(previewed);
    QVERIFY2(m_dir->Errors.isEmpty(), qPrintable(m_dir->Errors.join(u'\n')));
    QCOMPARE(WordsOf(PdfText(pdf)), WordsOf(expected));

    // The printout begins at the top-left corner of the text area of page 1.
    const PdfWords words = ReadPdfWords(pdf);
    QVERIFY(!words.Words.empty());
    const PdfWord &first = words.Words.front();
    QCOMPARE(first.Page, 1);
    QCOMPARE(first.Text, WordsOf(expected).first());
    QVERIFY2(std::abs(first.XMin - 54) < 1.5, qPrintable(QString::number(first.XMin)));
    QVERIFY2(first.YMin >= 53.5 && first.YMin < 54 + 16, qPrintable(QString::number(first.YMin)));
    if (selectionOnly)
        QCOMPARE(PdfPageCount(pdf), 1);
    else
        QVERIFY(PdfPageCount(pdf) >= 3);

    // Black text on white paper, whatever the display shows.
    const QImage page = RenderPdfPage(pdf, 1, 50);
    int dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            QVERIFY2(std::abs(c.red() - c.green()) < 10 && std::abs(c.green() - c.blue()) < 10,
                     qPrintable(c.name()));
            dark += c.lightness() < 60;
        }
    }
    QVERIFY(dark > 100);
    QCOMPARE(page.pixelColor(page.width() / 2, page.height() - 3).lightness(), 255);

    // The document is untouched and the print copy is gone.
    QCOMPARE(Memo().Lines().Text(), text);
    QVERIFY(!Memo().Modified());
    QCOMPARE(Memo().SelStart(), to);
    QCOMPARE(Memo().SelLength(), from - to);
    QCOMPARE(printer->MemoToPrint(), nullptr);
    QCOMPARE(F().findChild<TPlusMemoU *>(QStringLiteral("PrintCopy")), nullptr);
}

void TestPrintWindow::noPrinterIsReported() {
    // With nothing to print on, "&Print" reports it through the program's error handler, prints
    // nothing and leaves the preview open; closing it leaves the document as it was.
    TPlusMemoUPrinter *printer = F().PlusMemoUPrinter1;
    bool stillOpen = false;
    connect(printer, &TPlusMemoUPrinter::PreviewOpened, this, [&](TPlusMemoUPrintPreview *p) {
        printer->Printer().setOutputFormat(QPrinter::PdfFormat);
        printer->Printer().setOutputFileName(QString());
        QTimer::singleShot(0, p, [&, p] {
            p->btnPrint->click();
            stillOpen = p->isVisible();
            p->btnClose->click();
        });
    });
    F().Print1->trigger();
    QCOMPARE(m_dir->Errors,
             QStringList{QStringLiteral("There is no default printer currently selected")});
    QVERIFY(stillOpen);
    QVERIFY(!Memo().Modified());
    QCOMPARE(Memo().Lines().Text(), Document());
    QCOMPARE(printer->MemoToPrint(), nullptr);
}

LECTAVO_APP_TEST_MAIN(TestPrintWindow)
#include "test_print_window.moc"
