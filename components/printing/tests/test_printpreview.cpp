// SPDX-License-Identifier: GPL-3.0-or-later
// The print preview window: its tool bar, page turning, zoom, margins, printing and the print
// dialog, on the offscreen platform.

#include "components/editor/PlusMemoU.h"
#include "components/printing/PlusMemoUPrinter.h"
#include "components/printing/PrintPreview.h"
#include "testsupport/PdfTools.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// Paragraphs "P001 ..." numbered so each page's first word tells which line starts it.
QString Numbered(int paragraphs) {
    // Builds the paragraphs with three-digit, zero-padded numbers joined by CRLF, so paragraph 7
    // reads "P007 some words on a line" and the words sort and compare the same way in every test.
    QStringList lines;
    for (int i = 1; i <= paragraphs; ++i)
        lines << QStringLiteral("P%1 some words on a line").arg(i, 3, 10, QChar(u'0'));
    return lines.join(QStringLiteral("\r\n"));
}

// Gives each test a memo in a fixed font on A4 paper, with printer errors collected in Errors
// instead of being shown. It also lays the pages out, so PageCount() and Layout() are ready before
// any preview is built.
struct Fixture {
    QTemporaryDir Dir;
    TPlusMemoU Memo;
    TPlusMemoUPrinter Printer;
    QStringList Errors;
    // Pdf's initializer reads Dir, which works only because Dir is declared first and so is
    // constructed first. The file lies inside the temporary directory and goes away with it.
    QString Pdf = Dir.filePath(QStringLiteral("preview.pdf"));
    explicit Fixture(int paragraphs) {
        Memo.SetFont(QFont(QStringLiteral("DejaVu Sans"), 12), QColor(Qt::black));
        Memo.Lines().SetText(Numbered(paragraphs));
        Printer.SetMemoToPrint(&Memo);
        Printer.Printer().setPageSize(QPageSize(QPageSize::A4));
        // The handler captures this, so it is valid only while the fixture lives; Printer and
        // Errors are members of the same object, so they share that lifetime.
        Printer.ErrorHandler = [this](const QString &t) { Errors << t; };
        // Laid out after the memo and the page size are set, so the page count reflects A4 and
        // this text.
        Printer.Relayout();
    }
    // Only points the printer at the PDF path and writes nothing by itself. Tests that cancel or
    // close rely on the file staying absent until something actually prints.
    void PrintToPdf() {
        Printer.Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer.Printer().setOutputFileName(Pdf);
    }
};

// Runs `answer` on the next modal dialog once its own event loop is running.
void AnswerNextDialog(std::function<void(QDialog *)> answer) {
    // Opening the dialog blocks the caller inside the dialog's own event loop. A zero-delay timer
    // queued beforehand therefore fires inside that loop, when activeModalWidget() is the new
    // dialog. A failed QVERIFY here records the failure and returns from this lambda only.
    QTimer::singleShot(0, qApp, [answer] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        answer(d);
    });
}

// Pixels of a picture's column (or row) range that are not white.
int InkIn(const QImage &img, const QRect &r) {
    // Counts pixels whose lightness is below 200, over the rectangle's inclusive bounds. A
    // rectangle 5 wide starting at x covers the columns x to x+4.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixelColor(x, y).lightness() < 200;
    return n;
}

} // namespace

class TestPrintPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toolBarControls_data();
    void toolBarControls();
    void controlsHaveDistinctNames();
    void opensCentredAtPageOneAndHundredPercent();
    void pageTurning();
    void zoomList();
    void keyboardReachesCommands();
    void marginsToggle();
    void printButtonPrintsAllPages();
    void printButtonWithoutPrinter();
    void setupPrintsChosenPagesToPdf();
    void setupCancelledPrintsNothing();
    void setupWithOtherPaperLaysOutAgain();
};

// Each row holds the button's object name, its caption with & before the Alt letter, its tooltip,
// and its accessible name without the &.
void TestPrintPreview::toolBarControls_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("name");
    QTest::newRow("print") << "btnPrint"
                           << "&Print"
                           << "Print Document(s)"
                           << "Print";
    QTest::newRow("setup") << "btnSetup"
                           << "&Setup"
                           << "Printer Setup"
                           << "Setup";
    QTest::newRow("margins") << "btnMargins"
                             << "&Margins"
                             << "Show/hide margins"
                             << "Margins";
    QTest::newRow("previous") << "btnPrevious"
                              << "Pre&vious page"
                              << "Previous page"
                              << "Previous page";
    QTest::newRow("next") << "btnNext"
                          << "&Next page"
                          << "Next page"
                          << "Next page";
    QTest::newRow("close") << "btnClose"
                           << "&Close"
                           << "Close"
                           << "Close";
}

// QTEST compares each value with the column of the same name in the current data row.
void TestPrintPreview::toolBarControls() {
    QFETCH(QString, object);
    Fixture f(10);
    TPlusMemoUPrintPreview preview(f.Printer);
    auto *b = preview.ToolBar->findChild<QToolButton *>(object);
    QVERIFY(b);
    QTEST(b->text(), "caption");
    QTEST(b->toolTip(), "hint");
    QTEST(b->accessibleName(), "name");
    QVERIFY(!b->accessibleDescription().isEmpty());
    // Both Qt::TabFocus and Qt::StrongFocus contain the TabFocus bit, so either one passes.
    QVERIFY(b->focusPolicy() & Qt::TabFocus);
    // On the tool bar itself, not in its overflow menu.
    preview.show();
    // Checked only after show(), because before that every child reports itself as not visible.
    QVERIFY(b->isVisible());
}

void TestPrintPreview::controlsHaveDistinctNames() {
    // Every control a screen reader reaches has its own plain-text name and description.
    Fixture f(10);
    TPlusMemoUPrintPreview preview(f.Printer);
    QSet<QString> names, descriptions;
    const QList<QWidget *> controls = {preview.btnPrint,    preview.btnSetup, preview.btnMargins,
                                       preview.btnPrevious, preview.lblPage,  preview.btnNext,
                                       preview.btnClose,    preview.cbZoom,   preview.Scroller,
                                       preview.PageView};
    for (QWidget *w : controls) {
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        QVERIFY2(!w->accessibleDescription().isEmpty(), qPrintable(w->objectName()));
        QVERIFY2(!w->accessibleName().contains(u'&'), qPrintable(w->accessibleName()));
        names.insert(w->accessibleName());
        descriptions.insert(w->accessibleDescription());
    }
    // The sets collapse duplicates, so their sizes equal the control count only if no two controls
    // share a name or a description.
    QCOMPARE(names.size(), controls.size());
    QCOMPARE(descriptions.size(), controls.size());
    QVERIFY(!preview.accessibleName().isEmpty());
    QCOMPARE(preview.windowTitle(), QStringLiteral("Print preview"));
}

// Preview() runs the window modally and does not return until it closes. The checks therefore run
// from a timer queued when PreviewOpened fires, which executes inside the window's event loop. The
// test then closes the window itself.
void TestPrintPreview::opensCentredAtPageOneAndHundredPercent() {
    Fixture f(150);
    QVERIFY(f.Printer.PageCount() >= 3);
    bool seen = false;
    connect(&f.Printer, &TPlusMemoUPrinter::PreviewOpened, this,
            [&](TPlusMemoUPrintPreview *preview) {
                // Captures preview by value, because the signal's argument no longer exists by the
                // time the timer fires.
                QTimer::singleShot(0, preview, [&, preview] {
                    seen = true;
                    QVERIFY(preview->isModal());
                    QVERIFY(preview->isVisible());
                    QCOMPARE(preview->Page(), 0);
                    QCOMPARE(preview->lblPage->text(),
                             QStringLiteral("Page 1 of %1").arg(f.Printer.PageCount()));
                    QCOMPARE(preview->cbZoom->currentText(), QStringLiteral("100%"));
                    const QPoint centre = preview->screen()->availableGeometry().center();
                    const QPoint mine = preview->frameGeometry().center();
                    // Allows two pixels of Manhattan distance between the two centres, to absorb
                    // rounding in the frame and screen geometry.
                    QVERIFY2((centre - mine).manhattanLength() <= 2,
                             qPrintable(QStringLiteral("%1,%2").arg(mine.x()).arg(mine.y())));
                    QCOMPARE(f.Printer.PreviewWindow(), preview);
                    preview->btnClose->click();
                });
            });
    f.Printer.Preview();
    // Fails if the timer never ran, which would mean PreviewOpened was not emitted while the
    // window was open.
    QVERIFY(seen);
    QCOMPARE(f.Printer.PreviewWindow(), nullptr);
    // Closing without printing prints nothing.
    QVERIFY(QDir(f.Dir.path()).entryList(QDir::Files).isEmpty());
}

// Page() counts from 0, while the label counts from 1.
void TestPrintPreview::pageTurning() {
    Fixture f(150);
    const int count = f.Printer.PageCount();
    QVERIFY(count >= 3);
    TPlusMemoUPrintPreview preview(f.Printer);
    preview.show();
    QVERIFY(!preview.btnPrevious->isEnabled());
    QVERIFY(preview.btnNext->isEnabled());
    const QImage first = preview.PageView->grab().toImage();
    preview.btnNext->click();
    QCOMPARE(preview.Page(), 1);
    QCOMPARE(preview.lblPage->text(), QStringLiteral("Page 2 of %1").arg(count));
    QCOMPARE(preview.lblPage->accessibleName(), preview.lblPage->text());
    // The page picture tells a screen reader which page it shows and how it begins.
    const QString firstOfPage2 = f.Printer.Layout().PageText(1).section(u' ', 0, 0);
    QVERIFY(firstOfPage2.startsWith(u'P'));
    QVERIFY2(
        preview.PageView->accessibleDescription().startsWith(
            QStringLiteral("Page 2 of %1 as printed, beginning: %2 ").arg(count).arg(firstOfPage2)),
        qPrintable(preview.PageView->accessibleDescription()));
    QVERIFY(preview.btnPrevious->isEnabled());
    QVERIFY(preview.PageView->grab().toImage() != first);
    // Clicks Next only while it is enabled, so the loop ends on the last page without relying on
    // an exact number of clicks. From page index 1, count - 2 clicks are needed, and the loop
    // offers count of them.
    for (int i = 2; i < count + 2; ++i)
        if (preview.btnNext->isEnabled())
            preview.btnNext->click();
    QCOMPARE(preview.Page(), count - 1);
    QCOMPARE(preview.lblPage->text(), QStringLiteral("Page %1 of %1").arg(count));
    QVERIFY(!preview.btnNext->isEnabled());
    preview.btnPrevious->click();
    QCOMPARE(preview.Page(), count - 2);

    // A page turned to is shown from its top.
    QScrollBar *bar = preview.Scroller->verticalScrollBar();
    // Needs a page taller than the viewport at 100%; otherwise there would be no scrolling to
    // undo.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    preview.btnPrevious->click();
    QCOMPARE(bar->value(), 0);

    // One page: nowhere to turn.
    Fixture single(3);
    TPlusMemoUPrintPreview one(single.Printer);
    QCOMPARE(one.lblPage->text(), QStringLiteral("Page 1 of 1"));
    QVERIFY(!one.btnPrevious->isEnabled());
    QVERIFY(!one.btnNext->isEnabled());
}

void TestPrintPreview::zoomList() {
    Fixture f(10);
    TPlusMemoUPrintPreview preview(f.Printer);
    preview.resize(700, 500);
    preview.show();
    QStringList entries;
    for (int i = 0; i < preview.cbZoom->count(); ++i)
        entries << preview.cbZoom->itemText(i);
    QCOMPARE(entries, (QStringList{"500%", "200%", "150%", "100%", "75%", "50%", "Page width",
                                   "Whole page"}));
    const QSizeF paper = f.Printer.Layout().PaperSize();
    const double dpi = f.Printer.Printer().resolution();
    // The page view adds kBorder on each side of the paper, so its width is the page width plus
    // twice kBorder.
    const int border = 2 * TPrintPageView::kBorder;

    // At 100% the page has its real size at the screen's resolution; 200% doubles it.
    const double realWidth = paper.width() / dpi * preview.PageView->logicalDpiX();
    QVERIFY(std::abs(preview.PageView->width() - border - realWidth) <= 1);
    preview.cbZoom->setCurrentText(QStringLiteral("200%"));
    QVERIFY(std::abs(preview.PageView->width() - border - 2 * realWidth) <= 1);
    preview.cbZoom->setCurrentText(QStringLiteral("50%"));
    QVERIFY(std::abs(preview.PageView->width() - border - realWidth / 2) <= 1);

    // The fitting zooms follow the window's size.
    const QSize room = preview.Scroller->viewport()->size();
    preview.cbZoom->setCurrentText(QStringLiteral("Page width"));
    QVERIFY(std::abs(preview.PageView->width() - room.width()) <= 1);
    preview.cbZoom->setCurrentText(QStringLiteral("Whole page"));
    // The whole page fits by height here, so its width stays within the viewport's width.
    QVERIFY(preview.PageView->width() <= room.width() + 1);
    QVERIFY(std::abs(preview.PageView->height() - preview.Scroller->viewport()->height()) <= 1);
    preview.resize(900, 700);
    // Delivers the queued resize events, so the fit is recomputed for the new size without running
    // an event loop.
    QCoreApplication::sendPostedEvents();
    QVERIFY(std::abs(preview.PageView->height() - preview.Scroller->viewport()->height()) <= 1);
}

void TestPrintPreview::keyboardReachesCommands() {
    // The captions' underlined letters work with Alt (a button so pressed clicks a moment
    // later, so each waits for its click), Tab walks the tool bar and Escape closes.
    Fixture f(150);
    TPlusMemoUPrintPreview preview(f.Printer);
    preview.show();
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    // The spy is created before the key press, because the click arrives later. wait() returns
    // false if no click comes within two seconds.
    auto press = [&](QToolButton *button, Qt::Key key) {
        QSignalSpy clicked(button, &QToolButton::clicked);
        QTest::keyClick(&preview, key, Qt::AltModifier);
        return clicked.wait(2000);
    };
    QVERIFY(press(preview.btnMargins, Qt::Key_M));
    QVERIFY(preview.MarginsShown());
    QVERIFY(press(preview.btnNext, Qt::Key_N));
    QCOMPARE(preview.Page(), 1);
    QVERIFY(press(preview.btnPrevious, Qt::Key_V));
    QCOMPARE(preview.Page(), 0);
    // Alt+Z clicks nothing; it only moves keyboard focus to the zoom box.
    QTest::keyClick(&preview, Qt::Key_Z, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), preview.cbZoom);
    preview.btnPrint->setFocus();
    // Tab from Print lands on Setup, the next button in tool bar order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), preview.btnSetup);
    // Escape rejects the dialog, which both hides it and sets the Rejected result.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!preview.isVisible());
    QCOMPARE(preview.result(), int(QDialog::Rejected));
}

void TestPrintPreview::marginsToggle() {
    // The dashed margin lines appear in the blank paper of the top margin and go again.
    Fixture f(3);
    TPlusMemoUPrintPreview preview(f.Printer);
    preview.show();
    // Scale() maps printer pixels to screen pixels. With a made-up resolution of 300 DPI and a
    // scale of 0.32, the left line would sit at kBorder + qRound(0.75 × 300 × 0.32) = kBorder +
    // 72.
    const double scale = preview.Scale();
    const double dpi = f.Printer.Printer().resolution();
    const int border = TPrintPageView::kBorder;
    const int leftLine = border + qRound(0.75 * dpi * scale);
    const int rightLine =
        border + qRound((f.Printer.Layout().PaperSize().width() - 0.5 * dpi) * scale);
    const int topLine = border + qRound(0.75 * dpi * scale);
    // Columns of both side margins, in the blank band above the top margin.
    const QRect leftBand(leftLine - 2, border + 4, 5, topLine - border - 10);
    const QRect rightBand(rightLine - 2, border + 4, 5, topLine - border - 10);
    const QRect topBand(border + 4, topLine - 2, leftLine - border - 10, 5);

    // Margins start hidden, so the three bands begin blank.
    const QImage off = preview.PageView->grab().toImage();
    QCOMPARE(InkIn(off, leftBand), 0);
    QCOMPARE(InkIn(off, rightBand), 0);
    QCOMPARE(InkIn(off, topBand), 0);
    preview.btnMargins->click();
    QVERIFY(preview.MarginsShown());
    const QImage on = preview.PageView->grab().toImage();
    QVERIFY(InkIn(on, leftBand) > 3);
    QVERIFY(InkIn(on, rightBand) > 3);
    QVERIFY(InkIn(on, topBand) > 3);
    // Dashed: along the line, part of it is paper.
    int most = 0;
    for (int x = leftBand.left(); x <= leftBand.right(); ++x)
        most = std::max(most, InkIn(on, QRect(x, leftBand.top(), 1, leftBand.height())));
    QVERIFY(most > 3);
    QVERIFY(most < leftBand.height() * 3 / 4);
    preview.btnMargins->click();
    QVERIFY(!preview.MarginsShown());
    QCOMPARE(InkIn(preview.PageView->grab().toImage(), leftBand), 0);
}

// Print prints every page even after turning to page 2, and the preview stays open afterwards.
// Comparing words checks that every paragraph was printed once and in order.
void TestPrintPreview::printButtonPrintsAllPages() {
    Fixture f(150);
    f.PrintToPdf();
    TPlusMemoUPrintPreview preview(f.Printer);
    preview.show();
    preview.btnNext->click();
    preview.btnPrint->click();
    QVERIFY(f.Errors.isEmpty());
    QCOMPARE(PdfPageCount(f.Pdf), f.Printer.PageCount());
    QCOMPARE(WordsOf(PdfText(f.Pdf)), WordsOf(Numbered(150)));
    QVERIFY(preview.isVisible());
}

// A PDF printer with no file name must report this exact message through ErrorHandler, and the
// preview must stay open.
void TestPrintPreview::printButtonWithoutPrinter() {
    Fixture f(5);
    f.Printer.Printer().setOutputFormat(QPrinter::PdfFormat);
    f.Printer.Printer().setOutputFileName(QString());
    TPlusMemoUPrintPreview preview(f.Printer);
    preview.show();
    preview.btnPrint->click();
    QCOMPARE(f.Errors,
             QStringList{QStringLiteral("There is no default printer currently selected")});
    QVERIFY(preview.isVisible());
}

void TestPrintPreview::setupPrintsChosenPagesToPdf() {
    // The print dialog chooses a PDF file and the pages 2 to 3; only those are written.
    Fixture f(200);
    const int count = f.Printer.PageCount();
    QVERIFY(count >= 4);
    // Counts the layout lines on page 0. The checks below take every page to hold that many lines
    // and each paragraph to be one line. With perPage 48, the file must start at P049, contain
    // P144 and not reach P145.
    const int perPage = static_cast<int>(
        std::count_if(f.Printer.Layout().Lines().begin(), f.Printer.Layout().Lines().end(),
                      [](const TPrintLayout::Line &l) { return l.Page == 0; }));
    TPlusMemoUPrintPreview preview(f.Printer);
    preview.show();
    bool answered = false;
    AnswerNextDialog([&](QDialog *d) {
        auto *dialog = qobject_cast<QPrintDialog *>(d);
        QVERIFY(dialog);
        // The dialog offers every page, counted from 1.
        QCOMPARE(dialog->minPage(), 1);
        QCOMPARE(dialog->maxPage(), count);
        // The dialog's own widgets, as a user would set them.
        QComboBox *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(printers);
        const int pdf = printers->findText(QStringLiteral("Print to File (PDF)"));
        QVERIFY(pdf >= 0);
        printers->setCurrentIndex(pdf);
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        file->setText(f.Pdf);
        auto *range = dialog->findChild<QRadioButton *>(QStringLiteral("printRange"));
        QVERIFY(range);
        range->setChecked(true);
        dialog->findChild<QSpinBox *>(QStringLiteral("from"))->setValue(2);
        dialog->findChild<QSpinBox *>(QStringLiteral("to"))->setValue(3);
        answered = true;
        dialog->accept();
    });
    // The click blocks while the dialog is open; answered proves that the queued answer ran inside
    // it.
    preview.btnSetup->click();
    QVERIFY(answered);
    QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join(u'\n')));
    QCOMPARE(PdfPageCount(f.Pdf), 2);
    const QStringList words = WordsOf(PdfText(f.Pdf));
    QCOMPARE(words.first(), QStringLiteral("P%1").arg(perPage + 1, 3, 10, QChar(u'0')));
    QVERIFY(words.contains(QStringLiteral("P%1").arg(3 * perPage, 3, 10, QChar(u'0'))));
    QVERIFY(!words.contains(QStringLiteral("P%1").arg(3 * perPage + 1, 3, 10, QChar(u'0'))));
}

void TestPrintPreview::setupCancelledPrintsNothing() {
    Fixture f(20);
    f.PrintToPdf();
    TPlusMemoUPrintPreview preview(f.Printer);
    preview.show();
    // Rejecting the dialog must leave no PDF file behind and report no error.
    AnswerNextDialog([](QDialog *d) { d->reject(); });
    preview.btnSetup->click();
    QVERIFY(!QFileInfo::exists(f.Pdf));
    QVERIFY(f.Errors.isEmpty());
}

void TestPrintPreview::setupWithOtherPaperLaysOutAgain() {
    // Smaller paper chosen in the print dialog: the pages are laid out again before printing,
    // and the preview shows the new page count.
    Fixture f(100);
    const int a4Pages = f.Printer.PageCount();
    TPlusMemoUPrintPreview preview(f.Printer);
    preview.show();
    AnswerNextDialog([&](QDialog *d) {
        auto *dialog = qobject_cast<QPrintDialog *>(d);
        QComboBox *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        printers->setCurrentIndex(printers->findText(QStringLiteral("Print to File (PDF)")));
        dialog->findChild<QLineEdit *>(QStringLiteral("filename"))->setText(f.Pdf);
        // Sets A5 directly on the dialog's printer, so the preview must lay the pages out again
        // after the dialog is accepted.
        dialog->printer()->setPageSize(QPageSize(QPageSize::A5));
        dialog->accept();
    });
    preview.btnSetup->click();
    QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join(u'\n')));
    // Smaller paper holds fewer lines per page, so the same text needs more pages than on A4.
    QVERIFY(f.Printer.PageCount() > a4Pages);
    QCOMPARE(preview.lblPage->text(), QStringLiteral("Page 1 of %1").arg(f.Printer.PageCount()));
    QCOMPARE(PdfPageCount(f.Pdf), f.Printer.PageCount());
    // Runs the pdfinfo tool on the file; its report must show "(A5)" in the page size.
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {f.Pdf}));
    QVERIFY2(info.contains(QStringLiteral("(A5)")), qPrintable(info));
    QCOMPARE(WordsOf(PdfText(f.Pdf)), WordsOf(Numbered(100)));
}

// QTEST_MAIN creates the QApplication and runs every private slot as a test, using the _data
// function for the slot it belongs to.
QTEST_MAIN(TestPrintPreview)
#include "test_printpreview.moc"
