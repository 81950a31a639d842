// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/TAbVSlider.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using lectavo::TAbVSlider;

// Test case for TAbVSlider. Each private slot runs as one test, and each _data slot feeds the slot
// of the same name one row at a time.
class TestAbVSlider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueReadsAsSigned16Bit_data();
    void valueReadsAsSigned16Bit();
    void programSetsFireOnValueChanged();
    void handlerSeesNewValue();
    void keysMoveTheValue_data();
    void keysMoveTheValue();
    void mouseLargestValueAtTop();
    void accessibleAsSlider();
};

// Each row gives a range, the value set, and the expected Position() and Value(). Position() is
// the clamped int. Value() reads it as signed 16-bit, so 40000 reads 40000 − 65536 = −25536, 65535
// reads −1, and −32769 reads −32769 + 65536 = 32767.
void TestAbVSlider::valueReadsAsSigned16Bit_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("value");

    QTest::newRow("speed range") << 92 << 360 << 300 << 300 << 300;
    QTest::newRow("negative in range") << -500 << 500 << -120 << -120 << -120;
    QTest::newRow("16-bit top") << 0 << 70000 << 32767 << 32767 << 32767;
    QTest::newRow("wraps past 32767") << 0 << 70000 << 40000 << 40000 << -25536;
    QTest::newRow("65535 reads -1") << 0 << 70000 << 65535 << 65535 << -1;
    QTest::newRow("wraps below -32768") << -40000 << 0 << -32769 << -32769 << 32767;
    // An out-of-range value is clamped before it is read: 100 set into 6..42 becomes 42, and −3
    // becomes 6.
    QTest::newRow("clamped to max") << 6 << 42 << 100 << 42 << 42;
    QTest::newRow("clamped to min") << 6 << 42 << -3 << 6 << 6;
}

void TestAbVSlider::valueReadsAsSigned16Bit() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, set);
    QFETCH(int, position);
    QFETCH(int, value);

    TAbVSlider slider;
    // The range comes first, so the value set is clamped against this row's range.
    slider.SetRange(min, max);
    slider.SetValue(set);
    QCOMPARE(slider.Position(), position);
    // The cast makes both sides int, so QCOMPARE can match Value() against the int column.
    QCOMPARE(int(slider.Value()), value);
}

// OnValueChanged fires once for each real change of the position, whether SetValue, SetMin, SetMax
// or SetRange caused it. A call that leaves the position where it is fires nothing.
void TestAbVSlider::programSetsFireOnValueChanged() {
    TAbVSlider slider;
    slider.SetRange(92, 360);
    slider.SetValue(92);
    // The spy is made after the setup, so the first SetValue(92) is not counted.
    QSignalSpy spy(&slider, &TAbVSlider::OnValueChanged);

    slider.SetValue(200);
    QCOMPARE(spy.count(), 1);
    slider.SetValue(200); // same position: no change, no event
    QCOMPARE(spy.count(), 1);

    // The position was 200, below the new Min of 250, so it is pulled up to 250, and that counts
    // as a change.
    slider.SetMin(250); // the new range moves the position up
    QCOMPARE(slider.Position(), 250);
    QCOMPARE(spy.count(), 2);

    slider.SetMax(100); // below Min: Min follows, the position moves down
    QCOMPARE(slider.Min(), 100);
    QCOMPARE(slider.Max(), 100);
    QCOMPARE(slider.Position(), 100);
    QCOMPARE(spy.count(), 3);

    slider.SetRange(0, 1000); // the position stays inside: no event
    QCOMPARE(slider.Position(), 100);
    QCOMPARE(spy.count(), 3);

    // 5000 is clamped to Max 1000. That differs from the old 100, so the event fires.
    slider.SetValue(5000); // clamped to Max, still a change
    QCOMPARE(slider.Position(), 1000);
    QCOMPARE(spy.count(), 4);
}

// The handler reads Value() inside each event. The list shows 123, then 40000 read as −25536, then
// 50, because SetMax(50) clamps the position before the handler runs.
void TestAbVSlider::handlerSeesNewValue() {
    // The speed handler reads the slider inside the event; it must see the new value.
    TAbVSlider slider;
    slider.SetRange(0, 70000);
    QList<int> seen;
    // The lambda captures slider and seen by reference. The slider is also the context object, so
    // the connection ends with it.
    connect(&slider, &TAbVSlider::OnValueChanged, &slider, [&] { seen.append(slider.Value()); });
    slider.SetValue(123);
    slider.SetValue(40000);
    slider.SetMax(50);
    QCOMPARE(seen, (QList<int>{123, -25536, 50}));
}

// With small change 1 and large change 10 from 200, Up gives 201 and PageDown gives 190. Home and
// End jump to the range ends.
void TestAbVSlider::keysMoveTheValue_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    // Range 92..360, starting at 200, small change 1, large change 10.
    QTest::newRow("Up raises") << int(Qt::Key_Up) << 201;
    QTest::newRow("Down lowers") << int(Qt::Key_Down) << 199;
    QTest::newRow("PageUp raises a page") << int(Qt::Key_PageUp) << 210;
    QTest::newRow("PageDown lowers a page") << int(Qt::Key_PageDown) << 190;
    QTest::newRow("Home goes to Min") << int(Qt::Key_Home) << 92;
    QTest::newRow("End goes to Max") << int(Qt::Key_End) << 360;
}

void TestAbVSlider::keysMoveTheValue() {
    QFETCH(int, key);
    QFETCH(int, expected);

    TAbVSlider slider;
    slider.SetRange(92, 360);
    slider.SetValue(200);
    slider.SetSmallChange(1);
    slider.SetLargeChange(10);
    QSignalSpy spy(&slider, &TAbVSlider::OnValueChanged);
    // keyClick sends the press and the release straight to the slider, so no window or focus is
    // needed.
    QTest::keyClick(&slider, Qt::Key(key));
    QCOMPARE(slider.Position(), expected);
    // One key moves the position once, so exactly one event fires.
    QCOMPARE(spy.count(), 1);
}

void TestAbVSlider::mouseLargestValueAtTop() {
    QWidget panel;
    // The panel owns the slider and deletes it.
    auto *slider = new TAbVSlider(&panel);
    slider->setGeometry(20, 9, 18, 95);
    slider->SetRange(92, 360);
    slider->SetValue(92);
    panel.show();
    // Mouse events need a mapped window, so the test waits until the panel is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // At Min the button rests at the bottom. Its bottom edge is the widget's last row, 95 − 1 =
    // 94.
    QCOMPARE(slider->ButtonRect().bottom(), slider->height() - 1);

    QSignalSpy spy(slider, &TAbVSlider::OnValueChanged);
    const QPoint button = slider->ButtonRect().center();
    // Drag the button from the bottom to the top: the value runs up to Max.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, button);
    // Half height lies strictly inside the groove, so the value lands strictly between Min and
    // Max.
    QTest::mouseMove(slider, QPoint(button.x(), slider->height() / 2));
    const int middle = slider->Position();
    QVERIFY(middle > 92 && middle < 360);
    // Moving 20 pixels above the widget clamps the value to Max rather than going past it.
    QTest::mouseMove(slider, QPoint(button.x(), -20));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(button.x(), -20));
    QCOMPARE(slider->Position(), 360);
    // At Max the button's top edge is row 0, the mirror of the bottom check above.
    QCOMPARE(slider->ButtonRect().top(), 0);
    // Both the middle and the top positions changed the value, so there are at least two events.
    QVERIFY(spy.count() >= 2);

    // A press low on the groove moves the button there: back to Min.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(button.x(), slider->height() - 1));
    // The click on the bottom row moves the button there, so the value returns to Min.
    QCOMPARE(slider->Position(), 92);
}

// Checks that assistive tools see a slider with the set name and the current position as its
// value.
void TestAbVSlider::accessibleAsSlider() {
    TAbVSlider slider;
    slider.setAccessibleName(QStringLiteral("Speed"));
    slider.SetRange(92, 360);
    slider.SetValue(150);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&slider);
    // queryAccessibleInterface can return null, and the later calls need an interface, so its
    // presence is checked first.
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Slider);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Speed"));
    QVERIFY(iface->valueInterface());
    QCOMPARE(iface->valueInterface()->currentValue().toInt(), 150);
}

QTEST_MAIN(TestAbVSlider)
#include "test_abvslider.moc"
