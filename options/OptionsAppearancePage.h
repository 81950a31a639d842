// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The options dialog's Appearance page: the editor's colours and font tried on a preview, a
// low-vision scheme one click away, and where the window goes when minimized.

#include <QColor>
#include <QComboBox>
#include <QSyntaxHighlighter>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QFontDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QButtonGroup;

namespace lectavo {

class TWindowHost;
class TfrmOptions;
class TPlusMemoU;

// Colours web addresses and e-mail addresses in the text it is attached to.
class TUrlHighlighterU : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TUrlHighlighterU(QObject *parent = nullptr);
    QColor UrlColor;
    QColor EmailColor;

protected:
    void highlightBlock(const QString &text) override;
};

// A colour chooser: a list of named colours and a "Custom" entry that opens the colour dialog.
// No colours of the desktop theme are offered. OnColorChanged fires when the user picks one.
class TColorPickerButton : public QComboBox {
    Q_OBJECT
public:
    explicit TColorPickerButton(QWidget *parent = nullptr);
    QColor SelectedColor() const { return m_color; }
    // Shows the colour without firing OnColorChanged.
    void SetSelectedColor(const QColor &color);
    // Asks for the custom colour; the colour dialog unless a test puts its own answer here.
    std::function<QColor(const QColor &current)> AskCustom;

Q_SIGNALS:
    void OnColorChanged();

private:
    void Picked(int index);
    int m_customIndex = 0;
    QColor m_color;
    bool m_setting = false;
};

class TOptionsAppearancePage : public QWidget {
    Q_OBJECT
public:
    TOptionsAppearancePage(TWindowHost &host, TfrmOptions &dialog);

    TPlusMemoU *pmuFullScreen = nullptr;
    TUrlHighlighterU *UrlHighlighterU1 = nullptr;
    QPushButton *btnFullFont = nullptr;
    TColorPickerButton *clrFullBackColor = nullptr;
    TColorPickerButton *clrFullTextColor = nullptr;
    TColorPickerButton *clrFullSpokenWordBackground = nullptr;
    TColorPickerButton *clrFullUrlColor = nullptr;
    TColorPickerButton *clrEmail = nullptr;
    QLabel *lblUrl = nullptr;
    QLabel *lblEmail = nullptr;
    QPushButton *btnLowVision = nullptr;
    QGroupBox *rgMinType = nullptr;
    QButtonGroup *MinTypeItems = nullptr;
    QCheckBox *cbFSTop = nullptr;
    QCheckBox *cbLargeButtons = nullptr;
    // The window may grow past 640 x 480 and be maximised.
    QCheckBox *cbLargeWindow = nullptr;
    // Asks for a font starting from the current one; the font dialog unless a test puts its
    // own answer here.
    std::function<std::optional<QFont>(const QFont &current)> AskFont;

    // Hides the controls that the page keeps but does not show, and sets the preview's line.
    void FormCreate();
    void tabAppearanceShow();
    void clrFullBackColor0Click();
    void clrFullTextColor0Click();
    void clrFullSpokenWordBackground0Click();
    void clrFullUrlColor0Click();
    void clrEmail0Click();
    void btnFullFontClick();
    void btnLowVisionClick();
    // Hands the page's values to the main window (whenever the page was shown once).
    void CloseSteps();

protected:
    void showEvent(QShowEvent *e) override;

private:
    TWindowHost &m_host;
    TfrmOptions &m_dialog;
};

} // namespace lectavo
