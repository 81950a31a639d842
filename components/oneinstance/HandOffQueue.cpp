// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/oneinstance/HandOffQueue.h"

#include "components/core/Logging.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace lectavo {

namespace {

int LoopLevel() {
    return QThread::currentThread()->loopLevel();
}

} // namespace

THandOffQueue::THandOffQueue(THandler handler, THeldBack heldBack, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_heldBack(std::move(heldBack)) {}

THandOffQueue::~THandOffQueue() {
    StopWatching();
}

void THandOffQueue::Add(const QStringList &args) {
    m_waiting.append(args);
    if (m_heldBack && m_heldBack()) {
        qCDebug(lcApp) << "hand-off waits until the open dialog is closed";
        NoteHeld();
    }
    Drain();
}

void THandOffQueue::NoteHeld() {
    // The outermost loop seen while held back: a dialog that another one was opened over runs
    // a loop further out, and the requests wait until that one has returned too.
    const int level = LoopLevel();
    m_heldAtLevel = m_heldAtLevel < 0 ? level : std::min(m_heldAtLevel, level);
}

bool THandOffQueue::MayRunNow() const {
    if (m_heldBack && m_heldBack())
        return false;
    if (m_heldAtLevel < 0)
        return true;
    // Back in an outer loop than the one the dialog held us in, so the command that opened
    // the dialog has returned; or in the program's main loop, where no command is under way
    // (a modal window shown without a loop of its own).
    const int level = LoopLevel();
    return level < m_heldAtLevel || level <= 1;
}

void THandOffQueue::Drain() {
    // A request being carried out may wait in a nested event loop; those that arrive meanwhile
    // are taken up here once it has returned, never inside it.
    if (m_running)
        return;
    if (!m_waiting.isEmpty() && !MayRunNow()) {
        WatchUntilFree();
        return;
    }
    StopWatching();
    m_heldAtLevel = -1;
    m_running = true;
    const QPointer<THandOffQueue> self(this);
    while (!m_waiting.isEmpty()) {
        if (m_heldBack && m_heldBack()) {
            // The request before opened a dialog: the rest wait for it.
            NoteHeld();
            WatchUntilFree();
            break;
        }
        const QStringList args = m_waiting.takeFirst();
        try {
            m_handler(args);
        } catch (...) {
            if (self)
                m_running = false;
            throw;
        }
        if (!self)
            return;
        // Whatever held requests back while this one ran has ended: the loop goes on here.
        m_heldAtLevel = -1;
    }
    m_running = false;
}

void THandOffQueue::WatchUntilFree() {
    if (m_watch)
        return;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return;
    // Asked each time the thread has handled the events at hand and is about to sleep. The
    // requests are carried out from a queued call, not from inside the dispatcher's signal.
    m_watch = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (m_heldBack && m_heldBack()) {
            NoteHeld();
            return;
        }
        if (m_drainPosted || !MayRunNow())
            return;
        m_drainPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_drainPosted = false;
                Drain();
            },
            Qt::QueuedConnection);
    });
}

void THandOffQueue::StopWatching() {
    if (m_watch)
        disconnect(m_watch);
    m_watch = {};
}

} // namespace lectavo
