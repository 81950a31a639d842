// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lectavo {

// What the editor holds at start-up (stored as its number).
enum THomeKind : int { hkBlank = 0, hkHomeText = 1, hkFile = 2 };

// The window state at start-up (stored as its number).
enum TStartupState : int { stLastPosition = 0, stMinimized = 1, stCentered = 2 };

// Window state asked for by a /STATE= switch.
enum TCmdWindowState : int { cwMinimized = 0, cwCentered = 1, cwNormal = 2, cwOther = 4 };

// What happens when the current reading ends.
enum TAfterReadingAction : int { aaNone = 0, aaClose = 1, aaMinimize = 2 };

// The auto-clipboard modes; the number is the position of the ticked clipboard menu item.
enum TAutoClipboardMode : int {
    acOff = 0,
    acPasteAtBeginning = 1,
    acPasteAtEnd = 2,
    acClearAndPaste = 3,
    acPasteAtEndNoPlay = 4,
};

// Font style bits of a TFontSpec.
enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Colours are stored as the platform colour value: red in the low byte, then green, then blue.
struct TFontSpec {
    QString Name = QStringLiteral("Arial");
    int Size = 10; // points
    int Color = 0;
    int Style = 0; // TFontStyle bits; the settings file does not keep them
};

// The display colours and font of the editor.
struct TDisplayScheme {
    int Background = 0xCCFFFF;
    TFontSpec TextFont;
    int EmailColor = 0x008000;
    int UrlColor = 0xFF0000;
    int SpokenWordColor = 0x00FFFF;
};

inline constexpr const char *kDefaultProgramTitle = "Lectavo 2002";
inline constexpr const char *kProgramVersion = "v1.10.06";
inline constexpr const char *kSettingsFileName = "lvPlus.ini";
// The home text's name in the home-text folder.
inline constexpr const char *kHomeTextFileName = "HomeStart.txt";

} // namespace lectavo
