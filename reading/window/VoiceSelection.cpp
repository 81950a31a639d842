// SPDX-License-Identifier: GPL-3.0-or-later
// Voices and faces: the current voice, the buttons that step through the voices of the current
// language, the face picture and the messages it speaks when clicked, the language menu.

#include "app/MainFormU.h"
#include "components/core/Errors.h"
#include "components/core/Logging.h"
#include "components/core/siLang.h"
#include "components/speech/TTS.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TSpeedButton.h"
#include "reading/LVUXLang.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPixmap>

namespace lectavo {

namespace {

// The two messages, chosen by the click count modulo 2. "Voice" and "NumClick" in quotes are
// placeholders; the runs of blanks belong to the text.
const QString kFaceMessages[2] = {
    QStringLiteral("Ouch! That hurt! This is \"Voice\" speaking, and I would appreciate it if you "
                   "don't click on my face again. You have clicked on my face \"NumClick\" times. "
                   "I have been talking it over with the others in here, and they don't much like "
                   "it either."),
    QStringLiteral("Ouch!  I told you before, that really hurts.  I have already asked you "
                   "\"NumClick\" times to stop clicking on my face. How would you like it if "
                   "someone kept clicking on your face?   It is bad enough that we are all "
                   "trapped inside your computer.  I will not ask you again.  Thank you very "
                   "much,"),
};

} // namespace

QString TfrmMain::FaceMessage(int faceCount, const QString &voiceName) {
    // A hand-edited negative count still picks one of the two messages.
    QString text = kFaceMessages[((faceCount % 2) + 2) % 2];
    const QString voice = QStringLiteral("\"Voice\"");
    const QString clicks = QStringLiteral("\"NumClick\"");
    qsizetype i = text.indexOf(voice);
    if (i >= 0)
        text.replace(i, voice.size(), voiceName);
    i = text.indexOf(clicks);
    if (i >= 0)
        text.replace(i, clicks.size(), QString::number(faceCount + 1));
    return text;
}

QAction *TfrmMain::LanguageMenuItem(int index) const {
    switch (index) {
    case 0:
        return USEnglish1;
    case 1:
        return French1;
    case 2:
        return Spanish1;
    case 3:
        return German1;
    default:
        return nullptr;
    }
}

// Start-up: the language and voice the settings name. An index the catalogue does not have
// falls back to the first; a language without voices fails like any bad voice lookup.
void TfrmMain::ChooseStartupLanguage() {
    TLanguageList &list = LanguageList();
    if (FLanguageIndex < 0 || FLanguageIndex >= list.Count()) {
        qCWarning(lcCatalogue) << "no language" << FLanguageIndex << "in the catalogue; using 0";
        FLanguageIndex = 0;
    }
    if (QAction *item = LanguageMenuItem(FLanguageIndex))
        item->setChecked(true);
    siLangDispatcher1->SetActiveLanguage(FLanguageIndex + 1);
    FLanguage = list.Objects(FLanguageIndex);
    if (!FLanguage->Loaded())
        FLanguage->Load();
    if (FVoiceIndex < 0 || (FVoiceIndex >= FLanguage->Count() && FLanguage->Count() > 0)) {
        qCWarning(lcCatalogue) << "no voice" << FVoiceIndex << "in" << FLanguage->Name()
                               << "; using 0";
        FVoiceIndex = 0;
    }
    if (FLanguage->Count() == 0)
        throw EError(QStringLiteral("The language \"%1\" has no voices in the catalogue \"%2\" "
                                    "(list index out of bounds (%3)).")
                         .arg(FLanguage->Name(), CatalogueFileName())
                         .arg(FVoiceIndex));
    FVoice = FLanguage->Voices(FVoiceIndex);
    ChangeVoice();
}

void TfrmMain::ChangeVoice() {
    // A reading going on is stopped here and resumed at the end.
    const bool wasReading = FReading;
    TSpeedButton *noted = nullptr;
    if (wasReading) {
        for (TSpeedButton *b :
             {sbtnVCRPlay, sbtnVCRPlaySelection, sbtnVCRPastePlay, sbtnVCRPlayBegin})
            if (b->Down())
                noted = b;
    }
    StopReadingAndWait();
    FVoice = FLanguage->Voices(FVoiceIndex);
    // The engine is released so that the new voice takes effect when it opens again. Raises
    // when the engine has no such voice; the slider and face then stay as they are.
    SilenceEngine();
    TTS1->SetModeName(FVoice->SAPIName());
    // The speed range is set without feeding the old position back into the new voice.
    const int speed = FVoice->CurrentSpeed();
    m_settingSpeedRange = true;
    AbVSlider1->SetRange(FVoice->MinSpeed(), FVoice->MaxSpeed());
    m_settingSpeedRange = false;
    AbVSlider1->SetValue(speed);
    ShowCurrentFace();
    qCDebug(lcReading) << "voice" << FVoiceIndex << FVoice->SAPIName() << FVoice->ScreenName();
    // The reading stopped above goes on with the new voice from the spoken word.
    if (wasReading) {
        if (noted)
            noted->SetDown(true);
        StartReading(PlusMemo1->SelStart(), FRangeEnd);
    }
}

void TfrmMain::ShowCurrentFace() {
    // The face picture, named for screen readers by the voice.
    const QImage &face = FVoice->Picture();
    imgFace->setPixmap(face.isNull() ? QPixmap()
                                     : QPixmap::fromImage(face.scaled(32, 32, Qt::KeepAspectRatio,
                                                                      Qt::SmoothTransformation)));
    imgFace->setAccessibleName(FVoice->ScreenName());
}

void TfrmMain::btnPreviousFaceClick() {
    if (FAsideSpeaking || !FLanguage)
        return;
    FVoiceIndex = FVoiceIndex <= 0 ? FLanguage->Count() - 1 : FVoiceIndex - 1;
    ChangeVoice();
}

void TfrmMain::btnNextFaceClick() {
    if (FAsideSpeaking || !FLanguage)
        return;
    FVoiceIndex = FVoiceIndex < FLanguage->Count() - 1 ? FVoiceIndex + 1 : 0;
    ChangeVoice();
}

void TfrmMain::imgFaceClick() {
    if (FAsideSpeaking || !FVoice)
        return;
    StopReadingAndWait();
    FAsideSpeaking = true;
    pnlVCRControls->setEnabled(false);
    const QString text = FaceMessage(FFaceCount, FVoice->ScreenName());
    try {
        ActivateSpeech();
        SpeakText(text);
    } catch (...) {
        FAsideSpeaking = false;
        pnlVCRControls->setEnabled(true);
        throw;
    }
    PumpUntil([this] { return !FAsideSpeaking || m_terminating; }, 120000, "the face message");
    // A message still speaking (the bound ran out, or the window is closing) is silenced, so
    // that its end report cannot be taken for a reading's.
    if (FAsideSpeaking)
        SilenceEngine();
    FAsideSpeaking = false;
    pnlVCRControls->setEnabled(true);
    ++FFaceCount;
}

void TfrmMain::USEnglish1Click() {
    if (siLangDispatcher1->ActiveLanguage() == 1)
        return;
    siLangDispatcher1->SetActiveLanguage(1);
    USEnglish1->setChecked(true);
    FLanguageIndex = 0;
    FVoiceIndex = 0;
    FLanguage = LanguageList().Objects(0);
    FVoice = FLanguage->Voices(0);
    ChangeVoice();
}

void TfrmMain::French1Click() {
    if (siLangDispatcher1->ActiveLanguage() == 2)
        return;
    siLangDispatcher1->SetActiveLanguage(2);
    French1->setChecked(true);
    if (LanguageList().Count() < 2)
        return;
    FLanguageIndex = 1;
    FVoiceIndex = 0;
    FLanguage = LanguageList().Objects(1);
    FVoice = FLanguage->Voices(0);
    ChangeVoice();
}

void TfrmMain::Spanish1Click() {}
void TfrmMain::German1Click() {}

} // namespace lectavo
