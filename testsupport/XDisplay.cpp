// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/XDisplay.h"

#include <QRegularExpression>

namespace lectavo::testing {

namespace {
// The main window's size, which tells it apart from a message box of the same title.
constexpr QSize kMainWindowSize(600, 480);
} // namespace

void StartOnDisplay(QProcess &proc, const QString &program, const QStringList &args,
                    const QMap<QString, QString> &env) {
    // The system environment (with its DISPLAY) is kept, the xcb platform forced, and the given
    // entries override both.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    proc.setProcessEnvironment(e);
    proc.start(program, args);
}

// Parses the xwininfo tree lines; an entry such as 0x1a00003 "Title": ("c" "c")  600x480+10+20
// gives Id 0x1a00003 and Rect(10, 20, 600, 480).
QList<XWindow> FindXWindows(const QString &title) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished(5000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression re(
        QStringLiteral("(0x[0-9a-f]+) \"%1\": \\(.*\\)\\s+(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)")
            .arg(QRegularExpression::escape(title)));
    QList<XWindow> found;
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        XWindow w;
        w.Id = m.captured(1);
        w.Rect = QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(),
                       m.captured(3).toInt());
        QProcess info;
        // The tree does not show whether a window is mapped, so each match gets a second xwininfo
        // call whose report says IsViewable only for a shown window.
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), w.Id});
        info.waitForFinished(5000);
        w.Viewable = info.readAllStandardOutput().contains("IsViewable");
        found << w;
    }
    return found;
}

// The main window is a viewable window of that title whose size is exactly 600 by 480.
bool MainWindowShown(const QString &title) {
    for (const XWindow &w : FindXWindows(title))
        if (w.Viewable && w.Rect.size() == kMainWindowSize)
            return true;
    return false;
}

// Any other viewable window with the same title counts as a box.
bool BoxShown(const QString &title) {
    for (const XWindow &w : FindXWindows(title))
        if (w.Viewable && w.Rect.size() != kMainWindowSize)
            return true;
    return false;
}

} // namespace lectavo::testing
