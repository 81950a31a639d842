// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/widgets/THTMLHint.h"

#include <QAbstractSlider>
#include <QColor>

namespace lectavo {

// A vertical slider in the style of a mixing-desk fader: a narrow groove with a flat button
// that moves along it. The largest value is at the top.
//
// Positions are plain integers, but Value() reads the position as a signed 16-bit number, the
// way the program's speed and pitch values are kept; positions outside -32768..32767 therefore
// wrap when read through Value(). Position() gives the unwrapped integer.
//
// OnValueChanged() fires on every change of the position, whoever causes it: the user (mouse,
// wheel, keys), SetValue(), or SetMin()/SetMax() when the new range moves the position. It does
// not fire when a set leaves the position where it was.
//
// Keys (when the slider has focus): Up/Right and Page Up raise the value, Down/Left and
// Page Down lower it, Home goes to Min, End to Max. The mouse drags the button; a press on the
// groove moves the button to that point and keeps dragging. The wheel steps the value.
// The accessible name is the standard QWidget::setAccessibleName().
class TAbVSlider : public QAbstractSlider {
    Q_OBJECT
public:
    explicit TAbVSlider(QWidget *parent = nullptr);

    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    // Setting Min above Max raises Max with it, and setting Max below Min lowers Min with it;
    // the position is then kept inside the new range.
    void SetMin(int value);
    void SetMax(int value);
    void SetRange(int min, int max);

    // The position as a signed 16-bit number.
    qint16 Value() const { return static_cast<qint16>(value()); }
    // The position as stored.
    int Position() const { return value(); }
    // Moves the position, kept inside Min..Max.
    void SetValue(int value);

    // Steps of the arrow keys and the wheel, and of Page Up/Page Down.
    int SmallChange() const { return singleStep(); }
    void SetSmallChange(int step) { setSingleStep(step); }
    int LargeChange() const { return pageStep(); }
    void SetLargeChange(int step) { setPageStep(step); }

    // Width of the slider button in pixels (its height follows from it). The layouts use 18
    // and 29.
    int ButtonSize() const { return m_buttonSize; }
    void SetButtonSize(int pixels);

    // Colour of the slider button while the slider does not have focus; with focus the button
    // is drawn lighter with a focus mark.
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);

    // The hint shown when the mouse rests on the slider (rich text allowed); empty for none.
    QString Hint() const { return toolTip(); }
    // The hint is also the accessible description, as plain text; clearing the hint leaves the
    // description as it is.
    void SetHint(const QString &hint) {
        setToolTip(hint);
        if (!hint.isEmpty())
            setAccessibleDescription(THTMLHint::PlainText(hint));
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Geometry of the slider button for the current position, in widget coordinates.
    QRect ButtonRect() const;

    // A key that moves the button is held down (a held key repeats its step).
    bool KeyHeld() const { return m_keyHeld; }

Q_SIGNALS:
    void OnValueChanged();
    // The key that moved the button was let go (or the slider lost the focus while it was held).
    void OnKeyReleased();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    static bool MovesButton(int key);
    void EndKeyHold();

    int ButtonHeight() const;
    int ValueAtY(int y) const;

    int m_buttonSize = 18;
    QColor m_color;
    bool m_dragging = false;
    int m_dragOffset = 0;
    bool m_keyHeld = false;
};

} // namespace lectavo
