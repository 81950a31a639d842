// SPDX-License-Identifier: GPL-3.0-or-later
// A long document in the real main window: moving between parts keeps each part's edits, Save
// writes every part, the close question and the recovery copy count edits in any part, Play
// reads on from one part into the next, the chapters menu and the status line, and the place
// where the listener stopped.

#include "app/MainFormU.h"
#include "components/editor/PlusMemoU.h"
#include "components/speech/ScriptedSpeechEngine.h"
#include "components/widgets/TSpeedButton.h"
#include "testsupport/AppFixture.h"
#include "testsupport/DocumentFixtures.h"
#include "testsupport/ModalAnswers.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// One paragraph of `sentences` sentences, each about 900 positions long and numbered, so that
// a few of them fill a part.
QString Paragraph(int first, int sentences) {
    QString text;
    for (int s = first; s < first + sentences; ++s) {
        text += QStringLiteral("Sentence%1").arg(s);
        for (int w = 0; w < 110; ++w)
            text += QStringLiteral(" word");
        text += QStringLiteral(". ");
    }
    text.chop(1);
    return text;
}

// Three paragraphs of 15 sentences (about 8400 positions each): no two fit in one part.
QString ThreeParts() {
    return Paragraph(0, 15) + QStringLiteral("\r\n") + Paragraph(15, 15) + QStringLiteral("\r\n") +
           Paragraph(30, 15);
}

} // namespace

class TestLongDocuments : public WindowTest {
    Q_OBJECT
private:
    void PressKey(int key) {
        Memo().setFocus();
        QTest::keyClick(&Memo(), Qt::Key(key), Qt::ControlModifier);
    }

private Q_SLOTS:
    void init() { QVERIFY(StartShownWindow()); }
    void cleanup() { CloseWindow(); }

    // Edits in two parts survive moving between them; Save As writes the whole text with both;
    // the close question is asked while any part has unsaved edits.
    void editsInTwoPartsSavedWhole() {
        const QString text = ThreeParts();
        F().LoadDocumentText(text);
        QCOMPARE(F().FParts.Count(), 3);
        QVERIFY(!F().PreviousPart1->isEnabled());
        QVERIFY(F().NextPart1->isEnabled());
        QVERIFY(Memo().Lines().Text().startsWith(QStringLiteral("Sentence0 ")));

        Memo().SetSelStart(0);
        Memo().SetSelText(QStringLiteral("FIRST "));
        PressKey(Qt::Key_PageDown);
        QCOMPARE(F().FParts.Current(), 1);
        QVERIFY(Memo().Lines().Text().startsWith(QStringLiteral("Sentence15 ")));
        QVERIFY(!Memo().Modified());
        QVERIFY(F().HasUnsavedText());
        // Undo never reaches into another part.
        QVERIFY(!Memo().Model().CanUndo());
        PressKey(Qt::Key_PageDown);
        QCOMPARE(F().FParts.Current(), 2);
        QVERIFY(!F().NextPart1->isEnabled());
        Memo().SetSelStart(Memo().CharCount());
        Memo().SetSelText(QStringLiteral(" LAST"));
        PressKey(Qt::Key_PageUp);
        PressKey(Qt::Key_PageUp);
        QCOMPARE(F().FParts.Current(), 0);
        QVERIFY(Memo().Lines().Text().startsWith(QStringLiteral("FIRST Sentence0 ")));
        QVERIFY(Memo().Modified());
        QCOMPARE(F().StatusPanel0->text(), QStringLiteral("Part 1 of 3"));

        const QString expected = QStringLiteral("FIRST ") + text + QStringLiteral(" LAST");
        QCOMPARE(F().DocumentText(), expected);
        // The recovery copy holds the whole text too.
        QVERIFY(F().RecoveryContent().Unsaved);
        QCOMPARE(F().RecoveryContent().Unsaved->Text, expected);

        {
            ModalAnswers answers({QStringLiteral("file:whole.lvps")}, m_dir->Path());
            F().SaveAs1->trigger();
            QCOMPARE(answers.Left(), QStringList());
        }
        QCOMPARE(m_dir->Read(QStringLiteral("whole.lvps")), expected);
        QVERIFY(!F().HasUnsavedText());

        // An edit in a part not on screen still asks at close.
        PressKey(Qt::Key_PageDown);
        Memo().SetSelText(QStringLiteral("x"));
        PressKey(Qt::Key_PageDown);
        QVERIFY(!Memo().Modified());
        F().FPromptSave = true;
        ModalAnswers cancel({QStringLiteral("cancel")}, m_dir->Path());
        QVERIFY(!F().close());
        QCOMPARE(cancel.Texts, QStringList{QStringLiteral("Save current content before closing?")});
    }

    // Play reads on from the last sentence of a part to the first of the next, every sentence
    // once and in order, to the end of the document.
    void playReadsEveryPart() {
        F().LoadDocumentText(ThreeParts());
        F().TimerParDelay->setInterval(1);
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!F().FReading, 30000);
        QStringList firstWords;
        for (const QString &t : Engine().Texts())
            firstWords << t.trimmed().section(u' ', 0, 0);
        QStringList expected;
        for (int s = 0; s < 45; ++s)
            expected << QStringLiteral("Sentence%1").arg(s);
        QCOMPARE(firstWords, expected);
        QCOMPARE(F().FParts.Current(), 2);
        QCOMPARE(F().StatusPanel0->text(), QStringLiteral("Part 3 of 3"));
    }

    // Changing part stops a running reading; Play then reads in the new part.
    void changingPartStopsTheReading() {
        m_dir->Engine->SetAutoSpeak(false);
        F().LoadDocumentText(ThreeParts());
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Engine().Busy(), kWait);
        QVERIFY(F().FReading);
        F().NextPart1->trigger();
        QVERIFY(!F().FReading);
        QCOMPARE(F().FParts.Current(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!Engine().Busy(), kWait);
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Engine().Busy(), kWait);
        QVERIFY(Engine().CurrentText().startsWith(QStringLiteral("Sentence15 ")));
        F().btnResetClick();
    }

    // Skipping forward from the last sentence of a part reads the first of the next; skipping
    // back from the first sentence of a part reads the last of the one before.
    void skipsCrossTheBoundary() {
        m_dir->Engine->SetAutoSpeak(false);
        F().LoadDocumentText(ThreeParts());
        F().TimerParDelay->setInterval(1);
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Engine().Busy(), kWait);
        // Play reads from the start; skip to the part's last sentence first, one at a time.
        for (int i = 1; i <= 14; ++i) {
            F().btnFastForwardClick();
            const QString first = QStringLiteral("Sentence%1 ").arg(i);
            QTRY_VERIFY2_WITH_TIMEOUT(Engine().CurrentText().trimmed().startsWith(first),
                                      qPrintable(first + Engine().CurrentText().left(12)), kWait);
        }
        F().btnFastForwardClick();
        QTRY_VERIFY_WITH_TIMEOUT(
            Engine().CurrentText().trimmed().startsWith(QStringLiteral("Sentence15 ")), kWait);
        QCOMPARE(F().FParts.Current(), 1);
        QVERIFY(F().FReading);
        F().btnFastBackwardClick();
        QTRY_VERIFY_WITH_TIMEOUT(
            Engine().CurrentText().trimmed().startsWith(QStringLiteral("Sentence14 ")), kWait);
        QCOMPARE(F().FParts.Current(), 0);
        QVERIFY(F().FReading);
        F().btnResetClick();
    }

    // The chapters menu lists the chapters, ticks the one on screen and shows the part a chapter
    // starts; the status line names the chapter.
    void chaptersMenu() {
        // A heading and a paragraph longer than a part, then a short chapter.
        const QString one = QStringLiteral("Chapter one\r\n") + Paragraph(0, 40);
        const QString two = QStringLiteral("Chapter & two\r\nShort.");
        F().LoadDocumentText(one + QStringLiteral("\r\n") + two,
                             {{0, QStringLiteral("Chapter one")},
                              {one.size() + 2, QStringLiteral("Chapter & two")}});
        QCOMPARE(F().FParts.Count(), 3);
        QCOMPARE(F().StatusPanel0->text(), QStringLiteral("Part 1 of 3 - Chapter one"));
        QVERIFY(F().mnuChapters->isEnabled());
        Q_EMIT F().mnuChapters->aboutToShow();
        const QList<QAction *> items = F().mnuChapters->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("Chapter one"));
        QCOMPARE(items[1]->text(), QStringLiteral("Chapter && two"));
        QVERIFY(items[0]->isChecked());
        items[1]->trigger();
        QCOMPARE(F().FParts.Current(), 2);
        QCOMPARE(Memo().Lines().Text(), two);
        QCOMPARE(F().StatusPanel0->text(), QStringLiteral("Part 3 of 3 - Chapter & two"));
        // A short document has neither parts nor chapters.
        F().LoadDocumentText(QStringLiteral("Short."));
        QVERIFY(!F().NextPart1->isEnabled());
        QVERIFY(!F().PreviousPart1->isEnabled());
        QVERIFY(!F().mnuChapters->isEnabled());
    }

    // A book opened from an EPUB: its chapters start parts and fill the Chapters menu, the
    // caption shows its title, and it is bound to no file: Save asks for a name and offers the
    // book's name as a document of the program's own.
    void openingAnEpubBook() {
        const QByteArray nav = Xhtml(
            QStringLiteral("<nav epub:type=\"toc\"><ol><li><a href=\"a.xhtml\">Arrival</a></li>"
                           "<li><a href=\"b.xhtml\">Departure</a></li></ol></nav>"));
        const QByteArray book = MakeEpub(
            {{QStringLiteral("OEBPS/content.opf"),
              EpubPackage(QStringLiteral("<dc:title>A Short Book</dc:title>"),
                          QStringLiteral("<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" "
                                         "media-type=\"application/xhtml+xml\"/>"
                                         "<item id=\"a\" href=\"a.xhtml\" "
                                         "media-type=\"application/xhtml+xml\"/>"
                                         "<item id=\"b\" href=\"b.xhtml\" "
                                         "media-type=\"application/xhtml+xml\"/>"),
                          QStringLiteral("<itemref idref=\"a\"/><itemref idref=\"b\"/>"))},
             {QStringLiteral("OEBPS/nav.xhtml"), nav},
             {QStringLiteral("OEBPS/a.xhtml"),
              Xhtml(QStringLiteral("<h1>Arrival</h1><p>They came by night.</p>"))},
             {QStringLiteral("OEBPS/b.xhtml"),
              Xhtml(QStringLiteral("<h1>Departure</h1><p>They left by day.</p>"))}});
        {
            QFile f(m_dir->File(QStringLiteral("book.epub")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(book), book.size());
        }
        {
            ModalAnswers answers({QStringLiteral("file:book.epub")}, m_dir->Path());
            F().Open1->trigger();
            QCOMPARE(answers.Left(), QStringList());
        }
        QVERIFY2(m_dir->Errors.isEmpty(), qPrintable(m_dir->Errors.join(u'\n')));
        QCOMPARE(F().FParts.Count(), 2);
        QVERIFY(Memo().Lines().Text().contains(QStringLiteral("They came by night.")));
        QVERIFY(F().FDocumentFile.isEmpty());
        QVERIFY(F().windowTitle().endsWith(QStringLiteral("A Short Book")));
        Q_EMIT F().mnuChapters->aboutToShow();
        const QList<QAction *> items = F().mnuChapters->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[1]->text(), QStringLiteral("Departure"));
        items[1]->trigger();
        QVERIFY(Memo().Lines().Text().contains(QStringLiteral("They left by day.")));
        QCOMPARE(F().StatusPanel0->text(), QStringLiteral("Part 2 of 2 - Departure"));

        // Save asks for a name, offering book.lvps beside the book; the EPUB stays as it was.
        QString offered;
        QTimer::singleShot(0, this, [&offered] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                offered = dialog->selectedFiles().value(0);
                dialog->reject();
            }
        });
        F().Save1->trigger();
        QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("book.lvps"));
        QFile same(m_dir->File(QStringLiteral("book.epub")));
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), book);
    }

    // A document the readers refuse leaves the editor's text as it was, with a clear message.
    void aDamagedDocumentKeepsTheText() {
        Memo().Lines().SetText(QStringLiteral("My own words."));
        m_dir->Write(QStringLiteral("broken.epub"), QStringLiteral("PK\x03\x04 not really"));
        ModalAnswers answers({QStringLiteral("file:broken.epub")}, m_dir->Path());
        F().Open1->trigger();
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("My own words."));
        QCOMPARE(m_dir->Errors.size(), 1);
        QVERIFY2(m_dir->Errors.first().startsWith(QStringLiteral("Cannot open broken.epub")),
                 qPrintable(m_dir->Errors.first()));
    }

    // Closing a file remembers the part and caret; opening it again returns there and says so.
    // A file that changed size is another document.
    void returnsWhereTheListenerStopped() {
        m_dir->Write(QStringLiteral("book.txt"), ThreeParts());
        auto open = [this] {
            ModalAnswers answers({QStringLiteral("file:book.txt")}, m_dir->Path());
            F().Open1->trigger();
            QCOMPARE(answers.Left(), QStringList());
        };
        open();
        QCOMPARE(F().FParts.Count(), 3);
        // A long document is bound to no file: Save asks for a name.
        QVERIFY(F().FDocumentFile.isEmpty());
        F().ShowPart(2, 120);
        F().Close1->trigger();
        QCOMPARE(Memo().CharCount(), 0);
        QVERIFY(!F().FParts.IsLong());

        open();
        QCOMPARE(F().FParts.Current(), 2);
        QCOMPARE(Memo().SelStart(), 120);
        QCOMPARE(F().StatusPanel0->text(), QStringLiteral("Back where you stopped: Part 3 of 3"));

        // The same place is kept for the next run too.
        QVERIFY(F().close());
        m_form.reset();
        m_form = m_dir->Start();
        open();
        QCOMPARE(F().FParts.Current(), 2);
        QCOMPARE(Memo().SelStart(), 120);

        // A file that changed size is another document.
        F().Close1->trigger();
        m_dir->Write(QStringLiteral("book.txt"), ThreeParts() + QStringLiteral("!"));
        open();
        QCOMPARE(F().FParts.Current(), 0);
        QCOMPARE(Memo().SelStart(), 0);
    }
};

LECTAVO_APP_TEST_MAIN(TestLongDocuments)
#include "test_longdocuments.moc"
