// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lectavo {

// Whether path is a folder of this user that nobody else can enter or write to, and not a
// symbolic link (the link itself is looked at, never what it points to): no one else can place,
// replace or read what the program keeps in it.
bool IsPrivateFolder(const QString &path);

} // namespace lectavo
