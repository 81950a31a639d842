// SPDX-License-Identifier: GPL-3.0-or-later
// The module lectavo-print: the printer and its preview behind one C function.
#include "components/printing/PrintModule.h"

extern "C" Q_DECL_EXPORT lectavo::TPlusMemoUPrinter *LectavoMakePrinter(QObject *parent) {
    return new lectavo::TPlusMemoUPrinter(parent);
}
