// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/printing/PlusMemoUPrinter.h"

#include "components/core/Errors.h"
#include "components/core/FolderSync.h"
#include "components/editor/PlusMemoU.h"
#include "components/printing/PrintPreview.h"

#include <QApplication>
#include <QBuffer>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>

namespace lectavo {

// Drives printing of an editor's text. Relayout copies the editor's paragraphs and font into the
// page layout, sized to the printer's whole paper. Preview lays the text out and runs a modal
// preview, exposing it through m_preview and the PreviewOpened signal. PrintPages checks the
// printer and draws the requested pages either straight to the printer or, for PDF output, into an
// in-memory PDF that is then written to the file in one step. Failures are thrown as EError
// carrying one of the two message texts or a file error, and ReportError sends such text to
// ErrorHandler or to a message box. PrintPages clips to the current PageCount, so the text must be
// laid out first.
QString NoDefaultPrinterMessage() {
    return QStringLiteral("There is no default printer currently selected");
}

QString InvalidPrinterMessage() {
    return QStringLiteral("Printer selected is not valid");
}

// The printer is made in high-resolution mode so its device pixels follow the printer's
// resolution. The alternative font is the Monospace family until SetAltFont changes it.
TPlusMemoUPrinter::TPlusMemoUPrinter(QObject *parent)
    : QObject(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_altFont(QStringLiteral("Monospace")) {
    // The layout places everything from the paper's corner and draws its own margins.
    m_printer->setFullPage(true);
}

TPlusMemoUPrinter::~TPlusMemoUPrinter() = default;

// With no editor the layout gets no paragraphs and a default QFont, which still yields one blank
// page. The paper size is given in device pixels because the layout multiplies the inch margins by
// the device's dpi.
void TPlusMemoUPrinter::Relayout() {
    QStringList paragraphs;
    QFont font;
    if (m_memo) {
        const TPlusMemoText &text = m_memo->Model();
        for (int i = 0; i < text.ParagraphCount(); ++i)
            paragraphs << text.ParagraphText(i);
        font = m_memo->Font();
    }
    m_layout.Layout(paragraphs, font, m_altFont, m_printer.get(),
                    m_printer->paperRect(QPrinter::DevicePixel).size(), Settings);
}

void TPlusMemoUPrinter::Preview(QWidget *parent) {
    Relayout();
    // The preview lives in this stack frame, so m_preview must be cleared as soon as exec returns
    // or PreviewWindow would point at a destroyed dialog.
    TPlusMemoUPrintPreview preview(*this, parent);
    m_preview = &preview;
    // Emitted before exec so a connected handler gets the dialog before its modal loop blocks this
    // call.
    Q_EMIT PreviewOpened(&preview);
    preview.exec();
    m_preview = nullptr;
}

// PDF output needs only a file name. A physical printer needs a name and must also report itself
// valid. A missing name gives the no-default-printer message in both cases.
void TPlusMemoUPrinter::CheckPrinter() const {
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        if (m_printer->outputFileName().isEmpty())
            throw EError(NoDefaultPrinterMessage());
        return;
    }
    if (m_printer->printerName().isEmpty())
        throw EError(NoDefaultPrinterMessage());
    if (!m_printer->isValid())
        throw EError(InvalidPrinterMessage());
}

void TPlusMemoUPrinter::PrintPages(int from, int to) {
    CheckPrinter();
    // Example: PrintPages(0, 99) on a 3-page layout prints pages 1 to 3. If from still exceeds to
    // after clipping, the loop draws nothing.
    from = std::max(from, 1);
    to = std::min(to, PageCount());
    // The device's new-page step is passed in as a callable so one loop serves both the PDF writer
    // and the printer. A new page is started before every page except the first. Pages are
    // numbered from 1 here, while DrawPage takes indices from 0.
    auto drawPages = [&](QPainter &painter, auto newPage) {
        for (int page = from; page <= to; ++page) {
            if (page > from)
                newPage();
            m_layout.DrawPage(painter, page - 1);
        }
    };

    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        // The PDF is made in memory and then written beside its final name and put in place
        // only when complete, so a failure (a full disk) never leaves half a file where an old
        // one was.
        const QString name = m_printer->outputFileName();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            // The writer takes the printer's resolution and page layout, so the device-pixel
            // coordinates the layout computed for the printer land in the same places in the PDF.
            writer.setResolution(m_printer->resolution());
            QPageLayout layout = m_printer->pageLayout();
            // Margins are zeroed to match the printer's full-page mode, because the layout
            // measures from the paper's corner.
            layout.setMinimumMargins(QMarginsF());
            layout.setMargins(QMarginsF());
            writer.setPageLayout(layout);
            writer.setTitle(m_printer->docName());
            writer.setCreator(QApplication::applicationName());
            QPainter painter;
            if (!painter.begin(&writer))
                throw EError(QStringLiteral("Cannot create file %1").arg(name));
            drawPages(painter, [&] { writer.newPage(); });
            painter.end();
        }
        // The writer's block has ended before this point, so the painter and writer are finished
        // before the buffer's bytes are read.
        QString error;
        if (!WriteFileAtomically(name, buffer.data(), &error))
            throw EError(error);
        return;
    }

    QPainter painter;
    if (!painter.begin(m_printer.get()))
        throw EError(InvalidPrinterMessage());
    drawPages(painter, [&] { m_printer->newPage(); });
    // A false result from end() is also reported as an invalid printer.
    if (!painter.end())
        throw EError(InvalidPrinterMessage());
}

// ErrorHandler, when set, replaces the message box entirely.
void TPlusMemoUPrinter::ReportError(const QString &text) const {
    if (ErrorHandler) {
        ErrorHandler(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
}

} // namespace lectavo
