// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lectavo {

// The modeless Find dialog: a search text, whole word, match case and the direction (down at
// first). It keeps its text and options between showings. Find Next raises OnFind(); the owner
// searches and may close the dialog (CloseDialog()).
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString &text);
    bool WholeWord() const;
    void SetWholeWord(bool on);
    bool MatchCase() const;
    void SetMatchCase(bool on);
    // Searching downwards (towards the end of the text); the Replace dialog always does.
    virtual bool Down() const;
    void SetDown(bool on);

    // Shows the dialog beside its owner (or brings it forward) with the search text selected.
    void Execute();
    void CloseDialog() { close(); }

    QLineEdit *FindEdit() const { return m_find; }
    QCheckBox *WholeWordBox() const { return m_wholeWord; }
    QCheckBox *MatchCaseBox() const { return m_matchCase; }
    QRadioButton *UpButton() const { return m_up; }
    QRadioButton *DownButton() const { return m_down; }
    QPushButton *FindNextButton() const { return m_findNext; }

Q_SIGNALS:
    void OnFind();

protected:
    // replace: the Replace dialog's layout (a replacement text, no direction).
    TFindDialog(QWidget *parent, bool replace);
    QLineEdit *m_find = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QRadioButton *m_up = nullptr;
    QRadioButton *m_down = nullptr;
    QPushButton *m_findNext = nullptr;
    QPushButton *m_cancel = nullptr;
    QLineEdit *m_replace = nullptr;
    QPushButton *m_replaceOne = nullptr;
    QPushButton *m_replaceAll = nullptr;

private:
    void Build(bool replace);
    void UpdateButtons();
};

// The modeless Replace dialog: search text, replacement text, whole word and match case; it
// always searches downwards. Find Next raises OnFind(); Replace and Replace All raise
// OnReplace() with ReplaceAll() telling which.
class TReplaceDialog : public TFindDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget *parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString &text);
    bool Down() const override { return true; }
    // True when the last OnReplace() came from Replace All.
    bool ReplaceAll() const { return m_all; }

    QLineEdit *ReplaceEdit() const { return m_replace; }
    QPushButton *ReplaceButton() const { return m_replaceOne; }
    QPushButton *ReplaceAllButton() const { return m_replaceAll; }

Q_SIGNALS:
    void OnReplace();

private:
    bool m_all = false;
};

} // namespace lectavo
