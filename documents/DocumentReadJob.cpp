// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/DocumentReadJob.h"

#include "components/core/Logging.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lectavo {

// What the job and its worker thread share. The worker holds it to the end, so it outlives a job
// destroyed while its reader runs; Owner is cleared (under Mutex) before the job goes, and the
// worker posts its result only while Owner is set, so nothing is ever posted to a lost job.
struct TDocumentReadJob::TShared {
    std::mutex Mutex;
    std::condition_variable Ended;
    TDocumentReadJob *Owner = nullptr;
    bool ReaderEnded = false;
    TReadDocumentResult Result;
    QList<TDocumentPart> Parts;
};

namespace {

// The reader's text cut into parts at its chapters, when a limit is given.
QList<TDocumentPart> PartsOf(const TReadDocumentResult &result, int limit) {
    if (limit <= 0 || !result.Ok)
        return {};
    QList<TChapterStart> chapters;
    chapters.reserve(result.Chapters.size());
    for (const TDocumentChapter &chapter : result.Chapters)
        chapters.push_back({chapter.Position, chapter.Title});
    return CutIntoParts(result.Text, chapters, limit);
}

} // namespace

TDocumentReadJob::TDocumentReadJob(TReader reader, const QString &path,
                                   TReadDocumentOptions options, QObject *parent)
    : QObject(parent), m_reader(std::move(reader)), m_path(path), m_options(std::move(options)),
      m_cancel(std::make_shared<std::atomic<bool>>(false)), m_shared(std::make_shared<TShared>()) {
    m_options.Cancel = m_cancel;
    m_shared->Owner = this;
}

TDocumentReadJob::~TDocumentReadJob() {
    m_cancel->store(true);
    {
        const std::lock_guard lock(m_shared->Mutex);
        m_shared->Owner = nullptr;
    }
    if (!m_thread.joinable())
        return;
    if (WaitForReader(m_leaveAfterMs)) {
        m_thread.join();
    } else {
        // The reader does not stop (a call that cannot be interrupted): it ends alone, holding
        // only what it shares with no one any more.
        qCWarning(lcApp) << "a document reader did not stop within" << m_leaveAfterMs
                         << "ms; left to end alone:" << m_path;
        m_thread.detach();
    }
}

void TDocumentReadJob::Start() {
    if (m_started)
        return;
    m_started = true;
    std::shared_ptr<TShared> shared = m_shared;
    m_thread = std::thread([shared, reader = m_reader, path = m_path, options = m_options,
                            limit = m_cutLimit] {
        TReadDocumentResult result = reader(path, options);
        QList<TDocumentPart> parts =
            options.Cancelled() ? QList<TDocumentPart>() : PartsOf(result, limit);
        const std::lock_guard lock(shared->Mutex);
        shared->ReaderEnded = true;
        shared->Ended.notify_all();
        if (!shared->Owner)
            return;
        shared->Result = std::move(result);
        shared->Parts = std::move(parts);
        QMetaObject::invokeMethod(shared->Owner, &TDocumentReadJob::Deliver, Qt::QueuedConnection);
    });
}

void TDocumentReadJob::Run() {
    if (m_started)
        return;
    m_started = true;
    m_result = m_reader(m_path, m_options);
    m_parts = PartsOf(m_result, m_cutLimit);
    {
        const std::lock_guard lock(m_shared->Mutex);
        m_shared->ReaderEnded = true;
    }
    Finish();
}

void TDocumentReadJob::Cancel() {
    if (m_finished)
        return;
    m_cancel->store(true);
    m_cancelled = true;
    m_result = TReadDocumentResult();
    m_parts.clear();
    m_result.Error = QString::fromLatin1(kReadCancelledMessage);
    Finish();
}

bool TDocumentReadJob::WaitForReader(int ms) {
    if (!m_thread.joinable())
        return true;
    std::unique_lock lock(m_shared->Mutex);
    return m_shared->Ended.wait_for(lock, std::chrono::milliseconds(ms),
                                    [this] { return m_shared->ReaderEnded; });
}

void TDocumentReadJob::Deliver() {
    if (m_finished)
        return;
    {
        const std::lock_guard lock(m_shared->Mutex);
        m_result = std::move(m_shared->Result);
        m_parts = std::move(m_shared->Parts);
    }
    if (m_thread.joinable())
        m_thread.join();
    Finish();
}

void TDocumentReadJob::Finish() {
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT Finished();
}

} // namespace lectavo
