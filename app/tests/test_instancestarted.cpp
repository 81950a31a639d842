// SPDX-License-Identifier: GPL-3.0-or-later
// Argument lists processed by the main window (the program's own at start-up, or handed over
// by a later start), and paste-and-play in each clipboard mode, with the scripted engine.

#include "testsupport/AppFixture.h"

#include "components/widgets/TSpeedButton.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

// Fixture for the argument-list and paste-and-play tests. Each test builds its own program folder
// through Open, and cleanup closes the window afterwards. Checks read the memo text and the list
// of texts the scripted engine was given.
class TestInstanceStarted : public WindowTest {
    Q_OBJECT
private:
    // Replaces any earlier folder with a fresh one holding a.txt and b.txt, so rows never share
    // files. It writes lvPlus.ini only when settings text is given, then starts the window with
    // args.
    void Open(const QStringList &args = {}, const QString &settings = QString(),
              bool autoSpeak = true) {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = autoSpeak;
        m_dir->Write(QStringLiteral("a.txt"), QStringLiteral("Text of a."));
        m_dir->Write(QStringLiteral("b.txt"), QStringLiteral("Text of b."));
        if (!settings.isEmpty())
            m_dir->Write(QStringLiteral("lvPlus.ini"), settings);
        m_form = m_dir->Start(args);
    }
    QString P(const QString &name) { return m_dir->File(name); }
    // Every text the scripted engine was asked to speak, in order. An empty list means no reading
    // started.
    QStringList Spoken() { return m_dir->Engine->Texts(); }
    // The paste-and-play button stays down through a clipboard reading (see pasteAndPlay), so idle
    // needs both no reading and the button released. A timeout fails the running test.
    void WaitIdle() {
        QVERIFY(QTest::qWaitFor([this] { return !F().FReading && !F().sbtnVCRPastePlay->Down(); },
                                kWait));
    }

private Q_SLOTS:
    // Runs after each test function and each data row, so every row starts from a fresh window and
    // folder.
    void cleanup() { CloseWindow(); }

    // Arguments are handled in order. Only the first document that loads is used, so b.txt is
    // ignored after a.txt. A missing file is skipped and the later /FILE= loads b.txt. A later
    // /CLIP pastes the clipboard before the loaded text and speaks only the pasted part, while a
    // document after /CLIP replaces the pasted text. An unknown switch leaves the unsaved "old"
    // alone and speaks nothing.
    void documentArguments_data() {
        QTest::addColumn<QStringList>("args"); // {dir}/ stands for the program folder
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("spoken");
        QTest::newRow("first document wins") << QStringList{u"{dir}/a.txt"_qs, u"{dir}/b.txt"_qs}
                                             << u"Text of a."_qs << QStringList{u"Text of a."_qs};
        QTest::newRow("missing then b")
            << QStringList{u"{dir}/missing.txt"_qs, u"/FILE={dir}/b.txt"_qs} << u"Text of b."_qs
            << QStringList{u"Text of b."_qs};
        QTest::newRow("text switch") << QStringList{u"/TEXT=\"Hello there.\""_qs}
                                     << u"Hello there."_qs << QStringList{u"Hello there."_qs};
        QTest::newRow("unknown switch keeps unsaved text")
            << QStringList{u"/X"_qs} << u"old"_qs << QStringList{};
        QTest::newRow("document then clip")
            << QStringList{u"{dir}/a.txt"_qs, u"/CLIP"_qs} << u"clip text.Text of a."_qs
            << QStringList{u"clip text."_qs};
        QTest::newRow("clip then document") << QStringList{u"/CLIP"_qs, u"{dir}/a.txt"_qs}
                                            << u"Text of a."_qs << QStringList{u"Text of a."_qs};
    }
    void documentArguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, text);
        QFETCH(QStringList, spoken);
        Open();
        // Set before the arguments are handled, so the /CLIP rows have this text to paste.
        QApplication::clipboard()->setText(QStringLiteral("clip text."));
        args = m_dir->InFolder(args);
        // Gives each row unsaved text to replace; only the unknown-switch row expects it to
        // survive.
        Memo().Lines().SetText(QStringLiteral("old"));
        F().OneInstance1InstanceStarted(args);
        WaitIdle();
        QCOMPARE(Memo().Lines().Text(), text);
        QCOMPARE(Spoken(), spoken);
        // Even rows that loaded a.txt or b.txt are expected to leave no remembered document file
        // name.
        QVERIFY(F().FDocumentFile.isEmpty());
    }

    // Command-line switches win over lvPlus.ini at start-up. The saved position and State=0 are
    // ignored for /STATE=2, and /ACTION=close closes the window once a.txt has been read.
    void stateAndCloseAtStartup() {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->Write(QStringLiteral("a.txt"), QStringLiteral("Read and close."));
        m_dir->Write(QStringLiteral("lvPlus.ini"),
                     QStringLiteral("[FullScreen]\nLeft=5\nTop=5\n[Startup]\nState=0\n"));
        m_form = m_dir->Start({u"/STATE=2"_qs, u"/ACTION=close"_qs, m_dir->File(u"a.txt"_qs)});
        QCOMPARE(F().pos(), QPoint(212, 144)); // centred whatever the settings say
        F().ShowAtStart();
        QVERIFY(F().isVisible());
        // Retries until kWait, since the close only follows the end of the reading.
        QTRY_VERIFY_WITH_TIMEOUT(!F().isVisible(), kWait); // closed after the reading
        QCOMPARE(Spoken(), QStringList{u"Read and close."_qs});
    }

    // With no document given, nothing is read at start-up. The close action then waits for the
    // next reading, here one started with the Play button, and the window closes after it.
    void actionAloneClosesAfterNextReading() {
        Open({u"/STATE=2"_qs, u"/ACTION=close"_qs});
        QVERIFY(!F().FReading);
        F().ShowAtStart();
        Memo().Lines().SetText(QStringLiteral("Later reading."));
        QVERIFY(Memo().Modified());
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!F().isVisible(), kWait);
        // Closing after that reading leaves the memo unmodified even though the text was typed in.
        QVERIFY(!Memo().Modified());
    }

    // A later argument list replaces the after-reading action. One without /ACTION sets it back to
    // aaNone, not the earlier aaMinimize.
    void laterListWithoutActionCancelsIt() {
        Open();
        F().OneInstance1InstanceStarted({u"/ACTION=MINIMIZE"_qs});
        QCOMPARE(F().FAfterReading, aaMinimize);
        F().OneInstance1InstanceStarted({u"/STATE=3"_qs});
        QCOMPARE(F().FAfterReading, aaNone);
    }

    // The window stays hidden right after ShowAtStart and only becomes minimized afterwards, so
    // the check retries until kWait.
    void minimizedStartWaitsForItsMessage() {
        Open({u"/STATE=1"_qs});
        F().ShowAtStart();
        QVERIFY(!F().isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(F().isMinimized(), kWait);
    }

    // The State=1 setting minimizes only when the command line has no /STATE switch. Any /STATE
    // switch, even /STATE=9, overrides it.
    void settingsMinimizeOnlyWithoutStateSwitch() {
        Open({}, QStringLiteral("[Startup]\nState=1\n"));
        F().ShowAtStart();
        QVERIFY(F().isMinimized());
        CloseWindow();
        Open({u"/STATE=9"_qs}, QStringLiteral("[Startup]\nState=1\n"));
        F().ShowAtStart();
        QVERIFY(!F().isMinimized());
    }

    // Worked results for "xyz". At the end, "abc" becomes "abc\r\n\r\nxyz", and a document already
    // ending in a break gets no extra blank line. At the beginning the selection (2) is ignored.
    // With acOff, selection 1 of length 1 gives "axyzc", and an empty clipboard just deletes the
    // selection while the reading is given an empty text. A bare line feed becomes a CR LF pair.
    // The no-play mode edits but speaks nothing.
    void pasteAndPlay_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("spoken");
        const QString xyz = u"xyz"_qs;
        QTest::newRow("end") << u"abc"_qs << 0 << 0 << int(acPasteAtEnd) << xyz
                             << u"abc\r\n\r\nxyz"_qs << QStringList{xyz};
        QTest::newRow("end after break") << u"abc\r\n"_qs << 0 << 0 << int(acPasteAtEnd) << xyz
                                         << u"abc\r\n\r\nxyz"_qs << QStringList{xyz};
        QTest::newRow("end of empty")
            << QString() << 0 << 0 << int(acPasteAtEnd) << xyz << u"\r\nxyz"_qs << QStringList{xyz};
        QTest::newRow("beginning") << u"abc"_qs << 2 << 0 << int(acPasteAtBeginning) << xyz
                                   << u"xyz\r\n\r\nabc"_qs << QStringList{xyz};
        QTest::newRow("beginning of empty") << QString() << 0 << 0 << int(acPasteAtBeginning) << xyz
                                            << u"xyz\r\n"_qs << QStringList{xyz};
        QTest::newRow("off replaces selection")
            << u"abc"_qs << 1 << 1 << int(acOff) << xyz << u"axyzc"_qs << QStringList{xyz};
        QTest::newRow("off, no text, deletes selection")
            << u"abc"_qs << 1 << 1 << int(acOff) << QString() << u"ac"_qs << QStringList{QString()};
        QTest::newRow("clear and paste")
            << u"abc"_qs << 0 << 0 << int(acClearAndPaste) << xyz << xyz << QStringList{xyz};
        QTest::newRow("clear, no text") << u"abc"_qs << 0 << 0 << int(acClearAndPaste) << QString()
                                        << QString() << QStringList{QString()};
        QTest::newRow("end, no play") << u"abc"_qs << 0 << 0 << int(acPasteAtEndNoPlay) << xyz
                                      << u"abc\r\n\r\nxyz"_qs << QStringList{};
        QTest::newRow("line feeds become breaks") << u"abc"_qs << 3 << 0 << int(acOff) << u"x\ny"_qs
                                                  << u"abcx\r\ny"_qs << QStringList{u"x\r\ny"_qs};
    }
    void pasteAndPlay() {
        QFETCH(QString, document);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(int, mode);
        QFETCH(QString, clip);
        QFETCH(QString, result);
        QFETCH(QStringList, spoken);
        // The mode is set through the ClipboardType setting. The next line confirms the window
        // read it back unchanged.
        Open({}, QStringLiteral("[Current]\nClipboardType=%1\n").arg(mode));
        QCOMPARE(int(F().ClipboardMode()), mode);
        if (clip.isEmpty())
            QApplication::clipboard()->clear();
        else
            QApplication::clipboard()->setText(clip);
        Memo().Lines().SetText(document);
        Memo().SetSelStart(selStart);
        Memo().SetSelLength(selLength);
        F().PasteandPlay1Click();
        // Right after the click the button is down, except in the no-play mode.
        QVERIFY(F().sbtnVCRPastePlay->Down() || mode == acPasteAtEndNoPlay);
        WaitIdle();
        QCOMPARE(Memo().Lines().Text(), result);
        QCOMPARE(Spoken(), spoken);
        QVERIFY(!F().sbtnVCRPastePlay->Down());
        // Each paste, including a delete with an empty clipboard, must be undoable.
        QVERIFY(Memo().CanUndo());
    }

    // Word highlighting maps spoken offsets onto the pasted range. 7 is "abc" plus two CR LF
    // pairs, so FSpokenStart is 7 and FRangeEnd is 7 + 3 = 10.
    void readingCoversThePastedRangeWithHighlight() {
        Open({}, QStringLiteral("[Current]\nClipboardType=2\n"), false);
        QApplication::clipboard()->setText(QStringLiteral("xyz"));
        Memo().Lines().SetText(QStringLiteral("abc"));
        F().PasteandPlay1Click();
        QVERIFY(QTest::qWaitFor([this] { return m_dir->Engine->Busy(); }, kWait));
        QCOMPARE(F().FRangeEnd, 10);
        QCOMPARE(F().FSpokenStart, 7);
        // A word event at spoken offset 0 is expected to select the memo from 7 for three
        // characters. qWait lets the events be handled before the check.
        m_dir->Engine->EmitWord(0);
        m_dir->Engine->EmitSilence(10);
        QTest::qWait(30);
        QCOMPARE(Memo().SelStart(), 7); // words are highlighted in a ClipPlay reading
        QCOMPARE(Memo().SelLength(), 3);
        // Ends the scripted text so the reading stops and WaitIdle can pass.
        m_dir->Engine->FinishText();
        WaitIdle();
    }

    // Copy1Click sets FOwnCopy, and the next paste-and-play request is dropped: no reading, no
    // edit, and the flag is cleared. Picking a clipboard mode in between does not clear it. The
    // second request then clears the memo and pastes the copied "ab", the first two characters of
    // "abc".
    void ownCopySwallowsExactlyOneRequest() {
        Open({}, QStringLiteral("[Current]\nClipboardType=2\n"));
        Memo().Lines().SetText(QStringLiteral("abc"));
        Memo().SetSelStart(0);
        Memo().SetSelLength(2);
        F().Copy1Click();
        QVERIFY(F().FOwnCopy);
        F().MnuClipboardClick(F().ClearthenPasteandPlay1); // choosing a mode keeps it
        QVERIFY(F().FOwnCopy);
        F().PasteandPlay1Click();
        QTest::qWait(30);
        QVERIFY(!F().sbtnVCRPastePlay->Down());
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("abc"));
        QVERIFY(!F().FOwnCopy);
        F().PasteandPlay1Click();
        WaitIdle();
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("ab"));
        QCOMPARE(Spoken(), QStringList{u"ab"_qs});
    }
};

LECTAVO_APP_TEST_MAIN(TestInstanceStarted)
#include "test_instancestarted.moc"
