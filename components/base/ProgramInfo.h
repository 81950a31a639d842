// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's name and version as it shows them, and the names of the files it keeps.

namespace lectavo {

inline constexpr const char *kDefaultProgramTitle = "Lectavo 2002";
inline constexpr const char *kProgramVersion = "v1.10.06";
inline constexpr const char *kSettingsFileName = "lvPlus.ini";
// The home text's name in the home-text folder.
inline constexpr const char *kHomeTextFileName = "HomeStart.txt";

} // namespace lectavo
