// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery copy of unsaved text: its file format, when the window writes and removes it,
// what the next start brings back, and how a request from outside that replaces unsaved text
// keeps it (or asks first, with PromptSave).

#include "app/RecoveryFile.h"
#include "testsupport/AppFixture.h"
#include "testsupport/ModalAnswers.h"

#include "components/widgets/TSpeedButton.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

namespace {
// Status-bar text the tests expect after a start that brought the recovery copy back.
const QString kRestored = QStringLiteral("Your unsaved text from last time was restored");
// The recovery copy's file name inside the program folder.
const QString kRecovery = QStringLiteral("lvUnsaved.txt");

// Text with the characters that break naive formats.
const QString kOddText = QStringLiteral("First line\r\nSecond \u2028 line\u0000 with NUL, ") +
                         QString::fromUcs4(U"\U0001F600 and e\u0301 ") +
                         QStringLiteral("\r\nunsaved 1 File=x.txt\r\n\r\nLast");
} // namespace

// Fixture for the recovery copy. Unlike Open in the other fixture, StartIn reuses the current
// folder, so a second start sees what the first left on disk.
class TestRecovery : public WindowTest {
    Q_OBJECT
private:
    QString RecoveryPath() const { return m_dir->File(kRecovery); }
    // Reads the file afresh on each call, so each check sees what is on disk at that moment.
    TRecoveryContent OnDisk() const { return TRecoveryFile(RecoveryPath()).Read(); }
    // Starts a window in the folder kept in m_dir (made when missing).
    void StartIn(const QStringList &args = {}, const QString &settings = QString()) {
        // Makes a folder only when none exists, so a restart reuses the earlier folder and its
        // recovery copy.
        if (!m_dir)
            m_dir = std::make_unique<ProgramFolder>();
        // Written only when given, so a restart without settings keeps the earlier lvPlus.ini.
        if (!settings.isEmpty())
            m_dir->Write(QStringLiteral("lvPlus.ini"), settings);
        m_form = m_dir->Start(args);
    }
    // Destroys the window but keeps m_dir and its files, so the next StartIn starts in the same
    // folder.
    void CloseOnly() { m_form.reset(); }
    // Moves the caret past the last character and inserts there, like typing at the end, which
    // marks the memo modified.
    void Type(const QString &text) {
        Memo().SetSelStart(Memo().CharCount());
        Memo().SetSelText(text);
    }

private Q_SLOTS:
    // Runs after each test function and data row, so no window is left open for the next one.
    void cleanup() { CloseWindow(); }

    // --- The file format --------------------------------------------------------------------

    void roundTrip_data() {
        // When withKept is set, a second entry is added whose name and text are built from the
        // row's values, so both entries differ and must each survive. Names and texts include line
        // breaks, a lone dash, a leading byte-order mark and the empty string.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withKept");
        QTest::newRow("plain, no name") << QString() << QStringLiteral("Hello.") << false;
        QTest::newRow("odd text, odd name")
            << QStringLiteral("/tmp/a b/-\n%3A\u00e9\U0001F600.txt") << kOddText << false;
        QTest::newRow("name of a dash") << QStringLiteral("-") << QStringLiteral("x") << true;
        QTest::newRow("text starting with a byte-order mark")
            << QStringLiteral("n.txt") << QStringLiteral("\uFEFFtext") << true;
        QTest::newRow("empty text kept") << QString() << QString() << true;
    }
    void roundTrip() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, withKept);
        TRecoveryContent c;
        c.Unsaved = TRecoveredText{name, text};
        if (withKept)
            c.Kept = TRecoveredText{text + name, name + QStringLiteral("\n") + text};
        // Checked once through Encode and Decode in memory and once through Write and Read on
        // disk.
        QCOMPARE(TRecoveryFile::Decode(TRecoveryFile::Encode(c)), c);
        QTemporaryDir dir;
        const TRecoveryFile file(dir.filePath(kRecovery));
        QVERIFY(file.Write(c));
        QCOMPARE(file.Read(), c);
        // Writing empty content removes the file instead of leaving an empty one.
        QVERIFY(file.Write(TRecoveryContent()));
        QVERIFY(!file.Exists());
    }

    // Without the header line nothing is recovered. With the header, the text after the blank line
    // is kept whole whether it is shorter ("cut short") or longer ("longer than said") than the
    // stated count. An unknown line before the entry is skipped.
    void decodeDamaged_data() {
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QString>("text");
        QTest::newRow("not a recovery copy")
            << QStringLiteral("unsaved - 3\n\nabc") << false << QString();
        QTest::newRow("cut short") << QStringLiteral("Lectavo unsaved text 1\nunsaved - 10\n\nabc")
                                   << true << QStringLiteral("abc");
        QTest::newRow("longer than said")
            << QStringLiteral("Lectavo unsaved text 1\nunsaved - 1\n\nabc\n") << true
            << QStringLiteral("abc\n");
        QTest::newRow("unknown line skipped")
            << QStringLiteral("Lectavo unsaved text 1\nfuture thing\nunsaved - 3\n\nabc") << true
            << QStringLiteral("abc");
    }
    void decodeDamaged() {
        QFETCH(QString, fileText);
        QFETCH(bool, unsaved);
        QFETCH(QString, text);
        const TRecoveryContent c = TRecoveryFile::Decode(fileText);
        QCOMPARE(bool(c.Unsaved), unsaved);
        if (unsaved)
            QCOMPARE(c.Unsaved->Text, text);
    }

    // --- The window -------------------------------------------------------------------------

    // Typed text reaches the copy a moment after typing stops, without a close; a close keeps
    // it; the next start brings it back, modified, with its file name.
    void typedTextSurvivesToNextStart_data() {
        // closeCleanly false stands for a crash: the window goes away and the earlier copy is put
        // back on disk.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closeCleanly");
        QTest::newRow("closed, no name") << QString() << QStringLiteral("Typed words.") << true;
        QTest::newRow("closed, named, odd text")
            << QStringLiteral("notes \u00e9\U0001F600.txt") << kOddText << true;
        QTest::newRow("died, named") << QStringLiteral("notes.txt") << kOddText << false;
    }
    void typedTextSurvivesToNextStart() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, closeCleanly);
        StartIn();
        if (!name.isEmpty())
            F().FDocumentFile = m_dir->File(name);
        Type(text);
        const QString typed = Memo().Lines().Text();
        // Checked straight after typing. The copy only appears after a delay, within 5 seconds.
        QVERIFY(!m_dir->Exists(kRecovery)); // never written while typing
        QTRY_VERIFY_WITH_TIMEOUT(m_dir->Exists(kRecovery), 5000);
        // Waits for the write in progress to finish before the file is read back.
        F().WaitForRecoveryCopy();
        QVERIFY(OnDisk().Unsaved);
        QCOMPARE(OnDisk().Unsaved->Text, typed);
        if (closeCleanly) {
            CloseOnly();
        } else {
            // As after a crash: the window is gone without closing; the copy is what is left.
            const QByteArray copy = [this] {
                QFile f(RecoveryPath());
                f.open(QIODevice::ReadOnly);
                return f.readAll();
            }();
            CloseOnly();
            QFile f(RecoveryPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(copy);
        }
        StartIn();
        QCOMPARE(Memo().Lines().Text(), typed);
        QVERIFY(Memo().Modified());
        // The restored text keeps its document path, or none when the row had no name.
        QCOMPARE(F().FDocumentFile, name.isEmpty() ? QString() : m_dir->File(name));
        QCOMPARE(F().StatusPanel0->text(), kRestored);
        // Still there until the text is saved or emptied.
        QVERIFY(m_dir->Exists(kRecovery));
    }

    // The copy goes when nothing unsaved is left at a close: the text was saved, emptied (New,
    // Clear All), closed, or never changed.
    void removedWhenNothingUnsaved_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("saved") << QStringLiteral("save");
        QTest::newRow("New") << QStringLiteral("new");
        QTest::newRow("Clear All") << QStringLiteral("clearall");
        QTest::newRow("Close") << QStringLiteral("close");
        QTest::newRow("unchanged, closed") << QStringLiteral("none");
    }
    // For every action except "none", typed text and a document name are set first.
    // SaveRecoveryCopyNow writes the copy without waiting for the typing delay, so the later check
    // shows the action or close really removed it.
    void removedWhenNothingUnsaved() {
        QFETCH(QString, action);
        StartIn();
        if (action != QLatin1String("none")) {
            F().FDocumentFile = m_dir->File(QStringLiteral("doc.txt"));
            Type(QStringLiteral("Words to lose or save."));
            QVERIFY(F().SaveRecoveryCopyNow());
            QVERIFY(m_dir->Exists(kRecovery));
        }
        if (action == QLatin1String("save")) {
            F().Save1Click();
            QCOMPARE(m_dir->Read(QStringLiteral("doc.txt")),
                     QStringLiteral("Words to lose or save."));
            // The copy goes as soon as the save succeeds.
            QVERIFY(!m_dir->Exists(kRecovery)); // at once, not only at the close
        } else if (action == QLatin1String("new")) {
            F().New1Click();
        } else if (action == QLatin1String("clearall")) {
            F().ClearAll1Click();
        } else if (action == QLatin1String("close")) {
            F().Close1Click();
        }
        CloseOnly();
        QVERIFY(!m_dir->Exists(kRecovery));
        // The restart must come up empty and must not show the restored note.
        StartIn();
        QCOMPARE(Memo().CharCount(), 0);
        QVERIFY(F().StatusPanel0->text() != kRestored);
    }

    // A start-up that fails before it reads the copy (no catalogue) leaves it alone.
    void failedStartupKeepsCopy() {
        // A copy written before start-up must come through unchanged.
        m_dir = std::make_unique<ProgramFolder>();
        TRecoveryContent c;
        c.Unsaved = TRecoveredText{QString(), QStringLiteral("Precious.")};
        QVERIFY(TRecoveryFile(RecoveryPath()).Write(c));
        // Without the language catalogue, start-up fails before it reads the copy.
        QVERIFY(QFile::remove(m_dir->File(QStringLiteral("Language/lvplusLanguage.ini"))));
        StartIn();
        QVERIFY(F().StartupFailed());
        CloseOnly();
        QCOMPARE(OnDisk(), c);
    }

    // A command-line document wins over the restored text, which stays in the copy (and in
    // Undo) until the next close.
    void commandLineDocumentWins() {
        // The old text, with a document name, is written as unsaved before start-up.
        m_dir = std::make_unique<ProgramFolder>();
        TRecoveryContent c;
        c.Unsaved = TRecoveredText{m_dir->File(QStringLiteral("old.txt")), QStringLiteral("Old.")};
        QVERIFY(TRecoveryFile(RecoveryPath()).Write(c));
        // AutoSpeak is turned off for this start.
        m_dir->AutoSpeak = false;
        StartIn({QStringLiteral("/TEXT=New text.")});
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("New text."));
        // Text given on the command line counts as unmodified and has no document file name.
        QVERIFY(!Memo().Modified());
        QVERIFY(F().FDocumentFile.isEmpty());
        QVERIFY2(
            F().StatusPanel0->text().contains(QStringLiteral("Your previous text is kept in ")),
            qPrintable(F().StatusPanel0->text()));
        // The restored text moves from Unsaved to Kept on disk.
        QVERIFY(OnDisk().Kept);
        QCOMPARE(OnDisk().Kept->Text, QStringLiteral("Old."));
        F().btnResetClick();
        // The restored text can also be brought back from Undo, and is then modified again.
        Memo().Undo();
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("Old."));
        QVERIFY(Memo().Modified());
        // New text unsaved at the close: it is what the copy holds then.
        CloseOnly();
        QCOMPARE(OnDisk().Unsaved->Text, QStringLiteral("Old."));
        QVERIFY(!OnDisk().Kept);
    }

    // --- Requests from outside over unsaved text ----------------------------------------------

    void outsideRequestKeepsUnsavedText_data() {
        // Each request kind gets four rows, twelve in all. Without PromptSave the old text is
        // kept. With it, Yes, No or Cancel answer the prompt, and Yes is followed by a second
        // answer, saved.txt, which the saved outcome reads back.
        QTest::addColumn<QString>("request"); // text, file, clip
        QTest::addColumn<bool>("promptSave");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("outcome"); // kept, saved, discarded, refused
        const QStringList requests{QStringLiteral("text"), QStringLiteral("file"),
                                   QStringLiteral("clip")};
        for (const QString &r : requests) {
            const QByteArray n = r.toUtf8();
            QTest::newRow(n + ", kept") << r << false << QStringList() << QStringLiteral("kept");
            QTest::newRow(n + ", asked, Yes")
                << r << true << QStringList{QStringLiteral("yes"), QStringLiteral("file:saved.txt")}
                << QStringLiteral("saved");
            QTest::newRow(n + ", asked, No")
                << r << true << QStringList{QStringLiteral("no")} << QStringLiteral("discarded");
            QTest::newRow(n + ", asked, Cancel")
                << r << true << QStringList{QStringLiteral("cancel")} << QStringLiteral("refused");
        }
    }
    void outsideRequestKeepsUnsavedText() {
        QFETCH(QString, request);
        QFETCH(bool, promptSave);
        QFETCH(QStringList, answers);
        QFETCH(QString, outcome);
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->Write(QStringLiteral("new.txt"), QStringLiteral("Incoming."));
        // The clipboard and new.txt hold the same text as /TEXT=, so all three request kinds end
        // with "Incoming.".
        QApplication::clipboard()->setText(QStringLiteral("Incoming."));
        StartIn({}, QStringLiteral("[Current]\nClipboardType=3\n[Files]\nPromptSave=%1\n")
                        .arg(promptSave ? 1 : 0));
        F().FDocumentFile = m_dir->File(QStringLiteral("mine.txt"));
        const QString mine = QStringLiteral("My unsaved words.");
        Type(mine);
        QStringList args;
        if (request == QLatin1String("text"))
            args << QStringLiteral("/TEXT=Incoming.");
        else if (request == QLatin1String("file"))
            args << m_dir->File(QStringLiteral("new.txt"));
        else
            args << QStringLiteral("/CLIP");
        // Set up before the request, so dialogs opened during OneInstance1InstanceStarted get the
        // listed answers in order.
        ModalAnswers modal(answers, m_dir->Path());
        F().OneInstance1InstanceStarted(args);
        // Done only once every listed answer has been used.
        QTRY_VERIFY_WITH_TIMEOUT(modal.Left().isEmpty(), kWait);
        QVERIFY2(modal.Errors.isEmpty(), qPrintable(modal.Errors.join(u'\n')));
        if (promptSave)
            QCOMPARE(modal.Texts.value(0), QStringLiteral("Save current content before closing?"));
        else
            QVERIFY(modal.Texts.isEmpty());
        // Cancel refuses the request: the unsaved text stays, still modified, and no reading
        // starts.
        if (outcome == QLatin1String("refused")) {
            QCOMPARE(Memo().Lines().Text(), mine);
            QVERIFY(Memo().Modified());
            QVERIFY(!F().FReading);
            return;
        }
        // Retries until kWait, since the replacement may come after the call returns.
        QTRY_COMPARE_WITH_TIMEOUT(Memo().Lines().Text(), QStringLiteral("Incoming."), kWait);
        if (outcome == QLatin1String("saved"))
            QCOMPARE(m_dir->Read(QStringLiteral("saved.txt")), mine);
        // Without a prompt, the old text and its document name are written to the copy as Kept,
        // and the status bar names the copy's path.
        if (outcome == QLatin1String("kept")) {
            const QString note = QStringLiteral("Your previous text is kept in %1 (Edit > Undo "
                                                "brings it back)")
                                     .arg(RecoveryPath());
            QCOMPARE(F().StatusPanel0->text(), note);
            QVERIFY(OnDisk().Kept);
            QCOMPARE(OnDisk().Kept->Text, mine);
            QCOMPARE(OnDisk().Kept->DocumentFile, m_dir->File(QStringLiteral("mine.txt")));
        }
        // Undo brings the old text back whatever the answer was.
        F().btnResetClick();
        QTRY_VERIFY_WITH_TIMEOUT(!F().FReading, kWait);
        F().Undo1Click();
        QCOMPARE(Memo().Lines().Text(), mine);
        QVERIFY(Memo().Modified());
    }
};

LECTAVO_APP_TEST_MAIN(TestRecovery)
#include "test_recovery.moc"
