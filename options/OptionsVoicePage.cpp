// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OptionsVoicePage.h"

#include "components/core/Errors.h"
#include "components/speech/TTS.h"
#include "components/speech/ui/LexiconDialog.h"
#include "components/speech/ui/VoiceChoice.h"
#include "components/widgets/ButtonImages.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TSpeedButton.h"
#include "display/DisplayRules.h"
#include "host/WindowHost.h"
#include "options/OptionsRules.h"
#include "options/frmOptionsU.h"
#include "reading/LVUXLang.h"
#include "reading/LVUXLangUI.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lectavo {

namespace {

// The names the rows have in the form, before a voice gives them its own.
const char *const kRowNames[kVoiceRows] = {"Mary", "Mike", "Sam", "Marilyn"};

// Every slider starts with the range 92 to 360. FormShow later gives each voice row the voice's
// own speed and pitch ranges, so this range stays only on the paragraph delay slider.
TAbVSlider *MakeSlider(QWidget *parent, const QColor &color, int position) {
    auto *s = new TAbVSlider(parent);
    s->SetRange(92, 360);
    s->SetValue(position);
    s->SetColor(color);
    s->setFocusPolicy(Qt::StrongFocus);
    s->setMinimumHeight(90);
    return s;
}

// A push button's caption treats '&' as a mnemonic marker, so each '&' in a voice name is doubled
// to show literally: "Tom & Jerry" becomes "Tom && Jerry" and is shown as "Tom & Jerry".
QString ButtonCaption(const QString &name) {
    QString caption = name;
    return caption.replace(u'&', QStringLiteral("&&"));
}

} // namespace

TOptionsVoicePage::TOptionsVoicePage(TWindowHost &host, TfrmOptions &dialog)
    : m_host(host), m_dialog(dialog) {
    setObjectName(QStringLiteral("tabVoiceSettings"));
    setAccessibleName(QStringLiteral("Voice Settings"));
    setAccessibleDescription(QStringLiteral("Try out, tune, save, reset and rename the voices"));
    // The default name prompt returns std::nullopt when the user cancels. btnImgClick then keeps
    // the old name, so an empty text entered and confirmed is still passed on as an answer.
    AskName = [this](const QString &current) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, QStringLiteral("Lectavo Ulvexa"),
                                  QStringLiteral("Please enter the name for this voice"),
                                  QLineEdit::Normal, current, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };
    // The default face chooser passes this page as the parent of the picture dialog. It reports
    // whether a face was chosen.
    ChooseFace = [this](TLVUXVoice &voice) { return ChooseScreenImage(voice, this); };

    auto *grid = new QGridLayout;
    lblSpeed = new QLabel(QStringLiteral("Speed"), this);
    lblPitch = new QLabel(QStringLiteral("Pitch"), this);
    // Grid row 0 holds only the Speed and Pitch headings, placed over slider columns 3 and 4.
    grid->addWidget(lblSpeed, 0, 3, Qt::AlignHCenter);
    grid->addWidget(lblPitch, 0, 4, Qt::AlignHCenter);
    // Each pass builds one voice row: a black 39x39 panel holding the face label, then the name,
    // play, speed, pitch, save, reset and engine-voice controls. Every control's object name is
    // built from the row's form name, such as "btnMaryPlay".
    for (int r = 0; r < kVoiceRows; ++r) {
        const QString base = QLatin1String(kRowNames[r]);
        TVoiceRow &row = FVoiceRows[r];
        auto *panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("pan") + base);
        panel->setFixedSize(39, 39);
        panel->setAutoFillBackground(true);
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, Qt::black);
        panel->setPalette(pal);
        FacePanels[r] = panel;
        row.Image = new QLabel(panel);
        row.Image->setObjectName(QStringLiteral("img") + base);
        // The 32x33 face label sits 3 pixels into the 39x39 panel, leaving a black border.
        // ShowFace scales pictures to the same 32x33.
        row.Image->setGeometry(3, 3, 32, 33);
        row.Image->setAlignment(Qt::AlignCenter);
        row.NameButton = new QPushButton(base, this);
        row.NameButton->setObjectName(QStringLiteral("btn") + base);
        row.PlayButton = new TSpeedButton(this);
        row.PlayButton->setObjectName(QStringLiteral("btn%1Play").arg(base));
        row.PlayButton->SetGlyph(ButtonImages::Icon(ButtonImages::biPlay));
        row.PlayButton->SetHint(QStringLiteral("Play"));
        row.PlayButton->setFocusPolicy(Qt::StrongFocus);
        row.PlayButton->setFixedSize(32, 32);
        // Both sliders start at 92, the bottom of the default range; FormShow sets their real
        // values.
        row.SpeedSlider = MakeSlider(this, Qt::red, 92);
        row.SpeedSlider->setObjectName(QStringLiteral("slb%1Speed").arg(base));
        row.PitchSlider = MakeSlider(this, QColor(0x00, 0x00, 0x80), 92);
        row.PitchSlider->setObjectName(QStringLiteral("slb%1Pitch").arg(base));
        row.SaveButton = new QPushButton(QStringLiteral("Save"), this);
        row.SaveButton->setObjectName(QStringLiteral("btn%1Save").arg(base));
        row.ResetButton = new QPushButton(QStringLiteral("Reset"), this);
        row.ResetButton->setObjectName(QStringLiteral("btn%1Reset").arg(base));
        row.EngineVoice = new QComboBox(this);
        row.EngineVoice->setObjectName(QStringLiteral("cb%1EngineVoice").arg(base));
        // Wide enough for "flite:kal16" or "en-us+f3" whatever it holds.
        row.EngineVoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row.EngineVoice->setMinimumContentsLength(12);
        // Every control of the row carries its row index as the "Tag" property, 0 to 3.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 row.Image, row.NameButton, row.PlayButton, row.SpeedSlider, row.PitchSlider,
                 row.SaveButton, row.ResetButton, row.EngineVoice})
            w->setProperty("Tag", r);
        // The row starts with the accessible names of its form name, such as "voice 1, Mary".
        // FormShow renames it after the language's voice, or "none".
        NameRow(r, base);

        // Voice rows take grid rows 1, 3, 5 and 7, leaving the even rows between them for
        // separator lines. Row 0 holds the headings.
        const int gridRow = 1 + r * 2;
        grid->addWidget(panel, gridRow, 0);
        grid->addWidget(row.NameButton, gridRow, 1);
        grid->addWidget(row.PlayButton, gridRow, 2);
        grid->addWidget(row.SpeedSlider, gridRow, 3, Qt::AlignHCenter);
        grid->addWidget(row.PitchSlider, gridRow, 4, Qt::AlignHCenter);
        grid->addWidget(row.SaveButton, gridRow, 5);
        grid->addWidget(row.ResetButton, gridRow, 6);
        grid->addWidget(row.EngineVoice, gridRow, 7);
        // Only the rows between voices get a separator spanning all 8 columns, so the last voice
        // row has none below it.
        if (r + 1 < kVoiceRows) {
            auto *line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: gray"));
            grid->addWidget(line, gridRow + 1, 0, 1, 8);
        }

        // Each lambda captures the row index r, so one handler serves all rows.
        connect(row.PlayButton, &TSpeedButton::OnClick, this, [this, r] { btnPlayClick(r); });
        // A slider the user moves (mouse, keys, a screen reader's value) tries the voice out; the
        // values the page itself puts on the sliders when it is shown do not.
        connect(row.SpeedSlider, &TAbVSlider::OnValueChanged, this, [this, r] {
            // m_showing is true only while FormShow loads values. Reset sets the sliders while it
            // is false, so the defaults are spoken.
            if (!m_showing)
                btnPlayClick(r);
        });
        connect(row.PitchSlider, &TAbVSlider::OnValueChanged, this, [this, r] {
            if (!m_showing)
                btnPlayClick(r);
        });
        // A voice the user chooses is tried out, as a slider moved is.
        connect(row.EngineVoice, &QComboBox::activated, this, [this, r] { btnPlayClick(r); });
        connect(row.SaveButton, &QPushButton::clicked, this, [this, r] { btnSaveClick(r); });
        connect(row.ResetButton, &QPushButton::clicked, this, [this, r] { btnResetClick(r); });
        connect(row.NameButton, &QPushButton::clicked, this, [this, r] { btnImgClick(r); });
    }

    grpVoicePlay = new QGroupBox(QStringLiteral(" Try it out  "), this);
    grpVoicePlay->setObjectName(QStringLiteral("grpVoicePlay"));
    sbtnOptionsPlay = new TSpeedButton(grpVoicePlay);
    sbtnOptionsPlay->setObjectName(QStringLiteral("sbtnOptionsPlay"));
    sbtnOptionsPlay->SetGlyph(ButtonImages::Icon(ButtonImages::biPlay));
    sbtnOptionsPlay->SetHint(QStringLiteral("Play"));
    sbtnOptionsPlay->setAccessibleName(QStringLiteral("Play the test text"));
    sbtnOptionsPlay->setAccessibleDescription(
        QStringLiteral("Speaks the test text with the first voice and its sliders"));
    sbtnOptionsPlay->setFocusPolicy(Qt::StrongFocus);
    sbtnOptionsPlay->setFixedSize(32, 32);
    // The strip's Play button is tagged as row 0, the same row its click speaks with.
    sbtnOptionsPlay->setProperty("Tag", 0);
    sbtnOptionsStop = new TSpeedButton(grpVoicePlay);
    sbtnOptionsStop->setObjectName(QStringLiteral("sbtnOptionsStop"));
    sbtnOptionsStop->SetGlyph(ButtonImages::Icon(ButtonImages::biStop));
    sbtnOptionsStop->SetHint(QStringLiteral("Stop"));
    sbtnOptionsStop->setAccessibleName(QStringLiteral("Stop the test text"));
    sbtnOptionsStop->setAccessibleDescription(QStringLiteral("Stops the try-out"));
    sbtnOptionsStop->setFocusPolicy(Qt::StrongFocus);
    sbtnOptionsStop->setFixedSize(32, 32);
    memOptionsTest = new QPlainTextEdit(grpVoicePlay);
    memOptionsTest->setObjectName(QStringLiteral("memOptionsTest"));
    memOptionsTest->setPlainText(
        QStringLiteral("This is a test of voice settings.\n\nYou may type in your own text here."));
    memOptionsTest->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With Tab moving focus instead of inserting a tab, keyboard users can leave the test text.
    memOptionsTest->setTabChangesFocus(true);
    memOptionsTest->setAccessibleName(QStringLiteral("Test text"));
    memOptionsTest->setAccessibleDescription(
        QStringLiteral("The text every try-out speaks; you may type your own"));
    memOptionsTest->setFixedHeight(70);
    btnOptionsAddWords = new QPushButton(QStringLiteral("Add your own words"), grpVoicePlay);
    btnOptionsAddWords->setObjectName(QStringLiteral("btnOptionsAddWords"));
    btnOptionsAddWords->setAccessibleDescription(
        QStringLiteral("Opens the list of words with the way to say them"));
    connect(sbtnOptionsPlay, &TSpeedButton::OnClick, this, [this] { btnPlayClick(0); });
    connect(sbtnOptionsStop, &TSpeedButton::OnClick, this,
            &TOptionsVoicePage::sbtnOptionsStopClick);
    connect(btnOptionsAddWords, &QPushButton::clicked, this,
            &TOptionsVoicePage::btnOptionsAddWordsClick);
    auto *playLayout = new QHBoxLayout(grpVoicePlay);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(sbtnOptionsPlay);
    buttons->addWidget(sbtnOptionsStop);
    buttons->addStretch(1);
    playLayout->addLayout(buttons);
    playLayout->addWidget(memOptionsTest, 1);
    playLayout->addWidget(btnOptionsAddWords);

    grpOptionsVoiceSettings = new QGroupBox(QStringLiteral(" Settings "), this);
    grpOptionsVoiceSettings->setObjectName(QStringLiteral("grpOptionsVoiceSettings"));
    auto *lblOptionsExcludeCharacters =
        new QLabel(QStringLiteral("Exclude characters"), grpOptionsVoiceSettings);
    // The exclude field starts with a placeholder set of characters; FormShow replaces it with the
    // current language's set.
    edtOptionsExcludeCharacters = new QLineEdit(QStringLiteral("><)(."), grpOptionsVoiceSettings);
    edtOptionsExcludeCharacters->setObjectName(QStringLiteral("edtOptionsExcludeCharacters"));
    lblOptionsExcludeCharacters->setBuddy(edtOptionsExcludeCharacters);
    edtOptionsExcludeCharacters->setAccessibleName(QStringLiteral("Exclude characters"));
    edtOptionsExcludeCharacters->setAccessibleDescription(
        QStringLiteral("Characters that are never spoken in this language"));
    auto *lblExcludeCharacters =
        new QLabel(QStringLiteral("Adjust the delay between paragraphs when reading"),
                   grpOptionsVoiceSettings);
    lblExcludeCharacters->setWordWrap(true);
    // The paragraph delay slider starts at 150 on the shared 92 to 360 range. FormShow sets it to
    // the host's current pause.
    slbParaDelay = MakeSlider(grpOptionsVoiceSettings, Qt::yellow, 150);
    slbParaDelay->setObjectName(QStringLiteral("slbParaDelay"));
    slbParaDelay->setAccessibleName(QStringLiteral("Paragraph delay"));
    slbParaDelay->setAccessibleDescription(
        QStringLiteral("The pause between paragraphs when reading, in milliseconds"));
    // Every value change is handed to the host at once, not held until the dialog closes.
    connect(slbParaDelay, &TAbVSlider::OnValueChanged, this,
            &TOptionsVoicePage::slbParaDelayValueChanged);
    auto *settingsLayout = new QGridLayout(grpOptionsVoiceSettings);
    settingsLayout->addWidget(lblOptionsExcludeCharacters, 0, 0);
    settingsLayout->addWidget(edtOptionsExcludeCharacters, 1, 0);
    settingsLayout->addWidget(lblExcludeCharacters, 2, 0);
    // The delay slider spans all three grid rows of the settings column on the right.
    settingsLayout->addWidget(slbParaDelay, 0, 1, 3, 1);

    // The page stacks three parts from top to bottom: the voice grid, the try-out strip and the
    // settings box.
    auto *page = new QVBoxLayout(this);
    page->addLayout(grid);
    page->addWidget(grpVoicePlay);
    page->addWidget(grpOptionsVoiceSettings);
}

void TOptionsVoicePage::NameRow(int row, const QString &voiceName) {
    // Named by row number and voice, so that rows of voices with the same name stay apart.
    const QString who = QStringLiteral("voice %1, %2").arg(row + 1).arg(voiceName);
    const TVoiceRow &r = FVoiceRows[row];
    r.Image->setAccessibleName(QStringLiteral("Face of ") + who);
    r.Image->setAccessibleDescription(QStringLiteral("The picture of this voice"));
    r.NameButton->setAccessibleName(QStringLiteral("Name and face of ") + who);
    r.NameButton->setAccessibleDescription(
        QStringLiteral("Choose a picture and a name for this voice"));
    r.PlayButton->setAccessibleName(QStringLiteral("Play ") + who);
    r.PlayButton->setAccessibleDescription(
        QStringLiteral("Speaks the test text with this row's speed and pitch"));
    r.SpeedSlider->setAccessibleName(QStringLiteral("Speed of ") + who);
    r.SpeedSlider->setAccessibleDescription(
        QStringLiteral("Moving it speaks the test text at the new speed"));
    r.PitchSlider->setAccessibleName(QStringLiteral("Pitch of ") + who);
    r.PitchSlider->setAccessibleDescription(
        QStringLiteral("Moving it speaks the test text at the new pitch"));
    r.SaveButton->setAccessibleName(QStringLiteral("Save ") + who);
    r.SaveButton->setAccessibleDescription(
        QStringLiteral("Keeps this speed and pitch and makes it the current voice"));
    r.ResetButton->setAccessibleName(QStringLiteral("Reset ") + who);
    r.ResetButton->setAccessibleDescription(
        QStringLiteral("Sets the sliders back to the voice's defaults"));
    r.EngineVoice->setAccessibleName(QStringLiteral("Engine voice of ") + who);
    r.EngineVoice->setAccessibleDescription(
        QStringLiteral("The speech engine's voice this voice speaks with, from every engine, "
                       "grouped by engine; Save keeps it"));
}

// An empty choice, such as an empty combo box, falls back to the engine voice stored with the
// voice.
QString TOptionsVoicePage::RowEngineVoice(int row, TLVUXVoice *voice) const {
    const QString chosen = ChosenVoice(FVoiceRows[row].EngineVoice);
    return chosen.isEmpty() ? voice->SAPIName() : chosen;
}

void TOptionsVoicePage::FormCreate() {
    // The settings box and the word list button are hidden on this page from the dialog's creation
    // on. ApplyExcludeText still reads the exclude field at close.
    grpOptionsVoiceSettings->hide();
    btnOptionsAddWords->hide();
}

void TOptionsVoicePage::ShowFace(int row, TLVUXVoice *voice) {
    const QImage &face = voice->Picture();
    // A voice without a picture clears the label. Otherwise the picture is scaled into 32x33,
    // keeping its aspect ratio, so a 64x64 face becomes 32x32.
    FVoiceRows[row].Image->setPixmap(
        face.isNull() ? QPixmap()
                      : QPixmap::fromImage(
                            face.scaled(32, 33, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TOptionsVoicePage::FormShow() {
    // The sliders take the voices' values without trying them out: the dialog opens silently.
    m_showing = true;
    // values is indexed by row number; each entry says whether the language has a voice there and
    // gives its ranges, current values and name.
    const QList<TVoiceRowValues> values = VoiceRowsOf(m_host.Language());
    // Every engine's voices, asked once for all rows.
    QStringList engineVoices;
    // The engine's voice list is fetched only when the first row with a voice is reached. If no
    // row has a voice, the engine is never asked.
    bool asked = false;
    for (int r = 0; r < kVoiceRows; ++r) {
        const TVoiceRow &row = FVoiceRows[r];
        const TVoiceRowValues &v = values[r];
        const bool has = v.HasVoice;
        // A row without a voice hides its face, name and engine choice and disables the rest, so
        // its play, save and reset handlers are not reached from the UI.
        row.Image->setVisible(has);
        row.NameButton->setVisible(has);
        row.EngineVoice->setVisible(has);
        for (QWidget *w :
             std::initializer_list<QWidget *>{row.PlayButton, row.SpeedSlider, row.PitchSlider,
                                              row.SaveButton, row.ResetButton, row.EngineVoice})
            w->setEnabled(has);
        if (!has) {
            NameRow(r, QStringLiteral("none"));
            continue;
        }
        if (!asked) {
            engineVoices = m_host.Speech().VoiceNames();
            asked = true;
        }
        FillVoiceChoice(row.EngineVoice, engineVoices, m_host.Language()->Voices(r)->SAPIName());
        ShowFace(r, m_host.Language()->Voices(r));
        // The range is set before the value, so the value is placed on the voice's own scale
        // rather than on the default 92 to 360.
        row.SpeedSlider->SetRange(v.MinSpeed, v.MaxSpeed);
        row.SpeedSlider->SetValue(v.Speed);
        row.PitchSlider->SetRange(v.MinPitch, v.MaxPitch);
        row.PitchSlider->SetValue(v.Pitch);
        row.NameButton->setText(ButtonCaption(v.Name));
        NameRow(r, v.Name);
    }
    // From here on, slider changes are user changes again. The paragraph delay slider below still
    // reports its new value to the host.
    m_showing = false;
    edtOptionsExcludeCharacters->setText(m_host.Language() ? m_host.Language()->Exclude()
                                                           : QString());
    // Clearing the modified flag after loading means ApplyExcludeText only acts on text the user
    // typed during this showing.
    edtOptionsExcludeCharacters->setModified(false);
    // The test text takes the reading display's background and text colours, so it looks like the
    // main window's text.
    QPalette pal = memOptionsTest->palette();
    const TDisplayScheme scheme = m_host.DisplayOptions().Scheme;
    pal.setColor(QPalette::Base, ColorFromValue(scheme.Background));
    pal.setColor(QPalette::Text, ColorFromValue(scheme.TextFont.Color));
    memOptionsTest->setPalette(pal);
    slbParaDelay->SetValue(m_host.ParagraphPause());
}

void TOptionsVoicePage::SilenceTryOut() {
    m_host.StopAside();
}

void TOptionsVoicePage::btnPlayClick(int row) {
    TLVUXLanguage *language = m_host.Language();
    // The row is checked against the language's voice count, and nothing is done without a
    // language, as in the save, reset and face handlers.
    if (!language || row < 0 || row >= language->Count())
        return;
    TLVUXVoice *voice = language->Voices(row);
    // From here the engine may hold the voice tried, which closing the dialog undoes.
    m_triedOut = true;
    try {
        // The try-out speaks with the sliders' values and the chosen engine voice. Nothing is
        // stored in the voice until Save.
        m_host.SpeakAside(memOptionsTest->toPlainText(),
                          TAsideVoice{RowEngineVoice(row, voice),
                                      FVoiceRows[row].PitchSlider->Value(),
                                      FVoiceRows[row].SpeedSlider->Value()});
    } catch (const EError &e) {
        m_host.ShowError(e.message());
    }
}

void TOptionsVoicePage::sbtnOptionsStopClick() {
    SilenceTryOut();
}

void TOptionsVoicePage::btnSaveClick(int row) {
    TLVUXLanguage *language = m_host.Language();
    if (!language || row < 0 || row >= language->Count())
        return;
    TLVUXVoice *voice = language->Voices(row);
    // Save copies the row's values into the voice, including the chosen engine voice, before the
    // host switches to that voice.
    voice->SetCurrentSpeed(FVoiceRows[row].SpeedSlider->Value());
    voice->SetCurrentPitch(FVoiceRows[row].PitchSlider->Value());
    voice->SetSAPIName(RowEngineVoice(row, voice));
    // A try-out still speaking ends here: the voice change releases the engine, and the
    // try-out's end would never be reported.
    if (m_host.SpeakingAside())
        SilenceTryOut();
    try {
        // Selecting the voice makes this row the current voice. An EError from it is shown to the
        // user instead of escaping the click handler.
        m_host.SelectVoice(row);
    } catch (const EError &e) {
        m_host.ShowError(e.message());
    }
}

void TOptionsVoicePage::btnResetClick(int row) {
    TLVUXLanguage *language = m_host.Language();
    if (!language || row < 0 || row >= language->Count())
        return;
    TLVUXVoice *voice = language->Voices(row);
    // The main window's reading is stopped and waited for before the try-out is silenced, so no
    // speech overlaps the defaults about to be spoken.
    m_host.StopReadingAndWait();
    SilenceTryOut();
    // The engine voice goes back to the one kept in the catalogue; each slider that moves speaks
    // the test text, so the defaults are heard.
    FillVoiceChoice(FVoiceRows[row].EngineVoice, m_host.Speech().VoiceNames(), voice->SAPIName());
    // Setting the defaults only moves the sliders. The voice keeps its current values until Save,
    // and FormClose restores the voice that was current before.
    FVoiceRows[row].SpeedSlider->SetValue(voice->DefSpeed());
    FVoiceRows[row].PitchSlider->SetValue(voice->DefPitch());
}

void TOptionsVoicePage::btnImgClick(int row) {
    TLVUXLanguage *language = m_host.Language();
    if (!language || row < 0 || row >= language->Count())
        return;
    TLVUXVoice *voice = language->Voices(row);
    try {
        // Choosing a face comes first. An error from the chooser is shown, and the name prompt
        // follows anyway.
        if (ChooseFace && ChooseFace(*voice)) {
            ShowFace(row, voice);
            // The host is told when the voice changed is the current one, so its own display of
            // that voice can follow.
            if (voice == m_host.CurrentVoice())
                m_host.CurrentVoiceFaceChanged();
        }
    } catch (const EError &e) {
        m_host.ShowError(e.message());
    }
    const QString old = voice->ScreenName();
    const std::optional<QString> typed = AskName ? AskName(old) : std::nullopt;
    // A cancelled prompt keeps the old name. Otherwise the typed text goes through
    // StorableVoiceName together with the old name.
    const QString name = typed ? StorableVoiceName(*typed, old) : old;
    // The name is set and shown even when it is unchanged. The accessible names follow it, and the
    // host is told again for the current voice.
    voice->SetScreenName(name);
    FVoiceRows[row].NameButton->setText(ButtonCaption(name));
    NameRow(row, name);
    if (voice == m_host.CurrentVoice())
        m_host.CurrentVoiceFaceChanged();
}

void TOptionsVoicePage::btnOptionsAddWordsClick() {
    // Speech is made active before the lexicon dialog opens. The dialog gets the options dialog as
    // its parent.
    m_host.Speech().SetActive(true);
    TLexiconDialog::Execute(&m_dialog, m_host.ProgramTitle(), m_host.Speech());
}

void TOptionsVoicePage::slbParaDelayValueChanged() {
    m_host.SetParagraphPause(slbParaDelay->Value());
}

void TOptionsVoicePage::ApplyExcludeText() {
    TLVUXLanguage *language = m_host.Language();
    // Nothing happens unless the field was edited since FormShow and a language exists.
    if (!edtOptionsExcludeCharacters->isModified() || !language)
        return;
    const QString text = edtOptionsExcludeCharacters->text();
    m_host.SetExcludedCharacters(text);
    // The new set goes to the host's reading and to the language before saving. A save that fails
    // still leaves it applied, and the error is shown.
    language->SetExclude(text);
    // Clearing the flag before the save makes a second call do nothing, even if the save failed.
    edtOptionsExcludeCharacters->setModified(false);
    try {
        language->Save();
    } catch (const EError &e) {
        m_host.ShowError(e.message());
    }
}

// While the main window is reading, nothing is done here and m_triedOut stays set, so a later
// close can still restore the voice.
void TOptionsVoicePage::FormClose() {
    // A try-out still speaking is silenced; the main window's reading then speaks in the
    // current voice again, not in the one tried last.
    if (m_host.ReadingUnderWay())
        return;
    if (m_host.SpeakingAside())
        SilenceTryOut();
    // The current voice is restored only after a try-out and only when the host has a current
    // voice. The flag is cleared either way, once this point is reached.
    if (m_triedOut && m_host.CurrentVoice()) {
        try {
            m_host.UseCurrentVoiceAgain();
        } catch (const EError &e) {
            m_host.ShowError(e.message());
        }
    }
    m_triedOut = false;
}

} // namespace lectavo
