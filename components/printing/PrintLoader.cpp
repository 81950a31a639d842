// SPDX-License-Identifier: GPL-3.0-or-later
// MakePlusMemoUPrinter for the window program: the printer is in the module lectavo-print, loaded
// the first time the user prints. Without the module the user is told so, and the program
// carries on.
#include "components/base/LoadedModule.h"
#include "components/printing/PrintModule.h"

namespace lectavo {

TPlusMemoUPrinter *MakePlusMemoUPrinter(QObject *parent, QString *error) {
    QString why;
    const auto make = reinterpret_cast<TMakePrinterFunction>(
        ResolveModuleFunction(QString::fromLatin1(kPrintModule), kMakePrinterFunction, &why));
    if (!make) {
        if (error)
            *error =
                QStringLiteral("Cannot print: the printing part could not be loaded. %1").arg(why);
        return nullptr;
    }
    return make(parent);
}

} // namespace lectavo
