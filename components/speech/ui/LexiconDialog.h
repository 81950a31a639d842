// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/Lexicon.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace lectavo {

class TTTS;

// The engine's lexicon dialog (the options page's "Add your own words"
// button opens it): a small modal dialog in which the user adds, changes and removes words with
// the way to say them. OK writes the component's lexicon file and the words apply to every text
// spoken from then on; Cancel leaves everything as it was. Listen speaks the "say it as" text
// with the voice chosen beside it (every engine's voices, grouped by engine; at first the voice
// the component speaks with).
class TLexiconDialog : public QDialog {
    Q_OBJECT

public:
    TLexiconDialog(QWidget *owner, const QString &title, TTTS &tts);
    ~TLexiconDialog() override;

    // Shows the dialog modally over `owner`. True when the user pressed OK and the lexicon was
    // saved. A file that cannot be written is reported in a message box and the dialog stays.
    static bool Execute(QWidget *owner, const QString &title, TTTS &tts);

    // The words as edited so far.
    const TLexicon &EditedLexicon() const { return m_lexicon; }

    void accept() override;

private:
    void Fill(const QString &select = QString());
    void SelectionChanged();
    void EditsChanged();
    void AddOrChange();
    void RemoveSelected();
    void TryOut();

    TTTS &m_tts;
    std::unique_ptr<TTTS> m_voice; // the Listen button's own component, made on first use
    TLexicon m_lexicon;
    QTreeWidget *m_list = nullptr;
    QLineEdit *m_word = nullptr;
    QLineEdit *m_sayAs = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_try = nullptr;
    QComboBox *m_voices = nullptr; // the voice Listen speaks with, every engine's
};

} // namespace lectavo
