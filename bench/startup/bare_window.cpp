// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up benchmark: a bare Qt Widgets window of the program's size with
// a text editor and a menu bar with a few menus. With LECTAVO_REPORT_SHOWN=1 it writes
// "shown NS" to standard error once its first frame has been drawn, exactly as the program
// does (NS: the monotonic clock in nanoseconds).

#include "app/ShownReporter.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&New"), QKeySequence::New, [] {});
    file->addAction(QStringLiteral("&Open..."), QKeySequence::Open, [] {});
    file->addAction(QStringLiteral("&Save"), QKeySequence::Save, [] {});
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), QKeySequence::Quit, &window, &QWidget::close);
    QMenu *edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("Cu&t"), QKeySequence::Cut, [] {});
    edit->addAction(QStringLiteral("&Copy"), QKeySequence::Copy, [] {});
    edit->addAction(QStringLiteral("&Paste"), QKeySequence::Paste, [] {});
    QMenu *help = window.menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&About"), [] {});
    auto *editor = new QPlainTextEdit(&window);
    editor->setAccessibleName(QStringLiteral("Text"));
    editor->setPlainText(QStringLiteral("A bare window to compare start-up times with."));
    window.setCentralWidget(editor);
    window.resize(600, 480);
    if (qEnvironmentVariableIntValue("LECTAVO_REPORT_SHOWN") == 1)
        app.installEventFilter(new lectavo::TShownReporter(&app));
    window.show();
    return app.exec();
}
