// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace lectavo {

class TPlusMemoUPrinter;
class TPrintPageView;

// The modal print preview: the laid-out pages one at a time, with a tool bar to print, set up the
// printer, show the margins, turn the pages, zoom and close.
class TPlusMemoUPrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit TPlusMemoUPrintPreview(TPlusMemoUPrinter &printer, QWidget *parent = nullptr);

    // The zoom list's entries, first to last.
    static QStringList ZoomEntries();

    QToolBar *ToolBar = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnSetup = nullptr;
    QToolButton *btnMargins = nullptr;
    QToolButton *btnPrevious = nullptr;
    QToolButton *btnNext = nullptr;
    QLabel *lblPage = nullptr;
    QToolButton *btnClose = nullptr;
    QComboBox *cbZoom = nullptr;
    QScrollArea *Scroller = nullptr;
    TPrintPageView *PageView = nullptr;

    // The page shown, from 0.
    int Page() const { return m_page; }
    void SetPage(int page);
    bool MarginsShown() const;
    // Screen pixels per printer pixel at the chosen zoom.
    double Scale() const;

    // The tool bar's commands.
    void PrintClick();
    void SetupClick();
    void MarginsClick();
    void PreviousClick();
    void NextClick();
    void ZoomChange();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void Refresh();

    TPlusMemoUPrinter &m_printer;
    int m_page = 0;
};

// Draws one page of the printer's layout at the preview's zoom.
class TPrintPageView : public QWidget {
    Q_OBJECT
public:
    TPrintPageView(TPlusMemoUPrinter &printer, QWidget *parent = nullptr);
    void Show(int page, double scale, bool margins);
    // Room around the page, in screen pixels.
    static constexpr int kBorder = 12;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TPlusMemoUPrinter &m_printer;
    int m_page = 0;
    double m_scale = 1;
    bool m_margins = false;
};

} // namespace lectavo
