// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/AppFixture.h"

#include "components/core/siLang.h"
#include "components/widgets/TExplorerButton.h"
#include "components/widgets/TSpeedButton.h"

#include <QAction>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// The file a run creates from nothing, with every default.
const QString kDefaultFile = QStringLiteral(
    "[Current]\nLanguage=0\nVoice=0\nParDelay=300\nClipboardType=0\n\n"
    "[Program]\nVersion=v1.10.06\nName=Lectavo 2002\nExtension=.lvps\n\n"
    "[FullScreen]\nHomeBackground=13434879\nHomeText=0\nLinks=32768\nUrls=16711680\n"
    "HomeFont=Arial\nHomeSize=10\nSpokenWord=65535\nStayOnTop=0\nHeight=480\nWidth=600\n"
    "Left=212\nTop=144\nLargeButtons=0\n\n"
    "[Display]\nTrayIcon=0\n\n"
    "[Startup]\nHomeKind=2\nHomeFile=\nHomeInternet=\nState=2\nFaceCount=0\nReadOnStartup=0\n\n"
    "[Files]\nPromptSave=0\n\n");

} // namespace

// Start-up from a program folder's settings file: the defaults when there is none, the window's
// size limit and placement, the home document, out-of-range stored values, and what the exit
// writes back.
class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With no lvPlus.ini every value is its default; Left=212 and Top=144 in kDefaultFile centre
    // the 600 by 480 window on the 1024 by 768 screen, (1024-600)/2 and (768-480)/2.
    void noSettingsFile() {
        ProgramFolder dir;
        auto form = dir.Start();
        QCOMPARE(TApplication::Title(), QStringLiteral("Lectavo 2002"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Lectavo 2002"));
        QCOMPARE(form->StatusPanel0->text(), QStringLiteral("Lectavo 2002"));
        QCOMPARE(form->OuterSize(), QSize(600, 480));
        QCOMPARE(form->pos(), QPoint(212, 144));
        QCOMPARE(form->PlusMemo1->CharCount(), 0);
        QCOMPARE(form->ClipboardMode(), acOff);
        QVERIFY(!form->FTrayIcon);
        QVERIFY(form->FSettingsLoaded);
        QCOMPARE(form->FProgramDir, dir.Path());
        QCOMPARE(form->FReadingsDir, dir.Path() + QStringLiteral("MyReadings/"));
        form.reset();
        // The whole text is compared, so section order, the blank line after each section and LF
        // line ends are all checked along with the values.
        QCOMPARE(dir.Read(QStringLiteral("lvPlus.ini")), kDefaultFile);
    }

    void controlsInStartupState() {
        ProgramFolder dir;
        auto form = dir.Start();
        QVERIFY(!form->sbtnVCRPlay->isHidden() && form->sbtnVCRPlay->isEnabled());
        QVERIFY(!form->sbtnVCRPause->isEnabled());
        QVERIFY(!form->sbtnVCRStop->isEnabled());
        QVERIFY(!form->sbtnVCRPlaySelection->isEnabled());
        QCOMPARE(form->sbtnVCRPlaySelection->y(), 153);
        QCOMPARE(form->sbtnVCRPastePlay->y(), 209);
        for (TSpeedButton *b : {form->sbtnVCRFastForward, form->sbtnVCRFastBackward,
                                form->sbtnVCRPlayBegin, form->sbtnVCRPastePlay})
            QVERIFY(b->isHidden());
        QVERIFY(form->panBottom->isHidden());
        QVERIFY(form->sbtnVCRStop->Hint().contains(QStringLiteral("[Esc]")));
        QCOMPARE(form->mainPlay->text(), QStringLiteral("&Play"));
        QCOMPARE(form->mainPause->text(), QStringLiteral("P&ause"));
        QCOMPARE(form->mnuTKPlay->text(), QStringLiteral("&Play"));
        for (QAction *a : {form->mainPlayfrombeginning, form->mainFastforward,
                           form->mainFastbackward, form->mainPasteandPlay, form->mnuTKPlayBegin,
                           form->mnuTKPastePlay, form->mnuTKFF, form->mnuTKFB})
            QVERIFY(!a->isVisible());
        // The Language submenu is hidden, yet its items still take the tick for the stored
        // language, as startupLanguageChosenOnceInRange checks.
        QVERIFY(!form->Language1->menuAction()->isVisible());
        QVERIFY(!form->RepeatFind1->isEnabled());
        // The window cannot grow past 640 by 480 and offers no maximise button;
        // windowSizeIsLimited relies on this limit.
        QCOMPARE(form->maximumSize(), QSize(640, 480));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->btnClipboard->text(),
                 QStringLiteral("OFF- Do not automatically Play clipboard"));
    }

    void windowSizeIsLimited() {
        ProgramFolder dir;
        dir.Write(QStringLiteral("lvPlus.ini"),
                  QStringLiteral("[FullScreen]\nHeight=600\nWidth=800\n"));
        auto form = dir.Start();
        // A stored 800 by 600 is cut to the 640 by 480 maximum.
        QCOMPARE(form->OuterSize(), QSize(640, 480));
        // Centring uses the size after the limit: (1024-640)/2 = 192 and (768-480)/2 = 144.
        QCOMPARE(form->pos(), QPoint((1024 - 640) / 2, (768 - 480) / 2));
    }

    // States 0 and 1 keep the stored Left and Top; state 2, and a negative state, centre the 400
    // by 300 window at ((1024-400)/2, (768-300)/2) = (312, 234).
    void placement_data() {
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QPoint>("pos");
        const QString at = QStringLiteral("[FullScreen]\nLeft=10\nTop=20\nHeight=300\nWidth=400\n");
        QTest::newRow("last position")
            << at + QStringLiteral("[Startup]\nState=0\n") << QPoint(10, 20);
        QTest::newRow("minimized uses last position")
            << at + QStringLiteral("[Startup]\nState=1\n") << QPoint(10, 20);
        QTest::newRow("centred") << at + QStringLiteral("[Startup]\nState=2\n") << QPoint(312, 234);
        QTest::newRow("negative state centres")
            << at + QStringLiteral("[Startup]\nState=-1\n") << QPoint(312, 234);
        // Without Left and Top, state 0 has no position to restore and centres instead.
        QTest::newRow("last position without Left/Top centres")
            << QStringLiteral("[FullScreen]\nHeight=300\nWidth=400\n[Startup]\nState=0\n")
            << QPoint(312, 234);
    }
    void placement() {
        QFETCH(QString, startup);
        QFETCH(QPoint, pos);
        ProgramFolder dir;
        dir.Write(QStringLiteral("lvPlus.ini"), startup);
        auto form = dir.Start();
        QCOMPARE(form->pos(), pos);
    }

    // HomeKind 0 is a blank document, 1 the text of MyReadings/HomeStart.txt and 2 the file named
    // by HomeFile; the row with kind 7 expects an empty document even though both the home text
    // and doc.txt exist.
    void homeDocument_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("homeFile"); // relative to the program folder
        QTest::addColumn<bool>("createHomeText");
        QTest::addColumn<QString>("expected"); // {dir} stands for the program folder
        QTest::newRow("blank") << 0 << QString() << true << QString();
        QTest::newRow("home text") << 1 << QString() << true << QStringLiteral("Welcome home.");
        QTest::newRow("home text missing") << 1 << QString() << false << QString();
        QTest::newRow("file") << 2 << QStringLiteral("doc.txt") << false
                              << QStringLiteral("A file.");
        // A missing home file puts an error line with its full path into the document instead of
        // stopping start-up.
        QTest::newRow("file missing") << 2 << QStringLiteral("missing.txt") << false
                                      << QStringLiteral("Error loading {dir}missing.txt");
        QTest::newRow("file default empty") << 2 << QString() << false << QString();
        QTest::newRow("unknown kind") << 7 << QStringLiteral("doc.txt") << true << QString();
    }
    void homeDocument() {
        QFETCH(int, kind);
        QFETCH(QString, homeFile);
        QFETCH(bool, createHomeText);
        QFETCH(QString, expected);
        ProgramFolder dir;
        if (createHomeText)
            dir.Write(QStringLiteral("MyReadings/HomeStart.txt"), QStringLiteral("Welcome home."));
        dir.Write(QStringLiteral("doc.txt"), QStringLiteral("A file."));
        // HomeFile is stored as an absolute path inside the folder; an empty name stays empty, so
        // the file holds "HomeFile=" with no value.
        const QString file = homeFile.isEmpty() ? QString() : dir.File(homeFile);
        dir.Write(QStringLiteral("lvPlus.ini"),
                  QStringLiteral("[Startup]\nHomeKind=%1\nHomeFile=%2\n").arg(kind).arg(file));
        auto form = dir.Start();
        // {dir} is filled in here because the folder's path is known only once the ProgramFolder
        // exists.
        expected.replace(QStringLiteral("{dir}"), dir.Path());
        QCOMPARE(form->PlusMemo1->Lines().Text(), expected);
        // Loading the home document, even the error line, leaves it unmodified.
        QVERIFY(!form->PlusMemo1->Modified());
    }

    // Hand-edited values survive a run in the normalised form: keys with blanks are other keys,
    // unknown sections stay in place, comments go, ProgramTitle is never added, carried-through
    // values are written back unchanged.
    void handWrittenFileIsNormalised() {
        ProgramFolder dir;
        dir.Write(QStringLiteral("lvPlus.ini"),
                  QStringLiteral("; my settings\r\n[Current]\r\nVoice = 3\r\nLanguage=0\r\n"
                                 "[Mine]\r\n; keep me?\r\nfoo=bar\r\n\r\n"
                                 "[FullScreen]\r\nHomeBackground=$FF\r\nStayOnTop=5\r\n"
                                 "LargeButtons=1\r\n[Display]\r\nTrayIcon=true\r\n"
                                 "[Startup]\r\nHomeInternet= http://x \r\nHomeKind=0\r\n"));
        {
            auto form = dir.Start();
            // "Voice = 3" has blanks around the '=' and so is another key, not Voice; the index
            // keeps its default 0 and both lines come back in the written file.
            QCOMPARE(form->FVoiceIndex, 0);
            // "$FF" is read as hexadecimal, 255, and written back in decimal.
            QCOMPARE(form->FDisplayScheme.Background, 255);
            // TrayIcon=true is read as false and written back as 0.
            QVERIFY(!form->FTrayIcon);
            // StayOnTop=5 counts as true and is written back as 1.
            QVERIFY(form->FStayOnTop);
            // The blanks before and after the HomeInternet value survive both the read and the
            // write.
            QCOMPARE(form->FHomeInternet, QStringLiteral(" http://x "));
        }
        // Sections already in the file keep their order, with [Mine] in place and its comment
        // dropped; within a known section the keys already present come first and the table's
        // missing keys follow in table order; [Program] and [Files], absent before, are added at
        // the end; CRLF becomes LF.
        QCOMPARE(dir.Read(QStringLiteral("lvPlus.ini")),
                 QStringLiteral(
                     "[Current]\nVoice = 3\nLanguage=0\nVoice=0\nParDelay=300\nClipboardType=0\n\n"
                     "[Mine]\nfoo=bar\n\n"
                     "[FullScreen]\nHomeBackground=255\nStayOnTop=1\nLargeButtons=0\nHomeText=0\n"
                     "Links=32768\nUrls=16711680\nHomeFont=Arial\nHomeSize=10\nSpokenWord=65535\n"
                     "Height=480\nWidth=600\nLeft=212\nTop=144\n\n"
                     "[Display]\nTrayIcon=0\n\n"
                     "[Startup]\nHomeInternet= http://x \nHomeKind=0\nHomeFile=\nState=2\n"
                     "FaceCount=0\nReadOnStartup=0\n\n"
                     "[Program]\nVersion=v1.10.06\nName=Lectavo 2002\nExtension=.lvps\n\n"
                     "[Files]\nPromptSave=0\n\n"));
    }

    // ProgramTitle from the file becomes the window title; at exit it stays first in [Program],
    // ahead of the table's keys, and appears only once.
    void programTitleFromFileIsNeverWritten() {
        ProgramFolder dir;
        dir.Write(QStringLiteral("lvPlus.ini"),
                  QStringLiteral("[Program]\nProgramTitle=My Reader\n"));
        {
            auto form = dir.Start();
            QCOMPARE(form->windowTitle(), QStringLiteral("My Reader"));
        }
        const QString after = dir.Read(QStringLiteral("lvPlus.ini"));
        QVERIFY(after.startsWith(QStringLiteral("[Program]\nProgramTitle=My Reader\nVersion=")));
        QCOMPARE(after.count(QStringLiteral("ProgramTitle")), 1);
    }

    // ClipboardType 9 is past the known modes and falls back to off, while 3 selects
    // acClearAndPaste and the button label that goes with it.
    void clipboardModeOutOfRangeFallsBackToOff() {
        ProgramFolder dir;
        dir.Write(QStringLiteral("lvPlus.ini"), QStringLiteral("[Current]\nClipboardType=9\n"));
        auto form = dir.Start();
        QCOMPARE(form->ClipboardMode(), acOff);
        dir.Write(QStringLiteral("lvPlus.ini"), QStringLiteral("[Current]\nClipboardType=3\n"));
        auto second = dir.Start();
        QCOMPARE(second->ClipboardMode(), acClearAndPaste);
        QCOMPARE(second->btnClipboard->text(),
                 QStringLiteral("ON  - Clear document, Paste and Play"));
    }

    // The stored language index is brought into the catalogue's range before its menu item is
    // ticked and the interface language is set, so all three agree.
    void startupLanguageChosenOnceInRange_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("ticked");
        QTest::newRow("first language") << 0 << 0 << QStringLiteral("USEnglish1");
        QTest::newRow("second language") << 1 << 1 << QStringLiteral("French1");
        // Stored 3 names a menu item that exists, German1, but the catalogue has no such language,
        // so the index falls back to 0 like any other out-of-range value.
        QTest::newRow("a menu item the catalogue lacks") << 3 << 0 << QStringLiteral("USEnglish1");
        QTest::newRow("past every menu item") << 9 << 0 << QStringLiteral("USEnglish1");
        QTest::newRow("negative") << -2 << 0 << QStringLiteral("USEnglish1");
    }
    void startupLanguageChosenOnceInRange() {
        QFETCH(int, stored);
        QFETCH(int, index);
        QFETCH(QString, ticked);
        ProgramFolder dir;
        ErrorCatcher errors;
        dir.Write(QStringLiteral("lvPlus.ini"),
                  QStringLiteral("[Current]\nLanguage=%1\n").arg(stored));
        auto form = dir.Start();
        QCOMPARE(errors.Messages, QStringList());
        QCOMPARE(form->FLanguageIndex, index);
        // The dispatcher counts languages from one, so index 0 is ActiveLanguage 1.
        QCOMPARE(form->siLangDispatcher1->ActiveLanguage(), index + 1);
        QStringList checked;
        for (QAction *a : {form->USEnglish1, form->French1, form->Spanish1, form->German1})
            if (a->isChecked())
                checked << a->objectName();
        // Exactly one item is ticked, so the stored item and the fallback are never both checked.
        QCOMPARE(checked, QStringList{ticked});
    }

    // A reading asked for on the command line that cannot start (no sound) is reported once,
    // and the start-up around it runs to its end: the window is sized and placed from the
    // settings, and the run's settings are written at exit.
    void commandLineReadingThatFailsLeavesStartupWhole() {
        ProgramFolder dir;
        // With NoSound set, the reading asked for by /TEXT cannot start.
        dir.NoSound = true;
        ErrorCatcher errors;
        dir.Write(QStringLiteral("lvPlus.ini"),
                  QStringLiteral("[FullScreen]\nWidth=500\nHeight=400\n[Startup]\nFaceCount=7\n"));
        auto form = dir.Start({QStringLiteral("/TEXT=Hello there.")});
        QCOMPARE(form->PlusMemo1->Lines().Text(), QStringLiteral("Hello there."));
        QVERIFY(form->FSettingsLoaded);
        QCOMPARE(form->OuterSize(), QSize(500, 400));
        QCOMPARE(form->StatusPanel0->text(), QStringLiteral("Lectavo 2002"));
        // The error is shown only after start-up, so nothing is reported yet; a zero-delay single
        // shot lets the loop run once, and after that exactly one message has arrived.
        QCOMPARE(errors.Messages, QStringList()); // shown once the window is up
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(errors.Messages.size(), 1);
        // FaceCount is changed after start-up, so reading back 8 rather than the file's 7 shows
        // the exit writes the run's values.
        form->FFaceCount = 8;
        form.reset();
        TMemIniFile ini(dir.File(QStringLiteral("lvPlus.ini")));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Startup"), QStringLiteral("FaceCount"), 0), 8);
        QCOMPARE(ini.ReadInteger(QStringLiteral("FullScreen"), QStringLiteral("Width"), 0), 500);
    }

    void unwritableSettingsFileReportsAndEnds() {
        ProgramFolder dir;
        ErrorCatcher errors;
        auto form = dir.Start();
        // A folder in the file's place makes the write fail.
        QDir(dir.Path()).mkpath(QStringLiteral("lvPlus.ini/x"));
        form.reset();
        QCOMPARE(errors.Messages.size(), 1);
        QVERIFY(errors.Messages[0].contains(QStringLiteral("lvPlus.ini")));
    }

    void exitWritesCurrentBounds() {
        ProgramFolder dir;
        {
            auto form = dir.Start();
            form->SetOuterSize(500, 400);
            form->SetOuterPos(30, 40);
            // Exit1Click ends the run and the scope end destroys the form, so the bounds set after
            // start-up are the ones the file must hold.
            form->Exit1Click();
        }
        TMemIniFile ini(dir.File(QStringLiteral("lvPlus.ini")));
        QCOMPARE(ini.ReadInteger(QStringLiteral("FullScreen"), QStringLiteral("Width"), 0), 500);
        QCOMPARE(ini.ReadInteger(QStringLiteral("FullScreen"), QStringLiteral("Height"), 0), 400);
        QCOMPARE(ini.ReadInteger(QStringLiteral("FullScreen"), QStringLiteral("Left"), 0), 30);
        QCOMPARE(ini.ReadInteger(QStringLiteral("FullScreen"), QStringLiteral("Top"), 0), 40);
    }
};

LECTAVO_APP_TEST_MAIN(TestStartup)
#include "test_startup.moc"
