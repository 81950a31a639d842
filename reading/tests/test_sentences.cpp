// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/PlusMemoText.h"
#include "reading/pmUSentences.h"

#include <QRandomGenerator>
#include <QTest>

using namespace lectavo;

namespace {

// Makes carriage returns, line feeds and tabs visible as two-character escapes, so a sentence
// ending in a paragraph break reads "Heading\r\n" in failure messages; that is why the expected
// strings in cutting_data spell breaks as "\\r\\n".
QString Shown(const QString &s) {
    QString out = s;
    out.replace(u'\r', QStringLiteral("\\r"));
    out.replace(u'\n', QStringLiteral("\\n"));
    out.replace(u'\t', QStringLiteral("\\t"));
    return out;
}

// "[start,end) text" of the current sentence.
QString State(TpmuSentences &s) {
    // Start and end are source positions, but the text is what GetText hands out after excluded
    // characters are removed, so "[0,21) Say bhello/b now." covers 21 source characters yet shows
    // only 17.
    const int a = s.GetStart();
    const int b = s.GetEnd();
    return QStringLiteral("[%1,%2) %3").arg(a).arg(b).arg(Shown(s.GetText()));
}

// A half-open range [start,end) of source positions, as GetStart and GetEnd report it.
struct Sentence {
    int start;
    int end;
};

// Walks the text with Next from position 0 and returns the sentences visited. Fails the test when
// the walk does not end within one step per position.
bool Walk(TPlusMemoText &memo, std::vector<Sentence> &out) {
    // A fresh navigator, so no cuts remembered by another navigator on the same memo can affect
    // the walk.
    TpmuSentences nav(memo);
    nav.SetPosition(0);
    // The sentence at position 0 is recorded before any Next, so the list always has at least one
    // entry; for empty text it is [0,0).
    out.push_back({nav.GetStart(), nav.GetEnd()});
    for (int steps = 0; nav.Next(); ++steps) {
        // No walk that advances can need more Next calls than there are positions plus one, so
        // hitting this bound means Next kept returning true without reaching the end.
        if (steps > memo.CharCount() + 1)
            return false;
        out.push_back({nav.GetStart(), nav.GetEnd()});
    }
    return true;
}

// Texts use "\r\n" for paragraph ends, so both characters of the pair count as break positions.
bool IsBreakPosition(const TPlusMemoText &memo, int pos) {
    const QChar c = memo.CharAt(pos);
    return c == u'\r' || c == u'\n';
}

// A random text made of the pieces that matter to the cutting rules.
QString RandomText(QRandomGenerator &rng) {
    // Blanks and full stops appear twice, so they are drawn twice as often. "U.S. " and "Abcdef"
    // reach the abbreviation and minimum-length rules, "<" and ">" are the excluded characters,
    // and "\x01" is the code that spokenToSource shows being kept or stripped.
    static const QString pieces[] = {
        QStringLiteral("a"),     QStringLiteral("b"),        QStringLiteral("A"),
        QStringLiteral("U"),     QStringLiteral("S"),        QStringLiteral("x"),
        QStringLiteral(" "),     QStringLiteral(" "),        QStringLiteral("."),
        QStringLiteral("."),     QStringLiteral("!"),        QStringLiteral("?"),
        QStringLiteral("<"),     QStringLiteral(">"),        QStringLiteral("\t"),
        QStringLiteral("\r\n"),  QStringLiteral("\r\n\r\n"), QStringLiteral("Abcdef"),
        QStringLiteral("U.S. "), QStringLiteral("\x01"),
    };
    const int n = static_cast<int>(std::size(pieces));
    QString text;
    // Between 0 and 59 pieces, so the empty text and texts of only breaks are drawn too.
    const int length = rng.bounded(0, 60);
    for (int i = 0; i < length; ++i)
        text += pieces[rng.bounded(n)];
    return text;
}

} // namespace

class TestSentences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: a text, operations ("S<pos>" SetPosition, "N" Next, "P" Previous) and the state
    // after each: "[start,end) text", prefixed by "1 " or "0 " for what Next/Previous returned.
    // "s<pos>" sets the position without looking at the sentence (expected "-").
    void cutting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QStringList>("expected");

        // S5 lands inside "Hello world." and resolves to [0,12). The second Next returns 0 and
        // leaves the last sentence in place. The blank after the full stop belongs to the
        // following sentence.
        QTest::newRow("two sentences, walk and back")
            << QStringLiteral("Hello world. This is a test.") << QStringList{"S5", "N", "N", "P"}
            << QStringList{"[0,12) Hello world.", "1 [12,28)  This is a test.",
                           "0 [12,28)  This is a test.", "1 [0,12) Hello world."};
        // The full stop of "Hi." lies only 2 after the start, below the minimum length, so the
        // first sentence runs on to the stop after "more" at 18.
        QTest::newRow("terminator too close to the start")
            << QStringLiteral("Hi. There is more. Ok.") << QStringList{"S0", "N", "N"}
            << QStringList{"[0,18) Hi. There is more.", "1 [18,22)  Ok.", "0 [18,22)  Ok."};
        QTest::newRow("abbreviation U.S. inside")
            << QStringLiteral("The U.S. Army is big. Next one here.") << QStringList{"S0", "N"}
            << QStringList{"[0,21) The U.S. Army is big.", "1 [21,36)  Next one here."};
        QTest::newRow("abbreviation U.S. before a lower-case word")
            << QStringLiteral("I live in the U.S. now. Good.") << QStringList{"S0", "N"}
            << QStringList{"[0,23) I live in the U.S. now.", "1 [23,29)  Good."};
        QTest::newRow("decimal point")
            << QStringLiteral("Pi is 3.14 exactly. Yes indeed.") << QStringList{"S0"}
            << QStringList{"[0,19) Pi is 3.14 exactly."};
        // A full stop followed by ")" does not end the sentence, so the whole text is one sentence
        // and Next returns 0.
        QTest::newRow("full stop before a parenthesis")
            << QStringLiteral("(Hello world.) Next one.") << QStringList{"S0", "N"}
            << QStringList{"[0,24) (Hello world.) Next one.", "0 [0,24) (Hello world.) Next one."};
        QTest::newRow("full stop before a tab")
            << QStringLiteral("end.\tTab follows. Fine.") << QStringList{"S0", "N"}
            << QStringList{"[0,17) end.\\tTab follows.", "1 [17,23)  Fine."};
        // Only the first dot of "..." closes "Wait.", so the other two dots open the next
        // sentence. Previous reproduces the same cuts backwards.
        QTest::newRow("ellipsis") << QStringLiteral("Wait... What happened? Nothing!")
                                  << QStringList{"S0", "N", "N", "P", "P"}
                                  << QStringList{"[0,5) Wait.", "1 [5,22) .. What happened?",
                                                 "1 [22,31)  Nothing!",
                                                 "1 [5,22) .. What happened?", "1 [0,5) Wait."};
        // "E.g." ends a sentence of its own: [9,14).
        QTest::newRow("E.g.") << QStringLiteral("Email me. E.g. today.")
                              << QStringList{"S0", "N", "N"}
                              << QStringList{"[0,9) Email me.", "1 [9,14)  E.g.",
                                             "1 [14,21)  today."};
        // The first sentence keeps its break, [0,9). The empty paragraph at 9 and 10 belongs to no
        // sentence, and S9, placed on it, resolves to the sentence that follows.
        QTest::newRow("heading and empty paragraph")
            << QStringLiteral("Heading\r\n\r\nFirst paragraph here. Second sentence.")
            << QStringList{"S0", "N", "P", "S9"}
            << QStringList{"[0,9) Heading\\r\\n", "1 [11,32) First paragraph here.",
                           "1 [0,9) Heading\\r\\n", "[11,32) First paragraph here."};
        // A break ends the sentence when the next line starts with a capital. Compare
        // "Short\r\nAbc", where the three-letter next line does not.
        QTest::newRow("break before a capital line")
            << QStringLiteral("line two starts lower\r\nLine Three Starts Upper")
            << QStringList{"S0", "N"}
            << QStringList{"[0,23) line two starts lower\\r\\n",
                           "1 [23,46) Line Three Starts Upper"};
        QTest::newRow("short paragraph does not end a sentence")
            << QStringLiteral("Short\r\nAbc\r\nLonger line") << QStringList{"S0", "N"}
            << QStringList{"[0,12) Short\\r\\nAbc\\r\\n", "1 [12,23) Longer line"};
        // S12 sits on the final "\r" and resolves to the empty range [14,14) at the end of the
        // text. From inside the text the sentence stops at 12, before the break.
        QTest::newRow("position on the final paragraph end")
            << QStringLiteral("Hello world.\r\n") << QStringList{"S12", "N", "S3", "N"}
            << QStringList{"[14,14) ", "0 [14,14) ", "[0,12) Hello world.",
                           "0 [0,12) Hello world."};
        // In an empty text both moves fail and the state stays [0,0).
        QTest::newRow("empty text") << QString() << QStringList{"S0", "N", "P"}
                                    << QStringList{"[0,0) ", "0 [0,0) ", "0 [0,0) "};
        QTest::newRow("excluded characters")
            << QStringLiteral("Say <b>hello</b> now.") << QStringList{"S0"}
            << QStringList{"[0,21) Say bhello/b now."};

        // Beyond the list above.
        QTest::newRow("next from a position just before a terminator")
            << QStringLiteral("Hello world. This is a test. More here.") << QStringList{"S9", "N"}
            << QStringList{"[0,12) Hello world.", "1 [12,28)  This is a test."};
        // The lower-case op leaves the sentence unresolved, so Next has to find the current
        // sentence itself before stepping past it.
        QTest::newRow("next straight after SetPosition near the end of a sentence")
            << QStringLiteral("Hello world. This is a test. More here.") << QStringList{"s10", "N"}
            << QStringList{"-", "1 [12,28)  This is a test."};
        // Leading empty paragraphs are skipped: S0 resolves to [4,16). Neither move finds another
        // sentence.
        QTest::newRow("previous from the first sentence after empty paragraphs")
            << QStringLiteral("\r\n\r\nHello there.") << QStringList{"S0", "P", "N"}
            << QStringList{"[4,16) Hello there.", "0 [4,16) Hello there.", "0 [4,16) Hello there."};
        // "ab." ends at 11, only 3 after the paragraph's start at 8, so the sentence runs on to
        // 15. Counting from 0 would have let it end at 11.
        QTest::newRow("minimum length counted from the real start after a break")
            << QStringLiteral("Hello.\r\nab. cd. ef gh.") << QStringList{"S0", "N", "N", "P", "P"}
            << QStringList{"[0,6) Hello.", "1 [8,15) ab. cd.", "1 [15,22)  ef gh.",
                           "1 [8,15) ab. cd.", "1 [0,6) Hello."};
        // Text length is 56, so S50 lands in "Eight nine." Going back crosses the three empty
        // paragraphs and then the single empty paragraph. Blocks are not sentence boundaries:
        // "Four five." and "Six seven." split inside one.
        QTest::newRow("sentences across blocks, backwards")
            << QStringLiteral("One two three.\r\n\r\nFour five. Six seven.\r\n\r\n\r\nEight nine.")
            << QStringList{"S50", "P", "P", "P", "P"}
            << QStringList{"[45,56) Eight nine.", "1 [28,39)  Six seven.", "1 [18,28) Four five.",
                           "1 [0,14) One two three.", "0 [0,14) One two three."};
    }
    void cutting() {
        QFETCH(QString, text);
        QFETCH(QStringList, ops);
        QFETCH(QStringList, expected);
        // Each operation needs exactly one expected state.
        QCOMPARE(ops.size(), expected.size());
        TPlusMemoText memo;
        memo.SetText(text);
        TpmuSentences nav(memo);
        for (qsizetype i = 0; i < ops.size(); ++i) {
            const QString &op = ops[i];
            QString got;
            if (op.startsWith(u's')) { // SetPosition, leaving the sentence unresolved
                nav.SetPosition(op.mid(1).toInt());
                continue;
            }
            if (op.startsWith(u'S')) {
                nav.SetPosition(op.mid(1).toInt());
            } else if (op == u"N") {
                got = nav.Next() ? QStringLiteral("1 ") : QStringLiteral("0 ");
            } else if (op == u"P") {
                got = nav.Previous() ? QStringLiteral("1 ") : QStringLiteral("0 ");
            } else {
                QFAIL("unknown operation");
            }
            // S operations produce no return value, so their expected state has no "1 " or "0 "
            // prefix.
            got += State(nav);
            QVERIFY2(
                got == expected[i],
                qPrintable(QStringLiteral("after %1 (step %2): got «%3»").arg(op).arg(i).arg(got)));
        }
    }

    // Where a sentence ends when it starts at 0: the minimum length, the abbreviations and the
    // character after a terminator, each at its boundary.
    void firstSentenceEnd_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("end");
        // The terminator at 3 is below the minimum length, so "Abc. def" is one sentence to 8. At
        // 4, as in the next row, the sentence ends at 5, just after the stop.
        QTest::newRow("terminator 3 after start") << QStringLiteral("Abc. def") << 8;
        QTest::newRow("terminator 4 after start") << QStringLiteral("Abcd. def") << 5;
        QTest::newRow("abbreviation U") << QStringLiteral("The U. Next") << 11;
        // "S." does not end a sentence even at a paragraph end, and the lower-case next paragraph
        // does not end it either, so it runs to 11.
        QTest::newRow("abbreviation S at paragraph end") << QStringLiteral("Abc S.\r\nabc") << 11;
        QTest::newRow("abbreviations are case-sensitive") << QStringLiteral("The u. Next") << 6;
        QTest::newRow("longer word is no abbreviation") << QStringLiteral("The US. Next") << 7;
        // The digit ends the word, which is then just "U", so it counts as an abbreviation and the
        // sentence runs to 12.
        QTest::newRow("word ends at a non-letter") << QStringLiteral("The 5U. Next") << 12;
        QTest::newRow("abbreviation only before a full stop") << QStringLiteral("Hey U! Next") << 6;
        // The sentence ends after "?", at 6, so the "!" opens the next one, as the dots do in the
        // ellipsis row.
        QTest::newRow("terminator before terminator") << QStringLiteral("Hello?! Next") << 6;
        QTest::newRow("terminator before quote") << QStringLiteral("Hello.\"Next") << 11;
        QTest::newRow("next paragraph of 5 capitals") << QStringLiteral("abc\r\nAbcde") << 5;
        QTest::newRow("next paragraph of 4") << QStringLiteral("abc\r\nAbcd") << 9;
        QTest::newRow("next paragraph lower-case") << QStringLiteral("abc\r\nabcdef") << 11;
        QTest::newRow("next paragraph non-ASCII capital")
            << QStringLiteral("abc\r\n\u00C9cole est") << 14;
        QTest::newRow("next paragraph empty") << QStringLiteral("abc\r\n\r\nx") << 5;
        // Positions count UTF-16 units: each emoji takes two, so " ok." ends at 4 + 4 = 8.
        QTest::newRow("non-BMP text") << QStringLiteral("\U0001F600\U0001F600 ok. Next") << 8;
    }
    void firstSentenceEnd() {
        QFETCH(QString, text);
        QFETCH(int, end);
        TPlusMemoText memo;
        memo.SetText(text);
        TpmuSentences nav(memo);
        nav.SetPosition(0);
        QCOMPARE(nav.GetStart(), 0);
        QCOMPARE(nav.GetEnd(), end);
    }

    void spokenToSource_data() {
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("spoken");
        // Entry k is the source offset just past the k-th kept character, and 0 for k = 0. In
        // "tags", k = 5 gives 6: the fifth kept character is the "b" at source 5.
        QTest::addColumn<QList<int>>("map"); // SpokenToSource(k) for k = 0, 1, ...
        QTest::newRow("tags") << QStringLiteral("<>") << QStringLiteral("Say <b>hello</b> now.")
                              << QStringLiteral("Say bhello/b now.")
                              << QList<int>{0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 14, 15, 17};
        QTest::newRow("nothing excluded") << QString() << QStringLiteral("a<b")
                                          << QStringLiteral("a<b") << QList<int>{0, 1, 2, 3};
        // With nothing kept, k = 0 maps to 0 and k = 1 maps to the source length, 2.
        QTest::newRow("all removed")
            << QStringLiteral("<>") << QStringLiteral("<>") << QString() << QList<int>{0, 2};
        QTest::newRow("kept italic code is not a removed character")
            << QStringLiteral("<>") << QStringLiteral("\x01x<y") << QStringLiteral("\x01xy")
            << QList<int>{0, 1, 2, 4};
        QTest::newRow("excluded italic code") << QStringLiteral("\x01") << QStringLiteral("\x01xy")
                                              << QStringLiteral("xy") << QList<int>{0, 2, 3};
    }
    void spokenToSource() {
        QFETCH(QString, excluded);
        QFETCH(QString, source);
        QFETCH(QString, spoken);
        QFETCH(QList<int>, map);
        TPlusMemoText memo;
        TpmuSentences nav(memo);
        // Set directly rather than from settings, so each row chooses its excluded characters.
        // StripExcluded both fills the result and records the mapping that SpokenToSource reads.
        nav.FExcluded = excluded;
        QString result;
        nav.StripExcluded(source, result);
        QCOMPARE(result, spoken);
        for (int k = 0; k < map.size(); ++k)
            QCOMPARE(nav.SpokenToSource(k), map[k]);
        // Past the spoken text the mapping stays inside the source.
        QCOMPARE(nav.SpokenToSource(static_cast<int>(spoken.size()) + 5),
                 static_cast<int>(source.size()));
        QCOMPARE(nav.SpokenToSource(-1), 0);
    }

    void getTextRecordsMaskOfHandedOutText() {
        TPlusMemoText memo;
        memo.SetText(QStringLiteral("Say <b>hello</b> now. Next <i>one</i>."));
        TpmuSentences nav(memo);
        nav.SetPosition(0);
        // GetText strips and records the mapping as it goes: spoken 5 maps to 6, as in the "tags"
        // row.
        QCOMPARE(nav.GetText(), QStringLiteral("Say bhello/b now."));
        QCOMPARE(nav.SpokenToSource(5), 6);
        QVERIFY(nav.Next());
        // GetText applies FExcluded as it is when called, so after clearing it the tags stay and
        // the mapping becomes the identity: 7 maps to 7.
        nav.FExcluded.clear();
        QCOMPARE(nav.GetText(), QStringLiteral(" Next <i>one</i>."));
        QCOMPARE(nav.SpokenToSource(7), 7);
    }

    // The cursors follow edits, so a navigator stays usable when the text changes under it.
    void survivesEdits() {
        TPlusMemoText memo;
        memo.SetText(QStringLiteral("First one here. Second one here. Third one."));
        TpmuSentences nav(memo);
        nav.SetPosition(20);
        // Position 20 lies in "Second one here.", which starts at 15 after the blank.
        QCOMPARE(nav.GetStart(), 15);
        // Removes "First one here. ", all 16 characters, so the second sentence moves to 0 and
        // keeps its length of 16.
        memo.Replace(0, 16, QString());
        nav.SetPosition(0);
        QCOMPARE(State(nav), QStringLiteral("[0,16) Second one here."));
        memo.Replace(0, memo.CharCount(), QStringLiteral("Short"));
        // Checked before any new SetPosition: the end the navigator holds must already have moved
        // with the edit instead of pointing past the shorter text.
        QVERIFY(nav.GetEnd() <= memo.CharCount());
        nav.SetPosition(2);
        QCOMPARE(State(nav), QStringLiteral("[0,5) Short"));
    }

    void navigatorOutlivedByEditorAndTheOtherWayRound() {
        auto memo = std::make_unique<TPlusMemoText>();
        auto nav = std::make_unique<TpmuSentences>(*memo);
        // Both orders of destruction: navigator before editor, then editor before navigator.
        nav.reset(); // hands its cursors back
        nav = std::make_unique<TpmuSentences>(*memo);
        memo.reset(); // the editor frees the cursors; the navigator must not touch them
        nav.reset();
    }

    // Random texts: walking ends, the sentences follow each other with only paragraph breaks in
    // between, cover the text, and each is found again by Previous and by SetPosition inside it.
    void randomTexts() {
        // A fixed seed makes every failure repeatable.
        QRandomGenerator rng(20261213);
        for (int round = 0; round < 3000; ++round) {
            const QString text = RandomText(rng);
            TPlusMemoText memo;
            memo.SetText(text);
            const int count = memo.CharCount();
            const QString where = QStringLiteral("text «%1»").arg(Shown(text));

            std::vector<Sentence> walk;
            QVERIFY2(Walk(memo, walk), qPrintable(QStringLiteral("no end, ") + where));

            // Used only to read the terminator set, so its own state does not matter.
            const TpmuSentences nav0(memo);
            int first = 0;
            while (first < count && IsBreakPosition(memo, first))
                ++first;
            // The walk must begin after any leading paragraph breaks, as in the row with
            // "\r\n\r\nHello there."
            QVERIFY2(walk.front().start == first, qPrintable(where));
            for (size_t i = 0; i < walk.size(); ++i) {
                const Sentence &s = walk[i];
                QVERIFY2(s.start <= s.end && s.end <= count, qPrintable(where));
                // An empty sentence is allowed only as the single result, for texts that are empty
                // or hold only breaks.
                QVERIFY2(s.start < s.end || walk.size() == 1, qPrintable(where));
                // The last sentence is checked against the end of the text.
                const int nextStart = i + 1 < walk.size() ? walk[i + 1].start : count;
                QVERIFY2(s.end <= nextStart,
                         qPrintable(QStringLiteral("overlap at %1, ").arg(i) + where));
                // Between sentences lie only paragraph breaks, except that Next steps one
                // position into the following sentence to find it: a "sentence" of a single
                // blank or terminator before a break or the end of the text is passed over.
                // Nothing in it could be spoken.
                for (int p = s.end; p < nextStart; ++p) {
                    const QChar c = memo.CharAt(p);
                    const bool skippable =
                        p == s.end && (c == u' ' || nav0.FTerminators.contains(c));
                    QVERIFY2(IsBreakPosition(memo, p) || skippable,
                             qPrintable(QStringLiteral("gap at %1, ").arg(p) + where));
                }
            }

            // nav moves with Previous and is repositioned each time. fresh is only ever placed by
            // SetPosition at a random point inside a sentence.
            TpmuSentences nav(memo);
            TpmuSentences fresh(memo);
            for (size_t i = 0; i < walk.size(); ++i) {
                const Sentence &s = walk[i];
                nav.SetPosition(s.start);
                QCOMPARE(nav.GetStart(), s.start);
                QCOMPARE(nav.GetEnd(), s.end);
                QString expected;
                // The expected spoken text comes from stripping the same source range, so GetText
                // must equal exactly that.
                nav.StripExcluded(memo.GetTextPart(s.start, s.end), expected);
                QCOMPARE(nav.GetText(), expected);
                const bool back = nav.Previous();
                // Previous succeeds from every sentence except the first.
                QVERIFY2(back == (i > 0), qPrintable(where));
                if (back) {
                    QVERIFY2(nav.GetStart() == walk[i - 1].start && nav.GetEnd() == walk[i - 1].end,
                             qPrintable(QStringLiteral("Previous from %1, ").arg(i) + where));
                }
                if (s.start < s.end) {
                    // bounded gives a value from 0 to length − 1, so inside stays in [start,end).
                    const int inside = s.start + rng.bounded(s.end - s.start);
                    fresh.SetPosition(inside);
                    QVERIFY2(fresh.GetStart() == s.start && fresh.GetEnd() == s.end,
                             qPrintable(QStringLiteral("SetPosition(%1), ").arg(inside) + where));
                }
            }

            // Remembering the cuts of a block changes nothing: from every position, in random
            // order so that the memo is warm from elsewhere, both navigators agree.
            TpmuSentences slow(memo);
            // fresh keeps the default and carries cuts remembered from the earlier loop. slow
            // works each one out anew.
            slow.FRememberCuts = false;
            // count + 1 random probes over positions 0 to count, the end of the text included.
            // Move 0 only sets the position, 1 adds Next and 2 adds Previous.
            for (int k = 0; k <= count; ++k) {
                const int p = rng.bounded(count + 1);
                const int move = rng.bounded(3);
                bool moved[2] = {false, false};
                TpmuSentences *pair[2] = {&fresh, &slow};
                for (int n = 0; n < 2; ++n) {
                    pair[n]->SetPosition(p);
                    if (move == 1)
                        moved[n] = pair[n]->Next();
                    else if (move == 2)
                        moved[n] = pair[n]->Previous();
                }
                const QString at = QStringLiteral("position %1, move %2, ").arg(p).arg(move);
                QVERIFY2(moved[0] == moved[1] && fresh.GetStart() == slow.GetStart() &&
                             fresh.GetEnd() == slow.GetEnd(),
                         qPrintable(at + where));
            }
        }
    }
};

// These tests use only the text model and the navigator, so they need no display.
QTEST_GUILESS_MAIN(TestSentences)
#include "test_sentences.moc"
