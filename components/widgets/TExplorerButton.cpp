// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/TExplorerButton.h"

#include <QEnterEvent>
#include <QMenu>

namespace lectavo {

// The button has no click action of its own: with InstantPopup a press anywhere on it opens the
// menu given to SetDropDownMenu() at once.
TExplorerButton::TExplorerButton(QWidget *parent) : QToolButton(parent) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(24, 24));
    // Only the family changes; the point size is copied from the inherited font so the caption
    // keeps the surrounding size.
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPointSize(font().pointSize());
    setFont(captionFont);
    QPalette pal = palette();
    // Only the Active and Inactive groups turn blue; a disabled button keeps the palette's
    // Disabled colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::ButtonText, QColor(Qt::blue));
    setPalette(pal);
}

void TExplorerButton::SetCaption(const QString &caption) {
    setText(caption);
}

void TExplorerButton::SetPicture(const QIcon &picture) {
    m_picture = picture;
    UpdateShownPicture();
}

void TExplorerButton::SetNoFocusPicture(const QIcon &picture) {
    m_noFocusPicture = picture;
    UpdateShownPicture();
}

void TExplorerButton::SetDropDownMenu(QMenu *dropDown) {
    setMenu(dropDown);
}

void TExplorerButton::enterEvent(QEnterEvent *event) {
    m_hover = true;
    UpdateShownPicture();
    QToolButton::enterEvent(event);
}

void TExplorerButton::leaveEvent(QEvent *event) {
    m_hover = false;
    UpdateShownPicture();
    QToolButton::leaveEvent(event);
}

void TExplorerButton::UpdateShownPicture() {
    // Picture() is shown while the mouse is on the button or when no NoFocusPicture is set. The
    // setters and the enter/leave handlers all call this, so a new picture shows at once in the
    // current hover state.
    setIcon(m_hover || m_noFocusPicture.isNull() ? m_picture : m_noFocusPicture);
}

} // namespace lectavo
