// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One reading of a document file, off the thread that asked for it: a large PDF takes seconds,
// and the window must go on painting and answering meanwhile. Window-free (Qt Core): the reader
// is any function of the path and the options (ReadDocumentFile in the programs, a slower or
// failing one in tests).
//
// The job belongs to the thread that made it; Finished is emitted there, once, when the reading
// has ended or was cancelled. A cancelled job drops whatever its reader still gives, and tells
// the reader to stop (TReadDocumentOptions::Cancel), so a PDF ends at its next page. The reader
// never touches the job itself: what both share outlives the job, so a job destroyed while its
// reader still runs leaves the reader to finish alone, unheard.

#include "documents/DocumentParts.h"
#include "documents/formats/DocumentFormats.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace lectavo {

class TDocumentReadJob : public QObject {
    Q_OBJECT
public:
    using TReader =
        std::function<TReadDocumentResult(const QString &path, const TReadDocumentOptions &)>;

    // How long the destructor waits for a reader still running after it was told to stop, in
    // milliseconds, before it leaves the reader to end on its own.
    static constexpr int kDefaultLeaveAfterMs = 3000;

    TDocumentReadJob(TReader reader, const QString &path, TReadDocumentOptions options,
                     QObject *parent = nullptr);
    // Cancels a reading under way and waits up to LeaveAfterMs for its reader to end.
    ~TDocumentReadJob() override;

    // Reads on a thread of its own; returns at once.
    void Start();
    // Reads here and now; Finished is emitted before it returns.
    void Run();
    // The reading is no longer wanted: Finished is emitted now (if it was not yet) and the
    // reader's result, whenever it comes, is dropped.
    void Cancel();

    bool IsStarted() const { return m_started; }
    bool IsFinished() const { return m_finished; }
    bool IsCancelled() const { return m_cancelled; }
    const QString &Path() const { return m_path; }
    // What the reader gave; empty (Ok false) when the job was cancelled.
    const TReadDocumentResult &Result() const { return m_result; }

    // The text read is also cut into parts of at most `limit` positions (CutIntoParts), by the
    // reader's thread, so the window need not: set before Start or Run.
    void SetCutIntoParts(int limit) { m_cutLimit = limit; }
    // The parts, when SetCutIntoParts was given and the reading succeeded; empty otherwise.
    const QList<TDocumentPart> &Parts() const { return m_parts; }

    void SetLeaveAfterMs(int ms) { m_leaveAfterMs = ms; }
    // Waits up to ms for the worker thread to end; true when none runs any more.
    bool WaitForReader(int ms);

Q_SIGNALS:
    void Finished();

private:
    struct TShared;
    void Deliver();
    void Finish();

    TReader m_reader;
    QString m_path;
    TReadDocumentOptions m_options;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<TShared> m_shared;
    std::thread m_thread;
    TReadDocumentResult m_result;
    QList<TDocumentPart> m_parts;
    int m_cutLimit = 0;
    int m_leaveAfterMs = kDefaultLeaveAfterMs;
    bool m_started = false;
    bool m_finished = false;
    bool m_cancelled = false;
};

} // namespace lectavo
