// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>

namespace lectavo {

// With LECTAVO_REPORT_SHOWN=1 in the environment the program writes "shown NS CPU" to standard
// error once its window's first frame has been drawn: NS is the monotonic clock and CPU the
// processor time the process has used so far (all threads, the launcher's part included), in
// nanoseconds. The start-up benchmark compares NS with the moment it started the program; its bare
// yardstick window reports through the same class, so both are measured alike.
class TShownReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow *>(watched)->isExposed()) {
            qApp->removeEventFilter(this);
            // The expose is handled (the frame drawn) before this runs.
            QTimer::singleShot(0, this, [this] {
                timespec now{};
                timespec cpu{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::fprintf(stderr, "shown %lld %lld\n",
                             static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                             static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
                std::fflush(stderr);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace lectavo
