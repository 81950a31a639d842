// SPDX-License-Identifier: GPL-3.0-or-later
// ShowHelp for the window program: the help window is in the module lectavo-help, loaded the
// first time help is shown. Without the module the user is told so, and the program carries on.

#include "components/base/LoadedModule.h"
#include "help/HelpModule.h"
#include "help/HelpWindow.h"

namespace lectavo {

THelpWindow *ShowHelp(QWidget *owner, const QString &programDir, QString *error,
                      const QString &topic) {
    QString why;
    const auto show = reinterpret_cast<TShowHelpFunction>(
        ResolveModuleFunction(QString::fromLatin1(kHelpModule), kShowHelpFunction, &why));
    if (!show) {
        if (error)
            *error = QStringLiteral("The help cannot be shown, because the help viewer could not "
                                    "be loaded. %1")
                         .arg(why);
        return nullptr;
    }
    return show(owner, programDir, error, topic);
}

} // namespace lectavo
