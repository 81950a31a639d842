// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a screen reader sees it: walked through Qt's accessibility interfaces,
// every control has a plain name, distinct among its neighbours, and a plain description;
// decorative pieces are not there at all.

#include "testsupport/AppFixture.h"

#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TExplorerButton.h"
#include "components/widgets/TKITTScanner.h"
#include "components/widgets/TSpeedButton.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// Roles that must carry a non-empty name. Besides buttons, sliders, edits and menu items, the list
// includes Graphic and StaticText, so an image or label left in the tree without a name is also
// reported.
bool Interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::Graphic:
    case QAccessible::StaticText:
        return true;
    default:
        return false;
    }
}

// Builds the label used in fault messages, in the form "name (Class, role N)", with the role as
// its number. An interface with no QObject behind it gives an empty name and "?" as the class.
QString Describe(QAccessibleInterface *iface) {
    const QObject *o = iface->object();
    return QStringLiteral("%1 (%2, role %3)")
        .arg(o ? o->objectName() : QString(), o ? o->metaObject()->className() : "?")
        .arg(iface->role());
}

// Walks the tree below iface, noting every object reached and every fault found.
void Walk(QAccessibleInterface *iface, QSet<const QObject *> &seen, QStringList &faults,
          int depth = 0) {
    // Past 30 levels the walk records a fault and stops instead of recursing further. A tree that
    // keeps nesting therefore ends the test with a message rather than running on.
    if (depth > 30) {
        faults << QStringLiteral("tree deeper than 30 below ") + Describe(iface);
        return;
    }
    // Counts names among the direct children of iface only, so the same name under different
    // parents is allowed.
    QHash<QString, int> names;
    for (int i = 0; i < iface->childCount(); ++i) {
        // A null child is skipped without a fault and is not added to seen.
        QAccessibleInterface *c = iface->child(i);
        if (!c)
            continue;
        // Every child reached is recorded, named or not. The test later checks this set twice:
        // controls must be in it to show they are reachable, and decoration must not be in it.
        seen.insert(c->object());
        const QString name = c->text(QAccessible::Name);
        const QString description = c->text(QAccessible::Description);
        // Any '<' counts, so a plain less-than sign in a name or description is reported as markup
        // too.
        if (name.contains(u'<') || description.contains(u'<'))
            faults << QStringLiteral("markup in %1: name \"%2\", description \"%3\"")
                          .arg(Describe(c), name, description);
        // A name made only of whitespace counts as missing for the roles that Interactive accepts.
        if (Interactive(c->role()) && name.trimmed().isEmpty())
            faults << QStringLiteral("no name: ") + Describe(c);
        // The fault is written when the count reaches exactly 2, so a name used three times under
        // one parent gives one line, not two. Empty names are never compared.
        if (!name.isEmpty() && ++names[name] == 2)
            faults << QStringLiteral("\"%1\" twice among the children of %2")
                          .arg(name, Describe(iface));
        // The checks on c run before the recursion, so faults come out parent first and in child
        // order.
        Walk(c, seen, faults, depth + 1);
    }
}

} // namespace

class TestAccessibility : public WindowTest {
    Q_OBJECT
private Q_SLOTS:
    // Each test function gets a fresh program folder and window. Waiting for exposure means the
    // tests walk a window that is actually shown, and a timeout fails init.
    void init() {
        m_dir = std::make_unique<ProgramFolder>();
        m_form = m_dir->Start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() { CloseWindow(); }

    void wholeWindowHasPlainDistinctNames() {
        QSet<const QObject *> seen;
        QStringList faults;
        // The walk starts at the form's own interface, and only what lies below the form is added
        // to seen.
        Walk(QAccessible::queryAccessibleInterface(m_form.get()), seen, faults);
        // Menus that pop up by themselves are windows of their own.
        for (QMenu *menu : {F().PopupMenu1, F().mnuPastePlayOptions, F().mnuTaskBarPopup})
            Walk(QAccessible::queryAccessibleInterface(menu), seen, faults);
        // Faults from all the walks are checked before reachability, and the message lists each
        // one on its own line.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // The walk reaches the controls ...
        const QList<const QObject *> controls{
            F().PlusMemo1,      F().sbtnVCRPlay, F().sbtnVCRStop,     F().AbVSlider1,
            F().SliderFontSize, F().imgFace,     F().btnPreviousFace, F().btnNextFace,
            F().btnClipboard,   F().StatusPanel0};
        for (const QObject *o : controls)
            QVERIFY2(seen.contains(o), qPrintable(o->objectName()));
        // ... and never the decoration.
        const QList<const QObject *> decoration{F().Panel2, F().KITTScanner1, F().Label1,
                                                F().Label2, F().Label3,       F().Label4};
        for (const QObject *o : decoration)
            QVERIFY2(!seen.contains(o), qPrintable(o->objectName()));
    }

    void namesAndDescriptionsOfControls_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("editor") << "PlusMemo1"
                                << "Document"
                                << "The text to read aloud; the word being read is highlighted";
        QTest::newRow("play") << "sbtnVCRPlay"
                              << "Play"
                              << "Play";
        QTest::newRow("stop, with its key") << "sbtnVCRStop"
                                            << "Stop"
                                            << "Stop [Esc]";
        QTest::newRow("fast forward, with its key") << "sbtnVCRFastForward"
                                                    << "Forward"
                                                    << "Fast forward [Right]";
        QTest::newRow("fast backward, with its key") << "sbtnVCRFastBackward"
                                                     << "Back"
                                                     << "Fast backward [Left]";
        QTest::newRow("selection") << "sbtnVCRPlaySelection"
                                   << "Selection"
                                   << "Play selection";
        QTest::newRow("previous voice") << "btnPreviousFace"
                                        << "Previous voice"
                                        << "Change voice: the previous voice of the language";
        QTest::newRow("next voice") << "btnNextFace"
                                    << "Next voice"
                                    << "Change voice: the next voice of the language";
        // The expected name is the off-state wording. This row therefore relies on a fresh window
        // starting with clipboard auto-read off.
        QTest::newRow("clipboard mode") << "btnClipboard"
                                        << "OFF- Do not automatically Play clipboard"
                                        << "Control auto-read of clipboard";
    }
    void namesAndDescriptionsOfControls() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        // findChild searches all descendants by object name, and a missing widget fails the row
        // before any comparison.
        auto *w = F().findChild<QWidget *>(control);
        QVERIFY(w);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
    }
};

// The moc include supplies the meta-object for the Q_OBJECT class defined in this .cpp file.
LECTAVO_APP_TEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
