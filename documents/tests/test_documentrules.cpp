// SPDX-License-Identifier: GPL-3.0-or-later
// The document rules that need no window: the size-limit cut, clipping text before it enters
// the editor, Save As names, Insert File's text, the find dialogs' search text and the caption.

#include "components/core/PlusMemoText.h"
#include "documents/DocumentRules.h"

#include <QTest>

using namespace lectavo;

// Checks the document functions that need no window against fixed inputs; each _data slot feeds
// its rows to the slot of the same name.
class TestDocumentRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cut position of a text over the limit, and ClipToLimit keeping exactly what the cut
    // keeps, for every kind of break and for surrogate pairs standing on the limit.
    void cutAndClipAgree_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        // expKept counts positions as the editor model counts them, which for a lone CR or LF read
        // as a break is not the string's length.
        QTest::addColumn<int>("expKept");
        const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("within") << "abc" << 3 << 3;
        QTest::newRow("plain") << "abcdef" << 4 << 4;
        // The limit falls on the LF of "abc\r\n", so the cut keeps the whole break, 5 positions,
        // rather than part of it.
        QTest::newRow("CR LF with LF on the limit") << "abc\r\ndef" << 4 << 5;
        // Here the CR itself stands at position 4, so the cut falls before the break and keeps 4.
        QTest::newRow("CR on the limit") << "abcd\r\nef" << 4 << 4;
        QTest::newRow("lone LF is a break") << "abc\ndef" << 4 << 5;
        QTest::newRow("lone CR is a break") << "abc\rdef" << 4 << 5;
        QTest::newRow("LF CR is one break") << "abc\n\rdef" << 4 << 5;
        QTest::newRow("CR LF CR is two breaks") << "a\r\n\rb" << 3 << 3;
        // The pair fills positions 3 and 4, so a cut at 4 would split it; the cut steps back to 3
        // instead.
        QTest::newRow("pair across the limit") << "abc" + pair + "d" << 4 << 3;
        QTest::newRow("pair before the limit") << "ab" + pair + "d" << 4 << 4;
        QTest::newRow("combining mark stays a position")
            << QString::fromUtf8("abe\xCC\x81x") << 4 << 4;
        QTest::newRow("separator characters")
            << QString::fromUtf8("ab\xE2\x80\xA8\xE2\x80\xA9x") << 4 << 4;
        // The explicit size of 5 keeps the embedded NUL and the two characters after it in the
        // string.
        QTest::newRow("NUL") << QString::fromUtf8("ab\0cd", 5) << 4 << 4;
        QTest::newRow("empty") << "" << 4 << 0;
    }
    void cutAndClipAgree() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(int, expKept);
        TPlusMemoText model;
        model.SetText(text);
        const int cut = LimitCutPosition(model, limit);
        // The cut is capped at the text's length so that rows within the limit compare against the
        // whole count.
        QCOMPARE(std::min(cut, model.CharCount()), expKept);

        const TClipResult clip = ClipToLimit(text, limit, true);
        QCOMPARE(clip.Kept, qint64(expKept));
        // Total is the model's count of the whole text, not the source string's length.
        QCOMPARE(clip.Total, qint64(model.CharCount()));
        TPlusMemoText kept;
        kept.SetText(clip.Text);
        // The clipped text is loaded into a second model so that its breaks are compared in the
        // form the model gives them.
        QCOMPARE(kept.Text(), model.GetTextPart(0, expKept));
    }

    // Text put in at the caret: a lone LF is a character there, not a break.
    void clipAtTheCaret() {
        QCOMPARE(ClipToLimit(QStringLiteral("ab\ncd"), 4, false).Text, QStringLiteral("ab\nc"));
        // Read as a break, the lone LF takes two positions, so a, b and the break fill the limit
        // of 4 and c is dropped; read as a character, it takes one and c fits.
        QCOMPARE(ClipToLimit(QStringLiteral("ab\ncd"), 4, true).Text, QStringLiteral("ab\n"));
        // A limit of -1 keeps everything: Kept equals Total and nothing counts as clipped.
        const TClipResult whole = ClipToLimit(QStringLiteral("a\r\nbc"), -1, false);
        QCOMPARE(whole.Text, QStringLiteral("a\r\nbc"));
        QCOMPARE(whole.Kept, qint64(5));
        QCOMPARE(whole.Total, qint64(5));
        QVERIFY(!whole.Clipped());
        QCOMPARE(ClipToLimit(QStringLiteral("abc"), 0, false).Kept, qint64(0));
    }

    // The extension is added only when the file's own name has no dot; a dot in a folder, after a
    // slash or a backslash, does not count, while a trailing or leading dot keeps the name as
    // chosen.
    void saveAsName_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare") << "/d/notes"
                              << "/d/notes.lvps";
        QTest::newRow("trailing dot") << "/d/notes."
                                      << "/d/notes.";
        QTest::newRow("extension") << "/d/notes.txt"
                                   << "/d/notes.txt";
        QTest::newRow("dot only in the folder") << "/d.x/notes"
                                                << "/d.x/notes.lvps";
        QTest::newRow("hidden file") << "/d/.notes"
                                     << "/d/.notes";
        QTest::newRow("backslash folder") << "c:\\d.x\\notes"
                                          << "c:\\d.x\\notes.lvps";
    }
    void saveAsName() {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        QCOMPARE(SaveAsFileName(chosen), expected);
    }

    // Every kind of line end becomes CR LF, LF CR counting as one, and a last line without an end
    // gets one; an empty file gives empty text.
    void insertFileText_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one line") << "abc"
                                  << "abc\r\n";
        QTest::newRow("ends with a break") << "a\r\nb\r\n"
                                           << "a\r\nb\r\n";
        QTest::newRow("mixed ends") << "a\nb\rc\n\rd"
                                    << "a\r\nb\r\nc\r\nd\r\n";
        QTest::newRow("empty lines") << "\n\n"
                                     << "\r\n\r\n";
    }
    void insertFileText() {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(InsertFileText(file), expected);
    }

    // A selection of up to 63 characters, whatever its sign, is the search text; 64 or more falls
    // back to the previous text, and none to the word.
    void dialogSearchText_data() {
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no selection: the word") << 0 << "word";
        QTest::newRow("63: the selection") << 63 << "sel";
        QTest::newRow("-63: the selection") << -63 << "sel";
        QTest::newRow("64: the previous text") << 64 << "prev";
        QTest::newRow("-64: the previous text") << -64 << "prev";
    }
    void dialogSearchText() {
        QFETCH(int, selLength);
        QFETCH(QString, expected);
        QCOMPARE(DialogSearchText(selLength, QStringLiteral("sel"), QStringLiteral("word"),
                                  QStringLiteral("prev")),
                 expected);
    }

    // An empty file name gives the title alone; otherwise the path follows the title after a colon
    // and a space.
    void caption() {
        QCOMPARE(DocumentCaption(QStringLiteral("T"), QString()), QStringLiteral("T"));
        QCOMPARE(DocumentCaption(QStringLiteral("T"), QStringLiteral("/a/b.txt")),
                 QStringLiteral("T: /a/b.txt"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentRules)
#include "test_documentrules.moc"
