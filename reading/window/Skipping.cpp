// SPDX-License-Identifier: GPL-3.0-or-later
// Skipping to the next or previous sentence, and the speed slider.

#include "app/MainFormU.h"
#include "components/core/Logging.h"
#include "components/speech/TTS.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TSpeedButton.h"
#include "reading/LVUXLang.h"
#include "reading/pmUSentences.h"

#include <QTimer>

namespace lectavo {

void TfrmMain::Skip(bool forward) {
    if (!FReading)
        FSentences->SetPosition(PlusMemo1->SelStart());
    const bool moved = forward ? FSentences->Next() : FSentences->Previous();
    if (moved) {
        ReadCurrentSentence();
        return;
    }
    // A running reading of a long document skips over the boundary of its part.
    if (!FReading || sbtnVCRPause->Down() || FSelectionOnly || !FParts.IsLong())
        return;
    if (forward && FParts.Current() + 1 < FParts.Count()) {
        // The sentence in the engine is dropped; its end report finds the part's end and goes on
        // in the next part, as at the end of its last sentence.
        TTS1->AudioReset();
        FAdvanceOnDone = true;
        TimerParDelay->stop();
        ReportDoneIfEngineIdle();
    } else if (!forward && FParts.Current() > 0) {
        // The last sentence of the part before.
        ShowPartText(FParts.Current() - 1, 0);
        FRangeEnd = PlusMemo1->CharCount();
        FSentences->SetPosition(std::max(0, PlusMemo1->CharCount() - 1));
        ReadCurrentSentence();
    }
}

// The navigator's current sentence is read from its start: while reading, the text in the
// engine is discarded and its end report speaks that sentence; while paused, the reading stops
// with that sentence selected; otherwise it is only selected.
void TfrmMain::ReadCurrentSentence() {
    if (FReading && !sbtnVCRPause->Down()) {
        TTS1->AudioReset();
        // A sentence already on its way to the engine is the one now current: let its end
        // report move on as usual instead of speaking it twice.
        if (!m_speakNextPending)
            FAdvanceOnDone = false;
        TimerParDelay->stop();
        ReportDoneIfEngineIdle();
        return;
    }
    if (sbtnVCRPause->Down()) {
        btnResetClick();
        FKeepSelection = true;
    }
    const int start = FSentences->GetStart();
    PlusMemo1->SetSelStart(start);
    PlusMemo1->SetSelLength(FSentences->GetEnd() - start);
    CentreSpokenWord();
    PlusMemo1SelMove();
}

void TfrmMain::btnFastForwardClick() {
    Skip(true);
}
void TfrmMain::btnFastBackwardClick() {
    Skip(false);
}

void TfrmMain::AbVSlider1ValueChanged() {
    if (m_settingSpeedRange || !FVoice)
        return;
    const int value = AbVSlider1->Value();
    FVoice->SetCurrentSpeed(value);
    if (!FReading)
        return;
    qCDebug(lcReading) << "speed change to" << value;
    TTS1->SetSpeed(value);
    // While a key steps the speed, the sentence starts again once, when the key is let go.
    if (AbVSlider1->KeyHeld()) {
        m_speedRestartPending = true;
        return;
    }
    // The current sentence starts again at the new speed, wherever it is in the text.
    ReadCurrentSentence();
}

void TfrmMain::AbVSlider1KeyReleased() {
    if (!m_speedRestartPending)
        return;
    m_speedRestartPending = false;
    if (FReading)
        ReadCurrentSentence();
}

} // namespace lectavo
