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

    // Closes the given window when SIGTERM or SIGINT arrives, through its normal close path.
    static void CloseOnTerminationSignals(QWidget *window);
};

} // namespace lectavo
