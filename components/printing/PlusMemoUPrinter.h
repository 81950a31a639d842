// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/printing/PrintLayout.h"

#include <QObject>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace lectavo {

class TPlusMemoU;
class TPlusMemoUPrintPreview;

// Prints an editor's text: lays it out in pages for the current printer (black on white, the
// editor's font with the style codes' styles, no header or footer), shows those pages in a modal
// preview and prints them. The printer starts as the system's default printer, or as a PDF file
// to be named in the print dialog when there is none.
class TPlusMemoUPrinter : public QObject {
    Q_OBJECT
public:
    explicit TPlusMemoUPrinter(QObject *parent = nullptr);
    ~TPlusMemoUPrinter() override;

    // Margins (inches), line pitch and whether styles print.
    TPrintSettings Settings;
    // Caption of the preview window; empty gives "Print preview".
    QString PreviewTitle;

    // The editor whose text is printed; nullptr prints nothing.
    TPlusMemoU *MemoToPrint() const { return m_memo; }
    void SetMemoToPrint(TPlusMemoU *memo) { m_memo = memo; }
    // The family the alternative-font style code prints in.
    void SetAltFont(const QFont &font) { m_altFont = font; }

    QPrinter &Printer() { return *m_printer; }
    // Lays the editor's text out again for the current printer and paper.
    void Relayout();
    const TPrintLayout &Layout() const { return m_layout; }
    int PageCount() const { return m_layout.PageCount(); }

    // Lays the text out and shows the modal preview, centred on the screen; returns when it is
    // closed. The preview prints from its tool bar. Virtual so that the window program, which
    // loads the printer from a module (PrintModule.h), reaches it without linking it.
    virtual void Preview(QWidget *parent = nullptr);
    // The preview while it is open, else nullptr.
    TPlusMemoUPrintPreview *PreviewWindow() const { return m_preview; }

    // Throws EError when there is no printer to print on, or the chosen one is not valid.
    void CheckPrinter() const;
    // Prints pages from..to (from 1, clipped to the page count) on the current printer. A PDF
    // file is written whole or not at all. Throws EError when it cannot print.
    void PrintPages(int from, int to);

    // Shows an error the user must hear about; the program's window points this at its default
    // error handler. Without one a message box shows the text.
    std::function<void(const QString &)> ErrorHandler;
    void ReportError(const QString &text) const;

Q_SIGNALS:
    // The preview has been laid out and is about to run (tests answer it from here).
    void PreviewOpened(TPlusMemoUPrintPreview *preview);

private:
    std::unique_ptr<QPrinter> m_printer;
    TPrintLayout m_layout;
    TPlusMemoU *m_memo = nullptr;
    QFont m_altFont;
    TPlusMemoUPrintPreview *m_preview = nullptr;
};

// The messages shown when there is nothing valid to print on.
QString NoDefaultPrinterMessage();
QString InvalidPrinterMessage();

} // namespace lectavo
