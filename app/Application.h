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

    // Ends the program when SIGTERM or SIGINT arrives, whatever box is open: open modal boxes
    // are dismissed, then the given window is closed through its normal close path. Called
    // again, it only changes the window; nullptr (once the window is being taken apart) leaves
    // only the dismissing of boxes.
    static void CloseOnTerminationSignals(QWidget *window);
    // A termination signal has arrived (main() then closes a window that was still starting).
    static bool TerminationRequested();
    // What a termination signal does, on the user-interface thread.
    static void OnTermination();
};

} // namespace lectavo
