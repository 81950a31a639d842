// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The options dialog: one modal dialog with three pages (voices, start-up, appearance), an "Ok"
// and a "&Help" button. Every way of closing it applies the pages' changes in the same order.

#include <QDialog>

class QPushButton;
class QTabWidget;

namespace lectavo {

class TWindowHost;
class TOptionsVoicePage;
class TOptionsStartupPage;
class TOptionsAppearancePage;

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    // Edits what the host (the main window) offers; the dialog is a child of window.
    TfrmOptions(TWindowHost &host, QWidget *window);
    ~TfrmOptions() override;

    QTabWidget *pagControlOptions = nullptr;
    TOptionsVoicePage *tabVoiceSettings = nullptr;
    TOptionsStartupPage *tabStartUp = nullptr;
    TOptionsAppearancePage *tabAppearance = nullptr;
    QPushButton *btnOptionsOK = nullptr;
    QPushButton *btnHelp = nullptr;

    // The Startup page was shown since the dialog last closed; the Appearance page was shown at
    // least once since the dialog was made.
    bool FStartupShown = false;
    bool FAppearanceShown = false;

    void FormCreate();
    void FormShow();
    // Applies the pages' changes; run by every close (Ok, the close box, Escape).
    void FormClose();
    void btnHelpClick();

    // Every close is an Ok.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    TWindowHost &m_host;
};

} // namespace lectavo
