// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Copies of the built programs in a folder of their own, as a user unpacks the portable program:
// the programs, the marker that keeps the user's files beside them, and the shipped data.

#include <QString>
#include <QStringList>

namespace lectavo::testing {

// The built programs a copy may hold.
inline const QStringList kWindowProgram{QStringLiteral("lectavo-window")};
inline const QStringList kLauncherAndWindow{QStringLiteral("lectavo"),
                                            QStringLiteral("lectavo-window")};
inline const QStringList kEveryProgram{QStringLiteral("lectavo"), QStringLiteral("lectavo-window"),
                                       QStringLiteral("lectavo-export"),
                                       QStringLiteral("lectavo-speech")};

// Copies the shipped voice catalogue (its settings file and the faces) into folder/Language.
// False when a file could not be copied.
bool CopyShippedCatalogue(const QString &folder);

// Copies the named programs of the build folder and the portable marker into folder (with the
// window program, the modules it loads), and the shipped catalogue unless withCatalogue is
// false. False when something could not be copied.
bool MakePortableCopy(const QString &folder, const QStringList &programs,
                      bool withCatalogue = true);

} // namespace lectavo::testing
