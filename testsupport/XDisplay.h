// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real program on the X display of the test command (Xvfb): starting it there and finding
// its top-level windows with xwininfo.

#include <QList>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

namespace lectavo::testing {

// Starts program on the X display: the test's environment with QT_QPA_PLATFORM=xcb and the
// variables of env added.
void StartOnDisplay(QProcess &proc, const QString &program, const QStringList &args = {},
                    const QMap<QString, QString> &env = {});

struct XWindow {
    QString Id;
    QRect Rect;
    bool Viewable = false;
};

// Every top-level window with this title, whether shown or not.
QList<XWindow> FindXWindows(const QString &title);

// A shown window with this title of the main window's size (600 x 480).
bool MainWindowShown(const QString &title);
// A shown window with this title that is not the main window: a message box.
bool BoxShown(const QString &title);

} // namespace lectavo::testing
