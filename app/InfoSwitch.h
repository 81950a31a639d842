// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>

// Header-only and without Qt: the launcher, which links no Qt library, leaves these switches to
// the window program (InfoSwitchAnswer in CommandLine.h), which answers them before anything
// else, and must never hand them to a running copy.
namespace lectavo {

enum class TInfoSwitch { None, Help, Version };

// What one argument asks to print: --help or -h the usage, --version the version.
constexpr TInfoSwitch ClassifyInfoArgument(std::string_view arg) {
    if (arg == "--help" || arg == "-h")
        return TInfoSwitch::Help;
    if (arg == "--version")
        return TInfoSwitch::Version;
    return TInfoSwitch::None;
}

// Whether any of the arguments (without the program's name) asks to print something.
inline bool HasInfoSwitch(std::span<const char *const> args) {
    for (const char *arg : args)
        if (ClassifyInfoArgument(arg) != TInfoSwitch::None)
            return true;
    return false;
}

} // namespace lectavo
