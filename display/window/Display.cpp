// SPDX-License-Identifier: GPL-3.0-or-later
// The window's look: the display scheme on the editor, the font-size slider, the two layouts of
// the control column and the stay-on-top style.

#include "app/MainFormU.h"
#include "app/SettingsFile.h"
#include "components/core/Logging.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TSpeedButton.h"
#include "display/DisplayRules.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

// The icon's pictures live in this static library; referencing their initialiser from here
// makes the linker keep them in every program that links the window.
static void InitIconResources() {
    Q_INIT_RESOURCE(lectavo_icons);
}

namespace lectavo {

namespace {

// Sets a flag for the length of a scope and puts its old value back, also on an exception.
class TFlagScope {
public:
    TFlagScope(bool &flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~TFlagScope() { m_flag = m_old; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

QIcon TfrmMain::ProgramIcon() {
    InitIconResources();
    QIcon icon;
    // The rendered sizes only: each file given here is decoded at once, and the drawing they are
    // made from (lectavo.svg, installed for the desktop's menus) would only add a second 64-pixel
    // picture.
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/lectavo/icons/lectavo-%1.png").arg(size), QSize(size, size));
    return icon;
}

void TfrmMain::ConnectDisplay() {
    InitIconResources();
    connect(SliderFontSize, &TAbVSlider::OnValueChanged, this,
            &TfrmMain::SliderFontSizeValueChanged);
    SliderFontSize->setAccessibleDescription(
        QStringLiteral("Size of the text in the editor, in points"));
    connect(mnuTaskBarPopup, &QMenu::aboutToShow, this, &TfrmMain::mnuTaskBarPopupPopup);
    mnuTaskBarPopup->setAccessibleName(QStringLiteral("Tray menu"));
    mnuTaskBarPopup->setAccessibleDescription(
        QStringLiteral("Controls reading while the window is hidden in the tray"));
    const struct {
        QAction *item;
        const char *description;
    } tips[] = {
        {mnuTKPlay, "Reads the document from the caret"},
        {mnuTKPause, "Pauses or resumes the reading"},
        {mnuTKStop, "Stops the reading"},
        {mnuTKPastePlay, "Pastes the clipboard's text and reads it"},
        {mnuTKPlayBegin, "Reads the document from its beginning"},
        {mnuTKPlaySelection, "Reads the selected text"},
        {mnuTKFF, "Skips to the next sentence"},
        {mnuTKFB, "Goes back to the previous sentence"},
    };
    for (const auto &t : tips) {
        t.item->setStatusTip(QString::fromLatin1(t.description));
        t.item->setToolTip(QString::fromLatin1(t.description));
    }
}

void TfrmMain::ApplyDisplayScheme() {
    PlusMemo1->SetColor(ColorFromValue(FDisplayScheme.Background));
    // The font is assigned only when it differs, so an unchanged scheme lays nothing out anew.
    const TFontSpec current = SpecFromFont(PlusMemo1->Font(), PlusMemo1->FontColor());
    const TFontDifference difference = FontDifference(FDisplayScheme.TextFont, current);
    if (difference != fdNone) {
        qCDebug(lcApp) << "display scheme font differs in" << difference;
        PlusMemo1->SetFont(FontFromSpec(FDisplayScheme.TextFont),
                           ColorFromValue(FDisplayScheme.TextFont.Color));
    }
    // The slider follows the editor's size; its handler must not change the font back.
    TFlagScope updating(FUpdating, true);
    SliderFontSize->SetValue(PlusMemo1->Font().pointSize());
}

void TfrmMain::SliderFontSizeValueChanged() {
    if (FUpdating || !FActiveEditor)
        return;
    const int size = FontSizeFromSlider(SliderFontSize->Value());
    QFont font = FActiveEditor->Font();
    font.setPointSize(size);
    FActiveEditor->SetFont(font, FActiveEditor->FontColor());
    // The scheme keeps the size, so it is written at exit.
    FDisplayScheme.TextFont.Size = size;
}

void TfrmMain::SetLargeButtons(bool large) {
    if (large == FLargeButtons)
        return;
    FLargeButtons = large;
    const TControlLayout &layout = ControlLayout(large);
    pnlVCRControls->setFixedWidth(layout.ColumnWidth);
    pnlClipbtn->move(layout.ClipButtonLeft, pnlClipbtn->y());
    for (TSpeedButton *b :
         {sbtnVCRPlay, sbtnVCRPause, sbtnVCRStop, sbtnVCRFastForward, sbtnVCRFastBackward,
          sbtnVCRPlaySelection, sbtnVCRPastePlay, sbtnVCRPlayBegin})
        SizeControlButton(b);
    for (TAbVSlider *slider : {AbVSlider1, SliderFontSize}) {
        slider->resize(layout.SliderWidth, slider->height());
        slider->SetButtonSize(layout.SliderButtonSize);
        slider->move(layout.SliderLeft, slider->y());
    }
    qCDebug(lcApp) << "large buttons" << large;
}

void TfrmMain::SizeControlButton(TSpeedButton *button) {
    const TControlLayout &layout = ControlLayout(FLargeButtons);
    button->setGeometry(kControlButtonLeft, button->y(), layout.ButtonWidth, kControlButtonHeight);
    QFont font = button->font();
    font.setPixelSize(layout.ButtonFontPixels);
    font.setBold(layout.ButtonFontBold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    button->setFont(font);
}

void TfrmMain::SetStayOnTopStyle(bool onTop) {
    if (onTop == StayOnTopStyle())
        return;
    // A Wayland compositor decides the stacking itself; a program cannot ask to stay on top.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        qCInfo(lcApp) << "the window cannot be kept on top under Wayland; the style is not set";
        return;
    }
    // Changing the flags hides the window; it is shown again as it was.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        show();
    qCDebug(lcApp) << "stay on top" << onTop;
}

bool TfrmMain::StayOnTopStyle() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmMain::SetAllowLargeWindow(bool allow) {
    FAllowLargeWindow = allow;
    ApplyWindowSizeLimit();
}

void TfrmMain::ApplyWindowSizeLimit() {
    if (FAllowLargeWindow) {
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        // A maximised window comes back to its normal size first; the limit then shrinks a
        // larger one. The limit is of the outer size, so the frame is taken off the client.
        if (isMaximized() || isFullScreen())
            showNormal();
        setMaximumSize(kNormalWindowMaxWidth - m_frameExtra.width(),
                       kNormalWindowMaxHeight - m_frameExtra.height());
    }
    // Where the window offers its own set of title-bar boxes (system menu and minimize box
    // only), the maximise box comes and goes with the choice. Changing the flags hides the
    // window; it is shown again as it was.
    const Qt::WindowFlags flags = windowFlags();
    if (flags.testFlag(Qt::WindowMinimizeButtonHint) &&
        flags.testFlag(Qt::WindowMaximizeButtonHint) != FAllowLargeWindow) {
        const bool wasVisible = isVisible();
        setWindowFlag(Qt::WindowMaximizeButtonHint, FAllowLargeWindow);
        if (wasVisible)
            show();
    }
    qCDebug(lcApp) << "large window allowed" << FAllowLargeWindow;
}

} // namespace lectavo
