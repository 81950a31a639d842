// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The printer as a module of its own (components/base/LoadedModule.h): the window program loads
// it, with Qt PrintSupport, the first time the user prints, so its start does not pay for it.
// The window reaches the printer only through what needs no link: its inline members and its
// virtual Preview.

#include "components/printing/PlusMemoUPrinter.h"

namespace lectavo {

inline constexpr const char *kPrintModule = "lectavo-print";
inline constexpr const char *kMakePrinterFunction = "LectavoMakePrinter";
// The module's function: a new printer, a child of parent.
using TMakePrinterFunction = TPlusMemoUPrinter *(*)(QObject *parent);

// A new printer, a child of parent; nullptr with a message for the user in *error when the
// window program cannot load the printer's module.
TPlusMemoUPrinter *MakePlusMemoUPrinter(QObject *parent, QString *error);

} // namespace lectavo
