// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The editor's colours and font as the settings file keeps them.

#include <QString>

namespace lectavo {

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

} // namespace lectavo
