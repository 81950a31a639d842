// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/widgets/THTMLHint.h"

#include <QIcon>
#include <QToolButton>

class QMenu;

namespace lectavo {

// A flat drop-down button: a picture, a caption in blue Arial and an arrow; a click opens its
// drop-down menu under it. Like a file-manager toolbar button it shows its picture faded while
// the mouse is away (NoFocusPicture) and in full while the mouse is on it.
class TExplorerButton : public QToolButton {
    Q_OBJECT
public:
    explicit TExplorerButton(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);

    QIcon Picture() const { return m_picture; }
    void SetPicture(const QIcon &picture);
    // Shown while the mouse is not on the button; a null icon means Picture() throughout.
    QIcon NoFocusPicture() const { return m_noFocusPicture; }
    void SetNoFocusPicture(const QIcon &picture);

    // The menu the button drops down; not owned. Null for none.
    QMenu *DropDownMenu() const { return menu(); }
    void SetDropDownMenu(QMenu *menu);

    QString Hint() const { return toolTip(); }
    // The hint is also the accessible description, as plain text; clearing the hint leaves the
    // description as it is.
    void SetHint(const QString &hint) {
        setToolTip(hint);
        if (!hint.isEmpty())
            setAccessibleDescription(THTMLHint::PlainText(hint));
    }

    // The picture shown now (Picture() or NoFocusPicture()).
    QIcon ShownPicture() const { return icon(); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void UpdateShownPicture();

    QIcon m_picture;
    QIcon m_noFocusPicture;
    bool m_hover = false;
};

} // namespace lectavo
