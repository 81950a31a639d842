// SPDX-License-Identifier: GPL-3.0-or-later
// Reading aloud through the real main window, with a scripted speech engine that the tests
// drive step by step: word positions, end reports, pauses, stops, skips, speed and voice
// changes, and the face messages.

#include "testsupport/AppFixture.h"

#include "app/SettingsFile.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TKITTScanner.h"
#include "components/widgets/TSpeedButton.h"
#include "reading/LVUXLang.h"
#include "reading/pmUSentences.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace lectavo;
using namespace lectavo::testing;

namespace {
// Counts the events of one type that reach the objects it filters.
class MessageCounter : public QObject {
public:
    explicit MessageCounter(int type) : m_type(type) {}
    int Count = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == m_type)
            ++Count;
        return false;
    }

private:
    int m_type;
};
} // namespace

class TestReading : public WindowTest {
    Q_OBJECT
private:
    void Open(const QString &text, const QString &settings = QString()) {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        if (!settings.isEmpty())
            m_dir->Write(QStringLiteral("lvPlus.ini"), settings);
        m_form = m_dir->Start();
        Memo().Lines().SetText(text);
        Memo().SetModified(false);
    }
    // Lets posted events and the engine's reports arrive.
    static void Settle(int ms = 30) { QTest::qWait(ms); }
    void Finish() {
        QVERIFY(QTest::qWaitFor([this] { return Engine().Busy(); }, kWait));
        Engine().FinishText();
        Settle();
    }
    void Click(TSpeedButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Ends the window (which writes the settings) and keeps what it wrote.
    QString m_settingsAtExit;
    void EndWindowKeepingFolder() {
        m_form.reset();
        m_settingsAtExit = m_dir->Read(QStringLiteral("lvPlus.ini"));
    }
    bool Idle() {
        return !F().FReading && !F().sbtnVCRPlay->Down() && F().sbtnVCRPlay->isEnabled() &&
               !F().sbtnVCRPause->isEnabled() && !F().sbtnVCRStop->isEnabled() &&
               !F().KITTScanner1->Scanning() && !Memo().DisplayOnly();
    }
    void WaitIdle() {
        QVERIFY(QTest::qWaitFor([this] { return Idle(); }, kWait));
    }

    // Runs a command as the event loop runs a click or a hand-off, so an error it raises reaches
    // the program's error handler.
    void RunQueued(const std::function<void()> &command) {
        QMetaObject::invokeMethod(&F(), command, Qt::QueuedConnection);
        Settle();
    }

private Q_SLOTS:
    void cleanup() { CloseWindow(); }

    // Without a sound device the engine stays inactive: the user is told, and Play can be
    // pressed again (the button does not stay down for good).
    void engineThatCannotOpen() {
        Open(QStringLiteral("Some text."));
        Engine().SetOpenFails(true);
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QCOMPARE(m_dir->Errors.size(), 1);
        QVERIFY(m_dir->Errors[0].contains(QStringLiteral("The Active property must be TRUE")));
        // The reason the engine gave is shown with it.
        QVERIFY(m_dir->Errors[0].contains(QStringLiteral("the scripted engine was told to fail")));
        QVERIFY(!F().FReading);
        QVERIFY(!F().sbtnVCRPlay->Down());
        Engine().SetOpenFails(false);
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QVERIFY(F().FReading);
        QCOMPARE(Current(), QStringLiteral("Some text."));
    }

    void playOnEmptyEditorFinishes() {
        Open(QString());
        Click(F().sbtnVCRPlay);
        QVERIFY(F().FReading);
        QCOMPARE(Current(), QString());
        Finish();
        WaitIdle();
    }

    void playReadsFromTheStartAndHighlightsHeardWords() {
        Open(QStringLiteral("Hello world. This is a test."));
        Memo().SetSelStart(20);
        Click(F().sbtnVCRPlay);
        QCOMPARE(Current(), QStringLiteral("Hello world."));
        QVERIFY(Memo().DisplayOnly());
        QVERIFY(F().KITTScanner1->Scanning());
        QCOMPARE(F().KITTScanner1->ScanColor(), TKITTScanner::scRed);
        Word(6); // byte offset 12
        QCOMPARE(Memo().SelStart(), 6);
        QCOMPARE(Memo().SelLength(), 5);
        Finish();
        QCOMPARE(Current(), QStringLiteral(" This is a test."));
        Word(1); // byte offset 2
        QCOMPARE(Memo().SelStart(), 13);
        QCOMPARE(Memo().SelLength(), 4);
        Finish();
        WaitIdle();
        QCOMPARE(Memo().SelLength(), 0);
        QCOMPARE(Memo().SelStart(), 13);
        QCOMPARE(Engine().Texts().size(), 2);
    }

    void excludedCharactersAreNotSpokenButHighlightMapsBack() {
        Open(QStringLiteral("Say <b>hello</b> now."));
        Click(F().sbtnVCRPlay);
        QCOMPARE(Current(), QStringLiteral("Say bhello/b now."));
        Word(4); // the 4th spoken character maps to just after the 4th kept one: the "<"
        QCOMPARE(Memo().SelStart(), 4);
        Word(13); // "now."
        QCOMPARE(Memo().SelStart(), 17);
        QCOMPARE(Memo().SelText(), QStringLiteral("now"));
    }

    void buttonsWhileReadingAndIdle() {
        Open(QStringLiteral("One sentence here. Another one there."));
        Click(F().sbtnVCRPlay);
        QVERIFY(F().sbtnVCRPlay->Down() && F().sbtnVCRPlay->isEnabled());
        QVERIFY(!F().sbtnVCRPlaySelection->isEnabled());
        QVERIFY(!F().sbtnVCRPlayBegin->isEnabled() && !F().sbtnVCRPastePlay->isEnabled());
        QVERIFY(F().sbtnVCRPause->isEnabled() && F().sbtnVCRStop->isEnabled());
        F().Controls1Click();
        QVERIFY(!F().mainPlay->isEnabled());
        QVERIFY(F().mainPause->isEnabled() && F().mainStop->isEnabled());
        QVERIFY(!F().mainPlaySelection->isEnabled());
        // Clicking the down Play button only presses it again.
        Click(F().sbtnVCRPlay);
        QVERIFY(F().sbtnVCRPlay->Down());
        QCOMPARE(Engine().Texts().size(), 1);
        Click(F().sbtnVCRStop);
        QVERIFY(Idle());
        F().Controls1Click();
        QVERIFY(F().mainPlay->isEnabled() && !F().mainPause->isEnabled());
        QVERIFY(!F().mainStop->isEnabled());
        QVERIFY(F().sbtnVCRPlayBegin->isEnabled() && F().sbtnVCRPastePlay->isEnabled());
    }

    void selectionReadsOnePieceWithoutHighlight_data() {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("forwards") << false;
        QTest::newRow("backwards") << true;
    }
    void selectionReadsOnePieceWithoutHighlight() {
        QFETCH(bool, backwards);
        Open(QStringLiteral("First one. Second\r\nthird part. Last."));
        if (backwards) {
            Memo().SetSelStart(30);
            Memo().SetSelLength(-19);
        } else {
            Memo().SetSelStart(11);
            Memo().SetSelLength(19);
        }
        QVERIFY(F().sbtnVCRPlaySelection->isEnabled());
        Click(F().sbtnVCRPlaySelection);
        QCOMPARE(Current(), QStringLiteral("Second\r\nthird part."));
        const int caret = Memo().SelStart();
        Word(8);
        QCOMPARE(Memo().SelStart(), caret); // no word highlight
        Finish();
        WaitIdle();
        QCOMPARE(Memo().SelStart(), caret);
        QCOMPARE(Memo().SelLength(), 0);
        QCOMPARE(Engine().Texts().size(), 1);
    }

    // The engine's process ends in the middle of a text: the reading stops there with the
    // message, the text is as it was (and not marked changed), nothing else is spoken, and the
    // next Play speaks.
    void engineStoppingStopsReadingAndNextPlaySpeaks_data() {
        QTest::addColumn<bool>("selection");
        QTest::newRow("sentence by sentence") << false;
        QTest::newRow("selection") << true;
    }
    void engineStoppingStopsReadingAndNextPlaySpeaks() {
        QFETCH(bool, selection);
        const QString text = QStringLiteral("One is here. Two is here.\r\nThree is here.");
        Open(text);
        const QString before = Memo().Lines().Text();
        TSpeedButton *play = F().sbtnVCRPlay;
        if (selection) {
            Memo().SetSelStart(0);
            Memo().SetSelLength(25);
            play = F().sbtnVCRPlaySelection;
        }
        Click(play);
        Word(4);
        QVERIFY(QTest::qWaitFor([this] { return Engine().Busy(); }, kWait));
        Engine().FailText();
        WaitIdle();
        Settle();
        QCOMPARE(m_dir->Errors, QStringList{QStringLiteral(
                                    "The speech engine stopped unexpectedly; reading stopped")});
        QCOMPARE(Memo().Lines().Text(), before);
        QVERIFY(!Memo().Modified());
        QCOMPARE(Engine().Texts().size(), 1);
        QVERIFY(!Engine().Busy());

        Memo().SetSelStart(0);
        Memo().SetSelLength(0);
        Click(F().sbtnVCRPlay);
        QCOMPARE(Current(), QStringLiteral("One is here."));
        Finish();
        QCOMPARE(Current(), QStringLiteral(" Two is here."));
        QCOMPARE(m_dir->Errors.size(), 1);
    }

    // A reading started from the command line to close the program afterwards does not close
    // it (dropping the changes) when the engine stopped: the user sees the message and keeps
    // the window and the changed text.
    void engineStoppingCancelsTheActionAfterReading() {
        Open(QStringLiteral("One is here."));
        Memo().SetModified(true);
        F().FAfterReading = aaClose;
        Click(F().sbtnVCRPlay);
        QVERIFY(QTest::qWaitFor([this] { return Engine().Busy(); }, kWait));
        Engine().FailText();
        WaitIdle();
        Settle();
        QCOMPARE(m_dir->Errors.size(), 1);
        QCOMPARE(F().FAfterReading, aaNone);
        QVERIFY(Memo().Modified());
    }

    void shortSelectionLeavesSelectionDisabled() {
        Open(QStringLiteral("abcdef"));
        Memo().SetSelStart(1);
        Memo().SetSelLength(2);
        QVERIFY(!F().sbtnVCRPlaySelection->isEnabled());
        Memo().SetSelLength(3);
        QVERIFY(F().sbtnVCRPlaySelection->isEnabled());
    }

    // Stop and a mouse press in the editor end the reading, whether a sentence is speaking or
    // the paragraph pause runs: the window is idle at once after Stop (which returns only once
    // the reading has finished), the sentence that was speaking is aborted, and nothing more
    // reaches the engine, not even when the pause would have run out.
    void stopOrMousePressEndsTheReading_data() {
        QTest::addColumn<bool>("mouse");   // a mouse press in the editor, else Stop
        QTest::addColumn<bool>("inPause"); // during the paragraph pause, else while speaking
        QTest::newRow("Stop while speaking") << false << false;
        QTest::newRow("mouse press while speaking") << true << false;
        QTest::newRow("Stop during the paragraph pause") << false << true;
        QTest::newRow("mouse press during the paragraph pause") << true << true;
    }
    void stopOrMousePressEndsTheReading() {
        QFETCH(bool, mouse);
        QFETCH(bool, inPause);
        Open(inPause ? QStringLiteral("First para.\r\nSecond para.")
                     : QStringLiteral("One. Two is here. Three is here."));
        Click(F().sbtnVCRPlay);
        QVERIFY(!Current().isEmpty());
        if (inPause) {
            Finish();
            QVERIFY(F().TimerParDelay->isActive());
        }
        if (mouse) {
            QTest::mousePress(Memo().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseRelease(Memo().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            WaitIdle();
        } else {
            F().btnResetClick(); // returns only once the reading has finished
            QVERIFY(Idle());
        }
        QCOMPARE(Engine().AbortCount(), inPause ? 0 : 1);
        Settle(400);
        QCOMPARE(Engine().Texts().size(), 1);
    }

    void stopWhileNextSentenceIsPendingSpeaksItFirst() {
        Open(QStringLiteral("One is here. Two is here. Three is here."));
        Click(F().sbtnVCRPlay);
        QVERIFY(QTest::qWaitFor([this] { return Engine().Busy(); }, kWait));
        // The second sentence, once it reaches the engine, is spoken to its end.
        connect(&Engine(), &TScriptedSpeechEngine::TextStarted, this, [this](const QString &t) {
            if (t == QStringLiteral(" Two is here."))
                QTimer::singleShot(5, this, [this] { Engine().FinishText(); });
        });
        // Stop right after the end report of the first, while WM_SPEAK_NEXT is still posted.
        connect(
            F().TTS1.get(), &TTTS::OnTextDataDone, this, [this] { F().btnResetClick(); },
            Qt::SingleShotConnection);
        Engine().FinishText();
        QVERIFY(QTest::qWaitFor([this] { return Idle(); }, kWait));
        QCOMPARE(Engine().Texts(),
                 (QStringList{QStringLiteral("One is here."), QStringLiteral(" Two is here.")}));
    }

    void paragraphPauseOnlyAfterParagraphEnds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pause");
        QTest::newRow("terminator ends paragraph")
            << QStringLiteral("First para.\r\nSecond para.") << true;
        QTest::newRow("blank line") << QStringLiteral("Heading\r\n\r\nBody text here.") << true;
        QTest::newRow("same paragraph") << QStringLiteral("One is here. Two is here.") << false;
        QTest::newRow("plain line break")
            << QStringLiteral("line two starts lower\r\nLine Three Starts Upper") << false;
    }
    void paragraphPauseOnlyAfterParagraphEnds() {
        QFETCH(QString, text);
        QFETCH(bool, pause);
        Open(text, QStringLiteral("[Current]\nParDelay=400\n"));
        Click(F().sbtnVCRPlay);
        Finish();
        QCOMPARE(F().TimerParDelay->isActive(), pause);
        if (pause) {
            QVERIFY(!Engine().Busy());
            QTRY_VERIFY_WITH_TIMEOUT(Engine().Busy(), kWait); // after ParDelay
        } else {
            QVERIFY(QTest::qWaitFor([this] { return Engine().Busy(); }, 200));
        }
        QCOMPARE(Engine().Texts().size(), 2);
    }

    // A hand-edited pause out of range is brought into range for the reading, which goes on
    // past the paragraph; the settings file keeps the value as it was written.
    void parDelayOutOfRangeStillReadsOn_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("-1") << "-1" << 0;
        QTest::newRow("most negative") << "-2147483648" << 0;
        QTest::newRow("largest") << "2147483647" << kMaxParDelay;
        QTest::newRow("just over") << QString::number(kMaxParDelay + 1) << kMaxParDelay;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("in range") << "400" << 400;
    }
    void parDelayOutOfRangeStillReadsOn() {
        QFETCH(QString, stored);
        QFETCH(int, used);
        Open(QStringLiteral("First para.\r\nSecond para.\r\nThird para."),
             QStringLiteral("[Current]\r\nParDelay=%1\r\n").arg(stored));
        QCOMPARE(F().TimerParDelay->interval(), used);
        Click(F().sbtnVCRPlay);
        Finish();
        QTRY_COMPARE_WITH_TIMEOUT(Engine().Texts().size(), 2, used + kWait);
        QVERIFY2(Current().startsWith(QStringLiteral("Second para.")), qPrintable(Current()));
        Finish();
        QTRY_COMPARE_WITH_TIMEOUT(Engine().Texts().size(), 3, used + kWait);
        Finish();
        WaitIdle();
        EndWindowKeepingFolder();
        QStringList lines = m_settingsAtExit.split(u'\n');
        for (QString &l : lines)
            l = l.trimmed();
        QVERIFY2(lines.contains(QStringLiteral("ParDelay=%1").arg(stored)),
                 qPrintable(m_settingsAtExit));
    }

    // A skip during the paragraph pause, when no text is in the engine, ends the pause and
    // speaks the sentence it skipped to.
    void skipDuringParagraphPauseSpeaksCurrentSentence() {
        Open(QStringLiteral("First para.\r\nSecond para. Third one. Fourth one."));
        Click(F().sbtnVCRPlay);
        Finish();
        QVERIFY(F().TimerParDelay->isActive());
        F().btnFastForwardClick(); // from "Second para." to " Third one."
        QCOMPARE(Current(), QStringLiteral(" Third one."));
        QVERIFY(!F().TimerParDelay->isActive());
        Finish();
        QCOMPARE(Current(), QStringLiteral(" Fourth one."));
        Finish();
        WaitIdle();
    }

    void pauseAndResume() {
        Open(QStringLiteral("One is here. Two is here."));
        Click(F().sbtnVCRPlay);
        QVERIFY(!Current().isEmpty());
        Click(F().sbtnVCRPause);
        QVERIFY(F().TTS1->AudioPaused());
        QVERIFY(!F().KITTScanner1->Scanning());
        F().mnuTKPauseClick();
        QVERIFY(!F().sbtnVCRPause->Down());
        QVERIFY(!F().TTS1->AudioPaused());
        QVERIFY(F().KITTScanner1->Scanning());
    }

    // Esc stops a reading, speaking or paused, as Stop does, whichever control has the key.
    void escapeStopsReading_data() {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("target");
        QTest::newRow("speaking, key in the editor") << false << "PlusMemo1";
        QTest::newRow("paused, key in the editor") << true << "PlusMemo1";
        QTest::newRow("speaking, key on the speed slider") << false << "AbVSlider1";
    }
    void escapeStopsReading() {
        QFETCH(bool, paused);
        QFETCH(QString, target);
        Open(QStringLiteral("One is here. Two is here. Three is here."));
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(&F()));
        Click(F().sbtnVCRPlay);
        QVERIFY(!Current().isEmpty());
        if (paused)
            Click(F().sbtnVCRPause);
        auto *w = F().findChild<QWidget *>(target);
        QVERIFY(w);
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(Idle());
        QCOMPARE(Engine().AbortCount(), 1);
        QVERIFY(!F().TTS1->AudioPaused());
        QVERIFY(m_dir->Errors.isEmpty());
    }

    // Without a reading Esc changes nothing: no reading starts or ends, the text stays.
    void escapeWithoutReading() {
        Open(QStringLiteral("One is here."));
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(&F()));
        QTest::keyClick(&Memo(), Qt::Key_Escape);
        Settle();
        QVERIFY(Idle());
        QVERIFY(Engine().Texts().isEmpty());
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("One is here."));
    }

    // The spoken word is drawn as a selection in the spoken-word colour while reading; once the
    // reading is over, however it ended, a selection is drawn in the normal colours again.
    void selectionColoursReturnAfterReading_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("read to the end") << "end";
        QTest::newRow("stopped") << "stop";
        QTest::newRow("stopped while paused") << "pause";
    }
    void selectionColoursReturnAfterReading() {
        QFETCH(QString, end);
        Open(QStringLiteral("One is here."));
        const QPalette normal = QApplication::palette(&Memo());
        Click(F().sbtnVCRPlay);
        QVERIFY(!Current().isEmpty());
        Word(0);
        QCOMPARE(Memo().palette().color(QPalette::Active, QPalette::Highlight),
                 Memo().SelBackColor());
        QVERIFY(Memo().SelBackColor() != normal.color(QPalette::Active, QPalette::Highlight));
        if (end == QLatin1String("end")) {
            Finish();
        } else {
            if (end == QLatin1String("pause"))
                Click(F().sbtnVCRPause);
            F().btnResetClick();
        }
        WaitIdle();
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            QCOMPARE(Memo().palette().color(group, QPalette::Highlight),
                     normal.color(QPalette::Active, QPalette::Highlight));
            QCOMPARE(Memo().palette().color(group, QPalette::HighlightedText),
                     normal.color(QPalette::Active, QPalette::HighlightedText));
        }
        // A selection the user makes now is drawn by the editor itself, not as the spoken word.
        Memo().SetSelStart(0);
        Memo().SetSelLength(3);
        QVERIFY(Memo().extraSelections().isEmpty());
    }

    // The Pause item of the Controls menu says "Resume" while the reading is paused, and
    // "Pause" again once it plays on.
    void controlsMenuSaysResumeWhilePaused() {
        Open(QStringLiteral("One is here. Two is here."));
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(&F()));
        const auto captionWhenOpened = [this] {
            F().Controls1->popup(F().mapToGlobal(QPoint(10, 10)));
            const QString caption = F().mainPause->text();
            F().Controls1->hide();
            return caption;
        };
        QCOMPARE(captionWhenOpened(), QStringLiteral("P&ause"));
        Click(F().sbtnVCRPlay);
        QVERIFY(!Current().isEmpty());
        QCOMPARE(captionWhenOpened(), QStringLiteral("P&ause"));
        Click(F().sbtnVCRPause);
        QCOMPARE(captionWhenOpened(), QStringLiteral("&Resume"));
        F().mainPause->trigger();
        QVERIFY(!F().sbtnVCRPause->Down());
        QCOMPARE(captionWhenOpened(), QStringLiteral("P&ause"));
        F().btnResetClick();
    }

    void closeAfterReading() {
        Open(QStringLiteral("Only one."));
        Memo().Lines().SetText(QStringLiteral("Only one sentence here."));
        QVERIFY(Memo().Modified());
        F().show();
        F().FAfterReading = aaClose;
        Click(F().sbtnVCRPlay);
        Finish();
        QTRY_VERIFY_WITH_TIMEOUT(!F().isVisible(), kWait);
        QVERIFY(!Memo().Modified());
        QCOMPARE(F().FAfterReading, aaNone);
    }

    void speedChange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sentence"); // which sentence is speaking when the slider moves
        QTest::addColumn<QStringList>("texts");
        const QString one = QStringLiteral("One is here.");
        const QString two = QStringLiteral(" Two is here.");
        QTest::newRow("first sentence")
            << QStringLiteral("One is here. Two is here.") << 0 << QStringList{one, one, two};
        // The last sentence starts again at the new speed, as any other.
        QTest::newRow("last sentence, no final break")
            << QStringLiteral("One is here. Two is here.") << 1 << QStringList{one, two, two};
        QTest::newRow("first sentence after empty paragraphs")
            << QStringLiteral("\r\n\r\nOne is here. Two is here.") << 0
            << QStringList{one, one, two};
        QTest::newRow("middle sentence")
            << QStringLiteral("Zero. One is here. Two is here.") << 1
            << QStringList{QStringLiteral("Zero."), QStringLiteral(" One is here."),
                           QStringLiteral(" One is here."), two};
    }
    void speedChange() {
        QFETCH(QString, text);
        QFETCH(int, sentence);
        QFETCH(QStringList, texts);
        Open(text);
        Click(F().sbtnVCRPlay);
        for (int i = 0; i < sentence; ++i)
            Finish();
        QVERIFY(!Current().isEmpty());
        F().AbVSlider1->SetValue(F().AbVSlider1->Value() + 20);
        QCOMPARE(F().TTS1->Speed(), static_cast<int>(F().AbVSlider1->Value()));
        QCOMPARE(F().FVoice->CurrentSpeed(), static_cast<int>(F().AbVSlider1->Value()));
        // Each remaining text is finished until the reading ends.
        for (int i = 0; i < 5 && F().FReading; ++i) {
            if (QTest::qWaitFor([this] { return Engine().Busy(); }, 300))
                Engine().FinishText();
            Settle();
        }
        WaitIdle();
        QCOMPARE(Engine().Texts(), texts);
    }

    // The speed keys step by 10 (arrows) and 50 (Page Up, Page Down), and a held key starts the
    // sentence again once, when it is let go, not at every step.
    void speedKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("change");
        QTest::newRow("Up tapped") << int(Qt::Key_Up) << 0 << 10;
        QTest::newRow("Up held for three more steps") << int(Qt::Key_Up) << 3 << 40;
        QTest::newRow("Down held") << int(Qt::Key_Down) << 2 << -30;
        QTest::newRow("Page Up tapped") << int(Qt::Key_PageUp) << 0 << 50;
    }
    void speedKeys() {
        QFETCH(int, key);
        QFETCH(int, repeats);
        QFETCH(int, change);
        Open(QStringLiteral("One is here. Two is here."));
        F().AbVSlider1->SetValue(200);
        Click(F().sbtnVCRPlay);
        Settle();
        QCOMPARE(Engine().Texts().size(), 1);
        TAbVSlider *slider = F().AbVSlider1;
        slider->setFocus();
        auto send = [slider, key](QEvent::Type type, bool autoRepeat) {
            QKeyEvent e(type, key, Qt::NoModifier, QString(), autoRepeat);
            QApplication::sendEvent(slider, &e);
        };
        send(QEvent::KeyPress, false);
        for (int i = 0; i < repeats; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        Settle();
        QCOMPARE(int(slider->Value()), 200 + change);
        QCOMPARE(F().TTS1->Speed(), 200 + change);
        QCOMPARE(Engine().Texts().size(), 1); // nothing started again while the key is held
        send(QEvent::KeyRelease, false);
        Settle();
        QCOMPARE(Engine().Texts(),
                 (QStringList{QStringLiteral("One is here."), QStringLiteral("One is here.")}));
    }

    // A skip while the next sentence is on its way to the engine: the words reported for the
    // sentence then spoken are highlighted in that sentence, not in the one before it.
    void skipWhileNextSentenceIsPendingHighlightsTheSpokenOne() {
        Open(QStringLiteral("One is here. Two is here. Three is here."));
        Click(F().sbtnVCRPlay);
        QCOMPARE(Current(), QStringLiteral("One is here."));
        connect(
            F().TTS1.get(), &TTTS::OnTextDataDone, this, [this] { F().btnFastForwardClick(); },
            Qt::SingleShotConnection);
        Engine().FinishText();
        QTRY_COMPARE_WITH_TIMEOUT(Engine().CurrentText(), QStringLiteral(" Three is here."), kWait);
        Word(1); // "Three"
        QCOMPARE(Memo().SelStart(), 26);
        QCOMPARE(Memo().SelText(), QStringLiteral("Three"));
        QCOMPARE(F().FSpokenStart, 25);
    }

    // An engine released while it speaks (as when a wait gave up and silenced it) still reports
    // the text it dropped: the reading moves on, and the count of texts in the engine stays
    // exact for the rest of the run.
    void droppedTextIsStillReported() {
        Open(QStringLiteral("One is here. Two is here."));
        Click(F().sbtnVCRPlay);
        QCOMPARE(Current(), QStringLiteral("One is here."));
        F().TTS1->SetActive(false);
        QCOMPARE(Current(), QStringLiteral(" Two is here."));
        QCOMPARE(F().TextsInEngine(), 1);
        Finish();
        WaitIdle();
        QCOMPARE(F().TextsInEngine(), 0);
        Click(F().sbtnVCRPlay);
        QCOMPARE(Current(), QStringLiteral("One is here."));
        Finish();
        Finish();
        WaitIdle();
        QCOMPARE(F().TextsInEngine(), 0);
        QCOMPARE(Engine().Texts().size(), 4);
    }

    // A skip onto the last sentence speaks it, whether or not the text ends with a break.
    void skipForwardOntoLastSentence_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("no final break") << QStringLiteral("One is here. Two is here.") << true;
        QTest::newRow("final break") << QStringLiteral("One is here. Two is here.\r\n") << true;
    }
    void skipForwardOntoLastSentence() {
        QFETCH(QString, text);
        QFETCH(bool, spoken);
        Open(text);
        Click(F().sbtnVCRPlay);
        QVERIFY(!Current().isEmpty());
        F().btnFastForwardClick();
        Settle();
        if (spoken) {
            QCOMPARE(Current(), QStringLiteral(" Two is here."));
            Finish();
        }
        WaitIdle();
        QCOMPARE(Engine().Texts().size(), spoken ? 2 : 1);
    }

    void skipWithoutReadingSelectsSentence() {
        Open(QStringLiteral("One is here. Two is here. Three."));
        Memo().SetSelStart(2);
        F().btnFastForwardClick();
        QCOMPARE(Memo().SelText(), QStringLiteral(" Two is here."));
        F().btnFastBackwardClick();
        QCOMPARE(Memo().SelText(), QStringLiteral("One is here."));
        F().btnFastBackwardClick(); // no sentence before: nothing changes
        QCOMPARE(Memo().SelText(), QStringLiteral("One is here."));
    }

    void speedChangeWhilePausedStopsWithSentenceSelected() {
        Open(QStringLiteral("One is here. Two is here. Three is here."));
        Click(F().sbtnVCRPlay);
        Finish();
        QCOMPARE(Current(), QStringLiteral(" Two is here."));
        Click(F().sbtnVCRPause);
        F().AbVSlider1->SetValue(F().AbVSlider1->Value() - 10);
        WaitIdle();
        QCOMPARE(Memo().SelText(), QStringLiteral(" Two is here."));
        QVERIFY(F().FKeepSelection);
        // The next reading leaves its selection as it is when it ends.
        Click(F().sbtnVCRPlaySelection);
        QCOMPARE(Current(), QStringLiteral(" Two is here."));
        Finish();
        WaitIdle();
        QCOMPARE(Memo().SelText(), QStringLiteral(" Two is here."));
    }

    void voiceChangeDuringSelectionReading() {
        Open(QStringLiteral("Alpha one. Beta two. Gamma three."));
        Memo().SetSelStart(0);
        Memo().SetSelLength(20);
        Click(F().sbtnVCRPlaySelection);
        QCOMPARE(Current(), QStringLiteral("Alpha one. Beta two."));
        const QString before = F().FVoice->SAPIName();
        Memo().SetSelStart(11); // as if the reading had got to "Beta"
        F().btnNextFaceClick();
        QCOMPARE(F().FVoiceIndex, 1);
        QVERIFY(F().FVoice->SAPIName() != before);
        QCOMPARE(F().TTS1->ModeName(), F().FVoice->SAPIName());
        QVERIFY(F().sbtnVCRPlaySelection->Down());
        QCOMPARE(Current(), QStringLiteral("Beta two."));
        QCOMPARE(F().AbVSlider1->Value(), F().FVoice->CurrentSpeed());
        QCOMPARE(F().AbVSlider1->Min(), F().FVoice->MinSpeed());
        QVERIFY(!F().FVoice->Modified());
    }

    void faceButtonsWrapAround() {
        Open(QString());
        const int count = F().FLanguage->Count();
        F().btnPreviousFaceClick();
        QCOMPARE(F().FVoiceIndex, count - 1);
        F().btnNextFaceClick();
        QCOMPARE(F().FVoiceIndex, 0);
    }

    void faceMessagesAlternate() {
        Open(QString());
        m_dir->Engine->SetAutoSpeak(true, 1);
        const QString name = F().FVoice->ScreenName();
        F().imgFaceClick();
        F().imgFaceClick();
        F().imgFaceClick();
        QCOMPARE(F().FFaceCount, 3);
        const QStringList texts = Engine().Texts();
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts[0], TfrmMain::FaceMessage(0, name));
        QVERIFY(texts[0].contains(QStringLiteral("This is ") + name + QStringLiteral(" speaking")));
        QVERIFY(texts[0].contains(QStringLiteral("my face 1 times")));
        QVERIFY(texts[1].startsWith(QStringLiteral("Ouch!  I told you before")));
        QVERIFY(texts[1].contains(QStringLiteral("asked you 2 times")));
        QVERIFY(texts[2].contains(QStringLiteral("my face 3 times")));
        QVERIFY(!F().FAsideSpeaking);
        QVERIFY(F().pnlVCRControls->isEnabled());
        m_form.reset();
        TMemIniFile ini(m_dir->File(QStringLiteral("lvPlus.ini")));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Startup"), QStringLiteral("FaceCount"), 0), 3);
    }

    // The window closes while the face speaks: the wait for the message ends, and the message
    // is silenced rather than left speaking with its end report to come.
    void closingDuringFaceMessageSilencesIt() {
        Open(QString());
        QTimer::singleShot(0, this, [this] {
            QVERIFY(QTest::qWaitFor([this] { return Engine().Busy(); }, kWait));
            F().close();
        });
        F().imgFaceClick(); // returns once the window is closing
        QVERIFY(!F().FAsideSpeaking);
        QVERIFY(!Engine().Busy());
        QVERIFY(!F().TTS1->Active());
        QCOMPARE(F().TextsInEngine(), 0);
        Settle(); // the dropped message's report arrives and is ignored
        QVERIFY(!F().FReading);
        QCOMPARE(F().TextsInEngine(), 0);
    }

    void faceCountCarriesAcrossRuns() {
        Open(QString(), QStringLiteral("[Startup]\nFaceCount=7\n"));
        QCOMPARE(
            TfrmMain::FaceMessage(F().FFaceCount, QStringLiteral("X")),
            TfrmMain::FaceMessage(1, QStringLiteral("X"))
                .replace(QStringLiteral("asked you 2 times"), QStringLiteral("asked you 8 times")));
    }

    // Start-up found no voice (the catalogue is missing): every command that needs one says so
    // and the window carries on.
    void commandsWithoutVoice_data() {
        QTest::addColumn<QString>("command");
        for (const char *c : {"play", "top", "selection", "clipboard button", "text hand-off",
                              "file hand-off", "clip hand-off"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void commandsWithoutVoice() {
        QFETCH(QString, command);
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        QVERIFY(QFile::remove(m_dir->File(QStringLiteral("Language/lvplusLanguage.ini"))));
        m_dir->Write(QStringLiteral("a.txt"), QStringLiteral("Text of a."));
        m_form = m_dir->Start();
        QVERIFY(F().StartupFailed());
        QVERIFY(!F().FVoice);
        Memo().Lines().SetText(QStringLiteral("Some text to read."));
        Memo().SetSelStart(0);
        Memo().SetSelLength(9);
        QApplication::clipboard()->setText(QStringLiteral("clip."));
        Settle();
        const qsizetype before = m_dir->Errors.size();
        if (command == u"play")
            RunQueued([this] { F().mnuTKPlayClick(); });
        else if (command == u"top")
            RunQueued([this] { F().Playfrombeginning1Click(); });
        else if (command == u"selection")
            RunQueued([this] { F().mainPlaySelectionClick(); });
        else if (command == u"clipboard button")
            RunQueued([this] { F().PasteandPlay1Click(); });
        else if (command == u"text hand-off")
            RunQueued([this] { F().OneInstance1InstanceStarted({u"/TEXT=Hello there."_qs}); });
        else if (command == u"file hand-off")
            RunQueued([this] { F().OneInstance1InstanceStarted({m_dir->File(u"a.txt"_qs)}); });
        else
            RunQueued([this] { F().OneInstance1InstanceStarted({u"/CLIP"_qs}); });
        QTRY_VERIFY_WITH_TIMEOUT(m_dir->Errors.size() > before, kWait);
        QVERIFY2(m_dir->Errors.last().startsWith(QStringLiteral("no voice is available: ")),
                 qPrintable(m_dir->Errors.last()));
        QVERIFY(Idle());
        for (TSpeedButton *b : {F().sbtnVCRPlay, F().sbtnVCRPlaySelection, F().sbtnVCRPastePlay,
                                F().sbtnVCRPlayBegin})
            QVERIFY(!b->Down());
        QVERIFY(Engine().Texts().isEmpty());
        // The window still works: the text can be edited.
        Memo().Lines().SetText(QStringLiteral("Edited."));
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("Edited."));
    }

    // The face speaks its message only for a completed left click on it.
    void faceSpeaksOnlyOnCompletedLeftClick_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("press");
        QTest::addColumn<bool>("releaseInside");
        QTest::addColumn<bool>("speaks");
        QTest::newRow("left click") << int(Qt::LeftButton) << true << true << true;
        QTest::newRow("right click") << int(Qt::RightButton) << true << true << false;
        QTest::newRow("middle click") << int(Qt::MiddleButton) << true << true << false;
        QTest::newRow("left press, released outside")
            << int(Qt::LeftButton) << true << false << false;
        QTest::newRow("left release alone") << int(Qt::LeftButton) << false << true << false;
    }
    void faceSpeaksOnlyOnCompletedLeftClick() {
        QFETCH(int, button);
        QFETCH(bool, press);
        QFETCH(bool, releaseInside);
        QFETCH(bool, speaks);
        Open(QString());
        Engine().SetAutoSpeak(true, 1);
        QLabel *face = F().imgFace;
        face->resize(32, 32);
        const auto b = Qt::MouseButton(button);
        if (press) {
            QTest::mousePress(face, b, {}, QPoint(5, 5));
            QVERIFY(Engine().Texts().isEmpty()); // never on the press
        }
        QTest::mouseRelease(face, b, {}, releaseInside ? QPoint(6, 6) : QPoint(60, 6));
        Settle();
        QCOMPARE(Engine().Texts().size(), speaks ? 1 : 0);
        QCOMPARE(F().FFaceCount, speaks ? 1 : 0);
    }

    // Only the left button's release in the editor makes the window look at the caret again.
    void selectionMoveOnlyOnLeftRelease_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("messages");
        QTest::newRow("left") << int(Qt::LeftButton) << 1;
        QTest::newRow("right") << int(Qt::RightButton) << 0;
        QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
    }
    void selectionMoveOnlyOnLeftRelease() {
        QFETCH(int, button);
        QFETCH(int, messages);
        Open(QStringLiteral("Some text here."));
        MessageCounter counter(WM_MEMO_SELMOVE);
        F().installEventFilter(&counter);
        const auto b = Qt::MouseButton(button);
        QTest::mousePress(Memo().viewport(), b, {}, QPoint(5, 5));
        QTest::mouseRelease(Memo().viewport(), b, {}, QPoint(5, 5));
        Settle();
        QCOMPARE(counter.Count, messages);
    }

    void readOnStartupPressesTop() {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        m_dir->Write(QStringLiteral("MyReadings/HomeStart.txt"), QStringLiteral("Read me now."));
        m_dir->Write(QStringLiteral("lvPlus.ini"),
                     QStringLiteral("[Startup]\nHomeKind=1\nReadOnStartup=1\n"));
        m_form = m_dir->Start();
        QVERIFY(F().sbtnVCRPlayBegin->Down());
        QVERIFY(F().FReading);
        QCOMPARE(Current(), QStringLiteral("Read me now."));
    }

    // A catalogue voice the engine does not have: the message names it and says why.
    void unknownCatalogueVoiceIsNamed() {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        m_dir->Write(QStringLiteral("Language/lvplusLanguage.ini"),
                     QStringLiteral("[Odd]\nExclude=<>\nNoVoices=1\nSAPIName1=xx-nowhere\n"
                                    "ScreenName1=Nobody\nDefSpeed1=170\nMinSpeed1=100\n"
                                    "MaxSpeed1=300\nCurrentSpeed1=170\nDefPitch1=50\n"
                                    "MinPitch1=0\nMaxPitch1=100\nCurrentPitch1=50\n"));
        m_form = m_dir->Start();
        const QString why = QStringLiteral(
            "The value assigned to the ModeName property is invalid: \"xx-nowhere\" is not an "
            "installed espeak-ng voice.");
        QTRY_VERIFY2_WITH_TIMEOUT(m_dir->Errors.join(u'\n').contains(why),
                                  qPrintable(m_dir->Errors.join(u'\n')), kWait);
    }

    // A catalogue voice of speech-dispatcher: where the service does not offer it, the message
    // says so and Play reads with espeak-ng's default voice; where it does, each sentence is
    // shown whole as spoken when it is handed over (a module may report no word), and a word
    // reported narrows it to the word.
    void speechDispatcherCatalogueVoice_data() {
        QTest::addColumn<bool>("offered");
        QTest::newRow("service missing") << false;
        QTest::newRow("service there") << true;
    }
    void speechDispatcherCatalogueVoice() {
        QFETCH(bool, offered);
        const QString voice = QStringLiteral("speechd:espeak-ng/English (America)");
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        if (offered)
            m_dir->Voices = QStringList{QStringLiteral("en-us"), voice};
        m_dir->Write(QStringLiteral("Language/lvplusLanguage.ini"),
                     QStringLiteral("[English]\nExclude=<>\nNoVoices=1\nSAPIName1=%1\n"
                                    "ScreenName1=Service\nDefSpeed1=170\nMinSpeed1=100\n"
                                    "MaxSpeed1=300\nCurrentSpeed1=170\nDefPitch1=50\n"
                                    "MinPitch1=0\nMaxPitch1=100\nCurrentPitch1=50\n")
                         .arg(voice));
        m_form = m_dir->Start();
        if (!offered) {
            const QString why =
                QStringLiteral("\"%1\" is not a voice speech-dispatcher offers").arg(voice);
            QTRY_VERIFY2_WITH_TIMEOUT(m_dir->Errors.join(u'\n').contains(why),
                                      qPrintable(m_dir->Errors.join(u'\n')), kWait);
        } else {
            QVERIFY2(m_dir->Errors.isEmpty(), qPrintable(m_dir->Errors.join(u'\n')));
        }
        Memo().Lines().SetText(QStringLiteral("Hello world. This is a test."));
        Memo().SetModified(false);
        Memo().SetSelStart(0);
        Click(F().sbtnVCRPlay);
        QVERIFY(F().FReading);
        QCOMPARE(Current(), QStringLiteral("Hello world."));
        QCOMPARE(Engine().CurrentSettings().Voice == voice, offered);
        if (offered) {
            QCOMPARE(Memo().SelStart(), 0);
            QCOMPARE(Memo().SelLength(), 12);
        }
        Word(6);
        QCOMPARE(Memo().SelStart(), 6);
        QCOMPARE(Memo().SelLength(), 5);
    }

    void storedLanguageIndexKeepsSettings() {
        Open(QString(), QStringLiteral("[Current]\nLanguage=1\nVoice=1\nParDelay=250\n"));
        QVERIFY(F().FSettingsLoaded);
        QCOMPARE(F().FLanguage->Name(), QStringLiteral("French"));
        QCOMPARE(F().FVoiceIndex, 1);
        QVERIFY(m_dir->Errors.isEmpty());
    }

    void startupErrorKeepsSettingsFile() {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->Write(QStringLiteral("Language/lvplusLanguage.ini"),
                     QStringLiteral("[Empty]\nNoVoices=0\n"));
        const QString settings = QStringLiteral("[Current]\nLanguage=0\nVoice=2\n\n"
                                                "[Startup]\nFaceCount=5\n\n");
        m_dir->Write(QStringLiteral("lvPlus.ini"), settings);
        m_form = m_dir->Start();
        QVERIFY(F().StartupFailed());
        QVERIFY(!F().FSettingsLoaded);
        QTRY_COMPARE(m_dir->Errors.size(), 1);
        m_form.reset();
        QCOMPARE(m_dir->Read(QStringLiteral("lvPlus.ini")), settings);
    }
};

LECTAVO_APP_TEST_MAIN(TestReading)
#include "test_reading.moc"
