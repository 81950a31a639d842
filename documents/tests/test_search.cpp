// SPDX-License-Identifier: GPL-3.0-or-later
// Find, Repeat Find and Replace through the real window and its find dialogs, and the enabled
// state of the Edit menu and the editor's popup menu.

#include "components/dialogs/FindDialogs.h"
#include "documents/DocumentRules.h"
#include "testsupport/AppFixture.h"
#include "testsupport/ModalAnswers.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

// Drives the main window's find and replace commands through short text scripts, then checks the
// editor's text, selection and the dialogs; a negative SelLength in the expected values means the
// caret sits at the start of the selection's text end, so "3, -1" is the one character before
// position 3 with the caret after it.
class TestSearch : public WindowTest {
    Q_OBJECT
private:
    // Both accessors hand back the form's own dialog objects, so text and options typed in one
    // step are still there for later steps and later showings.
    TFindDialog &Find() { return *F().FindDialog1; }
    TReplaceDialog &Replace() { return *F().ReplaceDialog1; }

    // One step of a script; false when the step is unknown or could not be done.
    bool Run(const QString &step) {
        // section(':', 1) keeps everything after the first colon, so "select:63:-63" gives
        // "63:-63" and "text:o\r\nw" gives the search text whole, colons and line breaks included.
        const QString arg = step.section(u':', 1);
        if (step == u"find")
            F().Find1->trigger();
        else if (step == u"popupfind")
            F().mnuPopupFind->trigger();
        else if (step == u"replacedlg")
            F().Replace1->trigger();
        else if (step.startsWith(u"text:"))
            Find().FindEdit()->setText(arg);
        else if (step.startsWith(u"rtext:"))
            Replace().FindEdit()->setText(arg);
        else if (step.startsWith(u"with:"))
            Replace().ReplaceEdit()->setText(arg);
        else if (step == u"up")
            Find().UpButton()->click();
        else if (step == u"whole")
            Find().WholeWordBox()->click();
        else if (step == u"case")
            Find().MatchCaseBox()->click();
        else if (step == u"next")
            Find().FindNextButton()->click();
        else if (step == u"rnext")
            Replace().FindNextButton()->click();
        else if (step == u"replace")
            Replace().ReplaceButton()->click();
        else if (step == u"all")
            Replace().ReplaceAllButton()->click();
        else if (step == u"repeat") {
            // Edit1Click runs before Repeat Find's enabled state is read, the same order
            // repeatFindEnabling uses; a disabled Repeat Find makes the step fail instead of
            // triggering nothing.
            F().Edit1Click();
            if (!F().RepeatFind1->isEnabled())
                return false;
            F().RepeatFind1->trigger();
        } else if (step.startsWith(u"caret:"))
            Memo().SetSelStart(arg.toInt());
        else if (step.startsWith(u"select:")) {
            // Start is set before length, so "select:63:-63" first puts the caret at 63 and then
            // reaches back over 63 characters, giving a backward selection.
            Memo().SetSelStart(arg.section(u':', 0, 0).toInt());
            Memo().SetSelLength(arg.section(u':', 1, 1).toInt());
        } else
            return false;
        // Only a known step reaches here; an unknown one returns false and the caller's QVERIFY2
        // prints the step text.
        return true;
    }

private Q_SLOTS:
    void init() { QVERIFY(StartShownWindow()); }
    void cleanup() { CloseWindow(); }

    void searchAndReplace_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("steps");
        // Each expected "not found" box gets one "ok" answer queued before the script runs.
        QTest::addColumn<int>("okBoxes");     // "Search string not found" boxes to answer
        QTest::addColumn<QString>("expFind"); // the Find (or Replace) dialog's search text
        QTest::addColumn<QString>("expText");
        QTest::addColumn<int>("expCaret");
        QTest::addColumn<int>("expSelLength");
        QTest::addColumn<bool>("expFindVisible");

        const QString hello = QStringLiteral("say hello, world");
        QTest::newRow("word at the caret inside a word")
            << hello << QStringList{"caret:6", "find"} << 0 << "hello" << hello << 6 << 0 << true;
        QTest::newRow("word at the caret before a separator")
            << hello << QStringList{"caret:3", "find"} << 0 << "say" << hello << 3 << 0 << true;
        QTest::newRow("popup find takes the word too")
            << hello << QStringList{"caret:12", "popupfind"} << 0 << "world" << hello << 12 << 0
            << true;
        const QString long70 = QString(70, u'q');
        // The selection's length decides the search text: 63 characters replace "prev", while the
        // 64 of the row after leaves "prev" in place; opening the dialog does not move the
        // selection.
        QTest::newRow("a selection of 63 is the search text")
            << long70 << QStringList{"text:prev", "select:0:63", "find"} << 0 << QString(63, u'q')
            << long70 << 0 << 63 << true;
        QTest::newRow("a backward selection of 63 is the search text")
            << long70 << QStringList{"text:prev", "select:63:-63", "find"} << 0 << QString(63, u'q')
            << long70 << 63 << -63 << true;
        QTest::newRow("a selection of 64 keeps the previous text")
            << long70 << QStringList{"text:prev", "select:0:64", "find"} << 0 << "prev" << long70
            << 0 << 64 << true;
        // "next" one selects 0..1, "next" two selects 2..3 with the caret at 3 (3, -1), the third
        // finds nothing, answers one box and closes the dialog while the selection stays.
        QTest::newRow("a a: first, second, then not found and closed")
            << "a a" << QStringList{"caret:0", "find", "text:a", "next", "next", "next"} << 1 << "a"
            << "a a" << 3 << -1 << false;
        QTest::newRow("a a: second match is selected with the caret at its end")
            << "a a" << QStringList{"caret:0", "find", "text:a", "next", "next"} << 0 << "a"
            << "a a" << 3 << -1 << true;
        // Searching up from 3 first selects 2..3, then 0..1, and the selection is forward: caret
        // 0, length 1.
        QTest::newRow("searching up selects with the caret at the start")
            << "a a" << QStringList{"caret:3", "find", "text:a", "up", "next", "next"} << 0 << "a"
            << "a a" << 0 << 1 << true;
        QTest::newRow("a match never spans a paragraph break")
            << "hello\r\nworld" << QStringList{"caret:0", "find", "text:o\r\nw", "next"} << 1
            << "o\r\nw"
            << "hello\r\nworld" << 0 << 0 << false;
        // With whole word on, the "cat" inside "concat" is skipped and 7..10 is selected, caret
        // 10, length -3.
        QTest::newRow("whole word skips a word's inside")
            << "concat cat" << QStringList{"caret:0", "find", "text:cat", "whole", "next"} << 0
            << "cat"
            << "concat cat" << 10 << -3 << true;
        QTest::newRow("match case")
            << "Abc abc" << QStringList{"caret:0", "find", "text:abc", "case", "next"} << 0 << "abc"
            << "Abc abc" << 7 << -3 << true;
        QTest::newRow("without match case")
            << "Abc abc" << QStringList{"caret:0", "find", "text:abc", "next"} << 0 << "abc"
            << "Abc abc" << 3 << -3 << true;
        // Replace All works forward from the caret: from 0 both "a" become "aa" and the caret ends
        // at 5 after the last one; the next row, starting at 3, changes nothing.
        QTest::newRow("replace all from the start")
            << "a a" << QStringList{"caret:0", "replacedlg", "rtext:a", "with:aa", "all"} << 0
            << "a"
            << "aa aa" << 5 << 0 << true;
        QTest::newRow("replace all from the end changes nothing")
            << "a a" << QStringList{"caret:3", "replacedlg", "rtext:a", "with:aa", "all"} << 0
            << "a"
            << "a a" << 3 << 0 << true;
        // Without a selection, Replace puts the replacement at the caret even though "zz" occurs
        // nowhere: "abc" with caret 1 becomes "aXbc", caret 2.
        QTest::newRow("replace inserts at the caret without a selection")
            << "abc" << QStringList{"caret:1", "replacedlg", "rtext:zz", "with:X", "replace"} << 0
            << "zz"
            << "aXbc" << 2 << 0 << true;
        // "rnext" selects the first "a", Replace swaps it for "c" and leaves the caret at 1 with
        // no selection, so the second "a" is not searched for.
        QTest::newRow("find next then replace, no search after it")
            << "a b a"
            << QStringList{"caret:0", "replacedlg", "rtext:a", "with:c", "rnext", "replace"} << 0
            << "a"
            << "c b a" << 1 << 0 << true;
        // Replace changes the selected "x" although the Replace dialog searches "y"; Repeat Find
        // then searches "x" from caret 1 and selects 4..5, caret 5, length -1.
        QTest::newRow("repeat find after a replacement repeats the find dialog's search")
            << "x y x" << QStringList{"caret:0", "find",   "text:x",  "next",  "replacedlg",
                                      "rtext:y", "with:z", "replace", "repeat"}
            << 0 << "x"
            << "z y x" << 5 << -1 << true;
    }

    void searchAndReplace() {
        QFETCH(QString, text);
        QFETCH(QStringList, steps);
        QFETCH(int, okBoxes);
        QFETCH(QString, expFind);
        QFETCH(QString, expText);
        QFETCH(int, expCaret);
        QFETCH(int, expSelLength);
        QFETCH(bool, expFindVisible);

        Memo().Lines().SetText(text);
        // The queued answers and their recorded texts let the test check that exactly okBoxes "not
        // found" boxes appeared and none were left unanswered.
        ModalAnswers modals(QStringList(okBoxes, QStringLiteral("ok")), m_dir->Path());
        for (const QString &s : steps)
            QVERIFY2(Run(s), qPrintable(s));

        QVERIFY2(modals.Errors.isEmpty(), qPrintable(modals.Errors.join(u'\n')));
        QCOMPARE(modals.Left(), QStringList());
        QCOMPARE(modals.Texts, QStringList(okBoxes, QStringLiteral("Search string not found")));
        const bool replacing = steps.contains(QStringLiteral("replacedlg"));
        const bool finding =
            steps.contains(QStringLiteral("find")) || steps.contains(QStringLiteral("popupfind"));
        // The Replace dialog is checked only when the script never opened Find, because a later
        // Repeat Find follows the Find dialog's text.
        TFindDialog &dialog = replacing && !finding ? Replace() : Find();
        QCOMPARE(dialog.FindText(), expFind);
        QCOMPARE(Memo().Lines().Text(), expText);
        QCOMPARE(Memo().SelStart(), expCaret);
        QCOMPARE(Memo().SelLength(), expSelLength);
        QCOMPARE(dialog.isVisible(), expFindVisible);
    }

    // Replace All is one edit: one Undo brings the whole text back.
    void replaceAllIsOneUndoStep() {
        // 2500 copies of "ab " make 7500 characters; the replacement grows them to 10000, all
        // undone by one Undo below.
        QString text;
        for (int i = 0; i < 2500; ++i)
            text += QStringLiteral("ab ");
        Memo().Lines().SetText(text);
        Memo().SetSelStart(0);
        for (const char *step : {"replacedlg", "rtext:ab", "with:xyz", "all"})
            QVERIFY(Run(QString::fromLatin1(step)));
        QCOMPARE(Memo().Lines().Text(),
                 QString(text).replace(QStringLiteral("ab"), QStringLiteral("xyz")));
        F().Undo1Click();
        QCOMPARE(Memo().Lines().Text(), text);
    }

    // Growing past the size limit, the text is every match replaced, then cut at the end once:
    // the start is the replaced text itself, nothing clipped inside it.
    void replaceAllPastTheLimitCutsTheEndOnce() {
        // "ab " becomes "abcdefg ", so the replaced text would be 20000 characters; the check
        // allows the cut end to land up to 8 characters short of MaxDocumentChars.
        QString text;
        for (int i = 0; i < 2500; ++i)
            text += QStringLiteral("ab ");
        Memo().Lines().SetText(text);
        Memo().SetSelStart(0);
        for (const char *step : {"replacedlg", "rtext:ab", "with:abcdefg", "all"})
            QVERIFY(Run(QString::fromLatin1(step)));
        const QString replaced =
            QString(text).replace(QStringLiteral("ab"), QStringLiteral("abcdefg"));
        const QString now = Memo().Lines().Text();
        QVERIFY(now.size() <= MaxDocumentChars);
        QVERIFY(now.size() >= MaxDocumentChars - 8);
        // Comparing with the prefix of the fully replaced text proves the cut happens once at the
        // end and no match in the middle was left unreplaced.
        QCOMPARE(now, replaced.left(now.size()));
    }

    // Repeat Find starts disabled in both menus and is enabled by the first search.
    void repeatFindEnabling() {
        Memo().Lines().SetText(QStringLiteral("abc"));
        F().Edit1Click();
        QVERIFY(!F().RepeatFind1->isEnabled());
        QVERIFY(!F().mnuPopupRepeatFind->isEnabled());
        Run(QStringLiteral("find"));
        // Opening the dialog alone does not enable Repeat Find; only the search done by "next"
        // does.
        QVERIFY(!F().RepeatFind1->isEnabled());
        Run(QStringLiteral("text:b"));
        Run(QStringLiteral("next"));
        QVERIFY(F().RepeatFind1->isEnabled());
        QVERIFY(F().mnuPopupRepeatFind->isEnabled());
        // Closed dialog: Repeat Find still searches with its text.
        Find().close();
        // Back at 0 with the dialog closed, Repeat Find still uses "b" and selects it.
        Memo().SetSelStart(0);
        F().RepeatFind1->trigger();
        QCOMPARE(Memo().SelText(), QStringLiteral("b"));
    }

    // Each dialog keeps its own text and options between showings.
    void dialogsKeepTheirOwnState() {
        Memo().Lines().SetText(QString(80, u'k'));
        // 80 characters exceed the 63 a selection may have to become the search text, so neither
        // dialog's text is overwritten here.
        Memo().SelectAll(); // 80: too long, the dialogs keep their texts
        Run(QStringLiteral("find"));
        Run(QStringLiteral("text:one"));
        Run(QStringLiteral("whole"));
        Run(QStringLiteral("up"));
        Find().close();
        Run(QStringLiteral("replacedlg"));
        Run(QStringLiteral("rtext:two"));
        Replace().close();
        Run(QStringLiteral("find"));
        QCOMPARE(Find().FindText(), QStringLiteral("one"));
        QVERIFY(Find().WholeWord());
        QVERIFY(!Find().Down());
        QVERIFY(!Find().MatchCase());
        Run(QStringLiteral("replacedlg"));
        QCOMPARE(Replace().FindText(), QStringLiteral("two"));
        // Whole word and searching up, set in Find, did not carry over to Replace, which keeps its
        // own defaults.
        QVERIFY(!Replace().WholeWord());
        QVERIFY(Replace().Down());
    }

    // Every control of both dialogs has its own accessible name and a description.
    void dialogControlsAreNamed() {
        for (QDialog *d : {static_cast<QDialog *>(&Find()), static_cast<QDialog *>(&Replace())}) {
            // Names must be unique within one dialog only; the list starts empty for each, so both
            // dialogs can have "Find what".
            QStringList names;
            for (QWidget *w : d->findChildren<QWidget *>()) {
                // Only line edits and buttons, check boxes and radio buttons included, must be
                // named; labels and other widgets are skipped.
                if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractButton *>(w))
                    continue;
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
                QVERIFY2(!w->accessibleDescription().isEmpty(), qPrintable(w->objectName()));
                QVERIFY2(!names.contains(w->accessibleName()), qPrintable(w->accessibleName()));
                names << w->accessibleName();
            }
            QVERIFY(names.contains(QStringLiteral("Find what")));
            QVERIFY(names.contains(QStringLiteral("Find Next")));
        }
        QVERIFY(Replace().ReplaceEdit()->accessibleName() == QStringLiteral("Replace with"));
    }

    void enabledState_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("cutCopy");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("redo");
        QTest::newRow("fresh") << QStringList{} << false << false << false;
        QTest::newRow("selection") << QStringList{"select:1:2"} << true << false << false;
        QTest::newRow("backward selection") << QStringList{"select:3:-2"} << true << false << false;
        QTest::newRow("after an edit") << QStringList{"edit"} << false << true << false;
        QTest::newRow("after undo") << QStringList{"edit", "undo"} << false << false << true;
    }

    void enabledState() {
        QFETCH(QStringList, steps);
        QFETCH(bool, cutCopy);
        QFETCH(bool, undo);
        QFETCH(bool, redo);
        Memo().Lines().SetText(QStringLiteral("abcdef"));
        // Clearing the undo history makes the text set above not count as an edit, so "fresh"
        // expects Undo off.
        Memo().Model().ClearUndo();
        for (const QString &s : steps) {
            if (s == u"edit") {
                // "edit" appends "g" after the last of the six characters, making one undoable
                // change.
                Memo().SetSelStart(6);
                Memo().SetSelText(QStringLiteral("g"));
            } else if (s == u"undo") {
                F().Undo1Click();
            } else {
                QVERIFY(Run(s));
            }
        }
        // Opening the Edit menu and opening the popup menu refresh the same state.
        for (const auto &open : {std::function<void()>([this] { Q_EMIT F().Edit1->aboutToShow(); }),
                                 std::function<void()>([this] { Q_EMIT Memo().OnPopup(); })}) {
            // Flipping every checked action first means a refresh that does nothing fails the
            // comparisons below whatever the earlier state was.
            for (QAction *a : {F().Cut1, F().Copy1, F().Undo1, F().Redo1, F().mnuPopupCut,
                               F().mnuPopupCopy, F().mnuPopupUndo, F().mnuPopupRedo})
                a->setEnabled(!a->isEnabled()); // stale on purpose
            // Both the Edit menu's aboutToShow and the editor's popup run the same comparisons, so
            // each path must refresh both menus.
            open();
            QCOMPARE(F().Cut1->isEnabled(), cutCopy);
            QCOMPARE(F().Copy1->isEnabled(), cutCopy);
            QCOMPARE(F().Undo1->isEnabled(), undo);
            QCOMPARE(F().Redo1->isEnabled(), redo);
            QCOMPARE(F().mnuPopupCut->isEnabled(), cutCopy);
            QCOMPARE(F().mnuPopupCopy->isEnabled(), cutCopy);
            QCOMPARE(F().mnuPopupUndo->isEnabled(), undo);
            QCOMPARE(F().mnuPopupRedo->isEnabled(), redo);
            // These actions stay enabled whatever the selection or undo history.
            for (QAction *a :
                 {F().Paste1, F().Clear1, F().SelectAll1, F().ClearAll1, F().Find1, F().Replace1,
                  F().mnuPopupPaste, F().mnuPopupClear, F().mnuPopupSelectAll, F().mnuPopupClearAll,
                  F().mnuPopupFind, F().mnuPopupReplace})
                QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        }
    }
};

// The moc include that follows supplies the Q_OBJECT code for TestSearch, which is declared only
// in this .cpp file.
LECTAVO_APP_TEST_MAIN(TestSearch)
#include "test_search.moc"
