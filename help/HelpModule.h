// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;
class QWidget;

namespace lectavo {

class THelpWindow;

// The module that holds the help window (help/HelpModule.cpp), and the function it exports:
// ShowHelp (help/HelpWindow.h) itself.
inline constexpr char kHelpModule[] = "lectavo-help";
inline constexpr char kShowHelpFunction[] = "lectavo_show_help";
using TShowHelpFunction = THelpWindow *(*)(QWidget *owner, const QString &programDir,
                                           QString *error, const QString &topic);

} // namespace lectavo
