// SPDX-License-Identifier: GPL-3.0-or-later
// Where the help window opens: beside its owner when the screen has room there, else centred,
// never larger than the screen's free area; and the page a topic opens.

#include "help/HelpCore.h"

#include <QTest>

using namespace lectavo;

class TestHelpCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void place_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("place");
        const QRect wide(0, 0, 1920, 1080);
        const QRect small(0, 0, 1024, 768);
        QTest::newRow("room on the right")
            << QRect(100, 50, 640, 480) << wide << QSize(820, 560) << QRect(740, 50, 820, 560);
        QTest::newRow("room on the left only")
            << QRect(1200, 50, 640, 480) << wide << QSize(820, 560) << QRect(380, 50, 820, 560);
        QTest::newRow("no room beside: centred")
            << QRect(192, 144, 640, 480) << small << QSize(820, 560) << QRect(102, 104, 820, 560);
        QTest::newRow("no owner: centred")
            << QRect() << small << QSize(820, 560) << QRect(102, 104, 820, 560);
        QTest::newRow("owner low on the screen: kept on it")
            << QRect(0, 900, 640, 480) << wide << QSize(820, 560) << QRect(640, 520, 820, 560);
        QTest::newRow("larger than the area: fitted")
            << QRect() << QRect(0, 0, 800, 600) << QSize(1000, 700) << QRect(0, 0, 800, 600);
        QTest::newRow("area with a panel on top")
            << QRect(100, 40, 640, 480) << QRect(0, 32, 1920, 1048) << QSize(820, 560)
            << QRect(740, 40, 820, 560);
        QTest::newRow("second screen to the right")
            << QRect(2000, 100, 640, 480) << QRect(1920, 0, 1920, 1080) << QSize(820, 560)
            << QRect(2640, 100, 820, 560);
    }
    void place() {
        QFETCH(QRect, owner);
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(QRect, place);
        const QRect got = HelpWindowPlace(owner, area, size);
        QCOMPARE(got, place);
        QVERIFY(area.contains(got));
        // Unless the window was centred across, it must not cover its owner.
        if (owner.isValid() && got.left() != (area.width() - got.width()) / 2 + area.left())
            QVERIFY(!got.intersects(owner));
    }

    void pageAddress_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("address");
        // An empty topic opens index.html.
        QTest::newRow("first page") << ""
                                    << "qthelp://org.lectavo.help/doc/index.html";
        QTest::newRow("options") << "options.html"
                                 << "qthelp://org.lectavo.help/doc/options.html";
    }
    void pageAddress() {
        QFETCH(QString, topic);
        QFETCH(QString, address);
        QCOMPARE(HelpPageAddress(QStringLiteral("org.lectavo.help"), topic), address);
    }
};

QTEST_GUILESS_MAIN(TestHelpCore)
#include "test_helpcore.moc"
