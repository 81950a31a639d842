// Reading aloud: the play, pause and stop commands, the sentence-by-sentence walk through the
// text with the heard word highlighted and centred, and the pause between paragraphs.

#include "Errors.h"
#include "LVUXLang.h"
#include "Logging.h"
#include "MainFormU.h"
#include "SettingsFile.h"
#include "TKITTScanner.h"
#include "TSpeedButton.h"
#include "TTS.h"
#include "pmUSentences.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QThread>
#include <QTimer>

namespace lectavo {

// Each menu item is connected to the same handler as its button, so the toolbar and the menus
// share one set of reading state.
void TfrmMain::ConnectReading() {
    connect(TTS1.get(), &TTTS::OnTextDataDone, this, &TfrmMain::TTSold1TextDataDoneEvent);
    connect(TTS1.get(), &TTTS::OnWordPosition, this, &TfrmMain::TTSold1WordPositionEvent);
    connect(TimerParDelay, &QTimer::timeout, this, &TfrmMain::TimerParDelayTimer);
    // The four play buttons share btnPlayClick, which tells them apart by the button pointer
    // captured here.
    for (TSpeedButton *b : {sbtnVCRPlay, sbtnVCRPlaySelection, sbtnVCRPastePlay, sbtnVCRPlayBegin})
        connect(b, &TSpeedButton::OnClick, this, [this, b] { btnPlayClick(b); });
    connect(sbtnVCRPause, &TSpeedButton::OnClick, this, &TfrmMain::btnPauseResumeClick);
    connect(sbtnVCRStop, &TSpeedButton::OnClick, this, &TfrmMain::btnResetClick);
    connect(sbtnVCRFastForward, &TSpeedButton::OnClick, this, &TfrmMain::btnFastForwardClick);
    connect(sbtnVCRFastBackward, &TSpeedButton::OnClick, this, &TfrmMain::btnFastBackwardClick);
    connect(PlusMemo1, &TPlusMemoU::OnMouseDown, this, &TfrmMain::PlusMemo1MouseDown);

    connect(mainPlay, &QAction::triggered, this, &TfrmMain::mnuTKPlayClick);
    connect(mnuTKPlay, &QAction::triggered, this, &TfrmMain::mnuTKPlayClick);
    connect(mainPause, &QAction::triggered, this, &TfrmMain::mnuTKPauseClick);
    connect(mnuTKPause, &QAction::triggered, this, &TfrmMain::mnuTKPauseClick);
    connect(mainStop, &QAction::triggered, this, &TfrmMain::btnResetClick);
    connect(mnuTKStop, &QAction::triggered, this, &TfrmMain::btnResetClick);
    connect(mainPasteandPlay, &QAction::triggered, this, &TfrmMain::PasteandPlay1Click);
    connect(mnuTKPastePlay, &QAction::triggered, this, &TfrmMain::PasteandPlay1Click);
    connect(mainPlayfrombeginning, &QAction::triggered, this, &TfrmMain::Playfrombeginning1Click);
    connect(mnuTKPlayBegin, &QAction::triggered, this, &TfrmMain::Playfrombeginning1Click);
    connect(mainPlaySelection, &QAction::triggered, this, &TfrmMain::mainPlaySelectionClick);
    connect(mnuTKPlaySelection, &QAction::triggered, this, &TfrmMain::mainPlaySelectionClick);
    connect(mainFastforward, &QAction::triggered, this, &TfrmMain::btnFastForwardClick);
    connect(mnuTKFF, &QAction::triggered, this, &TfrmMain::btnFastForwardClick);
    connect(mainFastbackward, &QAction::triggered, this, &TfrmMain::btnFastBackwardClick);
    connect(mnuTKFB, &QAction::triggered, this, &TfrmMain::btnFastBackwardClick);
    // The menu items are not kept in step as reading starts and stops; Controls1Click copies the
    // buttons' state into them each time the menu opens.
    connect(Controls1, &QMenu::aboutToShow, this, &TfrmMain::Controls1Click);
}

// Each text handed to the engine is counted. TTSold1TextDataDoneEvent takes one off for each end
// report, and ReportDoneIfEngineIdle relies on a zero count to know that no report will come.
void TfrmMain::SpeakText(const QString &text) {
    TTS1->Speak(text);
    ++m_textsInEngine;
}

// --- Starting ---------------------------------------------------------------------------------

void TfrmMain::StartReading(int from, int to) {
    // 1. The engine, with the current voice's pitch and speed. When it cannot open, the error
    // is raised to the user; the play button goes up again so the next press can try anew.
    try {
        TTS1->SetActive(true);
        TTS1->SetPitch(FVoice->CurrentPitch());
        TTS1->SetSpeed(FVoice->CurrentSpeed());
    } catch (const EError &) {
        for (TSpeedButton *btn :
             {sbtnVCRPlay, sbtnVCRPlaySelection, sbtnVCRPastePlay, sbtnVCRPlayBegin})
            btn->SetDown(false);
        // Rethrowing skips every step below, so FReading, the range and the other buttons stay as
        // they were before the press.
        throw;
    }
    // 2.
    FSentences->FExcluded = FLanguage->Exclude();
    // 3. The spoken word is the selection, drawn in the spoken-word colours.
    PlusMemo1->SetSelBackColor(ColorFromValue(FDisplayScheme.SpokenWordColor));
    PlusMemo1->SetSelTextColor(PlusMemo1->FontColor());
    PlusMemo1->SetOptions(PlusMemo1->Options() | TPlusMemoU::pmoWindowsSelColors);
    // FinishReading turns display-only and the Windows selection colours off again.
    PlusMemo1->SetDisplayOnly(true);
    // 4.
    const int a = std::min(from, to);
    // from and to may come in either order, as from a backward selection. For from = 40 and to =
    // 10, a = 10 and b = 40, and FRangeEnd = 40 bounds the sentence walk.
    const int b = std::max(from, to);
    FRangeEnd = b;
    FSentences->SetPosition(a);
    // 5, 6. The button that started the reading stays usable, the other play buttons do not.
    FReading = true;
    sbtnVCRPause->setEnabled(true);
    sbtnVCRStop->setEnabled(true);
    for (TSpeedButton *btn :
         {sbtnVCRPlay, sbtnVCRPlaySelection, sbtnVCRPastePlay, sbtnVCRPlayBegin})
        btn->setEnabled(btn->Down());
    // 7.
    FSelectionOnly = sbtnVCRPlaySelection->Down() || sbtnVCRPastePlay->Down();
    // 8.
    KITTScanner1->SetScanColor(TKITTScanner::scRed);
    // The scanner is red while reading; FinishReading stops it and turns it green.
    KITTScanner1->SetScanning(true);
    // 9.
    FAdvanceOnDone = true;
    // 10.
    if (FSelectionOnly) {
        // A selection is spoken as one piece. FSpokenStart is the offset that word reports are
        // added to.
        FSpokenStart = a;
        QString spoken;
        FSentences->StripExcluded(
            PlusMemo1->GetTextPart(std::max(a, 0), std::min(b, PlusMemo1->CharCount())), spoken);
        qCDebug(lcReading) << "speak piece at" << a << "length" << spoken.size();
        SpeakText(spoken);
    } else {
        // Otherwise only the first sentence is spoken here; each later sentence is started from
        // the engine's end report.
        const QString text = FSentences->GetText();
        FSpokenStart = FSentences->GetStart();
        qCDebug(lcReading) << "speak sentence at" << FSpokenStart << "length" << text.size();
        SpeakText(text);
    }
}

void TfrmMain::btnPlayClick(TSpeedButton *sender) {
    // A click that released the button carrying the running reading only presses it again.
    if (!sender->Down()) {
        sender->SetDown(true);
        return;
    }
    // Play and Play from beginning both read the whole text from 0. Paste-and-play does not call
    // StartReading here; it only posts WM_CLIPBOARD_PLAY.
    if (sender == sbtnVCRPlaySelection)
        StartReading(PlusMemo1->SelStart(), PlusMemo1->SelStart() + PlusMemo1->SelLength());
    else if (sender == sbtnVCRPlay || sender == sbtnVCRPlayBegin)
        StartReading(0, PlusMemo1->CharCount());
    else if (sender == sbtnVCRPastePlay)
        PostMessage(WM_CLIPBOARD_PLAY);
}

// --- The engine's reports ---------------------------------------------------------------------

void TfrmMain::TTSold1TextDataDoneEvent() {
    // The count is kept from going below zero.
    if (m_textsInEngine > 0)
        --m_textsInEngine;
    // An end report while FAsideSpeaking is set only clears the flag; the sentence walk does not
    // move.
    if (FAsideSpeaking) {
        FAsideSpeaking = false;
        return;
    }
    // The paragraph of the sentence just spoken, compared after the walk moves to detect a
    // paragraph break.
    const int prevPar = FSentences->FEndNav->ParNumber();
    bool more = FReading && !FSelectionOnly && !m_terminating;
    if (more)
        more = FAdvanceOnDone ? FSentences->Next() : FSentences->GetEnd() < FRangeEnd;
    if (more) {
        TTS1->SetActive(true);
        // A new paragraph waits for TimerParDelay before its first sentence; within a paragraph
        // the next sentence is posted at once. m_speakNextPending marks a WM_SPEAK_NEXT in flight,
        // so ReportDoneIfEngineIdle does not fake an end report meanwhile.
        if (prevPar < FSentences->FStartNav->ParNumber()) {
            TimerParDelay->start();
        } else {
            m_speakNextPending = true;
            PostMessage(WM_SPEAK_NEXT);
        }
        // FSpokenStart is set now, before the sentence is spoken, so its word reports map into the
        // new sentence.
        FSpokenStart = FSentences->GetStart();
        FAdvanceOnDone = true;
        return;
    }
    // Stop, program termination, the end of the text and the end of the range all arrive here.
    FinishReading();
}

void TfrmMain::FinishReading() {
    sbtnVCRPlay->SetDown(false);
    sbtnVCRPlaySelection->SetDown(false);
    sbtnVCRStop->setEnabled(false);
    sbtnVCRPastePlay->setEnabled(true);
    sbtnVCRPastePlay->SetDown(false);
    sbtnVCRPlay->setEnabled(true);
    // A selection can run backwards with a negative length, hence abs(). Play Selection needs more
    // than two selected characters.
    sbtnVCRPlaySelection->setEnabled(std::abs(PlusMemo1->SelLength()) > 2);
    sbtnVCRPlayBegin->setEnabled(true);
    sbtnVCRPlayBegin->SetDown(false);
    sbtnVCRPause->setEnabled(false);
    sbtnVCRPause->SetDown(false);
    KITTScanner1->SetScanning(false);
    KITTScanner1->SetScanColor(TKITTScanner::scGreen);
    FReading = false;
    PlusMemo1->SetOptions(PlusMemo1->Options() & ~TPlusMemoU::pmoWindowsSelColors);
    PlusMemo1->SetDisplayOnly(false);
    // FKeepSelection spares the last highlighted word for one finish only and is then reset.
    if (!FKeepSelection)
        PlusMemo1->SetSelLength(0);
    FKeepSelection = false;
    PlusMemo1SelMove();
    qCDebug(lcReading) << "reading finished";
    // The action is cleared before it is carried out, so a later finish does not repeat it.
    const TAfterReadingAction action = FAfterReading;
    FAfterReading = aaNone;
    if (action == aaClose) {
        PlusMemo1->SetModified(false);
        close();
    } else if (action == aaMinimize) {
        showMinimized();
    }
}

// Speaks the sentence the walk has already moved to. FSpokenStart was set when it moved.
void TfrmMain::WMSpeakNext(TMessageEvent *) {
    m_speakNextPending = false;
    const QString text = FSentences->GetText();
    qCDebug(lcReading) << "speak sentence at" << FSentences->GetStart() << "length" << text.size();
    SpeakText(text);
}

// The timer is stopped each time, so it fires once per paragraph break. If the reading was stopped
// meanwhile, nothing is posted, and the stop path finishes the reading.
void TfrmMain::TimerParDelayTimer() {
    if (FReading && !m_terminating) {
        m_speakNextPending = true;
        PostMessage(WM_SPEAK_NEXT);
    }
    TimerParDelay->stop();
}

void TfrmMain::TTSold1WordPositionEvent(quint32 dwByteOffset) {
    // Only Play Selection leaves the selection alone. Other readings, paste-and-play included,
    // move the selection to the heard word.
    if (!FReading || sbtnVCRPlaySelection->Down())
        return;
    // Halving the byte offset gives a character index in the spoken text. SpokenToSource maps it
    // back past the excluded characters, and FSpokenStart makes it absolute. For example, offset
    // 24 gives k = 12; if SpokenToSource(12) is 14 and FSpokenStart is 300, the highlight starts
    // at 314.
    const int k = static_cast<int>(dwByteOffset / 2);
    const int p = FSentences->SpokenToSource(k) + FSpokenStart;
    PlusMemo1->SetSelStart(p);
    // The caret is now at p, so the selection spans the word found there.
    PlusMemo1->SetSelLength(static_cast<int>(PlusMemo1->WordAtCaret().size()));
    qCDebug(lcReading) << "highlight" << p << PlusMemo1->SelLength();
    CentreSpokenWord();
}

// --- Keeping the spoken word in view ------------------------------------------------------------

void TfrmMain::CentreSpokenWord() {
    const int line = (PlusMemo1->SelStartLine() + PlusMemo1->SelEndLine()) / 2;
    const int target = std::max(0, line * PlusMemo1->LineHeight() - PlusMemo1->ClientHeight() / 2);
    const int top = std::max(0, PlusMemo1->LineHeight() * (PlusMemo1->LineCount() + 1) -
                                    PlusMemo1->ClientHeight());
    SmoothScrollTo(std::min(target, top));
}

// Scrolls over about half a second: each step covers the elapsed share of 500 ms of the
// distance still to go, plus one pixel. It holds the thread meanwhile; sound does not depend on
// it, and the engine's reports wait until it returns.
void TfrmMain::SmoothScrollTo(int target) {
    QElapsedTimer clock;
    clock.start();
    int remaining = target - PlusMemo1->TopOrigin();
    qint64 last = 0;
    while (remaining != 0) {
        qint64 now = clock.elapsed();
        // Waits for the clock to move on at least 1 ms, so each step uses a fresh elapsed time.
        while (now <= last) {
            QThread::usleep(200);
            now = clock.elapsed();
        }
        const qint64 elapsed = now;
        int step;
        if (remaining > 0)
            step = static_cast<int>(std::min<qint64>(elapsed * remaining / 500 + 1, remaining));
        else
            step = static_cast<int>(std::max<qint64>(elapsed * remaining / 500 - 1, remaining));
        const int before = PlusMemo1->TopOrigin();
        PlusMemo1->SetTopOrigin(before + step);
        PlusMemo1->Update();
        remaining -= step;
        last = now;
        // The view cannot scroll past its ends: stop instead of pushing at them.
        if (PlusMemo1->TopOrigin() == before && step != 0)
            break;
    }
}

// --- Pause and stop -----------------------------------------------------------------------------

void TfrmMain::btnPauseResumeClick() {
    // The click has already toggled Down(). Audio pauses and the scanner freezes to match.
    TTS1->SetAudioPaused(sbtnVCRPause->Down());
    KITTScanner1->SetScanning(!sbtnVCRPause->Down());
}

// Runs the event loop in slices of at most 20 ms until done() holds, also sending posted events so
// queued reports and WM_SPEAK_NEXT get through. Returns false once timeoutMs has passed.
bool TfrmMain::PumpUntil(const std::function<bool()> &done, int timeoutMs, const char *what) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            qCWarning(lcReading) << "gave up waiting for" << what << "after" << timeoutMs << "ms";
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

void TfrmMain::ReportDoneIfEngineIdle() {
    const bool playing = sbtnVCRPlay->Down() || sbtnVCRPlayBegin->Down() ||
                         sbtnVCRPastePlay->Down() || sbtnVCRPlaySelection->Down();
    if (playing && m_textsInEngine == 0 && !m_speakNextPending) {
        // The paragraph pause: no text was in the engine, so no end report will follow.
        ++m_textsInEngine;
        // Queued rather than called directly, so it runs from the event loop after the caller
        // returns. The increment above balances the decrement the handler makes.
        QTimer::singleShot(0, this, &TfrmMain::TTSold1TextDataDoneEvent);
    }
}

void TfrmMain::btnResetClick() {
    if (TTS1->Active())
        TTS1->AudioReset();
    // FReading is cleared first, so the coming end report finishes the reading instead of moving
    // on. Stopping the timer keeps a paragraph pause from posting the next sentence.
    FReading = false;
    TimerParDelay->stop();
    ReportDoneIfEngineIdle();
    auto anyDown = [this] {
        return sbtnVCRPlay->Down() || sbtnVCRPlayBegin->Down() || sbtnVCRPastePlay->Down() ||
               sbtnVCRPlaySelection->Down();
    };
    // A lost end report must never freeze the window: after a generous bound, finish here.
    if (!PumpUntil([&] { return !anyDown(); }, 15000, "the end of the reading"))
        FinishReading();
}

// Stops like the Stop button but does not wait. FinishReading runs when the end report arrives.
void TfrmMain::PlusMemo1MouseDown() {
    if (!FReading)
        return;
    TTS1->AudioReset();
    FReading = false;
    TimerParDelay->stop();
    ReportDoneIfEngineIdle();
}

// --- Menu commands ------------------------------------------------------------------------------

void TfrmMain::mnuTKPlayClick() {
    // The button is pressed first because btnPlayClick takes an unpressed sender as a release and
    // returns.
    sbtnVCRPlay->SetDown(true);
    btnPlayClick(sbtnVCRPlay);
}

void TfrmMain::mnuTKPauseClick() {
    sbtnVCRPause->SetDown(!sbtnVCRPause->Down());
    btnPauseResumeClick();
}

void TfrmMain::PasteandPlay1Click() {
    sbtnVCRPastePlay->SetDown(true);
    btnPlayClick(sbtnVCRPastePlay);
}

void TfrmMain::Playfrombeginning1Click() {
    sbtnVCRPlayBegin->SetDown(true);
    btnPlayClick(sbtnVCRPlayBegin);
}

void TfrmMain::mainPlaySelectionClick() {
    sbtnVCRPlaySelection->SetDown(true);
    btnPlayClick(sbtnVCRPlaySelection);
}

void TfrmMain::Controls1Click() {
    // An item that would start a reading is disabled while its button is down.
    mainPlay->setEnabled(sbtnVCRPlay->isEnabled() && !sbtnVCRPlay->Down());
    mainPause->setEnabled(sbtnVCRPause->isEnabled());
    mainStop->setEnabled(sbtnVCRStop->isEnabled());
    mainPasteandPlay->setEnabled(sbtnVCRPastePlay->isEnabled() && !sbtnVCRPastePlay->Down());
    mainPlayfrombeginning->setEnabled(sbtnVCRPlayBegin->isEnabled() && !sbtnVCRPlayBegin->Down());
    mainPlaySelection->setEnabled(sbtnVCRPlaySelection->isEnabled() &&
                                  !sbtnVCRPlaySelection->Down());
}

} // namespace lectavo
