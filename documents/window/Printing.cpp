// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's print commands: a black-text copy of the text or the selection goes to the
// printer component, whose preview prints it.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/printing/PlusMemoUPrinter.h"

#include <QAction>
#include <memory>

namespace lectavo {

void TfrmMain::ConnectPrinting() {
    PlusMemoUPrinter1.SetMaker([this] {
        auto *printer = new TPlusMemoUPrinter(this);
        printer->setObjectName(QStringLiteral("PlusMemoUPrinter1"));
        printer->ErrorHandler = [](const QString &text) { TApplication::ShowException(text); };
        return printer;
    });
    connect(Print1, &QAction::triggered, this, [this] { Print1Click(Print1); });
    connect(Printselection1, &QAction::triggered, this, &TfrmMain::Printselection1Click);
}

void TfrmMain::Printselection1Click() {
    Print1Click(Printselection1);
}

void TfrmMain::Print1Click(QObject *sender) {
    // The copy that is printed: a hidden editor with the document's font in black, so that the
    // display scheme's colours never reach the paper.
    auto copy = std::make_unique<TPlusMemoU>(this);
    copy->setObjectName(QStringLiteral("PrintCopy"));
    copy->setVisible(false);
    copy->lower();
    copy->SetFont(PlusMemo1->Font(), QColor(Qt::black));
    // Print prints the whole document, every part of a long one.
    copy->Lines().SetText(sender == Printselection1 ? PlusMemo1->SelText() : DocumentText());

    // Whatever happens in the preview, the printer lets go of the copy before it is freed.
    struct Release {
        TPlusMemoUPrinter *printer;
        ~Release() { printer->SetMemoToPrint(nullptr); }
    } release{PlusMemoUPrinter1};
    PlusMemoUPrinter1->SetMemoToPrint(copy.get());
    PlusMemoUPrinter1->Preview(this);
}

} // namespace lectavo
