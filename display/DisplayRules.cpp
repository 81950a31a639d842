// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/DisplayRules.h"

#include <algorithm>
#include <cmath>

namespace lectavo {

// Unpacks the platform value byte by byte: the low byte is red, the next green, the third blue,
// and the top byte is masked away. For example, 0x123456 gives red 0x56, green 0x34 and blue 0x12.
// The unsigned cast keeps the right shifts free of sign bits when the int is negative.
QColor ColorFromValue(int bgr) {
    const auto v = static_cast<quint32>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

// Packs the colour the other way round, so a QColor(0x56, 0x34, 0x12) gives 0x123456 again. Alpha
// is dropped, and the result always lies between 0 and 0xFFFFFF.
int ValueFromColor(const QColor &c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

int FontSizeFromSlider(double value) {
    // Round half to even, independently of the floating-point rounding mode.
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double rounded = lower;
    // Rounds up past the half, and rounds up at exactly the half only when the lower neighbour is
    // odd. For 7.5 the lower neighbour 7 is odd, so the result is 8. For 8.5 it is 8, so the
    // result stays 8.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        rounded = lower + 1.0;
    // A NaN value makes floor and the fraction NaN, so every comparison above is false and rounded
    // stays NaN. The negated test then catches it along with real values below 7.
    if (!(rounded >= kMinSliderFontSize)) // also catches NaN
        return kMinSliderFontSize;
    // Clamped while still a double, so a value such as 1e12 never reaches the int cast out of
    // range.
    return static_cast<int>(std::min(rounded, double(kMaxFontSize)));
}

TFontDifference FontDifference(const TFontSpec &wanted, const TFontSpec &current) {
    if (wanted.Color != current.Color)
        return fdColor;
    if (wanted.Name != current.Name)
        return fdName;
    // Both sizes go through UsableFontSize first, so 0 and -5 compare equal to each other (both
    // become 7), while 0 against 10 counts as a size difference.
    if (UsableFontSize(wanted.Size) != UsableFontSize(current.Size))
        return fdSize;
    if (wanted.Style != current.Style)
        return fdStyle;
    return fdNone;
}

// Sizes from 1 to 6 pass unchanged; only sizes below 1 are lifted to the slider's lowest, 7.
int UsableFontSize(int points) {
    if (points < 1)
        return kMinSliderFontSize;
    return std::min(points, kMaxFontSize);
}

// A QFont holds no colour, so spec.Color is not used here and the caller sets it on its own.
QFont FontFromSpec(const TFontSpec &spec) {
    QFont f(spec.Name);
    f.setPointSize(UsableFontSize(spec.Size));
    f.setBold((spec.Style & fsBold) != 0);
    f.setItalic((spec.Style & fsItalic) != 0);
    f.setUnderline((spec.Style & fsUnderline) != 0);
    f.setStrikeOut((spec.Style & fsStrikeOut) != 0);
    return f;
}

TFontSpec SpecFromFont(const QFont &font, const QColor &color) {
    TFontSpec s;
    s.Name = font.family();
    // The point size is copied as the font reports it, without going through UsableFontSize.
    s.Size = font.pointSize();
    s.Color = ValueFromColor(color);
    s.Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
              (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
    return s;
}

// Both layouts are function-local statics, so the returned reference stays valid for the rest of
// the program. Their initialisers follow the field order of TControlLayout.
const TControlLayout &ControlLayout(bool large) {
    static const TControlLayout normal{72, 72, 56, 14, false, 18, 18, 20};
    static const TControlLayout big{140, 140, 124, 20, true, 29, 29, 15};
    return large ? big : normal;
}

QSize AllowedOuterSize(const QSize &asked, bool allowLarge) {
    if (allowLarge)
        return asked;
    // Width and height are capped on their own, so 800 x 300 becomes 640 x 300.
    return QSize(std::min(asked.width(), kNormalWindowMaxWidth),
                 std::min(asked.height(), kNormalWindowMaxHeight));
}

} // namespace lectavo
