// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "components/core/Errors.h"
#include "components/core/Logging.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace lectavo {

namespace {
QString g_title;
std::function<void(const QString &)> g_reporter;
// The self-pipe: the signal handler writes a byte to [1], the event loop reads [0].
int g_signalFds[2] = {-1, -1};
volatile std::sig_atomic_t g_signalArrived = 0;
QSocketNotifier *g_notifier = nullptr;
QPointer<QWidget> g_window;
bool g_terminationRequested = false;

void OnTerminationSignal(int) {
    // Only async-signal-safe work here: note it, and wake the event loop through the pipe.
    const int saved = errno;
    g_signalArrived = 1;
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFds[1], &b, 1);
    errno = saved;
}
} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const EError &e) {
        ShowException(e.message());
    } catch (const std::exception &e) {
        ShowException(QString::fromUtf8(e.what()));
    }
    return false;
}

QString TApplication::Title() {
    return g_title;
}
void TApplication::SetTitle(const QString &title) {
    g_title = title;
}

void TApplication::ShowException(const QString &text) {
    qCWarning(lcApp) << "error:" << text;
    // The program is ending on a termination signal: a box would hold it open, so the message
    // only goes to the log (standard error).
    if (TerminationRequested()) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    if (g_reporter) {
        g_reporter(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), g_title, text);
}

void TApplication::SetErrorReporter(std::function<void(const QString &)> reporter) {
    g_reporter = std::move(reporter);
}

void TApplication::InstallTerminationHandler() {
    if (g_signalFds[0] >= 0)
        return;
    if (::pipe2(g_signalFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signalFds[0] = g_signalFds[1] = -1;
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // An interrupt or hang-up the starter chose to ignore (nohup, a background job) stays
        // ignored.
        struct sigaction old {};
        if (sig != SIGTERM && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &sa, nullptr);
        sigaddset(&set, sig);
    }
    // A signal the starter left blocked (and maybe pending) is taken from here on.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TApplication::CloseOnTerminationSignals(QWidget *window) {
    g_window = window;
    InstallTerminationHandler();
    if (g_notifier || g_signalFds[0] < 0 || !qApp)
        return; // already listening; only the window changes
    // A signal that came before the loop ran left its byte in the pipe: the notifier reports
    // it as soon as the loop runs.
    g_notifier = new QSocketNotifier(g_signalFds[0], QSocketNotifier::Read, qApp);
    QObject::connect(g_notifier, &QSocketNotifier::activated, qApp, [] {
        char buf[64];
        while (::read(g_signalFds[0], buf, sizeof buf) > 0) {
        }
        OnTermination();
    });
}

bool TApplication::TerminationRequested() {
    return g_terminationRequested || g_signalArrived != 0;
}

void TApplication::OnTermination() {
    g_terminationRequested = true;
    // A modal box runs its own event loop and would hold the program open until someone
    // answers it: every open one is dismissed as if cancelled, the innermost first.
    QList<QWidget *> dismissed; // a box that stays open after being told is not told again
    for (;;) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || dismissed.contains(modal))
            break;
        dismissed << modal;
        qCDebug(lcApp) << "termination signal: dismissing" << modal->metaObject()->className();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }
    // Then the main window closes through its normal close path. When that is accepted, every
    // event loop ends (a box's loop may have been running inside start-up); a window that is
    // still starting is closed by main() once its start-up returns.
    if (g_window) {
        qCDebug(lcApp) << "termination signal: closing the main window";
        if (g_window->close())
            QCoreApplication::quit();
    }
}

} // namespace lectavo
