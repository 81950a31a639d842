// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/PlusMemoText.h"

#include <QSignalSpy>
#include <QTest>

using namespace lectavo;

namespace {
// Shows CR and LF as visible tags so a failed comparison prints its breaks readably; both sides go
// through it, so equality is unchanged.
QString Shown(const QString &s) {
    QString out = s;
    out.replace(u'\r', QStringLiteral("<CR>"));
    out.replace(u'\n', QStringLiteral("<LF>"));
    return out;
}
} // namespace

// The tests count positions the way the text model does: every character, and every half of a
// surrogate pair, is one position, and a paragraph break takes two, CR then LF.
class TestPlusMemoText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With SetText, CR, LF, CR LF and LF CR each make one break; CR CR makes two, with an empty
    // paragraph between them.
    void wholeTextBreaks_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("CR") << QStringLiteral("a\rb") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("LF") << QStringLiteral("a\nb") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("LF CR") << QStringLiteral("a\n\rb") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("CR CR") << QStringLiteral("a\r\rb")
                               << QStringList{u"a"_qs, QString(), u"b"_qs};
        // A trailing break leaves an empty last paragraph, and an empty text is one empty
        // paragraph.
        QTest::newRow("trailing break")
            << QStringLiteral("a\r\n") << QStringList{u"a"_qs, QString()};
        QTest::newRow("empty") << QString() << QStringList{QString()};
    }
    void wholeTextBreaks() {
        QFETCH(QString, input);
        QFETCH(QStringList, paragraphs);
        TPlusMemoText m;
        m.SetText(input);
        QStringList got;
        for (int i = 0; i < m.ParagraphCount(); ++i)
            got << m.ParagraphText(i);
        QCOMPARE(got, paragraphs);
        // Each paragraph counts its length plus two for a break, minus two because the last has
        // none: "a\r\n" gives (1+2)+(0+2)-2 = 3.
        int count = 0;
        for (const QString &p : paragraphs)
            count += static_cast<int>(p.size()) + 2;
        QCOMPARE(m.CharCount(), count - 2);
    }

    // SetSelText breaks at CR LF and at a lone CR, but keeps a lone LF as a character of its
    // paragraph.
    void selTextBreaksOnlyAtCr() {
        TPlusMemoText m;
        m.SetSelText(QStringLiteral("a\nb\r\nc\rd"));
        QCOMPARE(m.ParagraphCount(), 3);
        QCOMPARE(m.ParagraphText(0), QStringLiteral("a\nb"));
        // After SetSelText the caret stands at the end of the text put in.
        QCOMPARE(m.SelStart(), m.CharCount());
        // The paragraphs "a\nb", "c" and "d" give 3 + 2 + 1 + 2 + 1 = 9 positions.
        QCOMPARE(m.CharCount(), 3 + 2 + 1 + 2 + 1);
    }

    void positionsAndTextParts() {
        TPlusMemoText m;
        m.SetText(QStringLiteral("Hello\r\n\r\nWorld"));
        // "Hello", an empty paragraph and "World" with two breaks: 5 + 2 + 0 + 2 + 5 = 14.
        QCOMPARE(m.CharCount(), 14);
        // The first break holds positions 5 (CR) and 6 (LF); the second begins at 7.
        QCOMPARE(m.CharAt(5), QChar(u'\r'));
        QCOMPARE(m.CharAt(6), QChar(u'\n'));
        QCOMPARE(m.CharAt(7), QChar(u'\r'));
        QCOMPARE(m.CharAt(9), QChar(u'W'));
        // A position at or past the end gives the null character.
        QCOMPARE(m.CharAt(14), QChar(0));
        QCOMPARE(m.ParagraphStart(2), 9);
        // The LF position belongs to the paragraph it ends; the next position starts the following
        // paragraph.
        QCOMPARE(m.ParagraphAt(6), 0);
        QCOMPARE(m.ParagraphAt(7), 1);
        // The end is exclusive: positions 3 to 10 are "lo", two breaks and "Wo".
        QCOMPARE(Shown(m.GetTextPart(3, 11)), Shown(QStringLiteral("lo\r\n\r\nWo")));
        // A range may start or end inside a break and then returns just that half, here LF of one
        // break and CR of the next.
        QCOMPARE(Shown(m.GetTextPart(6, 8)), Shown(QStringLiteral("\n\r")));
        // A range is clamped to the text, and an empty or reversed range gives an empty string.
        QCOMPARE(m.GetTextPart(-5, 2), QStringLiteral("He"));
        QCOMPARE(m.GetTextPart(12, 99), QStringLiteral("ld"));
        QCOMPARE(m.GetTextPart(4, 4), QString());
        QCOMPARE(m.GetTextPart(5, 3), QString());
        QCOMPARE(m.Text(), QStringLiteral("Hello\r\n\r\nWorld"));
    }

    // A negative SelLength selects backwards from SelStart: start 4 with length -3 covers
    // positions 1 to 3, "bcd".
    void selectionIsSignedFromTheCaret() {
        TPlusMemoText m;
        m.SetText(QStringLiteral("abcdef"));
        m.SetSelStart(4);
        m.SetSelLength(-3);
        QCOMPARE(m.SelStart(), 4);
        QCOMPARE(m.SelLength(), -3);
        QCOMPARE(m.SelText(), QStringLiteral("bcd"));
        // SetSelStart clamps to CharCount and resets the length to 0.
        m.SetSelStart(99);
        QCOMPARE(m.SelStart(), 6);
        QCOMPARE(m.SelLength(), 0);
        m.SetSelStart(1);
        // The length is clamped so the selection ends at CharCount: 1 + 50 gives 5.
        m.SetSelLength(50);
        QCOMPARE(m.SelLength(), 5);
    }

    // Each row gives a text, a caret and the word WordAtCaret should return, or an empty string
    // for none.
    void wordAtCaret_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("word");
        QTest::newRow("inside") << QStringLiteral("say hello, world") << 6 << u"hello"_qs;
        // Caret 3 stands just before the blank, and the word on its left is returned.
        QTest::newRow("before separator") << QStringLiteral("say hello, world") << 3 << u"say"_qs;
        QTest::newRow("paragraph end") << QStringLiteral("ab\r\ncd") << 2 << u"ab"_qs;
        // In "a, b" caret 2 lies between the comma and the blank; a comma ends a word, so nothing
        // is found.
        QTest::newRow("after a separator") << QStringLiteral("a, b") << 2 << QString();
        // "!" is kept as part of the word, unlike the comma.
        QTest::newRow("bang kept") << QStringLiteral("wow! yes") << 0 << u"wow!"_qs;
        // White space of any kind ends a word, as it does for the speech engine.
        QTest::newRow("after a line separator")
            << QStringLiteral("line\u2028break words") << 5 << u"break"_qs;
        QTest::newRow("after a paragraph separator")
            << QStringLiteral("line\u2029break words") << 5 << u"break"_qs;
        QTest::newRow("after a tab") << QStringLiteral("a\tword b") << 2 << u"word"_qs;
        // The ideographic space ends the word that starts at caret 2.
        QTest::newRow("before an ideographic space")
            << QStringLiteral("x \u8A9E\u3000y") << 2 << u"\u8A9E"_qs;
    }
    void wordAtCaret() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, word);
        TPlusMemoText m;
        m.SetText(text);
        m.SetSelStart(caret);
        QCOMPARE(m.WordAtCaret(), word);
    }

    // On a forward match the caret goes to the match end with a negative length back over it; on a
    // backward match SelStart is the match start with a positive length.
    void findTxt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("selStart"); // -1: not found
        QTest::addColumn<int>("selLength");
        // A forward match must start at or after the caret: in "a a" caret 0 finds position 0,
        // caret 1 finds 2, caret 3 finds nothing.
        QTest::newRow("forward caret at end")
            << u"a a"_qs << 0 << u"a"_qs << true << false << false << 1 << -1;
        QTest::newRow("forward from after first")
            << u"a a"_qs << 1 << u"a"_qs << true << false << false << 3 << -1;
        QTest::newRow("forward nothing after")
            << u"a a"_qs << 3 << u"a"_qs << true << false << false << -1 << 0;
        // A match never spans a paragraph break.
        QTest::newRow("no match across break")
            << u"ab\r\ncd"_qs << 0 << u"b\r\nc"_qs << true << false << false << -1 << 0;
        QTest::newRow("ignore case")
            << u"Hello"_qs << 0 << u"hELLO"_qs << true << false << false << 5 << -5;
        QTest::newRow("match case misses")
            << u"Hello"_qs << 0 << u"hello"_qs << true << false << true << -1 << 0;
        // From caret 1, the "cat" at 0 has already begun and the one inside "concat" is no whole
        // word, so the match is at 11, giving 14 and -3.
        QTest::newRow("whole word skips inner")
            << u"cat concat cat"_qs << 1 << u"cat"_qs << true << true << false << 14 << -3;
        // A comma and a full stop both bound a whole word.
        QTest::newRow("whole word at separator")
            << u"x,cat."_qs << 0 << u"cat"_qs << true << true << false << 5 << -3;
        // A backward match must end at or before the caret: from 8 the match at 6 fits; from 6 the
        // next one back is at 3.
        QTest::newRow("backward caret at start")
            << u"ab ab ab"_qs << 8 << u"ab"_qs << false << false << false << 6 << 2;
        QTest::newRow("backward before caret")
            << u"ab ab ab"_qs << 6 << u"ab"_qs << false << false << false << 3 << 2;
        QTest::newRow("backward previous paragraph")
            << u"ab\r\nxx"_qs << 6 << u"ab"_qs << false << false << false << 0 << 2;
        // From caret 1 the only match, 0 to 2, ends past the caret, so nothing is found.
        QTest::newRow("backward none before")
            << u"ab"_qs << 1 << u"ab"_qs << false << false << false << -1 << 0;
        QTest::newRow("forward next paragraph")
            << u"xx\r\nab"_qs << 0 << u"ab"_qs << true << false << false << 6 << -2;
    }
    void findTxt() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, needle);
        QFETCH(bool, forward);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        TPlusMemoText m;
        m.SetText(text);
        m.SetSelStart(caret);
        const bool found = m.FindTxt(needle, forward, wholeWord, matchCase);
        QCOMPARE(found, selStart >= 0);
        if (found) {
            QCOMPARE(m.SelStart(), selStart);
            QCOMPARE(m.SelLength(), selLength);
        } else {
            // A failed search leaves the caret where it was; only SelStart is checked.
            QCOMPARE(m.SelStart(), caret);
        }
    }

    // Replace All gives exactly what replacing one match at a time gives (FindTxt forward, then
    // SetSelText, until nothing is found), as one change and one undo step.
    void replaceAllMatchesOneAtATime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("with");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::newRow("every match")
            << u"a cat, a cat."_qs << 0 << u"cat"_qs << u"dog"_qs << false << false;
        QTest::newRow("from the caret on")
            << u"cat cat cat"_qs << 5 << u"cat"_qs << u"x"_qs << false << false;
        QTest::newRow("across paragraphs, unchanged ones between")
            << u"cat\r\nnone\r\n\r\na cat\r\nend"_qs << 0 << u"cat"_qs << u"lion"_qs << false
            << false;
        QTest::newRow("case folded")
            << u"Cat CAT cat"_qs << 0 << u"cat"_qs << u"x"_qs << false << false;
        QTest::newRow("case kept")
            << u"Cat CAT cat"_qs << 0 << u"cat"_qs << u"x"_qs << false << true;
        QTest::newRow("whole words only")
            << u"cat catalog cat"_qs << 0 << u"cat"_qs << u"x"_qs << true << false;
        // The search goes on after the text put in, which ends in a word character here: the
        // next match is then not a whole word any more.
        QTest::newRow("whole word right after a replacement")
            << u" a  a "_qs << 0 << u" a "_qs << u"bb"_qs << true << false;
        // The search goes on after the text put in, so "a" inside each new "aa" is not matched
        // again: four replacements.
        QTest::newRow("replacement holds the search text")
            << u"aa aa"_qs << 0 << u"a"_qs << u"aa"_qs << false << false;
        QTest::newRow("shrinks to nothing")
            << u"xyxyxy\r\nxy"_qs << 0 << u"xy"_qs << QString() << false << false;
        QTest::newRow("no match") << u"abc"_qs << 0 << u"zz"_qs << u"y"_qs << false << false;
        // Surrogate pairs are replaced whole, and the line separator put in stays a character, not
        // a break.
        QTest::newRow("surrogate pairs and marks")
            << u"\U0001F600e\u0301 \U0001F600"_qs << 0 << u"\U0001F600"_qs << u"\u2028"_qs << false
            << false;
        // Caret 8 lies after the second "cat", so only the last one is replaced.
        QTest::newRow("caret inside the last paragraph")
            << u"cat\r\ncat cat"_qs << 8 << u"cat"_qs << u"c"_qs << false << false;
    }
    // The reference copy replaces one match at a time and counts the replacements, giving the
    // expected text, caret and count.
    void replaceAllMatchesOneAtATime() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, needle);
        QFETCH(QString, with);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        TPlusMemoText reference;
        reference.SetText(text);
        reference.SetSelStart(caret);
        int expectedCount = 0;
        while (reference.FindTxt(needle, true, wholeWord, matchCase)) {
            reference.SetSelText(with);
            ++expectedCount;
        }

        TPlusMemoText m;
        m.SetText(text);
        // Clearing the undo history first lets the test prove one Undo leaves nothing further to
        // undo.
        m.ClearUndo();
        m.SetSelStart(caret);
        int changes = 0;
        connect(&m, &TPlusMemoText::Changed, this, [&changes] { ++changes; });
        // ReplaceAll returns the number of replacements made.
        QCOMPARE(m.ReplaceAll(needle, with, wholeWord, matchCase), expectedCount);
        QCOMPARE(m.Text(), reference.Text());
        QCOMPARE(m.SelStart(), reference.SelStart());
        QCOMPARE(m.SelLength(), 0);
        // One Changed signal for the whole run, and none when nothing matched.
        QCOMPARE(changes, expectedCount > 0 ? 1 : 0);
        if (expectedCount > 0) {
            m.Undo();
            QCOMPARE(m.Text(), text);
            QVERIFY(!m.CanUndo());
        }
    }

    // ReplaceAll returns -1 and changes nothing when the search text or the replacement holds CR
    // or LF.
    void replaceAllLeavesLineBreaksToTheCaller() {
        TPlusMemoText m;
        m.SetText(QStringLiteral("a b"));
        QCOMPARE(m.ReplaceAll(QStringLiteral(" "), QStringLiteral("\r\n"), false, false), -1);
        QCOMPARE(m.ReplaceAll(QStringLiteral("a\nb"), QStringLiteral("x"), false, false), -1);
        QCOMPARE(m.Text(), QStringLiteral("a b"));
    }

    // At position 2 stands the CR of the break, and DeleteForward removes both halves.
    void deleteKeyRemovesSelectionCharacterOrBreak() {
        TPlusMemoText m;
        m.SetText(QStringLiteral("ab\r\ncd"));
        m.SetSelStart(2);
        m.DeleteForward();
        QCOMPARE(m.Text(), QStringLiteral("abcd"));
        m.SetSelStart(1);
        // With a selection, DeleteForward removes just the selection, here "bc".
        m.SetSelLength(2);
        m.DeleteForward();
        QCOMPARE(m.Text(), QStringLiteral("ad"));
        m.SetSelStart(2);
        m.DeleteForward(); // at the end: nothing
        QCOMPARE(m.Text(), QStringLiteral("ad"));
    }

    // Backspace takes one character, a whole surrogate pair or a whole paragraph break; an LF
    // that is a character of its paragraph (typed text breaks only at CR) is one character.
    void backspaceRemovesCharacterPairOrBreak_data() {
        // Each row gives the text put in, the caret before Backspace, and the text and caret
        // after.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("character") << QStringLiteral("abc") << 2 << QStringLiteral("ac") << 1;
        // Caret 4 follows the break of "ab\r\ncd"; both of its positions go and the caret moves to
        // 2.
        QTest::newRow("break") << QStringLiteral("ab\r\ncd") << 4 << QStringLiteral("abcd") << 2;
        QTest::newRow("LF in a paragraph")
            << QStringLiteral("a\nb") << 2 << QStringLiteral("ab") << 1;
        // Positions are a 0, the break 1 and 2, the LF character 3 and b 4, so caret 4 removes the
        // LF character only.
        QTest::newRow("LF in a paragraph after a break")
            << QStringLiteral("a\r\n\nb") << 4 << QStringLiteral("a\r\nb") << 3;
        // The pair takes positions 1 and 2; caret 3 removes both and lands at 1.
        QTest::newRow("surrogate pair")
            << QStringLiteral("a\U0001F600b") << 3 << QStringLiteral("ab") << 1;
        QTest::newRow("at the start") << QStringLiteral("ab") << 0 << QStringLiteral("ab") << 0;
    }
    void backspaceRemovesCharacterPairOrBreak() {
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        TPlusMemoText m;
        // SetSelText is used instead of SetText so that a lone LF stays a character, not a break.
        m.SetSelText(typed);
        m.SetSelStart(caret);
        m.DeleteBackward();
        QCOMPARE(Shown(m.Text()), Shown(after));
        QCOMPARE(m.SelStart(), caretAfter);
    }

    // The three single characters typed at adjacent positions merge into one undo step; Undo also
    // brings back the selection that preceded the edit.
    void undoRedoRestoreTextAndSelection() {
        TPlusMemoText m;
        m.SetText(QStringLiteral("one two"));
        m.ClearUndo();
        m.SetSelStart(3);
        for (QChar c : QStringLiteral("abc"))
            m.SetSelText(QString(c));
        QCOMPARE(m.Text(), QStringLiteral("oneabc two"));
        m.SetSelStart(0);
        m.SetSelLength(3);
        m.SetSelText(QStringLiteral("1\r\n"));
        QCOMPARE(m.ParagraphCount(), 2);
        m.Undo();
        QCOMPARE(m.Text(), QStringLiteral("oneabc two"));
        QCOMPARE(m.SelStart(), 0);
        QCOMPARE(m.SelLength(), 3);
        m.Undo(); // the three keystrokes are one step
        QCOMPARE(m.Text(), QStringLiteral("one two"));
        QVERIFY(!m.CanUndo());
        // Two Redo steps apply both edits again.
        m.Redo();
        m.Redo();
        QCOMPARE(m.Text(), QStringLiteral("1\r\nabc two"));
        QVERIFY(!m.CanRedo());
        m.Undo();
        m.SetSelText(QStringLiteral("x")); // a new edit drops the redo history
        QVERIFY(!m.CanRedo());
    }

    // With a 100 byte limit, five steps of 24 bytes (120) do not fit, so the oldest is dropped;
    // four (96) remain.
    void undoHistoryIsBoundedByItsSpace() {
        TPlusMemoText m;
        m.SetUndoMaxSpace(100);
        m.ClearUndo();
        for (int i = 0; i < 5; ++i) {
            m.SetSelStart(m.CharCount());
            m.SetSelText(QStringLiteral("0123456789\r")); // 2 * 12 bytes each
        }
        QVERIFY(m.UndoSpaceUsed() <= 100);
        int steps = 0;
        while (m.CanUndo()) {
            m.Undo();
            ++steps;
        }
        QCOMPARE(steps, 4);
        // After undoing every kept step the first insertion stays, its CR now read back as CR LF.
        QCOMPARE(m.Text(), QStringLiteral("0123456789\r\n"));
    }

    // The navigators follow edits of m: a position before the change stays, one inside the
    // replaced range moves to its start, and one after it shifts by the change in length.
    void cursorsFollowEdits() {
        TPlusMemoText m;
        m.SetText(QStringLiteral("Hello world.\r\nSecond line."));
        TPlusNavigatorU *before = m.NewNavigator();
        TPlusNavigatorU *inside = m.NewNavigator();
        TPlusNavigatorU *after = m.NewNavigator();
        // Position 16 is the "c" of "Second": its paragraph starts at 14, after "Hello world." (0
        // to 11) and the break (12 and 13).
        before->SetPos(2);
        inside->SetPos(8);
        after->SetPos(16);
        QCOMPARE(after->ParNumber(), 1);
        QCOMPARE(after->ParOffset(), 2);
        // Positions 6 to 10 ("world", five positions) become fifteen: "big", a break and "wide
        // world".
        m.Replace(6, 11, QStringLiteral("big\r\nwide world")); // "world" -> two paragraphs
        QCOMPARE(before->Pos(), 2);
        QCOMPARE(inside->Pos(), 6);
        // 16 shifts by 15 - 5 = 10 and, one break later, lies in paragraph 2 on the same "c".
        QCOMPARE(after->Pos(), 16 + 15 - 5);
        QCOMPARE(after->ParNumber(), 2);
        QCOMPARE(after->ParText(), QStringLiteral("Second line."));
        QCOMPARE(after->Char(), QChar(u'c'));
        // Clear moves every navigator to position 0 of the one empty paragraph.
        m.Clear();
        QCOMPARE(after->Pos(), 0);
        QCOMPARE(after->ParLength(), 0);
        QVERIFY(after->AtParEnd());
    }

    void modifiedAndChangeSignal() {
        TPlusMemoText m;
        // The spy records each Changed signal with its arguments.
        QSignalSpy changed(&m, &TPlusMemoText::Changed);
        m.Clear(); // clearing an empty text is no change
        QVERIFY(!m.Modified());
        QCOMPARE(changed.count(), 0);
        m.SetText(QStringLiteral("ab\r\nc"));
        QVERIFY(m.Modified());
        QCOMPARE(changed.count(), 1);
        // The third argument is 5, which here is both the positions put in and the new CharCount
        // of "ab\r\nc" (2 + 2 + 1).
        QCOMPARE(changed.at(0).at(2).toInt(), 5);
        m.SetModified(false);
        // Clearing a text that is not empty is a change and sets Modified again.
        m.Clear();
        QVERIFY(m.Modified());
    }

    void styleCodesStayAsPositions() {
        TPlusMemoText m;
        m.SetText(QStringLiteral("say hi"));
        m.SetSelStart(4);
        m.SetSelLength(2);
        // WrapSelection puts the code before and after the selection; each code takes one
        // position, so 6 + 2 = 8.
        m.WrapSelection(QChar(2));
        QCOMPARE(m.Text(), QStringLiteral("say \x02hi\x02"));
        QCOMPARE(m.CharCount(), 8);
    }

    // Add separates each new paragraph from the one before with a break, and none before the
    // first.
    void addAppendsParagraph() {
        TPlusMemoText m;
        m.Add(QStringLiteral("first"));
        m.Add(QStringLiteral("second"));
        QCOMPARE(m.Text(), QStringLiteral("first\r\nsecond"));
        // After Add the caret stands at the end of the text.
        QCOMPARE(m.SelStart(), m.CharCount());
    }
};

// Runs the tests without a GUI application; the .moc include is needed for the Q_OBJECT class in
// this file.
QTEST_GUILESS_MAIN(TestPlusMemoText)
#include "test_plusmemotext.moc"
