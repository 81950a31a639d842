// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for a condition while the thread's events go on: the wait ends when the condition
// holds or the bound runs out, asks the condition again only when something happened (never in
// a spinning loop), and waits may nest.

#include "app/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace lectavo;

class TestEventWait : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What makes the condition true: a timer of this thread, or a call queued from another
    // thread. In 150 ms of waiting a spinning loop asks the condition thousands of times; a
    // wait that sleeps asks it once per batch of events.
    void endsWhenConditionHolds_data() {
        QTest::addColumn<bool>("fromThread");
        QTest::newRow("timer") << false;
        QTest::newRow("other thread") << true;
    }
    void endsWhenConditionHolds() {
        QFETCH(bool, fromThread);
        bool flag = false;
        int asked = 0;
        QThread worker;
        QObject inWorker;
        if (fromThread) {
            inWorker.moveToThread(&worker);
            worker.start();
            QMetaObject::invokeMethod(
                &inWorker,
                [&flag, this] {
                    QThread::msleep(150);
                    QMetaObject::invokeMethod(
                        this, [&flag] { flag = true; }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        } else {
            QTimer::singleShot(150, this, [&flag] { flag = true; });
        }
        const bool done = WaitUntil(
            [&] {
                ++asked;
                return flag;
            },
            5000);
        worker.quit();
        worker.wait();
        QVERIFY(done);
        QVERIFY(flag);
        QVERIFY2(asked < 50, qPrintable(QString::number(asked)));
    }

    // The bound runs out: false, without spinning meanwhile.
    void boundRunsOut() {
        int asked = 0;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!WaitUntil(
            [&] {
                ++asked;
                return false;
            },
            150));
        QVERIFY(clock.elapsed() >= 150);
        QVERIFY2(asked < 50, qPrintable(QString::number(asked)));
    }

    // A wait started inside another (a handler running during the outer wait): each ends on
    // its own condition, the outer one after the inner has returned.
    void nestedWaits() {
        bool outer = false;
        bool inner = false;
        bool innerDone = false;
        QTimer::singleShot(20, this, [&] {
            QTimer::singleShot(30, this, [&] { outer = true; });
            QTimer::singleShot(80, this, [&] { inner = true; });
            innerDone = WaitUntil([&] { return inner; }, 5000);
        });
        QVERIFY(WaitUntil([&] { return outer && innerDone; }, 5000));
        QVERIFY(inner);
    }
};

QTEST_GUILESS_MAIN(TestEventWait)
#include "test_eventwait.moc"
