// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <functional>

namespace lectavo {

// The running copy's requests from later starts, carried out one at a time and in the order
// they came. While something holds them back (the window shows a modal dialog: a Save As, a
// message box, the options), they wait: a request never changes the text under a dialog, nor
// between the dialog's closing and the end of the command that opened it (a Save As writes the
// text after its dialog has closed). They are carried out once nothing holds them back and the
// program is back in the event loop they arrived in, or an outer one.
//
// Nothing is polled: while requests wait, the check runs each time the thread's event
// dispatcher has handled the events at hand and is about to sleep.
class THandOffQueue : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(const QStringList &)>;
    using THeldBack = std::function<bool()>;

    // handler carries out one request (it may run nested event loops; requests that arrive
    // meanwhile wait their turn); heldBack says whether requests must wait now.
    THandOffQueue(THandler handler, THeldBack heldBack, QObject *parent = nullptr);
    ~THandOffQueue() override;

    // Carries the request out now, when nothing is waiting or held back; otherwise it waits
    // behind the others. Returns once it is carried out or queued.
    void Add(const QStringList &args);

    // Requests waiting to be carried out.
    qsizetype Waiting() const { return m_waiting.size(); }

private:
    void Drain();
    bool MayRunNow() const;
    void NoteHeld();
    void WatchUntilFree();
    void StopWatching();

    THandler m_handler;
    THeldBack m_heldBack;
    QList<QStringList> m_waiting;
    bool m_running = false;
    bool m_drainPosted = false;
    // The event-loop level the first held-back request arrived in; they may run only in that
    // loop's outer loops (or the program's main loop), so the command that opened the dialog
    // has finished.
    int m_heldAtLevel = -1;
    QMetaObject::Connection m_watch;
};

} // namespace lectavo
