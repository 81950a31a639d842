// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The About box: the logo, the version line, the rights notices of the program and of its speech
// engine, and the credits that a hidden word typed with Alt held brings up.

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace lectavo {

class TSkEasterEgg;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *owner);

    QLabel *Image1 = nullptr;
    QFrame *bevTopLine = nullptr;
    QLabel *lblVersion = nullptr;
    QTextEdit *memCopyright = nullptr;
    QPlainTextEdit *memCredits = nullptr;
    QFrame *bevBottomLine = nullptr;
    QPushButton *OKButton = nullptr;
    TSkEasterEgg *SkEasterEgg1 = nullptr;

    // The four letters that, typed with Alt held, show the credits.
    static QString HiddenWord();
    // The rights notice and the credits, as shown.
    static QString CopyrightText();
    static QString CreditsText();

    void FormCreate();
    void OKButtonClick();
    void SkEasterEgg1Egg();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace lectavo
