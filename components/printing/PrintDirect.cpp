// SPDX-License-Identifier: GPL-3.0-or-later
// MakePlusMemoUPrinter for the programs that link the printer: the tests.
#include "components/printing/PrintModule.h"

namespace lectavo {

TPlusMemoUPrinter *MakePlusMemoUPrinter(QObject *parent, QString *) {
    return new TPlusMemoUPrinter(parent);
}

} // namespace lectavo
