// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <functional>

namespace lectavo {

// The application object: it holds the program title and is the last-chance error handler:
// an exception escaping any event handler is shown in a message box and the program carries on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    static QString Title();
    static void SetTitle(const QString &title);

    // Shows an error's text the way unhandled errors are shown.
    static void ShowException(const QString &text);
    // Replaces the message box (tests capture the text instead); nullptr restores it.
    static void SetErrorReporter(std::function<void(const QString &)> reporter);

    // Catches SIGTERM, SIGINT and SIGHUP from now on: a signal only notes itself (through a
    // self-pipe), so it can never end the program half-way. Called first thing in main(),
    // before anything exists that needs cleaning up.
    static void InstallTerminationHandler();
    // Ends the program when a termination signal arrives, whatever box is open: open modal
    // boxes are dismissed, then the given window is closed through its normal close path, which
    // asks nothing then (unsaved text goes to the recovery copy). A signal that came earlier is
    // acted on once the event loop runs. Called again, it only changes the window; nullptr (once
    // the window is being taken apart) leaves only the dismissing of boxes.
    static void CloseOnTerminationSignals(QWidget *window);
    // A termination signal has arrived. From then on errors are logged, not shown in boxes.
    static bool TerminationRequested();
    // What a termination signal does, on the user-interface thread.
    static void OnTermination();
};

} // namespace lectavo
