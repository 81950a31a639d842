// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The options dialog's Startup page: what the editor holds at start-up, whether the desktop
// session starts the program, and the window's state at start-up.

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace lectavo {

class TWindowHost;
class TfrmOptions;
class TPBOpenPreviewDialog;

class TOptionsStartupPage : public QWidget {
    Q_OBJECT
public:
    TOptionsStartupPage(TWindowHost &host, TfrmOptions &dialog);

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *rbHomeBlank = nullptr;
    QRadioButton *rbHomeText = nullptr;
    QPlainTextEdit *memoHomeText = nullptr;
    QRadioButton *rbHomeFile = nullptr;
    QLineEdit *lblHomeFile = nullptr; // the home file's full path, read-only
    QPushButton *btnFileBrowse = nullptr;
    QCheckBox *cbAutoRun = nullptr;
    QLabel *Label9 = nullptr;
    QGroupBox *rgStartupState = nullptr;
    QButtonGroup *StartupStateItems = nullptr;
    QCheckBox *cbReadOnStartup = nullptr;
    // Files/PromptSave: ask the close question before unsaved text is closed or replaced.
    QCheckBox *cbPromptSave = nullptr;
    TPBOpenPreviewDialog *PBOpenPreviewDialog1 = nullptr;

    void tabStartUpShow();
    void btnFileBrowseClick();
    void cbAutoRunClick();
    // Hands the page's values to the main window (only after the page was shown).
    void CloseSteps();

    // The home text was edited since the page last loaded it.
    bool HomeTextEdited() const { return m_homeTextEdited; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    int TickedHomeKind() const;
    void SetAutoRunTicked(bool ticked);

    TWindowHost &m_host;
    TfrmOptions &m_dialog;
    QButtonGroup *m_homeKinds = nullptr;
    bool m_homeTextEdited = false;
    bool m_loadingHomeText = false;
};

} // namespace lectavo
