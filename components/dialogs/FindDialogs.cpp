// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/FindDialogs.h"

#include "components/widgets/AccessibleDecor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lectavo {

namespace {} // namespace

// Builds the plain Find layout; only TReplaceDialog calls the protected constructor with replace
// set.
TFindDialog::TFindDialog(QWidget *parent) : TFindDialog(parent, false) {}

TFindDialog::TFindDialog(QWidget *parent, bool replace) : QDialog(parent) {
    // Modeless, so the document stays usable while the dialog is up; Execute() shows it rather
    // than running exec().
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Build(replace);
}

// m_replace, m_replaceOne and m_replaceAll are created only when replace is true and stay null
// otherwise, which UpdateButtons() and TReplaceDialog's constructor rely on.
void TFindDialog::Build(bool replace) {
    const QString title = replace ? QStringLiteral("Replace") : QStringLiteral("Find");
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(replace ? QStringLiteral("Find text in the document and replace it")
                                     : QStringLiteral("Find text in the document"));

    auto *grid = new QGridLayout;
    auto *findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    m_find = new QLineEdit(this);
    NameControl(m_find, "edtFindWhat", QStringLiteral("Find what"),
                QStringLiteral("The text to search for in the document"));
    // The buddy lets the label's Alt+N mnemonic move focus into the edit.
    findLabel->setBuddy(m_find);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1);
    // The replacement row goes in grid row 1, under the search text in row 0.
    if (replace) {
        auto *replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
        m_replace = new QLineEdit(this);
        NameControl(m_replace, "edtReplaceWith", QStringLiteral("Replace with"),
                    QStringLiteral("The text that takes the place of each match"));
        replaceLabel->setBuddy(m_replace);
        grid->addWidget(replaceLabel, 1, 0);
        grid->addWidget(m_replace, 1, 1);
    }

    m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    NameControl(m_wholeWord, "chkWholeWord", QStringLiteral("Match whole word only"),
                QStringLiteral("Find the text only where it stands as a whole word"));
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    NameControl(m_matchCase, "chkMatchCase", QStringLiteral("Match case"),
                QStringLiteral("Find the text only with the same capital and small letters"));
    auto *options = new QVBoxLayout;
    options->addWidget(m_wholeWord);
    options->addWidget(m_matchCase);

    auto *lower = new QHBoxLayout;
    lower->addLayout(options);
    // The direction exists in both dialogs' state; the Replace dialog always searches down and
    // does not show it.
    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    direction->setAccessibleName(QStringLiteral("Direction"));
    direction->setAccessibleDescription(QStringLiteral("Which way the search goes from the caret"));
    m_up = new QRadioButton(QStringLiteral("&Up"), direction);
    NameControl(m_up, "rbUp", QStringLiteral("Search up"),
                QStringLiteral("Search from the caret towards the beginning of the document"));
    m_down = new QRadioButton(QStringLiteral("&Down"), direction);
    NameControl(m_down, "rbDown", QStringLiteral("Search down"),
                QStringLiteral("Search from the caret towards the end of the document"));
    // Both radio buttons share the group box as parent, so they are auto-exclusive: checking one
    // unchecks the other.
    m_down->setChecked(true);
    auto *dirBox = new QHBoxLayout(direction);
    dirBox->addWidget(m_up);
    dirBox->addWidget(m_down);
    lower->addWidget(direction);
    // The group and both buttons still exist in the Replace dialog, only hidden, so UpButton(),
    // DownButton() and SetDown() never see null pointers there.
    direction->setVisible(!replace);

    auto *buttons = new QVBoxLayout;
    m_findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    NameControl(m_findNext, "btnFindNext", QStringLiteral("Find Next"),
                QStringLiteral("Select the next place where the text stands"));
    // As the default button, Find Next is pressed by Enter in either edit.
    m_findNext->setDefault(true);
    buttons->addWidget(m_findNext);
    if (replace) {
        m_replaceOne = new QPushButton(QStringLiteral("&Replace"), this);
        NameControl(m_replaceOne, "btnReplace", QStringLiteral("Replace"),
                    QStringLiteral("Put the replacement text in place of the selected text"));
        m_replaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
        NameControl(
            m_replaceAll, "btnReplaceAll", QStringLiteral("Replace All"),
            QStringLiteral("Replace every match from the caret to the end of the document"));
        buttons->addWidget(m_replaceOne);
        buttons->addWidget(m_replaceAll);
    }
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    NameControl(m_cancel, "btnCancel", QStringLiteral("Cancel"),
                QStringLiteral("Close this dialog"));
    buttons->addWidget(m_cancel);
    buttons->addStretch();

    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(lower);
    left->addStretch();
    auto *top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    connect(m_findNext, &QPushButton::clicked, this, &TFindDialog::OnFind);
    // close() only hides the dialog, since no delete-on-close attribute is set here, so the text
    // and options are still there at the next Execute().
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_find, &QLineEdit::textChanged, this, &TFindDialog::UpdateButtons);
    // Called once after the connections so the buttons start disabled for the empty search text.
    UpdateButtons();
}

void TFindDialog::UpdateButtons() {
    // The buttons follow the search text: typing "a" enables Find Next (and Replace and Replace
    // All when they exist), deleting it disables them again.
    const bool any = !m_find->text().isEmpty();
    m_findNext->setEnabled(any);
    if (m_replaceOne)
        m_replaceOne->setEnabled(any);
    if (m_replaceAll)
        m_replaceAll->setEnabled(any);
}

QString TFindDialog::FindText() const {
    return m_find->text();
}
void TFindDialog::SetFindText(const QString &text) {
    m_find->setText(text);
}
bool TFindDialog::WholeWord() const {
    return m_wholeWord->isChecked();
}
void TFindDialog::SetWholeWord(bool on) {
    m_wholeWord->setChecked(on);
}
bool TFindDialog::MatchCase() const {
    return m_matchCase->isChecked();
}
void TFindDialog::SetMatchCase(bool on) {
    m_matchCase->setChecked(on);
}
bool TFindDialog::Down() const {
    return m_down->isChecked();
}
// SetDown(false) checks Up, which through auto-exclusion unchecks Down.
void TFindDialog::SetDown(bool on) {
    (on ? m_down : m_up)->setChecked(true);
}

// show(), raise() and activateWindow() bring an already open dialog forward instead of making a
// second one; selecting the text lets new typing replace the last search.
void TFindDialog::Execute() {
    show();
    raise();
    activateWindow();
    m_find->setFocus();
    m_find->selectAll();
}

// The base is built with replace set, so both Replace buttons exist before they are connected
// here.
TReplaceDialog::TReplaceDialog(QWidget *parent) : TFindDialog(parent, true) {
    connect(m_replaceOne, &QPushButton::clicked, this, [this] {
        // m_all is set before emitting so a handler reading ReplaceAll() during OnReplace() sees
        // which button was pressed.
        m_all = false;
        Q_EMIT OnReplace();
    });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] {
        m_all = true;
        Q_EMIT OnReplace();
    });
}

QString TReplaceDialog::ReplaceText() const {
    return m_replace->text();
}
void TReplaceDialog::SetReplaceText(const QString &text) {
    m_replace->setText(text);
}

} // namespace lectavo
