// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's print commands: a black-text copy of the text or the selection goes to the
// printer component, whose preview prints it.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/printing/PrintModule.h"

#include <QAction>
#include <memory>

namespace lectavo {

void TfrmMain::ConnectPrinting() {
    PlusMemoUPrinter1.SetMaker([this]() -> TPlusMemoUPrinter * {
        QString error;
        TPlusMemoUPrinter *printer = MakePlusMemoUPrinter(this, &error);
        if (!printer) {
            TApplication::ShowException(error);
            return nullptr;
        }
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
    // Without the printer (its module could not be loaded) the user has been told why.
    TPlusMemoUPrinter *printer = PlusMemoUPrinter1;
    if (!printer)
        return;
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
    } release{printer};
    printer->SetMemoToPrint(copy.get());
    printer->Preview(this);
}

} // namespace lectavo
