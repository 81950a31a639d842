// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/ui/LexiconDialog.h"

#include "components/core/Errors.h"
#include "components/speech/TTS.h"
#include "components/speech/ui/VoiceChoice.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lectavo {

// The constructor copies the component's lexicon into m_lexicon, and every edit below changes only
// that copy. Only accept() hands it back, so Cancel leaves the component's words untouched.
TLexiconDialog::TLexiconDialog(QWidget *owner, const QString &title, TTTS &tts)
    : QDialog(owner), m_tts(tts), m_lexicon(tts.Lexicon()) {
    setObjectName(QStringLiteral("frmLexicon"));
    setWindowTitle(title.isEmpty() ? tr("Your own words") : title);
    setModal(true);

    auto *intro = new QLabel(tr("Words the voice should say differently. Write how each word "
                                "sounds, for example \"lek tah voh\" for \"Lectavo\"."),
                             this);
    intro->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvWords"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr("Word"), tr("Say it as")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->setAccessibleName(tr("Your words"));
    m_list->setAccessibleDescription(tr("Each word and how the voice says it"));

    m_word = new QLineEdit(this);
    m_word->setObjectName(QStringLiteral("edWord"));
    m_sayAs = new QLineEdit(this);
    m_sayAs->setObjectName(QStringLiteral("edSayAs"));
    m_word->setAccessibleName(tr("Word"));
    m_word->setAccessibleDescription(tr("The word as it is written in the text"));
    m_sayAs->setAccessibleName(tr("Say it as"));
    m_sayAs->setAccessibleDescription(tr("How the word sounds, written as it is said"));
    auto *form = new QFormLayout;
    form->addRow(tr("&Word:"), m_word);
    form->addRow(tr("&Say it as:"), m_sayAs);

    m_add = new QPushButton(tr("&Add"), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_remove = new QPushButton(tr("&Remove"), this);
    m_remove->setObjectName(QStringLiteral("btnRemove"));
    m_try = new QPushButton(tr("&Listen"), this);
    m_try->setObjectName(QStringLiteral("btnListen"));
    m_try->setToolTip(tr("Speaks the word the way it is written under \"Say it as\""));
    m_add->setAccessibleName(tr("Add"));
    m_add->setAccessibleDescription(tr("Adds the word and how to say it to your words"));
    m_remove->setAccessibleName(tr("Remove"));
    m_remove->setAccessibleDescription(tr("Removes the chosen word from your words"));
    m_try->setAccessibleName(tr("Listen"));
    m_try->setAccessibleDescription(m_try->toolTip());
    m_voices = new QComboBox(this);
    m_voices->setObjectName(QStringLiteral("cbListenVoice"));
    m_voices->setAccessibleName(tr("Listen with"));
    m_voices->setAccessibleDescription(
        tr("The voice the Listen button speaks with, from every speech engine, grouped by "
           "engine"));
    // The component's own voice starts selected. FillVoiceChoice inserts it into its engine's
    // group even when VoiceNames() does not list it, so the Listen voice at first matches what the
    // reader speaks with.
    FillVoiceChoice(m_voices, tts.VoiceNames(), tts.ModeName());
    auto *row = new QHBoxLayout;
    row->addWidget(m_add);
    row->addWidget(m_remove);
    row->addStretch(1);
    row->addWidget(m_voices);
    row->addWidget(m_try);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TLexiconDialog::SelectionChanged);
    connect(m_word, &QLineEdit::textChanged, this, &TLexiconDialog::EditsChanged);
    connect(m_sayAs, &QLineEdit::textChanged, this, &TLexiconDialog::EditsChanged);
    // Enter in either field and the Add/Change button all run AddOrChange, so pressing Enter
    // stores the word just as a click does.
    connect(m_word, &QLineEdit::returnPressed, this, &TLexiconDialog::AddOrChange);
    connect(m_sayAs, &QLineEdit::returnPressed, this, &TLexiconDialog::AddOrChange);
    connect(m_add, &QPushButton::clicked, this, &TLexiconDialog::AddOrChange);
    connect(m_remove, &QPushButton::clicked, this, &TLexiconDialog::RemoveSelected);
    connect(m_try, &QPushButton::clicked, this, &TLexiconDialog::TryOut);

    // Enter in the two fields adds the word rather than closing the dialog.
    for (QAbstractButton *b : buttons->buttons()) {
        if (auto *p = qobject_cast<QPushButton *>(b))
            p->setAutoDefault(false);
    }
    // The row's own buttons also lose autoDefault. Otherwise, once one of them had held focus, it
    // could become the dialog's default and take Enter away from the fields.
    m_add->setAutoDefault(false);
    m_remove->setAutoDefault(false);
    m_try->setAutoDefault(false);

    resize(440, 360);
    // Fill selects nothing here, so EditsChanged starts with empty fields: Add, Remove and Listen
    // are all disabled.
    Fill();
    EditsChanged();
}

TLexiconDialog::~TLexiconDialog() = default;

// The dialog lives on the stack for one exec(). The result is Accepted only when accept() got past
// saving, so a failed save never returns true.
bool TLexiconDialog::Execute(QWidget *owner, const QString &title, TTTS &tts) {
    TLexiconDialog dialog(owner, title, tts);
    return dialog.exec() == QDialog::Accepted;
}

// Sorting is off while rows go in, so each new item is not re-sorted on insertion. It is switched
// back on afterwards, which re-sorts by the current sort column. The word to select is matched
// without regard to case, so "lectavo" selects the row "Lectavo".
void TLexiconDialog::Fill(const QString &select) {
    m_list->setSortingEnabled(false);
    m_list->clear();
    for (const TLexicon::Entry &e : m_lexicon.Entries()) {
        auto *item = new QTreeWidgetItem(m_list, {e.Word, e.SayAs});
        if (!select.isEmpty() && e.Word.compare(select, Qt::CaseInsensitive) == 0)
            m_list->setCurrentItem(item);
    }
    m_list->setSortingEnabled(true);
}

// Selecting a row copies its word and say-as text into the fields. When the selection becomes
// empty, the fields keep their text and only the buttons are brought up to date.
void TLexiconDialog::SelectionChanged() {
    const QList<QTreeWidgetItem *> items = m_list->selectedItems();
    if (!items.isEmpty()) {
        m_word->setText(items.first()->text(0));
        m_sayAs->setText(items.first()->text(1));
    }
    EditsChanged();
}

// The button is labelled Change when the cleaned word already has an entry. It is enabled only
// when both cleaned fields are non-empty and the entry is new, has a different say-as, or is
// stored under another spelling. For example, with "Lectavo" stored as "lek tah voh", typing
// exactly that pair shows Change but disabled; editing the say-as enables it.
void TLexiconDialog::EditsChanged() {
    const QString word = TLexicon::CleanWord(m_word->text());
    const QString sayAs = TLexicon::CleanSayAs(m_sayAs->text());
    const qsizetype index = m_lexicon.IndexOf(word);
    m_add->setText(index >= 0 ? tr("&Change") : tr("&Add"));
    m_add->setEnabled(!word.isEmpty() && !sayAs.isEmpty() &&
                      (index < 0 || m_lexicon.Entries().at(index).SayAs != sayAs ||
                       m_lexicon.Entries().at(index).Word != word));
    // Remove follows the typed word, not the list selection, so a word typed by hand can be
    // removed without selecting its row.
    m_remove->setEnabled(index >= 0);
    m_try->setEnabled(!sayAs.isEmpty());
}

// The word is cleaned here, but the raw say-as text is passed on to SetEntry. When SetEntry
// returns false, the list and fields stay as they were. Otherwise Fill(word) reselects the stored
// row, and that selection writes the stored text back into the fields.
void TLexiconDialog::AddOrChange() {
    const QString word = TLexicon::CleanWord(m_word->text());
    if (!m_lexicon.SetEntry(word, m_sayAs->text()))
        return;
    Fill(word);
    EditsChanged();
}

// Removal is keyed on the typed text, as the Remove button's enabling is. The fields are cleared
// before Fill so that no row is reselected, and focus returns to the word field for the next
// entry.
void TLexiconDialog::RemoveSelected() {
    if (!m_lexicon.Remove(m_word->text()))
        return;
    m_word->clear();
    m_sayAs->clear();
    Fill();
    EditsChanged();
    m_word->setFocus();
}

// The say-as text is spoken as written, without passing through the lexicon being edited.
void TLexiconDialog::TryOut() {
    const QString sayAs = TLexicon::CleanSayAs(m_sayAs->text());
    if (sayAs.isEmpty())
        return;
    // A component of its own, in the voice chosen, so the try-out's reports never reach the
    // owner's listeners (the reading controller listens to the main one).
    if (!m_voice)
        m_voice = std::make_unique<TTTS>();
    // An empty choice (a heading, or no voice) keeps m_voice's current voice. An engine that
    // refuses the new mode throws EError, which is swallowed, so the previous voice goes on
    // speaking.
    const QString chosen = ChosenVoice(m_voices);
    if (!chosen.isEmpty() && chosen != m_voice->ModeName()) {
        try {
            m_voice->SetModeName(chosen);
            m_voice->SetActive(false); // the voice takes effect when it opens again
        } catch (const EError &) {
        }
    }
    if (!m_voice->Active()) {
        m_voice->SetActive(true);
        // When the voice cannot open, the tooltip (and with it what the button says on hover)
        // explains why and nothing is spoken. The tooltip is not reset by a later success.
        if (!m_voice->Active()) {
            m_try->setToolTip(tr("No sound: the speech engine or the sound device is not "
                                 "available"));
            return;
        }
    }
    // Pitch and speed are taken from the main component on every press, so Listen sounds like the
    // reader would.
    m_voice->SetPitch(m_tts.Pitch());
    m_voice->SetSpeed(m_tts.Speed());
    m_voice->AudioReset();
    m_voice->Speak(sayAs);
}

// The copy is written only when it differs from the component's lexicon. When SetLexicon throws,
// the message names the error and the early return keeps the dialog open with every edit intact.
void TLexiconDialog::accept() {
    if (!(m_lexicon == m_tts.Lexicon())) {
        try {
            m_tts.SetLexicon(m_lexicon);
        } catch (const EError &e) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("Your words could not be saved: %1").arg(e.message()));
            return;
        }
    }
    QDialog::accept();
}

} // namespace lectavo
