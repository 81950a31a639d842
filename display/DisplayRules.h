// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The display rules that need no window: the font size the font-size slider gives, which
// attribute of the editor's font differs from the display scheme's, the two layouts of the
// control column, and the window's size limit.

#include "display/DisplayScheme.h"

#include <QColor>
#include <QFont>
#include <QSize>

namespace lectavo {

// The platform colour value (0x00BBGGRR) as a QColor and back.
QColor ColorFromValue(int bgr);
int ValueFromColor(const QColor &c);

// The lowest font size the font-size slider gives (its lowest position, 6, gives this).
inline constexpr int kMinSliderFontSize = 7;

// The font size, in points, for a font-size slider value: the value taken to the nearest whole
// number, a value exactly halfway going to the even neighbour, and raised to 7 when below it.
int FontSizeFromSlider(double value);

// The first attribute, in the order they are compared, in which two fonts differ.
enum TFontDifference : int { fdNone = 0, fdColor, fdName, fdSize, fdStyle };
// Colours first, then names (exactly, letter case included), then sizes, then styles.
TFontDifference FontDifference(const TFontSpec &wanted, const TFontSpec &current);

// A point size a font can take: sizes below 1 (a hand-edited settings file) become the
// slider's lowest size, and sizes above kMaxFontSize become that.
inline constexpr int kMaxFontSize = 1000;
int UsableFontSize(int points);

// The font of a spec (name, usable size, style bits) and the spec of a font and its colour.
QFont FontFromSpec(const TFontSpec &spec);
TFontSpec SpecFromFont(const QFont &font, const QColor &color);

// One layout of the control column: normal or large buttons.
struct TControlLayout {
    int ColumnWidth;      // width of pnlVCRControls
    int ClipButtonLeft;   // left edge of pnlClipbtn
    int ButtonWidth;      // width of each control button
    int ButtonFontPixels; // font height of each control button, in pixels
    bool ButtonFontBold;  // bold when set, otherwise no font style at all
    int SliderWidth;      // width of the speed and font-size sliders
    int SliderButtonSize; // button size of both sliders
    int SliderLeft;       // left edge of both sliders
};
inline constexpr int kControlButtonHeight = 48;
inline constexpr int kControlButtonLeft = 9;

const TControlLayout &ControlLayout(bool large);

// The main window's largest outer size, frame included, unless a large window is allowed; then
// the window may take any size and be maximised.
inline constexpr int kNormalWindowMaxWidth = 640;
inline constexpr int kNormalWindowMaxHeight = 480;
// A size asked for the window (stored, or given at start-up) as the window may take it.
QSize AllowedOuterSize(const QSize &asked, bool allowLarge);

} // namespace lectavo
