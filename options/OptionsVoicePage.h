// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The options dialog's voice page: a row per voice of the current language to try it out by ear,
// tune its speed and pitch, choose the engine voice it speaks with, save or reset them, and give
// it another name and face.

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lectavo {

class TAbVSlider;
class TWindowHost;
class TfrmOptions;
class TLVUXVoice;
class TSpeedButton;

// The controls of one voice row (not owned).
struct TVoiceRow {
    QLabel *Image = nullptr;
    TSpeedButton *PlayButton = nullptr;
    TAbVSlider *SpeedSlider = nullptr;
    TAbVSlider *PitchSlider = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *ResetButton = nullptr;
    QPushButton *NameButton = nullptr;
    // The engine voice it speaks with ("en-us", "flite:slt"): every engine's voices, grouped by
    // engine. Choosing one tries it out; Save keeps it in the catalogue.
    QComboBox *EngineVoice = nullptr;
};

class TOptionsVoicePage : public QWidget {
    Q_OBJECT
public:
    TOptionsVoicePage(TWindowHost &host, TfrmOptions &dialog);

    std::array<TVoiceRow, 4> FVoiceRows;
    std::array<QFrame *, 4> FacePanels{};
    QLabel *lblSpeed = nullptr;
    QLabel *lblPitch = nullptr;
    QGroupBox *grpVoicePlay = nullptr;
    TSpeedButton *sbtnOptionsPlay = nullptr;
    TSpeedButton *sbtnOptionsStop = nullptr;
    QPlainTextEdit *memOptionsTest = nullptr;
    QPushButton *btnOptionsAddWords = nullptr;
    QGroupBox *grpOptionsVoiceSettings = nullptr;
    QLineEdit *edtOptionsExcludeCharacters = nullptr;
    TAbVSlider *slbParaDelay = nullptr;

    // Asks for a voice's new name: the text entered, or nothing when the user cancelled. The
    // one-line input dialog unless a test puts an answer of its own here.
    std::function<std::optional<QString>(const QString &current)> AskName;
    // Lets the user pick a face for a voice; true when one was chosen. The open-picture dialog
    // unless a test puts its own chooser here.
    std::function<bool(TLVUXVoice &voice)> ChooseFace;

    void FormCreate();
    void FormShow();
    // First step of closing: an edited exclude text goes to the reading and the catalogue.
    void ApplyExcludeText();
    // Last step of closing: a try-out still speaking is silenced, and after a try-out the
    // engine is set back to the current voice.
    void FormClose();

    void btnPlayClick(int row);
    void sbtnOptionsStopClick();
    void btnSaveClick(int row);
    void btnResetClick(int row);
    void btnImgClick(int row);
    void btnOptionsAddWordsClick();
    void slbParaDelayValueChanged();

    // A try-out happened since the dialog was last closed.
    bool TriedOut() const { return m_triedOut; }

private:
    // Ends a try-out: the engine released, its texts' end reports not awaited.
    void SilenceTryOut();
    void ShowFace(int row, TLVUXVoice *voice);
    void NameRow(int row, const QString &voiceName);
    // The engine voice a row speaks with: the one chosen, else the catalogue's.
    QString RowEngineVoice(int row, TLVUXVoice *voice) const;

    TWindowHost &m_host;
    TfrmOptions &m_dialog;
    bool m_triedOut = false;
    // The page is putting the voices' values on the sliders.
    bool m_showing = false;
};

} // namespace lectavo
