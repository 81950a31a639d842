// SPDX-License-Identifier: GPL-3.0-or-later
// A document read off the asking thread: the reader runs on another thread and its result
// arrives on the job's own; a cancelled job ends at once, tells the reader to stop and drops
// what the reader still gives; a job destroyed while its reader runs waits a bounded time, or
// leaves the reader to end alone.

#include "documents/DocumentReadJob.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace lectavo;

namespace {

// A reader that holds until the test lets it go (or, when it heeds Cancel, until it is told to
// stop), then gives the text "Read.".
struct TGate {
    QSemaphore Entered, Go, Ended;
    std::atomic<bool> SawCancel{false};
    std::atomic<bool> OnOtherThread{false};
};

TDocumentReadJob::TReader GatedReader(const std::shared_ptr<TGate> &gate, bool heedsCancel) {
    QThread *asking = QThread::currentThread();
    return [gate, heedsCancel, asking](const QString &, const TReadDocumentOptions &options) {
        gate->OnOtherThread = QThread::currentThread() != asking;
        gate->Entered.release();
        TReadDocumentResult result;
        while (!gate->Go.tryAcquire(1, 5)) {
            if (heedsCancel && options.Cancelled()) {
                gate->SawCancel = true;
                result.Error = QStringLiteral("stopped");
                gate->Ended.release();
                return result;
            }
        }
        gate->SawCancel = options.Cancelled();
        result.Ok = true;
        result.Text = QStringLiteral("Read.");
        gate->Ended.release();
        return result;
    };
}

} // namespace

class TestDocumentReadJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The reader runs on another thread; Finished comes once, on the job's thread, with the text.
    void readsOnAnotherThread() {
        auto gate = std::make_shared<TGate>();
        TDocumentReadJob job(GatedReader(gate, true), QStringLiteral("a.pdf"), {});
        QSignalSpy finished(&job, &TDocumentReadJob::Finished);
        QThread *finishedOn = nullptr;
        connect(&job, &TDocumentReadJob::Finished, this,
                [&finishedOn] { finishedOn = QThread::currentThread(); });
        job.Start();
        QVERIFY(gate->Entered.tryAcquire(1, 10000));
        // While the reader holds, this thread goes on and the job is still open.
        QVERIFY(!job.IsFinished());
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        gate->Go.release();
        QVERIFY(finished.wait(10000));
        QVERIFY(gate->OnOtherThread);
        QCOMPARE(finishedOn, QThread::currentThread());
        QVERIFY(job.Result().Ok);
        QCOMPARE(job.Result().Text, QStringLiteral("Read."));
        QVERIFY(!job.IsCancelled());
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);
    }

    // Run reads here and now: Finished before it returns.
    void runsHere() {
        QThread *reading = nullptr;
        TDocumentReadJob job(
            [&reading](const QString &path, const TReadDocumentOptions &) {
                reading = QThread::currentThread();
                TReadDocumentResult r;
                r.Ok = true;
                r.Text = path;
                return r;
            },
            QStringLiteral("b.txt"), {});
        QSignalSpy finished(&job, &TDocumentReadJob::Finished);
        job.Run();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(reading, QThread::currentThread());
        QCOMPARE(job.Result().Text, QStringLiteral("b.txt"));
    }

    // Cancel ends the job at once; the reader is told to stop, and what it gives is dropped.
    void cancelEndsAtOnce_data() {
        QTest::addColumn<bool>("heedsCancel");
        QTest::newRow("reader stops") << true;
        QTest::newRow("reader goes on to its end") << false;
    }
    void cancelEndsAtOnce() {
        QFETCH(bool, heedsCancel);
        auto gate = std::make_shared<TGate>();
        TDocumentReadJob job(GatedReader(gate, heedsCancel), QStringLiteral("a.pdf"), {});
        QSignalSpy finished(&job, &TDocumentReadJob::Finished);
        job.Start();
        QVERIFY(gate->Entered.tryAcquire(1, 10000));
        job.Cancel();
        QCOMPARE(finished.count(), 1);
        QVERIFY(job.IsFinished());
        QVERIFY(job.IsCancelled());
        QVERIFY(!job.Result().Ok);
        if (!heedsCancel)
            gate->Go.release();
        QVERIFY(gate->Ended.tryAcquire(1, 10000));
        QVERIFY(gate->SawCancel);
        QVERIFY(job.WaitForReader(10000));
        // The reader's late result never arrives.
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!job.Result().Ok);
        QVERIFY(job.Result().Text.isEmpty());
    }

    // A job destroyed while its reader runs: a reader that stops is waited for; one that does not
    // is left to end alone, and its result goes nowhere.
    void destroyedWhileReading() {
        {
            auto gate = std::make_shared<TGate>();
            auto job = std::make_unique<TDocumentReadJob>(
                GatedReader(gate, true), QStringLiteral("a.pdf"), TReadDocumentOptions());
            job->Start();
            QVERIFY(gate->Entered.tryAcquire(1, 10000));
            job.reset();
            // The destructor waited: the reader has ended.
            QVERIFY(gate->Ended.tryAcquire(1, 0));
            QVERIFY(gate->SawCancel);
        }
        {
            auto gate = std::make_shared<TGate>();
            auto job = std::make_unique<TDocumentReadJob>(
                GatedReader(gate, false), QStringLiteral("a.pdf"), TReadDocumentOptions());
            job->SetLeaveAfterMs(0);
            job->Start();
            QVERIFY(gate->Entered.tryAcquire(1, 10000));
            job.reset();
            gate->Go.release();
            QVERIFY(gate->Ended.tryAcquire(1, 10000));
            QTest::qWait(20);
        }
    }

    // The text is cut into parts by the reader's thread, at its chapters, when asked; a failed
    // or cancelled reading has none.
    void cutsIntoParts_data() {
        QTest::addColumn<bool>("offThread");
        QTest::newRow("here") << false;
        QTest::newRow("off the thread") << true;
    }
    void cutsIntoParts() {
        QFETCH(bool, offThread);
        const auto reader = [](const QString &path, const TReadDocumentOptions &) {
            TReadDocumentResult r;
            r.Ok = path == QLatin1String("good");
            r.Text = QStringLiteral("First words.\r\nMore words.\r\nA chapter.");
            r.Chapters = {{QStringLiteral("Chapter"), 27}};
            return r;
        };
        TDocumentReadJob job(reader, QStringLiteral("good"), {});
        job.SetCutIntoParts(100);
        QSignalSpy finished(&job, &TDocumentReadJob::Finished);
        offThread ? job.Start() : job.Run();
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QCOMPARE(job.Parts().size(), 2);
        QCOMPARE(job.Parts()[0].Text, QStringLiteral("First words.\r\nMore words."));
        QCOMPARE(job.Parts()[1].Title, QStringLiteral("Chapter"));
        QCOMPARE(JoinParts(job.Parts()), job.Result().Text);

        TDocumentReadJob failing(reader, QStringLiteral("bad"), {});
        failing.SetCutIntoParts(100);
        failing.Run();
        QVERIFY(failing.Parts().isEmpty());
    }

    // The reader sees the password it was given and a cancel flag it did not have to make.
    void optionsReachTheReader() {
        TReadDocumentOptions options;
        options.Password = QStringLiteral("s3cret");
        QString seen;
        bool hadFlag = false;
        TDocumentReadJob job(
            [&](const QString &, const TReadDocumentOptions &o) {
                seen = o.Password;
                hadFlag = o.Cancel != nullptr && !o.Cancelled();
                return TReadDocumentResult();
            },
            QStringLiteral("c.pdf"), options);
        job.Run();
        QCOMPARE(seen, QStringLiteral("s3cret"));
        QVERIFY(hadFlag);
    }
};

QTEST_GUILESS_MAIN(TestDocumentReadJob)
#include "test_documentreadjob.moc"
