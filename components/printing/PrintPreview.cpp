// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/printing/PrintPreview.h"

#include "components/core/Errors.h"
#include "components/printing/PlusMemoUPrinter.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lectavo {

namespace {

// Indices into ZoomEntries(). The list opens at kZoom100. Each index from kPageWidth up is a
// fitting zoom worked out from the viewport rather than a percentage, so these numbers and the
// order of the list must stay in step.
const int kZoom100 = 3;   // "100%"
const int kPageWidth = 6; // "Page width"
const int kWholePage = 7; // "Whole page"

// Makes a text-only tool button owned by the bar and adds it there. The button carries an object
// name, a tooltip and accessible texts, and takes focus from both Tab and a click, so every
// command can be reached from the keyboard.
QToolButton *Button(QToolBar *bar, const char *objectName, const QString &caption,
                    const QString &hint, const QString &name, const QString &description) {
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(objectName));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(name);
    b->setAccessibleDescription(description);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::StrongFocus);
    bar->addWidget(b);
    return b;
}

// What of the printer decides the layout; when any of it changes the pages are laid out again.
struct PrinterState {
    QString Name;
    int Format;
    // Compared with isEquivalentTo, so two page layouts with the same page, orientation and
    // margins count as equal.
    QPageLayout Layout;
    int Resolution;
    bool operator==(const PrinterState &o) const {
        return Name == o.Name && Format == o.Format && Layout.isEquivalentTo(o.Layout) &&
               Resolution == o.Resolution;
    }
};

// A snapshot of the printer, taken before and after the setup dialog to tell whether the pages
// must be laid out again.
PrinterState StateOf(QPrinter &p) {
    return {p.printerName(), static_cast<int>(p.outputFormat()), p.pageLayout(), p.resolution()};
}

} // namespace

// Builds the tool bar in its on-screen order, then the scroll area holding the page view, then
// connects the commands. Refresh runs last because it needs every widget to exist.
TPlusMemoUPrintPreview::TPlusMemoUPrintPreview(TPlusMemoUPrinter &printer, QWidget *parent)
    : QDialog(parent), m_printer(printer) {
    setObjectName(QStringLiteral("PrintPreview"));
    setModal(true);
    // An empty PreviewTitle falls back to a fixed title, which also serves as the accessible name.
    const QString title =
        printer.PreviewTitle.isEmpty() ? QStringLiteral("Print preview") : printer.PreviewTitle;
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(
        QStringLiteral("The printout page by page, with commands to print it or close"));

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("PreviewToolBar"));
    ToolBar->setAccessibleName(QStringLiteral("Print preview commands"));
    ToolBar->setAccessibleDescription(
        QStringLiteral("Print, printer setup, margins, page turning, close and zoom"));
    btnPrint = Button(ToolBar, "btnPrint", QStringLiteral("&Print"),
                      QStringLiteral("Print Document(s)"), QStringLiteral("Print"),
                      QStringLiteral("Print Document(s): prints all pages on the current printer"));
    btnSetup = Button(
        ToolBar, "btnSetup", QStringLiteral("&Setup"), QStringLiteral("Printer Setup"),
        QStringLiteral("Setup"),
        QStringLiteral("Printer Setup: chooses the printer, the paper and the pages, then prints"));
    btnMargins = Button(ToolBar, "btnMargins", QStringLiteral("&Margins"),
                        QStringLiteral("Show/hide margins"), QStringLiteral("Margins"),
                        QStringLiteral("Show/hide margins: dashed lines at the page margins"));
    // Its checked state is what MarginsShown reads, so toggling needs no extra state here.
    btnMargins->setCheckable(true);
    ToolBar->addSeparator();
    btnPrevious = Button(ToolBar, "btnPrevious", QStringLiteral("Pre&vious page"),
                         QStringLiteral("Previous page"), QStringLiteral("Previous page"),
                         QStringLiteral("Shows the page before this one"));
    lblPage = new QLabel(ToolBar);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setAccessibleDescription(QStringLiteral("The page shown and the number of pages"));
    lblPage->setContentsMargins(8, 0, 8, 0);
    // Tab focus lets keyboard and screen-reader users stop on the page count.
    lblPage->setFocusPolicy(Qt::TabFocus);
    ToolBar->addWidget(lblPage);
    btnNext = Button(ToolBar, "btnNext", QStringLiteral("&Next page"), QStringLiteral("Next page"),
                     QStringLiteral("Next page"), QStringLiteral("Shows the page after this one"));
    ToolBar->addSeparator();
    auto *zoomLabel = new QLabel(QStringLiteral("&Zoom:"), ToolBar);
    zoomLabel->setContentsMargins(4, 0, 4, 0);
    ToolBar->addWidget(zoomLabel);
    cbZoom = new QComboBox(ToolBar);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->addItems(ZoomEntries());
    // This is set before the currentIndexChanged connection below, so no ZoomChange fires while
    // Scroller and PageView are still null.
    cbZoom->setCurrentIndex(kZoom100);
    cbZoom->setAccessibleName(QStringLiteral("Zoom"));
    cbZoom->setAccessibleDescription(QStringLiteral("Size of the page on the screen"));
    // The buddy makes Alt+Z, from "&Zoom:", move focus to the combo box.
    zoomLabel->setBuddy(cbZoom);
    ToolBar->addWidget(cbZoom);
    ToolBar->addSeparator();
    btnClose = Button(ToolBar, "btnClose", QStringLiteral("&Close"), QStringLiteral("Close"),
                      QStringLiteral("Close"),
                      QStringLiteral("Closes the print preview without printing"));

    Scroller = new QScrollArea(this);
    Scroller->setObjectName(QStringLiteral("PreviewScroller"));
    Scroller->setAlignment(Qt::AlignCenter);
    Scroller->setBackgroundRole(QPalette::Dark);
    Scroller->setAccessibleName(QStringLiteral("Pages"));
    Scroller->setAccessibleDescription(QStringLiteral("Scrolls the page shown"));
    // Once setWidget is called, the scroll area owns the page view, and the page view's size (set
    // in Show) drives the scroll bars.
    PageView = new TPrintPageView(printer, Scroller);
    PageView->setObjectName(QStringLiteral("PageView"));
    Scroller->setWidget(PageView);
    // Watches the viewport rather than the dialog, since the fitting zooms depend on the room
    // inside the scroll area.
    Scroller->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Scroller, 1);

    connect(btnPrint, &QToolButton::clicked, this, &TPlusMemoUPrintPreview::PrintClick);
    connect(btnSetup, &QToolButton::clicked, this, &TPlusMemoUPrintPreview::SetupClick);
    connect(btnMargins, &QToolButton::clicked, this, &TPlusMemoUPrintPreview::MarginsClick);
    connect(btnPrevious, &QToolButton::clicked, this, &TPlusMemoUPrintPreview::PreviousClick);
    connect(btnNext, &QToolButton::clicked, this, &TPlusMemoUPrintPreview::NextClick);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(cbZoom, &QComboBox::currentIndexChanged, this, &TPlusMemoUPrintPreview::ZoomChange);

    // Starts at four fifths of the primary screen's free area; for example, 1920 by 1040 gives
    // 1536 by 832. Without a primary screen, the default size stays.
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect avail = s->availableGeometry();
        resize(avail.width() * 4 / 5, avail.height() * 4 / 5);
    }
    Refresh();
}

// Scale reads each percentage entry by dropping its last character, so every entry below
// kPageWidth must end in "%".
QStringList TPlusMemoUPrintPreview::ZoomEntries() {
    return {QStringLiteral("500%"),       QStringLiteral("200%"),      QStringLiteral("150%"),
            QStringLiteral("100%"),       QStringLiteral("75%"),       QStringLiteral("50%"),
            QStringLiteral("Page width"), QStringLiteral("Whole page")};
}

void TPlusMemoUPrintPreview::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Centred on the screen, whatever window opened it, and wide enough for the whole tool bar
    // (measured now that its fonts are known), so that no command hides in its overflow menu.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // The room is the screen's free width minus the frame's extra width, so the whole frame
        // stays on screen. With 1280 free and 16 px of frame, the room is 1264, and a tool bar
        // wanting 1400 gets 1264.
        const int room = s->availableGeometry().width() - (frameGeometry().width() - width());
        const int wanted = std::min(ToolBar->sizeHint().width(), room);
        if (width() < wanted)
            resize(wanted, height());
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    // Runs again now that the viewport has its real size, which the fitting zooms need.
    Refresh();
}

bool TPlusMemoUPrintPreview::eventFilter(QObject *watched, QEvent *e) {
    // The fitting zooms follow the size of the window.
    if (watched == Scroller->viewport() && e->type() == QEvent::Resize &&
        cbZoom->currentIndex() >= kPageWidth)
        Refresh();
    // The event is always passed on, never consumed.
    return QDialog::eventFilter(watched, e);
}

// A fitting zoom divides the viewport, less kBorder on each side (never below 16 px), by the paper
// size; "Whole page" takes the smaller of the width and height factors. A percentage is converted
// to screen pixels per printer pixel: 150% on a 96 dpi screen with a 1200 dpi layout gives 1.5 ×
// 96 / 1200 = 0.12.
double TPlusMemoUPrintPreview::Scale() const {
    const TPrintLayout &layout = m_printer.Layout();
    const QSizeF paper = layout.PaperSize();
    const int index = cbZoom->currentIndex();
    if (index >= kPageWidth && paper.width() > 0 && paper.height() > 0) {
        const QSize room = Scroller->viewport()->size() -
                           QSize(2 * TPrintPageView::kBorder, 2 * TPrintPageView::kBorder);
        const double byWidth = std::max(room.width(), 16) / paper.width();
        if (index == kWholePage)
            return std::min(byWidth, std::max(room.height(), 16) / paper.height());
        return byWidth;
    }
    const QString entry = cbZoom->currentText();
    const double percent = QStringView(entry).chopped(1).toDouble();
    return percent / 100.0 * PageView->logicalDpiX() / layout.Dpi();
}

bool TPlusMemoUPrintPreview::MarginsShown() const {
    return btnMargins->isChecked();
}

// Clamped to the laid-out pages, so stepping past either end stays on the first or last page.
void TPlusMemoUPrintPreview::SetPage(int page) {
    m_page = std::clamp(page, 0, m_printer.PageCount() - 1);
    Refresh();
    // A new page is shown from its top.
    Scroller->verticalScrollBar()->setValue(0);
}

// Every change of page, zoom, margins or layout ends here. m_page is clamped again because a new
// layout can have fewer pages: page 5 of 5 becomes page 3 of 3 after a relayout to three pages.
// Previous and Next are enabled only where a page exists.
void TPlusMemoUPrintPreview::Refresh() {
    const int count = m_printer.PageCount();
    m_page = std::clamp(m_page, 0, count - 1);
    const QString text = QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(count);
    lblPage->setText(text);
    lblPage->setAccessibleName(text);
    btnPrevious->setEnabled(m_page > 0);
    btnNext->setEnabled(m_page + 1 < count);
    PageView->Show(m_page, Scale(), MarginsShown());
    // A screen reader hears where the page begins.
    const QString start = m_printer.Layout().PageText(m_page).simplified().left(100);
    // An empty page gets its own wording instead of an empty quotation.
    PageView->setAccessibleDescription(
        start.isEmpty() ? QStringLiteral("%1, empty").arg(text)
                        : QStringLiteral("%1 as printed, beginning: %2").arg(text, start));
}

// Prints pages 1 to PageCount, counted from 1. An EError is caught and reported so that it never
// leaves the slot.
void TPlusMemoUPrintPreview::PrintClick() {
    try {
        m_printer.PrintPages(1, m_printer.PageCount());
    } catch (const EError &e) {
        m_printer.ReportError(e.message());
    }
}

// Offers the page range only within the laid-out pages, with selection and current page turned
// off. Cancelling the dialog changes nothing and prints nothing.
void TPlusMemoUPrintPreview::SetupClick() {
    QPrinter &printer = m_printer.Printer();
    const PrinterState before = StateOf(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setMinMax(1, m_printer.PageCount());
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    dialog.setAccessibleName(QStringLiteral("Printer setup"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer sets the paper's corner as the origin; a printer chosen anew starts again
    // from its printable area, so this is set again before anything is measured.
    printer.setFullPage(true);
    // Lays out again before the range is read, so PageCount matches the newly chosen paper or
    // resolution.
    if (!(StateOf(printer) == before)) {
        m_printer.Relayout();
        Refresh();
    }
    int from = 1;
    int to = m_printer.PageCount();
    // An explicit range is used when its start is set; a "to" below "from" is raised to it, so
    // from 3 to 0 prints page 3 alone. Otherwise every page is printed.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = std::max(printer.toPage(), from);
    }
    try {
        m_printer.PrintPages(from, to);
    } catch (const EError &e) {
        m_printer.ReportError(e.message());
    }
}

// The button has already toggled its own state, so a redraw is enough.
void TPlusMemoUPrintPreview::MarginsClick() {
    Refresh();
}

void TPlusMemoUPrintPreview::PreviousClick() {
    SetPage(m_page - 1);
}

void TPlusMemoUPrintPreview::NextClick() {
    SetPage(m_page + 1);
}

// Refresh recomputes Scale from the newly chosen entry.
void TPlusMemoUPrintPreview::ZoomChange() {
    Refresh();
}

TPrintPageView::TPrintPageView(TPlusMemoUPrinter &printer, QWidget *parent)
    : QWidget(parent), m_printer(printer) {
    setAccessibleName(QStringLiteral("Page picture"));
}

// Sizes the widget to the scaled paper plus kBorder on each side, truncating to whole pixels; 9921
// by 14031 printer pixels at 0.08 gives 817 by 1146. The scroll area follows this size, and update
// schedules the repaint.
void TPrintPageView::Show(int page, double scale, bool margins) {
    m_page = page;
    m_scale = scale;
    m_margins = margins;
    const QSizeF paper = m_printer.Layout().PaperSize() * scale;
    resize(static_cast<int>(paper.width()) + 2 * kBorder,
           static_cast<int>(paper.height()) + 2 * kBorder);
    update();
}

// The shadow, offset by 3 px, is drawn first so the paper covers all of it except a strip at the
// right and bottom. The page is drawn in printer pixels under a scale; restore then returns to
// screen pixels so the 1 px outline and margin lines stay thin.
void TPrintPageView::paintEvent(QPaintEvent *) {
    const TPrintLayout &layout = m_printer.Layout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(kBorder, kBorder);
    const QSizeF paper = layout.PaperSize() * m_scale;
    // A thin shadow sets the paper off from the background.
    painter.fillRect(QRectF(QPointF(3, 3), paper), QColor(0, 0, 0, 80));
    painter.save();
    painter.scale(m_scale, m_scale);
    layout.DrawPage(painter, m_page);
    painter.restore();
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRectF(QPointF(0, 0), paper));
    if (m_margins) {
        const TPrintSettings &s = m_printer.Settings;
        // Margins in inches times the printer's logical dpi times the zoom give screen pixels:
        // 0.75 inch at 1200 dpi and 0.08 is 72 px.
        const double dpiX = m_printer.Printer().logicalDpiX() * m_scale;
        const double dpiY = m_printer.Printer().logicalDpiY() * m_scale;
        const double left = s.MarginLeft * dpiX;
        const double right = paper.width() - s.MarginRight * dpiX;
        const double top = s.MarginTop * dpiY;
        const double bottom = paper.height() - s.MarginBottom * dpiY;
        painter.setPen(QPen(QColor(Qt::darkGray), 1, Qt::DashLine));
        painter.drawLine(QPointF(left, 0), QPointF(left, paper.height()));
        painter.drawLine(QPointF(right, 0), QPointF(right, paper.height()));
        painter.drawLine(QPointF(0, top), QPointF(paper.width(), top));
        painter.drawLine(QPointF(0, bottom), QPointF(paper.width(), bottom));
    }
}

} // namespace lectavo
