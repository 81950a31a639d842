// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace lectavo {

// Whether the arguments (without the program's name) ask for saving a reading as audio rather
// than for the window: an argument before "--" that is --export, --export=... or --list-voices.
// Header-only, so the small launcher can ask without linking the export library.
inline bool IsExportCommandLine(const QStringList &args) {
    for (const QString &arg : args) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--export") || arg.startsWith(QLatin1String("--export=")) ||
            arg == QLatin1String("--list-voices"))
            return true;
    }
    return false;
}

} // namespace lectavo
