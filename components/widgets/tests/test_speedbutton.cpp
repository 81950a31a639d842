// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/TSpeedButton.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using lectavo::TSpeedButton;

namespace {
// A panel with the button kinds of the control column: "a" and "b" share group 1, "c" is alone
// in group 2, "d" is a push button (group 0).
struct Panel {
    // The widget is declared first. Members are built in declaration order, so it exists before
    // the buttons take it as their parent.
    QWidget widget;
    // The widget owns the buttons and deletes them with itself.
    TSpeedButton *a = new TSpeedButton(QStringLiteral("A"), QIcon(), &widget);
    TSpeedButton *b = new TSpeedButton(QStringLiteral("B"), QIcon(), &widget);
    TSpeedButton *c = new TSpeedButton(QStringLiteral("C"), QIcon(), &widget);
    TSpeedButton *d = new TSpeedButton(QStringLiteral("D"), QIcon(), &widget);

    Panel(bool allowAllUp) {
        a->SetGroupIndex(1);
        b->SetGroupIndex(1);
        c->SetGroupIndex(2);
        // Only a and c are set. b gets AllowAllUp through its group with a.
        a->SetAllowAllUp(allowAllUp);
        c->SetAllowAllUp(allowAllUp);
        int top = 0;
        for (TSpeedButton *button : Buttons()) {
            // The buttons are stacked 48 pixels apart, so no click lands on a neighbour.
            button->setGeometry(9, top, 56, 48);
            top += 48;
        }
    }
    QList<TSpeedButton *> Buttons() const { return {a, b, c, d}; }
    // Maps 'a'..'d' to indices 0..3 of Buttons().
    TSpeedButton *ByName(QChar name) const { return Buttons().at(name.unicode() - 'a'); }
    // Names of the buttons that are down, "-" for none.
    QString DownNames() const {
        QString names;
        for (TSpeedButton *button : Buttons())
            if (button->Down())
                names += button->Caption().toLower();
        // "-" stands for no button down, so the expected strings are never empty.
        return names.isEmpty() ? QStringLiteral("-") : names;
    }
};
} // namespace

// Tests TSpeedButton's groups, down state, click signals and accessible names.
class TestSpeedButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userClicks_data();
    void userClicks();
    void setDownFromCodeRunsNoClick();
    void setDownRules_data();
    void setDownRules();
    void disabledTakesNoClick();
    void groupsBelongToOneParent();
    void pictureOnlyButtonIsNamedByItsHint();
};

// The clicks are applied in order, and down lists the panel's state after each one.
void TestSpeedButton::userClicks_data() {
    QTest::addColumn<bool>("allowAllUp");
    QTest::addColumn<QString>("clicks");
    // After each click: the buttons that are down.
    QTest::addColumn<QStringList>("down");

    QTest::newRow("toggle alone, may be all up") << true << "ccc" << QStringList{"c", "-", "c"};
    QTest::newRow("alone without all-up stays down") << false << "cc" << QStringList{"c", "c"};
    // With all-up, clicking b again while it is down raises it, so the group is all up.
    QTest::newRow("radio pair, may be all up") << true << "abba" << QStringList{"a", "b", "-", "a"};
    // Without all-up, the second b click leaves b down.
    QTest::newRow("radio pair without all-up")
        << false << "abba" << QStringList{"a", "b", "b", "a"};
    // c's group 2 is untouched by clicks in group 1, so c stays down while a and b swap.
    QTest::newRow("groups are independent") << true << "acbc" << QStringList{"a", "ac", "bc", "b"};
    QTest::newRow("push button never stays down") << true << "dd" << QStringList{"-", "-"};
}

void TestSpeedButton::userClicks() {
    QFETCH(bool, allowAllUp);
    QFETCH(QString, clicks);
    QFETCH(QStringList, down);

    Panel panel(allowAllUp);
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));

    // Each OnClick records who fired and the panel's state at that moment, which must already
    // be the state the click gave.
    QStringList seen;
    for (TSpeedButton *button : panel.Buttons())
        connect(button, &TSpeedButton::OnClick, &panel.widget, [&, button] {
            seen.append(button->Caption().toLower() + ":" + panel.DownNames());
        });

    for (int i = 0; i < clicks.size(); ++i) {
        TSpeedButton *button = panel.ByName(clicks.at(i));
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QCOMPARE(panel.DownNames(), down.at(i));
        QCOMPARE(seen.size(), i + 1);
        // The entry was recorded inside OnClick. Matching the final state shows the down state had
        // already changed when the signal fired.
        QCOMPARE(seen.last(), QString(clicks.at(i)) + ":" + down.at(i));
    }
}

// SetDown must change state without emitting OnClick or QAbstractButton::clicked on any button.
void TestSpeedButton::setDownFromCodeRunsNoClick() {
    Panel panel(true);
    QList<QSignalSpy *> spies;
    for (TSpeedButton *button : panel.Buttons()) {
        // QSignalSpy cannot be copied, so the spies are kept as pointers and deleted below.
        spies.append(new QSignalSpy(button, &TSpeedButton::OnClick));
        spies.append(new QSignalSpy(button, &QAbstractButton::clicked));
    }
    panel.a->SetDown(true);
    panel.b->SetDown(true); // raises a
    panel.c->SetDown(true);
    // c is allowed to go all up, so raising it from code works.
    panel.c->SetDown(false);
    // d is in group 0, so SetDown is ignored.
    panel.d->SetDown(true);
    QCOMPARE(panel.DownNames(), QStringLiteral("b"));
    for (QSignalSpy *spy : spies)
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
}

// Each call is a button letter plus + or −, applied in order.
void TestSpeedButton::setDownRules_data() {
    QTest::addColumn<bool>("allowAllUp");
    // Calls "<button><+|->", applied in order.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("down");

    QTest::newRow("down raises the group") << false << QStringList{"a+", "b+"} << "b";
    QTest::newRow("other group untouched") << false << QStringList{"a+", "c+"} << "ac";
    // Without all-up, the only down button of a group cannot be raised from code.
    QTest::newRow("raise needs all-up") << false << QStringList{"a+", "a-"} << "a";
    QTest::newRow("raise with all-up") << true << QStringList{"a+", "a-"} << "-";
    // Group 0 ignores SetDown(true).
    QTest::newRow("group 0 cannot latch") << true << QStringList{"d+"} << "-";
}

void TestSpeedButton::setDownRules() {
    QFETCH(bool, allowAllUp);
    QFETCH(QStringList, calls);
    QFETCH(QString, down);

    Panel panel(allowAllUp);
    for (const QString &call : calls)
        panel.ByName(call.at(0))->SetDown(call.at(1) == QLatin1Char('+'));
    QCOMPARE(panel.DownNames(), down);
}

// A disabled button ignores both a mouse click and click().
void TestSpeedButton::disabledTakesNoClick() {
    Panel panel(true);
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    panel.c->setEnabled(false);
    QSignalSpy spy(panel.c, &TSpeedButton::OnClick);
    QTest::mouseClick(panel.c, Qt::LeftButton, Qt::NoModifier, panel.c->rect().center());
    panel.c->click();
    QCOMPARE(spy.count(), 0);
    QVERIFY(!panel.c->Down());
    // The program may still put a disabled button down.
    panel.c->SetDown(true);
    QVERIFY(panel.c->Down());
}

// Two panels use the same group numbers under different parents. Each panel keeps its own down
// button.
void TestSpeedButton::groupsBelongToOneParent() {
    Panel left(false);
    Panel right(false);
    left.a->SetDown(true);
    right.b->SetDown(true);
    QCOMPARE(left.DownNames(), QStringLiteral("a"));
    QCOMPARE(right.DownNames(), QStringLiteral("b"));
    // AllowAllUp is shared inside one group, and only there.
    left.b->SetAllowAllUp(true);
    QVERIFY(left.a->AllowAllUp());
    QVERIFY(!left.c->AllowAllUp());
    QVERIFY(!right.a->AllowAllUp());
}

// A button without a caption takes the first line of its hint as its name, as plain text.
void TestSpeedButton::pictureOnlyButtonIsNamedByItsHint() {
    const auto name = [](TSpeedButton &button) {
        return QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name);
    };
    TSpeedButton arrow;
    // The rich hint has two lines, and only the first, "Change voice", becomes the name.
    arrow.SetHint(QStringLiteral("<qt><div>Change voice</div><div>[F5]</div></qt>"));
    QCOMPARE(name(arrow), QStringLiteral("Change voice"));
    // A new hint updates the name that the class set itself.
    arrow.SetHint(QStringLiteral("Next voice"));
    QCOMPARE(name(arrow), QStringLiteral("Next voice"));

    TSpeedButton named;
    named.setAccessibleName(QStringLiteral("Previous face"));
    named.SetHint(QStringLiteral("Change voice"));
    // An accessible name set on purpose wins over the hint.
    QCOMPARE(name(named), QStringLiteral("Previous face"));

    TSpeedButton captioned(QStringLiteral("&Play"), QIcon());
    captioned.SetHint(QStringLiteral("Play the document"));
    // A captioned button is named by its caption without the & mnemonic marker. The hint does not
    // name it.
    QCOMPARE(name(captioned), QStringLiteral("Play"));
}

QTEST_MAIN(TestSpeedButton)
#include "test_speedbutton.moc"
