// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QIcon>

namespace lectavo {

// A flat button with a picture and a caption that can latch down, alone or in a group.
//
// Groups: GroupIndex() 0 makes a plain push button that never stays down. Buttons with the
// same non-zero GroupIndex and the same parent widget form a group in which at most one is
// down: pressing one raises the others. Without AllowAllUp the down button of a group stays
// down when clicked again; with AllowAllUp that click raises it, so the group can be all up.
// A button alone in its group with AllowAllUp is thus a toggle. AllowAllUp is a property of the
// group: setting it on one button sets it on every button of its group.
//
// Clicks: a user's click (mouse, or click()) on an enabled button first changes the down state
// as above and then emits OnClick(). SetDown() changes the down state only: it emits no
// OnClick() (nor QAbstractButton::clicked()). A disabled button takes no clicks.
//
// With no caption the picture is centred, which makes the small arrow buttons. The buttons take
// no keyboard focus by default, so clicking them leaves the focus where it was.
class TSpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    enum TButtonLayout { blGlyphTop, blGlyphLeft };
    Q_ENUM(TButtonLayout)

    explicit TSpeedButton(QWidget *parent = nullptr);
    TSpeedButton(const QString &caption, const QIcon &glyph, QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);

    QIcon Glyph() const { return icon(); }
    void SetGlyph(const QIcon &glyph);

    // Size of the picture in pixels; 24 x 24 by default. The small arrow buttons use 12 x 12.
    QSize GlyphSize() const { return iconSize(); }
    void SetGlyphSize(const QSize &size);

    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout layout);

    int GroupIndex() const { return m_groupIndex; }
    // Changing the group keeps the button's down state only when the new group is non-zero;
    // a button that is down raises the other down button of its new group.
    void SetGroupIndex(int index);

    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool allow);

    bool Down() const { return isChecked(); }
    // Sets the down state from code. Ignored while GroupIndex() is 0. Putting a button down
    // raises the other buttons of its group; raising the down button of a group needs
    // AllowAllUp. Emits no click.
    void SetDown(bool down);

    // A flat button shows its border only under the mouse and while down.
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);

    // The hint shown when the mouse rests on the button; rich text (see THTMLHint). A button
    // without a caption takes the hint's first line, as plain text, as its accessible name,
    // unless an accessible name was set on purpose.
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &hint);

    // The buttons of this button's group (same parent, same non-zero GroupIndex), this one
    // included; empty while GroupIndex() is 0.
    QList<TSpeedButton *> GroupButtons() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user clicked the button; Down() already holds the state the click gave it.
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void ApplyDown(bool down);
    void RaiseOthers();
    void UpdateAccessibleName();

    TButtonLayout m_layout = blGlyphTop;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_flat = true;
    bool m_hover = false;
    QString m_autoAccessibleName;        // the accessible name this class set, if any
    QString m_autoAccessibleDescription; // the description this class set, if any
};

} // namespace lectavo
