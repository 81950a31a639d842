// SPDX-License-Identifier: GPL-3.0-or-later
// The running copy's queue of handed-over requests: one at a time, in order, and held back
// while a dialog is open until the command that opened it has finished.
#include "components/oneinstance/HandOffQueue.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

using lectavo::THandOffQueue;

class TestHandOffQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A request that arrives while the one before waits in a nested event loop runs after it
    // has returned, never inside it.
    void oneAtATimeInOrder() {
        QStringList log;
        THandOffQueue *queue = nullptr;
        THandOffQueue q(
            [&](const QStringList &args) {
                log << QStringLiteral("begin ") + args.value(0);
                if (args.value(0) == QLatin1String("first")) {
                    queue->Add({QStringLiteral("second")});
                    queue->Add({QStringLiteral("third")});
                    QEventLoop nested;
                    QTimer::singleShot(20, &nested, &QEventLoop::quit);
                    nested.exec();
                }
                log << QStringLiteral("end ") + args.value(0);
            },
            [] { return false; });
        queue = &q;
        q.Add({QStringLiteral("first")});
        QCOMPARE(log, (QStringList{"begin first", "end first", "begin second", "end second",
                                   "begin third", "end third"}));
        QCOMPARE(q.Waiting(), 0);
    }

    // Held back while a dialog is open, and after it closed until the command that opened it
    // has returned (the dialog's own event loop has ended); then all run, in order. A dialog
    // opened over the first holds them until the outer one is done too.
    void heldBackUntilTheDialogsCommandReturned_data() {
        QTest::addColumn<bool>("boxOverDialog");
        QTest::newRow("one dialog") << false;
        QTest::newRow("a box over the dialog") << true;
    }
    void heldBackUntilTheDialogsCommandReturned() {
        QFETCH(bool, boxOverDialog);
        int open = 0; // dialogs open
        QStringList log;
        THandOffQueue queue([&](const QStringList &args) { log << args.value(0); },
                            [&] { return open > 0; });
        // A dialog: its own event loop, held open for ms, running inside() meanwhile.
        const auto dialog = [&](int ms, const std::function<void()> &inside) {
            ++open;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, inside);
            QTimer::singleShot(ms, &loop, [&] {
                --open; // closed; its loop ends right after
                QTimer::singleShot(30, &loop, &QEventLoop::quit);
            });
            loop.exec();
        };
        QEventLoop program; // the program's main loop
        QTimer::singleShot(0, &program, [&] {
            dialog(100, [&] {
                if (boxOverDialog)
                    dialog(50, [&] {
                        queue.Add({QStringLiteral("a")});
                        queue.Add({QStringLiteral("b")});
                    });
                else {
                    queue.Add({QStringLiteral("a")});
                    queue.Add({QStringLiteral("b")});
                }
                log << QStringLiteral("inside: %1 waiting").arg(queue.Waiting());
            });
            log << QStringLiteral("command done");
            QTimer::singleShot(100, &program, &QEventLoop::quit);
        });
        program.exec();
        QCOMPARE(log, (QStringList{"inside: 2 waiting", "command done", "a", "b"}));
    }

    // A request that opens a dialog itself holds the ones behind it until it is closed.
    void requestThatOpensADialogHoldsTheRest() {
        int open = 0;
        QStringList log;
        THandOffQueue *queue = nullptr;
        THandOffQueue q(
            [&](const QStringList &args) {
                log << args.value(0);
                if (args.value(0) != QLatin1String("asks"))
                    return;
                ++open;
                QEventLoop box;
                QTimer::singleShot(0, &box, [&] { queue->Add({QStringLiteral("later")}); });
                QTimer::singleShot(50, &box, [&] {
                    log << QStringLiteral("box closes, %1 waiting").arg(queue->Waiting());
                    --open;
                    box.quit();
                });
                box.exec();
            },
            [&] { return open > 0; });
        queue = &q;
        QEventLoop program;
        QTimer::singleShot(0, &program, [&] {
            q.Add({QStringLiteral("asks")});
            QTimer::singleShot(50, &program, &QEventLoop::quit);
        });
        program.exec();
        QCOMPARE(log, (QStringList{"asks", "box closes, 1 waiting", "later"}));
    }
};

QTEST_GUILESS_MAIN(TestHandOffQueue)
#include "test_handoffqueue.moc"
