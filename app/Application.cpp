// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include "Errors.h"
#include "Logging.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace lectavo {

namespace {
QString g_title;
std::function<void(const QString &)> g_reporter;
int g_signalFds[2] = {-1, -1};
QPointer<QWidget> g_window;
bool g_terminationRequested = false;

void OnTerminationSignal(int) {
    const char b = 1;
    // Only async-signal-safe work here: wake the event loop through the socket.
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &b, 1);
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
    if (g_reporter) {
        g_reporter(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), g_title, text);
}

void TApplication::SetErrorReporter(std::function<void(const QString &)> reporter) {
    g_reporter = std::move(reporter);
}

void TApplication::CloseOnTerminationSignals(QWidget *window) {
    g_window = window;
    if (g_signalFds[0] >= 0)
        return; // already listening; only the window changes
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char b;
        [[maybe_unused]] const auto n = ::read(g_signalFds[1], &b, 1);
        OnTermination();
    });
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool TApplication::TerminationRequested() {
    return g_terminationRequested;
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
