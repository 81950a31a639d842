// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>

// Header-only and without Qt, so the small launcher, which links no Qt library, asks the same
// question as the export program. ExportCommandLine.h asks it for a QStringList.
namespace lectavo {

enum class TExportSwitch { Other, Export, EndOfSwitches };

// What one argument means to the choice between saving a reading as audio and the window:
// --export, --export=... and --list-voices ask for the export program, "--" ends the switches.
constexpr TExportSwitch ClassifyExportArgument(std::string_view arg) {
    if (arg == "--")
        return TExportSwitch::EndOfSwitches;
    if (arg == "--export" || arg.starts_with("--export=") || arg == "--list-voices")
        return TExportSwitch::Export;
    return TExportSwitch::Other;
}

// Whether the arguments (without the program's name) ask for saving a reading as audio rather
// than for the window: an export switch before any "--". bytesOf gives an argument's UTF-8
// bytes (the switches are ASCII, so text and bytes agree).
template <typename TArgs, typename TBytesOf>
bool IsExportCommandLineOf(const TArgs &args, TBytesOf bytesOf) {
    for (const auto &arg : args) {
        switch (ClassifyExportArgument(bytesOf(arg))) {
        case TExportSwitch::EndOfSwitches:
            return false;
        case TExportSwitch::Export:
            return true;
        case TExportSwitch::Other:
            break;
        }
    }
    return false;
}

// The same for a program's own command line (argv without the program's name).
inline bool IsExportCommandLine(std::span<const char *const> args) {
    return IsExportCommandLineOf(args, [](const char *arg) { return std::string_view(arg); });
}

} // namespace lectavo
