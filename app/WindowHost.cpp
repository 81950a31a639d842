// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of TWindowHost: what the options dialog (and any later dialog outside
// the window) may ask of it. The reading's own part (stopping, speaking aside) is in
// reading/window/ReadingController.cpp.
#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/core/Errors.h"
#include "components/speech/TTS.h"
#include "reading/LVUXLang.h"
#include "reading/pmUSentences.h"

#include <QTimer>

namespace lectavo {

void TfrmMain::SelectVoice(int row) {
    if (!FLanguage || row < 0 || row >= FLanguage->Count())
        return;
    TLVUXVoice *voice = FLanguage->Voices(row);
    if (voice != FVoice) {
        FVoiceIndex = row;
        FVoice = voice;
    }
    ChangeVoice();
}

void TfrmMain::CurrentVoiceFaceChanged() {
    if (FVoice)
        ShowCurrentFace();
}

void TfrmMain::SetExcludedCharacters(const QString &text) {
    FSentences->FExcluded = text;
}

int TfrmMain::ParagraphPause() const {
    return TimerParDelay->interval();
}

void TfrmMain::SetParagraphPause(int ms) {
    TimerParDelay->setInterval(ms);
}

TDisplayOptions TfrmMain::DisplayOptions() const {
    // The stay-on-top choice shown is the window's style as the window manager has it.
    return TDisplayOptions{FDisplayScheme, StayOnTopStyle(), FTrayIcon, FLargeButtons,
                           FAllowLargeWindow};
}

void TfrmMain::ApplyDisplay(const TDisplayOptions &options) {
    FDisplayScheme = options.Scheme;
    ApplyDisplayScheme();
    FStayOnTop = options.StayOnTop;
    SetStayOnTopStyle(options.StayOnTop);
    FTrayIcon = options.TrayIcon;
    SetLargeButtons(options.LargeButtons);
    SetAllowLargeWindow(options.AllowLargeWindow);
}

TStartupOptions TfrmMain::StartupOptions() const {
    return TStartupOptions{FHomeKind, FHomeFile, FReadOnStartup, FPromptSave, FStartupState};
}

void TfrmMain::SetStartupOptions(const TStartupOptions &options) {
    FHomeKind = options.HomeKind;
    FHomeFile = options.HomeFile;
    FReadOnStartup = options.ReadOnStartup;
    FPromptSave = options.PromptSave;
    FStartupState = options.StartupState;
}

QString TfrmMain::ProgramTitle() const {
    return TApplication::Title();
}

void TfrmMain::ShowError(const QString &text) {
    TApplication::ShowException(text);
}

} // namespace lectavo
