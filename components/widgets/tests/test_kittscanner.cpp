// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/TKITTScanner.h"

#include <QTest>
#include <QTimer>

using lectavo::TKITTScanner;

namespace {
// Counts the QTimer children that are running. findChildren searches recursively, so the scanner's
// timers count when the panel is passed.
int ActiveTimers(const QObject &object) {
    int active = 0;
    for (const QTimer *timer : object.findChildren<QTimer *>())
        active += timer->isActive() ? 1 : 0;
    return active;
}
} // namespace

// Tests TKITTScanner: its timer runs only while it scans, its light runs back and forth, and it
// shows its colours when idle and lit.
class TestKITTScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timerRunsOnlyWhileScanning();
    void lightRunsBackAndForth_data();
    void lightRunsBackAndForth();
    void idleBarIsSteadyInScanColour();
};

void TestKITTScanner::timerRunsOnlyWhileScanning() {
    QWidget panel;
    auto *scanner = new TKITTScanner(&panel);
    scanner->setGeometry(12, 307, 36, 5);
    panel.show();
    // Showing the panel alone starts no timer.
    QCOMPARE(ActiveTimers(panel), 0);

    // Changing the look while idle starts nothing.
    scanner->SetScanColor(TKITTScanner::scRed);
    scanner->SetLightCount(7);
    scanner->SetInterval(50);
    // Neither Step() nor any setter starts a timer while the scanner is idle.
    scanner->Step();
    QCOMPARE(ActiveTimers(panel), 0);

    scanner->SetScanning(true);
    QCOMPARE(ActiveTimers(panel), 1);
    // Starting a scan that is already running does not add a second timer.
    scanner->SetScanning(true);
    QCOMPARE(ActiveTimers(panel), 1);
    scanner->SetScanColor(TKITTScanner::scGreen); // the pause of a reading changes only this
    QCOMPARE(ActiveTimers(panel), 1);

    scanner->SetScanning(false);
    // Stopping turns the timer off, and ActiveLight() goes to −1 for no lit light.
    QCOMPARE(ActiveTimers(panel), 0);
    QCOMPARE(scanner->ActiveLight(), -1);
}

// The light bounces without repeating the end lights: with five it runs 0..4 and back. Two lights
// alternate, and a single light stays at 0.
void TestKITTScanner::lightRunsBackAndForth_data() {
    QTest::addColumn<int>("lights");
    QTest::addColumn<QList<int>>("positions"); // ActiveLight after starting, then after each step

    QTest::newRow("five") << 5 << QList<int>{0, 1, 2, 3, 4, 3, 2, 1, 0, 1};
    QTest::newRow("two") << 2 << QList<int>{0, 1, 0, 1};
    QTest::newRow("one") << 1 << QList<int>{0, 0, 0};
}

void TestKITTScanner::lightRunsBackAndForth() {
    QFETCH(int, lights);
    QFETCH(QList<int>, positions);

    TKITTScanner scanner;
    scanner.SetLightCount(lights);
    scanner.SetScanning(true);
    // The first entry is the light right after the scan starts, which is always 0.
    QList<int> seen{scanner.ActiveLight()};
    while (seen.size() < positions.size()) {
        // Step() is called directly instead of waiting for the timer, so the sequence does not
        // depend on timing. The event loop never runs here.
        scanner.Step();
        seen.append(scanner.ActiveLight());
    }
    QCOMPARE(seen, positions);

    // A new scan starts again from the first light.
    scanner.SetScanning(false);
    // Stopping and starting again resets the light to 0, not to where it stopped.
    scanner.SetScanning(true);
    QCOMPARE(scanner.ActiveLight(), 0);
}

void TestKITTScanner::idleBarIsSteadyInScanColour() {
    TKITTScanner scanner;
    // The default colour is green, and all five lights show it steadily while idle.
    QCOMPARE(scanner.ScanColor(), TKITTScanner::scGreen);
    for (int i = 0; i < 5; ++i) {
        const QColor light = scanner.LightColor(i);
        QVERIFY2(light.green() > 200 && light.red() < 100, qPrintable(light.name()));
    }

    scanner.SetScanColor(TKITTScanner::scRed);
    scanner.SetScanning(true);
    scanner.Step(); // light 1 lit, light 0 its trail
    const QColor lit = scanner.LightColor(1);
    QVERIFY2(lit.red() > 200 && lit.green() < 100, qPrintable(lit.name()));
    // Every other light, the trail included, is less red than the lit one.
    for (int i : {0, 2, 3, 4})
        QVERIFY(scanner.LightColor(i).red() < lit.red());

    // The rendered bar shows the same: the lit light is the brightest spot.
    scanner.resize(36, 5);
    const QImage image = scanner.grab().toImage();
    // Five lights across 36 pixels are 7.2 pixels each. Light 1 spans 7.2..14.4, and 36 × 3 / 10 =
    // 10 falls inside it.
    const int litX = 36 * 3 / 10; // middle of light 1
    // Row 2 is the middle of the 5-pixel height. The painted pixel must equal LightColor(1)
    // exactly.
    QCOMPARE(image.pixelColor(litX, 2).rgb(), lit.rgb());
    // 36 × 9 / 10 = 32 lies in light 4 (28.8..36), which is unlit and so dimmer.
    QVERIFY(image.pixelColor(36 * 9 / 10, 2).red() < lit.red());
}

QTEST_MAIN(TestKITTScanner)
#include "test_kittscanner.moc"
