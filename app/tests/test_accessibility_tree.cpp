// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a screen reader meets it: through the accessibility tree (AT-SPI), on the
// X display, with the program started as a user starts it. Every control of the main window has
// a name and a description, and no two neighbours share a name; the About box's version line
// reads as its text; the help window is announced as a window, and its buttons have names.
//
// Runs under its own D-Bus session (ctest starts it through dbus-run-session), where the
// accessibility bus is started on demand.

#include "testsupport/PortableCopy.h"
#include "testsupport/XDisplay.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>

// libatspi's headers use "signals" as a name; Qt's keyword is off (QT_NO_KEYWORDS).
#include <atspi/atspi.h>

using namespace lectavo::testing;

namespace {

// One node of the tree, as a screen reader reads it.
struct TNode {
    AtspiAccessible *Object = nullptr;
    QString Role;
    QString Name;
    QString Description;
    bool Showing = false;
};

QString Take(gchar *text) {
    const QString out = QString::fromUtf8(text ? text : "");
    g_free(text);
    return out;
}

// The text a node shows, through its text interface; empty when it has none.
QString ShownText(AtspiAccessible *object) {
    AtspiText *text = atspi_accessible_get_text_iface(object);
    if (!text)
        return {};
    const gint length = atspi_text_get_character_count(text, nullptr);
    const QString out = Take(atspi_text_get_text(text, 0, length, nullptr));
    g_object_unref(text);
    return out;
}

// Every label below object whose accessible name is not the text it shows, as "name / text".
QStringList LabelsNamedOtherThanTheirText(AtspiAccessible *object);

TNode Read(AtspiAccessible *object) {
    TNode node;
    node.Object = object;
    node.Role = Take(atspi_accessible_get_role_name(object, nullptr));
    node.Name = Take(atspi_accessible_get_name(object, nullptr));
    node.Description = Take(atspi_accessible_get_description(object, nullptr));
    if (AtspiStateSet *states = atspi_accessible_get_state_set(object)) {
        node.Showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        g_object_unref(states);
    }
    return node;
}

// The children of object, each with a reference the caller releases.
QList<AtspiAccessible *> Children(AtspiAccessible *object) {
    QList<AtspiAccessible *> out;
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr))
            out << child;
    }
    return out;
}

// Calls visit for object and everything below it, with each node's parent.
void Walk(AtspiAccessible *object, const std::function<void(const TNode &, const TNode &)> &visit,
          const TNode &parent = {}, int depth = 0) {
    const TNode node = Read(object);
    visit(node, parent);
    if (depth > 40)
        return;
    for (AtspiAccessible *child : Children(object)) {
        Walk(child, visit, node, depth + 1);
        g_object_unref(child);
    }
}

// The program's application node on the accessibility bus (a new reference), or nullptr.
AtspiAccessible *FindApplication(qint64 pid) {
    AtspiAccessible *desktop = atspi_get_desktop(0);
    AtspiAccessible *found = nullptr;
    for (AtspiAccessible *app : Children(desktop)) {
        if (!found && atspi_accessible_get_process_id(app, nullptr) == guint(pid))
            found = app;
        else
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

// The application's top-level node with this name (a new reference), or nullptr.
AtspiAccessible *FindTopLevel(AtspiAccessible *app, const QString &name) {
    AtspiAccessible *found = nullptr;
    for (AtspiAccessible *child : Children(app)) {
        if (!found && Read(child).Name == name)
            found = child;
        else
            g_object_unref(child);
    }
    return found;
}

// Roles a user moves to and works with; each needs a name and a description.
const QStringList kControlRoles = {
    QStringLiteral("push button"),  QStringLiteral("toggle button"), QStringLiteral("check box"),
    QStringLiteral("radio button"), QStringLiteral("slider"),        QStringLiteral("combo box"),
    QStringLiteral("spin button"),  QStringLiteral("text"),          QStringLiteral("entry"),
    QStringLiteral("page tab"),     QStringLiteral("list"),          QStringLiteral("tree")};

bool PressKey(const QString &window, const QString &key) {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    return QProcess::execute(xdotool,
                             {QStringLiteral("search"), QStringLiteral("--name"),
                              QStringLiteral("^") + window + u'$', QStringLiteral("windowfocus"),
                              QStringLiteral("--sync"), QStringLiteral("key"), key}) == 0;
}

QStringList LabelsNamedOtherThanTheirText(AtspiAccessible *object) {
    QStringList out;
    Walk(object, [&](const TNode &node, const TNode &) {
        if (node.Role != QStringLiteral("label"))
            return;
        const QString shown = ShownText(node.Object);
        if (!shown.isEmpty() && node.Name != shown)
            out << node.Name + QStringLiteral(" / ") + shown;
    });
    return out;
}

} // namespace

class TestAccessibilityTree : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QProcess m_program;
    AtspiAccessible *m_app = nullptr;
    const QString m_title = QStringLiteral("Lectavo 2002");

    // The main window's node (a new reference).
    AtspiAccessible *MainWindow() { return FindTopLevel(m_app, m_title); }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session: ctest runs this test through dbus-run-session");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        QVERIFY(atspi_init() >= 0);
        QVERIFY(MakePortableCopy(m_dir.path(), kLauncherAndWindow));
        const QString help = m_dir.filePath(QStringLiteral("Help"));
        QVERIFY(QDir().mkpath(help));
        for (const char *file : {"lvplus.qhc", "lvplus.qch"})
            QVERIFY(QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/Help/") + QLatin1String(file),
                                help + u'/' + QLatin1String(file)));
        // The accessibility bridge is on, as when a screen reader runs.
        StartOnDisplay(m_program, m_dir.filePath(QStringLiteral("lectavo")), {},
                       {{QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1")},
                        {QStringLiteral("LECTAVO_AUDIO"), QStringLiteral("null")}});
        QVERIFY(m_program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowShown(m_title), 30000);
        // The launcher hands over to the window program: the process on the bus is its child
        // or the same process (exec), so it is found by the window's process id.
        QTRY_VERIFY_WITH_TIMEOUT((m_app = FindApplication(m_program.processId())) != nullptr,
                                 20000);
        const auto mainWindowOnBus = [this] {
            AtspiAccessible *window = MainWindow();
            if (window)
                g_object_unref(window);
            return window != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowOnBus(), 10000);
    }

    void cleanupTestCase() {
        if (m_app)
            g_object_unref(m_app);
        if (m_program.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
            m_program.waitForFinished(10000);
        }
    }

    // Every control of the main window a user can reach has a name and a description, and no
    // two controls side by side share a name.
    void mainWindowControlsAreNamed() {
        AtspiAccessible *window = MainWindow();
        QVERIFY(window);
        QCOMPARE(Read(window).Role, QStringLiteral("frame"));
        QStringList unnamed;
        QStringList undescribed;
        QMap<AtspiAccessible *, QStringList> namesByParent;
        QStringList sameName;
        int controls = 0;
        Walk(window, [&](const TNode &node, const TNode &parent) {
            if (!node.Showing || !kControlRoles.contains(node.Role))
                return;
            ++controls;
            const QString where = node.Role + QStringLiteral(" in ") + parent.Role +
                                  QStringLiteral(" '") + parent.Name + u'\'';
            if (node.Name.trimmed().isEmpty())
                unnamed << where;
            else if (node.Description.trimmed().isEmpty())
                undescribed << node.Role + QStringLiteral(" '") + node.Name + u'\'';
            if (!node.Name.isEmpty()) {
                QStringList &names = namesByParent[parent.Object];
                if (names.contains(node.Name))
                    sameName << node.Name;
                names << node.Name;
            }
        });
        const QStringList misnamed = LabelsNamedOtherThanTheirText(window);
        g_object_unref(window);
        QVERIFY2(misnamed.isEmpty(), qPrintable(misnamed.join(u'\n')));
        // The editor, the play buttons, the sliders and the voice buttons at least.
        QVERIFY2(controls >= 8, qPrintable(QString::number(controls)));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        QVERIFY2(undescribed.isEmpty(), qPrintable(undescribed.join(u'\n')));
        QVERIFY2(sameName.isEmpty(), qPrintable(sameName.join(u'\n')));
    }

    // The About box's version line is read as the version it shows, never replaced by a name.
    void aboutVersionReadsAsItsText() {
        // The menu takes the next key only once it is open, however busy the machine is. A key
        // that reached the window before it took keys is pressed again.
        const auto helpMenuOpen = [this] {
            AtspiAccessible *window = MainWindow();
            if (!window)
                return false;
            bool open = false;
            Walk(window, [&](const TNode &node, const TNode &parent) {
                if (node.Role == QStringLiteral("popup menu") && node.Showing &&
                    parent.Name == QStringLiteral("Help"))
                    open = true;
            });
            g_object_unref(window);
            return open;
        };
        bool open = false;
        for (int attempt = 0; attempt < 3 && !open; ++attempt) {
            QVERIFY(PressKey(m_title, QStringLiteral("alt+h")));
            open = QTest::qWaitFor(helpMenuOpen, 4000);
        }
        QVERIFY(open);
        QVERIFY(PressKey(m_title, QStringLiteral("a")));
        AtspiAccessible *about = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (about = FindTopLevel(m_app, QStringLiteral("About Lectavo"))) != nullptr, 10000);
        // The version line, and every other label, reads as the text it shows.
        QString version;
        Walk(about, [&](const TNode &node, const TNode &) {
            if (node.Role == QStringLiteral("label") &&
                node.Name.startsWith(QStringLiteral("Lectavo 2002")))
                version = node.Name;
        });
        const QStringList misnamed = LabelsNamedOtherThanTheirText(about);
        g_object_unref(about);
        // The box has the keyboard focus: Escape closes it.
        QCOMPARE(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                                   {QStringLiteral("key"), QStringLiteral("Escape")}),
                 0);
        QVERIFY2(version.contains(QStringLiteral("1.10.06")), qPrintable(version));
        QVERIFY2(misnamed.isEmpty(), qPrintable(misnamed.join(u'\n')));
    }

    // The help window is a window to a screen reader (so it is announced), and the buttons of
    // its pages have names.
    void helpWindowIsAnnouncedAsAWindow() {
        QVERIFY(PressKey(m_title, QStringLiteral("F1")));
        AtspiAccessible *help = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (help = FindTopLevel(m_app, QStringLiteral("Lectavo Help"))) != nullptr, 20000);
        const QString role = Read(help).Role;
        QStringList unnamedButtons;
        int buttons = 0;
        Walk(help, [&](const TNode &node, const TNode &parent) {
            if (node.Role != QStringLiteral("push button") &&
                node.Role != QStringLiteral("toggle button"))
                return;
            ++buttons;
            if (node.Name.trimmed().isEmpty())
                unnamedButtons << QStringLiteral("button in ") + parent.Role +
                                      QStringLiteral(" '") + parent.Name + u'\'';
        });
        g_object_unref(help);
        QVERIFY2(role == QStringLiteral("frame") || role == QStringLiteral("window") ||
                     role == QStringLiteral("dialog"),
                 qPrintable(role));
        QVERIFY(buttons > 0);
        QVERIFY2(unnamedButtons.isEmpty(), qPrintable(unnamedButtons.join(u'\n')));
        // The help window has the keyboard focus: Escape closes it.
        QCOMPARE(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                                   {QStringLiteral("key"), QStringLiteral("Escape")}),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestAccessibilityTree)
#include "test_accessibility_tree.moc"
