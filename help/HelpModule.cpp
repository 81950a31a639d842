// SPDX-License-Identifier: GPL-3.0-or-later
// The module lectavo-help: the help window and Qt Help, loaded when help is first shown.

#include "help/HelpModule.h"
#include "help/HelpWindow.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT lectavo::THelpWindow *
lectavo_show_help(QWidget *owner, const QString &programDir, QString *error, const QString &topic) {
    static_assert(std::is_same_v<decltype(&lectavo_show_help), lectavo::TShowHelpFunction>);
    return lectavo::ShowHelp(owner, programDir, error, topic);
}
