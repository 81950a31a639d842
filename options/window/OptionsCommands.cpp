// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the options dialog: the Tools menu's Options command.
#include "app/MainFormU.h"
#include "options/frmOptionsU.h"

#include <QAction>

namespace lectavo {

void TfrmMain::ConnectOptions() {
    connect(Options1, &QAction::triggered, this, &TfrmMain::Options1Click);
    Options1->setStatusTip(
        QStringLiteral("Voices, the text at start-up, colours and font, and minimizing"));
}

TfrmOptions *TfrmMain::OptionsDialog() {
    if (!frmOptions)
        frmOptions = new TfrmOptions(*this, this);
    return frmOptions;
}

void TfrmMain::Options1Click() {
    OptionsDialog()->exec();
}

} // namespace lectavo
