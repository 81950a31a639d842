// SPDX-License-Identifier: GPL-3.0-or-later
// Reading aloud: the play, pause and stop commands, the sentence-by-sentence walk through the
// text with the heard word highlighted and centred, and the pause between paragraphs.

#include "app/Application.h"
#include "app/EventWait.h"
#include "app/MainFormU.h"
#include "components/core/Errors.h"
#include "components/core/Logging.h"
#include "components/speech/EngineNames.h"
#include "components/speech/TTS.h"
#include "components/widgets/TKITTScanner.h"
#include "components/widgets/TSpeedButton.h"
#include "display/DisplayRules.h"
#include "reading/LVUXLang.h"
#include "reading/pmUSentences.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QThread>
#include <QTimer>

namespace lectavo {

void TfrmMain::ConnectReading() {
    connect(TTS1.get(), &TTTS::OnTextDataDone, this, &TfrmMain::TTSold1TextDataDoneEvent);
    connect(TTS1.get(), &TTTS::OnWordPosition, this, &TfrmMain::TTSold1WordPositionEvent);
    // espeak-ng's process ended in the middle of a text. The reading stops where it is: the
    // text's end report follows at once and finishes it, the text stays as it is, nothing
    // planned for after the reading is done, and the user is told. The next Play speaks with a
    // new engine process.
    connect(TTS1.get(), &TTTS::OnEngineStopped, this, [this](const QString &reason) {
        qCWarning(lcReading) << "the speech engine stopped:" << reason;
        FReading = false;
        FAfterReading = aaNone;
        TimerParDelay->stop();
        QTimer::singleShot(0, this, [] {
            TApplication::ShowException(
                QStringLiteral("The speech engine stopped unexpectedly; reading stopped"));
        });
    });
    connect(TimerParDelay, &QTimer::timeout, this, &TfrmMain::TimerParDelayTimer);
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
    connect(Controls1, &QMenu::aboutToShow, this, &TfrmMain::Controls1Click);
}

// The one place where texts are handed to the engine: each is counted until its end report.
void TfrmMain::SpeakText(const QString &text) {
    TTS1->Speak(text);
    ++m_textsInEngine;
}

// Speaks the navigator's current sentence; its words are highlighted from its start.
void TfrmMain::SpeakSentence() {
    const QString text = FSentences->GetText();
    FSpokenStart = FSentences->GetStart();
    qCDebug(lcReading) << "speak sentence at" << FSpokenStart << "length" << text.size();
    // A voice that plays its own sound (speech-dispatcher's) reports a word only where its
    // module reports marks: the whole sentence is shown as spoken until a word is (the sentence
    // is handed over when the one before has been heard to its end).
    if (FReading && !sbtnVCRPlaySelection->Down() && PlaysOwnSound(TTS1->ModeName())) {
        const int start = FSentences->SpokenToSource(0) + FSpokenStart;
        const int end = FSentences->SpokenToSource(static_cast<int>(text.size())) + FSpokenStart;
        PlusMemo1->SetSelStart(start);
        PlusMemo1->SetSelLength(end - start);
    }
    SpeakText(text);
}

// --- Starting ---------------------------------------------------------------------------------

void TfrmMain::RequireVoice() const {
    if (!FVoice)
        throw EError(QStringLiteral("no voice is available: start-up found none in the voice "
                                    "catalogue \"%1\". Check that the file exists and lists "
                                    "voices, then start the program again.")
                         .arg(CatalogueFileName()));
}

void TfrmMain::ActivateSpeech() {
    RequireVoice();
    TTS1->SetActive(true);
    try {
        TTS1->SetPitch(FVoice->CurrentPitch());
        TTS1->SetSpeed(FVoice->CurrentSpeed());
    } catch (const EError &e) {
        // An engine that did not open said why; the user hears the reason, not only that the
        // engine is inactive.
        const QString why = TTS1->ActivationError();
        if (why.isEmpty())
            throw;
        throw EError(QStringLiteral("%1 (%2)").arg(e.message(), why));
    }
}

void TfrmMain::ReleasePlayButtons() {
    for (TSpeedButton *btn :
         {sbtnVCRPlay, sbtnVCRPlaySelection, sbtnVCRPastePlay, sbtnVCRPlayBegin})
        btn->SetDown(false);
}

void TfrmMain::StartReading(int from, int to) {
    // The engine, with the current voice's pitch and speed. When there is no voice or the
    // engine cannot open, the error is raised to the user; the play button goes up again so the
    // next press can try anew.
    try {
        ActivateSpeech();
    } catch (const EError &) {
        ReleasePlayButtons();
        throw;
    }
    // Characters the language never speaks are left out of every sentence.
    FSentences->FExcluded = FLanguage->Exclude();
    // The spoken word is the selection, drawn in the spoken-word colours.
    PlusMemo1->SetSelBackColor(ColorFromValue(FDisplayScheme.SpokenWordColor));
    PlusMemo1->SetSelTextColor(PlusMemo1->FontColor());
    PlusMemo1->SetOptions(PlusMemo1->Options() | TPlusMemoU::pmoWindowsSelColors);
    PlusMemo1->SetDisplayOnly(true);
    // The range, in either order, and the navigator at its start.
    const int a = std::min(from, to);
    const int b = std::max(from, to);
    FRangeEnd = b;
    FSentences->SetPosition(a);
    // The button that started the reading stays usable, the other play buttons do not.
    FReading = true;
    sbtnVCRPause->setEnabled(true);
    sbtnVCRStop->setEnabled(true);
    for (TSpeedButton *btn :
         {sbtnVCRPlay, sbtnVCRPlaySelection, sbtnVCRPastePlay, sbtnVCRPlayBegin})
        btn->setEnabled(btn->Down());
    // Selection and paste-and-play read their range as one piece.
    FSelectionOnly = sbtnVCRPlaySelection->Down() || sbtnVCRPastePlay->Down();
    // The light bar runs in red while reading.
    KITTScanner1->SetScanColor(TKITTScanner::scRed);
    KITTScanner1->SetScanning(true);
    // Each end report moves on to the next sentence.
    FAdvanceOnDone = true;
    // The first text: the whole piece, or the sentence at the start of the range.
    if (FSelectionOnly) {
        FSpokenStart = a;
        QString spoken;
        FSentences->StripExcluded(
            PlusMemo1->GetTextPart(std::max(a, 0), std::min(b, PlusMemo1->CharCount())), spoken);
        qCDebug(lcReading) << "speak piece at" << a << "length" << spoken.size();
        SpeakText(spoken);
    } else {
        SpeakSentence();
    }
}

void TfrmMain::btnPlayClick(TSpeedButton *sender) {
    // A click that released the button carrying the running reading only presses it again.
    if (!sender->Down()) {
        sender->SetDown(true);
        return;
    }
    // While a document file is being read, the text on screen is about to give way.
    if (DocumentReadUnderWay()) {
        if (!FReading)
            ReleasePlayButtons();
        return;
    }
    // Every way of playing needs a voice: the user is told before anything is pasted.
    if (!FVoice) {
        ReleasePlayButtons();
        RequireVoice();
    }
    // The user's caret and selection, which the spoken-word highlight then stands in for.
    m_userSelStart = PlusMemo1->SelStart();
    m_userSelLength = PlusMemo1->SelLength();
    if (sender == sbtnVCRPlaySelection)
        StartReading(PlusMemo1->SelStart(), PlusMemo1->SelStart() + PlusMemo1->SelLength());
    else if (sender == sbtnVCRPlay || sender == sbtnVCRPlayBegin)
        StartReading(0, PlusMemo1->CharCount());
    else if (sender == sbtnVCRPastePlay)
        PostMessage(WM_CLIPBOARD_PLAY);
}

// --- The engine's reports ---------------------------------------------------------------------

void TfrmMain::TTSold1TextDataDoneEvent() {
    // The report of a text given up on when a wait ran out of time belongs to no reading.
    if (m_staleReports > 0) {
        --m_staleReports;
        return;
    }
    if (m_textsInEngine > 0)
        --m_textsInEngine;
    if (FAsideSpeaking) {
        FAsideSpeaking = false;
        return;
    }
    const int prevPar = FSentences->FEndNav->ParNumber();
    bool more = FReading && !FSelectionOnly && !m_terminating;
    if (more)
        // After a skip or a speed change the sentence now current is spoken when it starts
        // within the range, the last one too.
        more = FAdvanceOnDone ? FSentences->Next() : FSentences->GetStart() < FRangeEnd;
    if (more) {
        TTS1->SetActive(true);
        if (prevPar < FSentences->FStartNav->ParNumber()) {
            TimerParDelay->start();
        } else {
            m_speakNextPending = true;
            PostMessage(WM_SPEAK_NEXT);
        }
        FAdvanceOnDone = true;
        return;
    }
    // Play reads a long document to its end: the next part follows the last sentence of this one.
    if (FReading && !FSelectionOnly && !m_terminating && ContinueInNextPart())
        return;
    FinishReading();
}

void TfrmMain::FinishReading() {
    sbtnVCRPlay->SetDown(false);
    sbtnVCRPlaySelection->SetDown(false);
    sbtnVCRStop->setEnabled(false);
    sbtnVCRPastePlay->setEnabled(true);
    sbtnVCRPastePlay->SetDown(false);
    sbtnVCRPlay->setEnabled(true);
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
    if (!FKeepSelection)
        PlusMemo1->SetSelLength(0);
    FKeepSelection = false;
    PlusMemo1SelMove();
    qCDebug(lcReading) << "reading finished";
    const TAfterReadingAction action = FAfterReading;
    FAfterReading = aaNone;
    if (action == aaClose) {
        PlusMemo1->SetModified(false);
        close();
    } else if (action == aaMinimize) {
        showMinimized();
    }
}

void TfrmMain::WMSpeakNext(TMessageEvent *) {
    m_speakNextPending = false;
    // The sentence current now: a skip may have moved on since this message was posted.
    SpeakSentence();
}

void TfrmMain::TimerParDelayTimer() {
    if (FReading && !m_terminating) {
        m_speakNextPending = true;
        PostMessage(WM_SPEAK_NEXT);
    }
    TimerParDelay->stop();
}

void TfrmMain::TTSold1WordPositionEvent(quint32 dwByteOffset) {
    if (!FReading || sbtnVCRPlaySelection->Down())
        return;
    const int k = static_cast<int>(dwByteOffset / 2);
    const int p = FSentences->SpokenToSource(k) + FSpokenStart;
    PlusMemo1->SetSelStart(p);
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
    TTS1->SetAudioPaused(sbtnVCRPause->Down());
    KITTScanner1->SetScanning(!sbtnVCRPause->Down());
}

bool TfrmMain::PumpUntil(const std::function<bool()> &done, int timeoutMs, const char *what) {
    if (WaitUntil(done, timeoutMs))
        return true;
    qCWarning(lcReading) << "gave up waiting for" << what << "after" << timeoutMs << "ms";
    return false;
}

void TfrmMain::SilenceEngine() {
    // Whatever the engine still holds is dropped and reported done; those reports are counted
    // as stale, so they never act on a later reading.
    TTS1->SetActive(false);
    m_staleReports += m_textsInEngine;
    m_textsInEngine = 0;
    TimerParDelay->stop();
}

bool TfrmMain::PlayButtonDown() const {
    return sbtnVCRPlay->Down() || sbtnVCRPlayBegin->Down() || sbtnVCRPastePlay->Down() ||
           sbtnVCRPlaySelection->Down();
}

bool TfrmMain::ReadingUnderWay() const {
    // FReading ends at Stop, but the reading is over only once its end report has released
    // the play buttons.
    return FReading || PlayButtonDown();
}

void TfrmMain::ReportDoneIfEngineIdle() {
    if (PlayButtonDown() && m_textsInEngine == 0 && !m_speakNextPending) {
        // The paragraph pause: no text was in the engine, so no end report will follow.
        ++m_textsInEngine;
        QTimer::singleShot(0, this, &TfrmMain::TTSold1TextDataDoneEvent);
    }
}

void TfrmMain::btnResetClick() {
    if (TTS1->Active())
        TTS1->AudioReset();
    FReading = false;
    TimerParDelay->stop();
    ReportDoneIfEngineIdle();
    // A lost end report must never freeze the window: after a generous bound the engine is
    // silenced and the reading finishes here.
    if (!PumpUntil([this] { return !ReadingUnderWay(); }, 15000, "the end of the reading")) {
        SilenceEngine();
        FinishReading();
    }
}

bool TfrmMain::StopReadingAndWait() {
    if (!ReadingUnderWay())
        return true;
    // Stop waits for the reading's end and, when that wait runs out, silences the engine and
    // ends the reading itself.
    btnResetClick();
    return !ReadingUnderWay();
}

void TfrmMain::StopAside() {
    // What the engine holds is dropped; its end reports are not awaited.
    SilenceEngine();
    FAsideSpeaking = false;
}

void TfrmMain::SpeakAside(const QString &text, const TAsideVoice &voice) {
    StopReadingAndWait();
    StopAside();
    TTS1->SetModeName(voice.EngineName);
    TTS1->SetActive(true);
    if (!TTS1->Active())
        throw EError(TTS1->ActivationError().isEmpty()
                         ? QStringLiteral("The speech engine cannot be opened")
                         : TTS1->ActivationError());
    TTS1->SetPitch(voice.Pitch);
    TTS1->SetSpeed(voice.Speed);
    // An empty text would never be reported done, and the window would wait for it.
    if (text.trimmed().isEmpty())
        return;
    FAsideSpeaking = true;
    SpeakText(text);
}

void TfrmMain::UseCurrentVoiceAgain() {
    if (!FVoice)
        return;
    SilenceEngine();
    TTS1->SetModeName(FVoice->SAPIName());
}

void TfrmMain::StopForOutsideRequest() {
    // The face's message ends first; its end report, even for a discarded text, clears
    // FAsideSpeaking.
    if (FAsideSpeaking) {
        if (TTS1->Active())
            TTS1->AudioReset();
        if (!PumpUntil([this] { return !FAsideSpeaking; }, 15000, "the face message to stop")) {
            SilenceEngine();
            FAsideSpeaking = false;
        }
    }
    if (!ReadingUnderWay())
        return;
    const int selStart = m_userSelStart;
    const int selEnd = m_userSelStart + m_userSelLength;
    btnResetClick();
    // The spoken word was shown as the selection; the user's own caret and selection from
    // before the reading come back, so that what the request inserts replaces nothing spoken.
    const int n = PlusMemo1->CharCount();
    PlusMemo1->SetSelStart(std::clamp(selStart, 0, n));
    PlusMemo1->SetSelLength(std::clamp(selEnd, 0, n) - std::clamp(selStart, 0, n));
}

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

QString TfrmMain::PauseItemCaption() const {
    return sbtnVCRPause->Down() ? QStringLiteral("&Resume") : QStringLiteral("P&ause");
}

void TfrmMain::Controls1Click() {
    mainPlay->setEnabled(sbtnVCRPlay->isEnabled() && !sbtnVCRPlay->Down());
    mainPause->setEnabled(sbtnVCRPause->isEnabled());
    mainPause->setText(PauseItemCaption());
    mainStop->setEnabled(sbtnVCRStop->isEnabled());
    mainPasteandPlay->setEnabled(sbtnVCRPastePlay->isEnabled() && !sbtnVCRPastePlay->Down());
    mainPlayfrombeginning->setEnabled(sbtnVCRPlayBegin->isEnabled() && !sbtnVCRPlayBegin->Down());
    mainPlaySelection->setEnabled(sbtnVCRPlaySelection->isEnabled() &&
                                  !sbtnVCRPlaySelection->Down());
}

} // namespace lectavo
