// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's view against its model: every character of any input keeps one position in the
// view, so highlights, the caret, selections made in the view, edits and copies land on the
// model's characters. Characters the view's document would take as a paragraph break (U+2029,
// U+FDD0, U+FDD1) or draw as a line break (U+2028) must not shift anything.

#include "components/editor/PlusMemoU.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using lectavo::TPlusMemoU;

namespace {

const QChar LS(QChar::LineSeparator);
const QChar PS(QChar::ParagraphSeparator);
const QChar FrameStart(0xFDD0);
const QChar FrameEnd(0xFDD1);

// Walks every position of the view: putting the view's caret there must give the model
// position that holds the same character (a paragraph break is CR LF in the model, one
// separator in the view), and putting the model's caret at that position must give the view
// position back. Returns a description of the first mismatch, empty when none.
QString CompareViewWithModel(TPlusMemoU &memo) {
    const QTextDocument *doc = memo.document();
    const int viewLength = doc->characterCount() - 1;
    const int expectedLength = memo.CharCount() - (memo.ParagraphCount() - 1);
    if (viewLength != expectedLength || doc->blockCount() != memo.ParagraphCount())
        return QStringLiteral("view holds %1 positions in %2 blocks; model %3 in %4 paragraphs")
            .arg(viewLength)
            .arg(doc->blockCount())
            .arg(memo.CharCount())
            .arg(memo.ParagraphCount());
    int expected = 0;
    for (int q = 0; q <= viewLength; ++q) {
        QTextCursor c(memo.document());
        c.setPosition(q);
        memo.setTextCursor(c);
        if (memo.SelStart() != expected || memo.SelLength() != 0)
            return QStringLiteral("view position %1 gave model %2, expected %3")
                .arg(q)
                .arg(memo.SelStart())
                .arg(expected);
        memo.SetSelStart(expected);
        if (memo.textCursor().position() != q)
            return QStringLiteral("model position %1 gave view %2, expected %3")
                .arg(expected)
                .arg(memo.textCursor().position())
                .arg(q);
        if (q == viewLength)
            break;
        const QChar shown = doc->characterAt(q);
        const QChar real = memo.CharAt(expected);
        if (real == u'\r') {
            if (shown != PS)
                return QStringLiteral("paragraph break at %1 is not a block end").arg(expected);
            expected += 2;
        } else {
            // A character is shown as itself unless the view would take it as a break.
            const bool breakLike = real == PS || real == FrameStart || real == FrameEnd;
            if (breakLike ? shown == real : (shown != real && real != u'\n'))
                return QStringLiteral("model U+%1 at %2 shown as U+%3")
                    .arg(real.unicode(), 4, 16, QLatin1Char('0'))
                    .arg(expected)
                    .arg(shown.unicode(), 4, 16, QLatin1Char('0'));
            ++expected;
        }
    }
    return QString();
}

// A model range as the view shows it selected, in model terms: selecting it in the model and
// reading the view's selection back through the model must give the same range.
QString ViewSelectionAsModelText(TPlusMemoU &memo, int a, int b) {
    memo.SetSelStart(a);
    memo.SetSelLength(b - a);
    const QTextCursor shown = memo.textCursor();
    QTextCursor again(memo.document());
    again.setPosition(shown.anchor());
    again.setPosition(shown.position(), QTextCursor::KeepAnchor);
    memo.setTextCursor(again);
    return memo.SelText();
}

} // namespace

class TestPlusMemoView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void positionsMatchAfterEdits_data() {
        QTest::addColumn<QString>("odd");
        const QString astral = QString::fromUcs4(U"\U0001F600\U00020000\U000E0001\U0010FFFD");
        const QString rows[][2] = {
            {QStringLiteral("line separator"), QString(LS)},
            {QStringLiteral("paragraph separator"), QString(PS)},
            {QStringLiteral("frame start mark"), QString(FrameStart)},
            {QStringLiteral("frame end mark"), QString(FrameEnd)},
            {QStringLiteral("all separators together"),
             QString(PS) + LS + FrameEnd + FrameStart + PS},
            {QStringLiteral("NUL"), QString(QChar(0))},
            {QStringLiteral("characters of the supplementary planes"), astral},
            {QStringLiteral("combining marks"), QStringLiteral("e\u0301\u0323a\u0308")},
            {QStringLiteral("lone line feed"), QStringLiteral("\n")},
            {QStringLiteral("object replacement and BOM"), QStringLiteral("\uFFFC\uFEFF")},
        };
        for (const auto &row : rows)
            QTest::newRow(qPrintable(row[0])) << row[1];
    }
    // The odd text at the start, in the middle and at the end of paragraphs, then edited.
    void positionsMatchAfterEdits() {
        QFETCH(QString, odd);
        TPlusMemoU memo;
        memo.Lines().SetText(odd + QStringLiteral("first ") + odd + QStringLiteral(" para") + odd +
                             QStringLiteral("\r\n") + odd + QStringLiteral("\r\nlast") + odd);
        QString diff = CompareViewWithModel(memo);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // Typed over a selection in the second paragraph.
        memo.SetSelStart(memo.Model().ParagraphStart(1));
        memo.SetSelLength(odd.size());
        memo.SetSelText(QStringLiteral("x") + odd + QStringLiteral("y"));
        diff = CompareViewWithModel(memo);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // A paragraph break inserted right after the odd text, then a deletion across a break.
        memo.SetSelStart(odd.size());
        memo.SetSelText(QStringLiteral("\r"));
        diff = CompareViewWithModel(memo);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        memo.SetSelStart(memo.Model().ParagraphStart(2) - 3);
        memo.SetSelLength(4);
        memo.SetSelText(QString());
        diff = CompareViewWithModel(memo);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // Undo brings back the text, and the view with it.
        memo.Undo();
        diff = CompareViewWithModel(memo);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // Every word is selected in the view exactly where the model says.
        const QString text = memo.Lines().Text();
        for (qsizetype at = text.indexOf(u' '); at >= 0; at = text.indexOf(u' ', at + 1)) {
            // Ranges that would split a CR LF or a surrogate pair are no words.
            const QString word = text.mid(at + 1, 4);
            if (word.contains(u'\r') || word.contains(u'\n') ||
                (at + 5 < text.size() && text[at + 5].isLowSurrogate()))
                continue;
            QCOMPARE(
                ViewSelectionAsModelText(memo, static_cast<int>(at) + 1, static_cast<int>(at) + 5),
                word);
        }
    }

    // The word being read is highlighted on its own characters, whatever comes before it.
    void spokenWordHighlightLandsOnTheWord_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("line separator") << QStringLiteral("line\u2028break words");
        QTest::newRow("paragraph separator") << QStringLiteral("line\u2029break words");
        QTest::newRow("frame marks") << QStringLiteral("li\uFDD0e\uFDD1break words");
        QTest::newRow("separators in the paragraph before")
            << QStringLiteral("a\u2029b\uFDD0c\uFDD1\u2028\r\nline break words");
    }
    void spokenWordHighlightLandsOnTheWord() {
        QFETCH(QString, text);
        TPlusMemoU memo;
        memo.SetOptions(memo.Options() | TPlusMemoU::pmoWindowsSelColors);
        memo.Lines().SetText(text);
        const int at = static_cast<int>(text.indexOf(QStringLiteral("words")));
        memo.SetSelStart(at);
        memo.SetSelLength(5);
        const QList<QTextEdit::ExtraSelection> marks = memo.extraSelections();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks[0].cursor.selectedText(), QStringLiteral("words"));
        QCOMPARE(memo.textCursor().selectedText(), QStringLiteral("words"));
    }

    // Copying what the view shows selected gives the model's own characters.
    void copyGivesTheRealText() {
        const QString text =
            QStringLiteral("a\u2029b\u2028c\r\nd\uFDD0\r\n\uFDD1e") + QChar(0) + u'f';
        TPlusMemoU memo;
        memo.Lines().SetText(text);
        memo.selectAll();
        QCOMPARE(memo.SelText(), text);
        memo.copy();
        QString expected = text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(QApplication::clipboard()->text(), expected);
        // The program's own copy command agrees.
        QApplication::clipboard()->clear();
        memo.CopyToClipboard();
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }
};

QTEST_MAIN(TestPlusMemoView)
#include "test_plusmemo_view.moc"
