// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The rules the launcher needs about folders, without Qt: it links no Qt library at all, and the
// Qt-based functions of InstallPaths.h and PrivateFolder.h call these, so both agree. Paths are
// the bytes the system uses.
namespace lectavo {

// The path with "." and empty parts dropped and "name/.." pairs taken out, without a trailing
// separator (except for "/" itself), as QDir::cleanPath makes it (a ".." with nothing before it
// stays, even after the root); "" stays "".
std::string CleanPathBytes(std::string_view path);

// True when the folder holds the portable marker (kPortableMarkerName).
bool IsPortableFolderPath(const std::string &programDir);

// The folder of the window and export programs for the launcher in launcherDir, ending with a
// separator: the same folder when it is portable, else where this build installs them
// (libexec/lectavo/).
std::string WindowProgramFolder(const std::string &launcherDir);

// Whether path is a folder of this user that nobody else can enter or write to, and not a
// symbolic link (the link itself is looked at, never what it points to): no one else can place,
// replace or read what the program keeps in it.
bool IsPrivateFolderPath(const std::string &path);

} // namespace lectavo
