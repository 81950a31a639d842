// SPDX-License-Identifier: GPL-3.0-or-later
// The editor as the user drives it inside the main window: typing, selecting, undo and redo,
// and the rule that keys which are menu shortcuts belong to the menus.

#include "testsupport/AppFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include "components/widgets/TSpeedButton.h"

using namespace lectavo;
using namespace lectavo::testing;

class TestEditorKeys : public QObject {
    Q_OBJECT
private:
    ProgramFolder m_dir;
    std::unique_ptr<TfrmMain> m_form;
    TPlusMemoU *Memo() { return m_form->PlusMemo1; }

private Q_SLOTS:
    void init() {
        // Every test starts with an empty editor: the unsaved text the last one left in the
        // recovery copy is not brought back.
        QFile::remove(m_dir.File(QStringLiteral("lvUnsaved.txt")));
        m_form = m_dir.Start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        Memo()->setFocus();
    }
    void cleanup() { m_form.reset(); }

    void typingSelectingUndoRedo() {
        QTest::keyClicks(Memo(), QStringLiteral("Hello"));
        QTest::keyClick(Memo(), Qt::Key_Return);
        QTest::keyClicks(Memo(), QStringLiteral("world"));
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("Hello\r\nworld"));
        QCOMPARE(Memo()->SelStart(), 12);
        QVERIFY(Memo()->Modified());

        QTest::keyClick(Memo(), Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(Memo()->SelLength(), 5);
        QCOMPARE(Memo()->SelText(), QStringLiteral("world"));
        QTest::keyClicks(Memo(), QStringLiteral("you"));
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("Hello\r\nyou"));

        QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier); // through Edit > Undo
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("Hello\r\nworld"));
        QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("Hello\r\nyou"));
        QTest::keyClick(Memo(), Qt::Key_Backspace);
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("Hello\r\nyo"));
    }

    // Undo1 was last refreshed as disabled; the key still reaches it because the menu's opening
    // handler runs before the enabled test.
    void shortcutRefreshesBeforeEnabledTest() {
        m_form->Edit1Click();
        QVERIFY(!m_form->Undo1->isEnabled());
        QTest::keyClicks(Memo(), QStringLiteral("abc"));
        QVERIFY(!m_form->Undo1->isEnabled());
        QSignalSpy undo(m_form->mnuPopupUndo, &QAction::triggered);
        QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undo.count(), 1); // the popup menu is asked first
        QCOMPARE(Memo()->CharCount(), 0);
    }

    // A shortcut of a disabled item is used up: it never reaches the editor.
    void disabledShortcutIsSwallowed() {
        QTest::keyClicks(Memo(), QStringLiteral("text"));
        QList<int> keys;
        connect(Memo(), &TPlusMemoU::OnKeyDown, this, [&keys](int key) { keys << key; });
        QTest::keyClick(Memo(), Qt::Key_X, Qt::ControlModifier); // Cut, nothing selected
        QTest::keyClick(Memo(), Qt::Key_F3);                     // Repeat Find, disabled
        QVERIFY(!keys.contains(Qt::Key_X));
        QVERIFY(!keys.contains(Qt::Key_F3));
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("text"));
    }

    void deleteGoesThroughClear() {
        Memo()->Lines().SetText(QStringLiteral("ab\r\ncd"));
        Memo()->SetSelStart(2);
        QSignalSpy clear(m_form->mnuPopupClear, &QAction::triggered);
        QTest::keyClick(Memo(), Qt::Key_Delete);
        QCOMPARE(clear.count(), 1);
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("abcd"));
    }

    void cutCopyPasteAndOwnCopy() {
        Memo()->Lines().SetText(QStringLiteral("one two"));
        Memo()->SetSelStart(0);
        QTest::keyClick(Memo(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!m_form->FOwnCopy); // nothing selected: nothing copied
        Memo()->SetSelLength(3);
        QTest::keyClick(Memo(), Qt::Key_X, Qt::ControlModifier);
        QVERIFY(m_form->FOwnCopy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one"));
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral(" two"));
        QApplication::clipboard()->setText(QStringLiteral("a\nb"));
        Memo()->SetSelStart(Memo()->CharCount());
        QTest::keyClick(Memo(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral(" twoa\r\nb"));
    }

    void clearAllIsOneUndoableEdit() {
        Memo()->Lines().SetText(QStringLiteral("keep\r\nme"));
        QTest::keyClick(Memo(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(Memo()->CharCount(), 0);
        QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("keep\r\nme"));
    }

    void styleKeysWrapSelection() {
        Memo()->Lines().SetText(QStringLiteral("say hi"));
        Memo()->SetSelStart(4);
        Memo()->SetSelLength(2);
        QTest::keyClick(Memo(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("say \x02hi\x02"));
        Memo()->SetSelStart(0);
        QTest::keyClick(Memo(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("\tsay \x02hi\x02"));
    }

    void displayOnlyIgnoresTyping() {
        Memo()->Lines().SetText(QStringLiteral("fixed"));
        Memo()->SetDisplayOnly(true);
        QTest::keyClicks(Memo(), QStringLiteral("xyz"));
        QTest::keyClick(Memo(), Qt::Key_Delete);
        QCOMPARE(Memo()->Lines().Text(), QStringLiteral("fixed"));
        Memo()->SetDisplayOnly(false);
    }

    // The view shows exactly the model's text, breaks and lone line feeds included.
    void viewFollowsModel() {
        Memo()->Lines().SetText(QStringLiteral("a\r\n\r\nb"));
        Memo()->SetSelStart(3);
        Memo()->SetSelText(QStringLiteral("x\ny"));
        QCOMPARE(Memo()->document()->blockCount(), 3);
        QCOMPARE(Memo()->document()->findBlockByNumber(1).text(),
                 QStringLiteral("x") + QChar(QChar::LineSeparator) + QStringLiteral("y"));
        Memo()->SetSelStart(6); // the end of "x<LS>y"
        QCOMPARE(Memo()->textCursor().position(), 5);
        QTest::keyClick(Memo(), Qt::Key_Right);
        QCOMPARE(Memo()->SelStart(), 8); // the caret moved over the break onto "b"
    }

    // Reading aloud highlights each heard word on its own characters, in the model and in the
    // view, whatever separator characters come before it.
    void readingHighlightsWordsAfterSeparators_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("line separator") << QStringLiteral("line\u2028break words");
        QTest::newRow("paragraph separator") << QStringLiteral("line\u2029break words");
        QTest::newRow("separators in an earlier paragraph")
            << QStringLiteral("a\u2029b\uFDD0.\r\nline\u2028break words");
    }
    void readingHighlightsWordsAfterSeparators() {
        QFETCH(QString, text);
        m_form.reset();
        m_dir.AutoSpeak = false;
        m_form = m_dir.Start();
        m_dir.AutoSpeak = true;
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        Memo()->Lines().SetText(text);
        Memo()->SetSelStart(Memo()->CharCount());
        m_form->sbtnVCRPlayBegin->SetDown(true);
        m_form->btnPlayClick(m_form->sbtnVCRPlayBegin);
        TScriptedSpeechEngine *engine = m_dir.Engine;
        for (const QString &word : {QStringLiteral("break"), QStringLiteral("words")}) {
            // Sentences before the one holding the word are heard to their end.
            while (QTest::qWaitFor([&] { return engine->Busy(); }, 3000) &&
                   !engine->CurrentText().contains(word))
                engine->FinishText();
            QVERIFY(engine->Busy());
            engine->EmitWord(engine->CurrentText().indexOf(word));
            engine->EmitSilence(20);
            QVERIFY2(QTest::qWaitFor([&] { return Memo()->SelText() == word; }, 3000),
                     qPrintable(Memo()->SelText()));
            QCOMPARE(Memo()->textCursor().selectedText(), word);
        }
        m_form->btnResetClick();
    }

    void mouseReleasePostsSelMove() {
        Memo()->Lines().SetText(QStringLiteral("abcdef"));
        QTest::mousePress(Memo()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(Memo()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        Memo()->SetSelStart(0);
        Memo()->SetSelLength(4);
        m_form->sbtnVCRPlaySelection->setEnabled(false);
        QCoreApplication::sendPostedEvents(m_form.get());
        // WM_MEMO_SELMOVE refreshed the Selection button from the current selection.
        QVERIFY(m_form->sbtnVCRPlaySelection->isEnabled());
    }
};

LECTAVO_APP_TEST_MAIN(TestEditorKeys)
#include "test_editor_keys.moc"
