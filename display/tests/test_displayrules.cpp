// SPDX-License-Identifier: GPL-3.0-or-later
// The display rules that need no window: the font size from the font-size slider, which font
// attribute differs first, and the two layouts of the control column.

#include "display/DisplayRules.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace lectavo;

// Registers TFontSpec as a metatype so it can be a QTest data column, which fontDifference_data
// needs for its wanted specs.
Q_DECLARE_METATYPE(lectavo::TFontSpec)

class TestDisplayRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fontSizeFromSlider_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("size");
        QTest::newRow("lowest position 6 gives 7") << 6.0 << 7;
        QTest::newRow("7 stays") << 7.0 << 7;
        // The value 6.5 first rounds to the even 6 and is then lifted to the lowest slider size,
        // 7. This shows the lift comes after the rounding.
        QTest::newRow("6.5 goes to even 6, raised to 7") << 6.5 << 7;
        QTest::newRow("7.5 goes to even 8") << 7.5 << 8;
        QTest::newRow("8.5 goes to even 8") << 8.5 << 8;
        QTest::newRow("11.5 goes to even 12") << 11.5 << 12;
        QTest::newRow("12.49 goes down") << 12.49 << 12;
        QTest::newRow("12.51 goes up") << 12.51 << 13;
        QTest::newRow("highest position 42") << 42.0 << 42;
        QTest::newRow("zero") << 0.0 << 7;
        // Far below the lowest position, this still goes through the same lift to 7.
        QTest::newRow("negative 16-bit reading") << -32768.0 << 7;
        // NaN reaches the negated comparison in FontSizeFromSlider, which returns 7 instead of
        // converting NaN to int.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 7;
        // The value 1e12 is capped at kMaxFontSize before the int conversion, so the test expects
        // 1000.
        QTest::newRow("huge") << 1e12 << kMaxFontSize;
    }
    void fontSizeFromSlider() {
        QFETCH(double, value);
        QFETCH(int, size);
        QCOMPARE(FontSizeFromSlider(value), size);
    }

    void fontDifference_data() {
        QTest::addColumn<TFontSpec>("wanted");
        QTest::addColumn<int>("difference");
        // Every row is compared with Arial, 10 points, black, no style.
        const auto spec = [](const char *name, int size, int color, int style) {
            TFontSpec s;
            s.Name = QString::fromLatin1(name);
            s.Size = size;
            s.Color = color;
            s.Style = style;
            return s;
        };
        QTest::newRow("equal") << spec("Arial", 10, 0, 0) << int(fdNone);
        QTest::newRow("colour only") << spec("Arial", 10, 0xFF, 0) << int(fdColor);
        // Colour is checked first, so a spec that also differs in name, size and style still
        // reports only fdColor.
        QTest::newRow("colour comes before name and size")
            << spec("Times", 12, 0xFF, fsBold) << int(fdColor);
        QTest::newRow("name by letter case") << spec("arial", 10, 0, 0) << int(fdName);
        QTest::newRow("name comes before size") << spec("Times", 12, 0, 0) << int(fdName);
        QTest::newRow("size only") << spec("Arial", 36, 0, 0) << int(fdSize);
        QTest::newRow("size comes before style") << spec("Arial", 11, 0, fsItalic) << int(fdSize);
        QTest::newRow("style only") << spec("Arial", 10, 0, fsBold) << int(fdStyle);
        // Size 0 becomes 7 through UsableFontSize. That differs from 10, so the result is fdSize
        // rather than fdNone.
        QTest::newRow("unusable size counts as the lowest")
            << spec("Arial", 0, 0, 0) << int(fdSize);
    }
    void fontDifference() {
        QFETCH(TFontSpec, wanted);
        QFETCH(int, difference);
        const TFontSpec current; // Arial, 10, black, no style
        QCOMPARE(int(FontDifference(wanted, current)), difference);
    }

    // A spec survives the trip through a font, style bits included; an unusable size does not
    // reach the font.
    void fontFromSpecAndBack_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("fontSize");
        QTest::newRow("plain") << 12 << 0 << 12;
        QTest::newRow("bold italic") << 36 << (fsBold | fsItalic) << 36;
        QTest::newRow("underline strike-out") << 9 << (fsUnderline | fsStrikeOut) << 9;
        // A size of 0 reaches the font as 7, so the spec coming back holds 7, not 0. This is why
        // the column fontSize is separate from size.
        QTest::newRow("zero size") << 0 << 0 << kMinSliderFontSize;
        QTest::newRow("negative size") << -5 << int(fsBold) << kMinSliderFontSize;
        // The value 100000 is capped to kMaxFontSize when the font is built.
        QTest::newRow("too large") << 100000 << 0 << kMaxFontSize;
    }
    void fontFromSpecAndBack() {
        QFETCH(int, size);
        QFETCH(int, style);
        QFETCH(int, fontSize);
        TFontSpec spec;
        spec.Name = QStringLiteral("DejaVu Sans");
        spec.Size = size;
        spec.Style = style;
        spec.Color = 0x123456;
        const QFont font = FontFromSpec(spec);
        QCOMPARE(font.pointSize(), fontSize);
        // The font carries no colour, so the colour is passed back in by hand. QColor(0x56, 0x34,
        // 0x12) packs to 0x123456, the value set on the spec above.
        const TFontSpec back = SpecFromFont(font, QColor(0x56, 0x34, 0x12));
        QCOMPARE(back.Name, spec.Name);
        QCOMPARE(back.Size, fontSize);
        // The four style bits come back exactly because SpecFromFont reads the same four font
        // flags that FontFromSpec sets.
        QCOMPARE(back.Style, style);
        QCOMPARE(back.Color, 0x123456);
    }

    void controlLayouts_data() {
        QTest::addColumn<bool>("large");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<bool>("bold");
        // column, clip button left, button width, font pixels, slider width, slider button,
        // slider left
        QTest::newRow("normal") << false << QList<int>{72, 72, 56, 14, 18, 18, 20} << false;
        // The large layout is the only one with bold button fonts. Bold is kept as its own column
        // because it is the one bool field.
        QTest::newRow("large") << true << QList<int>{140, 140, 124, 20, 29, 29, 15} << true;
    }
    void controlLayouts() {
        QFETCH(bool, large);
        QFETCH(QList<int>, values);
        QFETCH(bool, bold);
        const TControlLayout &l = ControlLayout(large);
        // The list follows the field order of TControlLayout with ButtonFontBold left out. A new
        // or reordered int field needs both this list and the data rows changed.
        QCOMPARE((QList<int>{l.ColumnWidth, l.ClipButtonLeft, l.ButtonWidth, l.ButtonFontPixels,
                             l.SliderWidth, l.SliderButtonSize, l.SliderLeft}),
                 values);
        QCOMPARE(l.ButtonFontBold, bold);
    }

    // The window keeps to 640 x 480 unless a large window is allowed.
    void allowedOuterSize_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<bool>("allowLarge");
        QTest::addColumn<QSize>("allowed");
        QTest::newRow("small, normal") << QSize(600, 400) << false << QSize(600, 400);
        // Both sides exceed the limits, so both are capped to 640 x 480.
        QTest::newRow("large, normal") << QSize(1200, 900) << false << QSize(640, 480);
        QTest::newRow("wide only, normal") << QSize(800, 300) << false << QSize(640, 300);
        QTest::newRow("large, allowed") << QSize(1200, 900) << true << QSize(1200, 900);
        QTest::newRow("small, allowed") << QSize(600, 400) << true << QSize(600, 400);
    }
    void allowedOuterSize() {
        QFETCH(QSize, asked);
        QFETCH(bool, allowLarge);
        QFETCH(QSize, allowed);
        QCOMPARE(AllowedOuterSize(asked, allowLarge), allowed);
    }
};

// QTEST_MAIN supplies main together with the Qt application object that the QFont calls here need.
QTEST_MAIN(TestDisplayRules)
#include "test_displayrules.moc"
