// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EventWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace lectavo {

bool WaitUntil(const std::function<bool()> &done, int timeoutMs) {
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    // The safety bound: the loop ends when it runs out even if nothing else happens.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The condition can only change while events are handled. The thread's event dispatcher
    // announces each time it has handled the events at hand and is about to sleep: that is
    // when the condition is asked again, and the loop ends once it holds. Meanwhile the thread
    // sleeps in the dispatcher.
    QMetaObject::Connection check;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        check = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (done())
                loop.quit();
        });
    bool held = false;
    while (!(held = done())) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        bound.start(static_cast<int>(left));
        loop.exec();
    }
    QObject::disconnect(check);
    return held;
}

} // namespace lectavo
