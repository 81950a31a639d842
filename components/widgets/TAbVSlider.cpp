// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/TAbVSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace lectavo {

namespace {
const QColor kGrooveDark(0x20, 0x20, 0x20);
const QColor kGrooveLight(0x8C, 0x8C, 0x8C);
const QColor kDefaultButton(0xC8, 0xC8, 0xC8);
const QColor kDisabledButton(0x80, 0x80, 0x80);
} // namespace

TAbVSlider::TAbVSlider(QWidget *parent) : QAbstractSlider(parent), m_color(kDefaultButton) {
    setOrientation(Qt::Vertical);
    setFocusPolicy(Qt::StrongFocus);
    setSingleStep(1);
    setPageStep(10);
    // Every change of the position, by the user or by the program, is one OnValueChanged.
    connect(this, &QAbstractSlider::valueChanged, this, [this](int) { Q_EMIT OnValueChanged(); });
}

void TAbVSlider::SetMin(int value) {
    setMinimum(value);
}

void TAbVSlider::SetMax(int value) {
    setMaximum(value);
}

void TAbVSlider::SetRange(int min, int max) {
    setRange(min, max);
}

void TAbVSlider::SetValue(int value) {
    setValue(value);
}

void TAbVSlider::SetButtonSize(int pixels) {
    pixels = qMax(4, pixels);
    if (pixels == m_buttonSize)
        return;
    m_buttonSize = pixels;
    updateGeometry();
    update();
}

void TAbVSlider::SetColor(const QColor &color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize TAbVSlider::sizeHint() const {
    return {qMax(m_buttonSize, 18), 95};
}

QSize TAbVSlider::minimumSizeHint() const {
    return {qMin(m_buttonSize, 8), ButtonHeight() * 3};
}

int TAbVSlider::ButtonHeight() const {
    return qMax(6, m_buttonSize * 5 / 9);
}

QRect TAbVSlider::ButtonRect() const {
    const int w = qMin(m_buttonSize, width());
    const int h = qMin(ButtonHeight(), height());
    const int travel = height() - h;
    // Position 0 of the travel is the top, where the largest value sits.
    const int top = QStyle::sliderPositionFromValue(minimum(), maximum(), sliderPosition(), travel,
                                                    /*upsideDown=*/true);
    return {(width() - w) / 2, top, w, h};
}

int TAbVSlider::ValueAtY(int buttonTop) const {
    const int travel = height() - qMin(ButtonHeight(), height());
    if (travel <= 0)
        return minimum();
    return QStyle::sliderValueFromPosition(minimum(), maximum(), qBound(0, buttonTop, travel),
                                           travel, /*upsideDown=*/true);
}

void TAbVSlider::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRect button = ButtonRect();

    // The groove: a sunken slot down the middle, the length of the button's travel.
    const int grooveWidth = qMax(4, m_buttonSize / 4);
    const int gx = (width() - grooveWidth) / 2;
    const int gy = button.height() / 2 - 1;
    const QRect groove(gx, gy, grooveWidth, qMax(2, height() - button.height() + 2));
    p.fillRect(groove, kGrooveDark);
    p.setPen(kGrooveLight);
    p.drawLine(groove.right(), groove.top(), groove.right(), groove.bottom());
    p.drawLine(groove.left(), groove.bottom(), groove.right(), groove.bottom());

    // The button: a raised flat block with a grip line across its middle.
    QColor face = isEnabled() ? m_color : kDisabledButton;
    if (hasFocus())
        face = face.lighter(125);
    p.fillRect(button.adjusted(1, 1, -1, -1), face);
    p.setPen(face.lighter(150));
    p.drawLine(button.left(), button.top(), button.right() - 1, button.top());
    p.drawLine(button.left(), button.top(), button.left(), button.bottom() - 1);
    p.setPen(face.darker(250));
    p.drawLine(button.left(), button.bottom(), button.right(), button.bottom());
    p.drawLine(button.right(), button.top(), button.right(), button.bottom());
    const int mid = button.top() + button.height() / 2;
    p.setPen(face.darker(200));
    p.drawLine(button.left() + 2, mid - 1, button.right() - 2, mid - 1);
    p.setPen(face.lighter(140));
    p.drawLine(button.left() + 2, mid, button.right() - 2, mid);

    if (hasFocus()) {
        // A white frame around the button marks the focus on the dark panels.
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(button.adjusted(0, 0, -1, -1));
    }
}

void TAbVSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        event->ignore();
        return;
    }
    event->accept();
    const QRect button = ButtonRect();
    const int y = event->position().toPoint().y();
    if (button.contains(event->position().toPoint())) {
        m_dragOffset = y - button.top();
    } else {
        // A press on the groove brings the button's middle to the press and keeps dragging.
        m_dragOffset = button.height() / 2;
    }
    m_dragging = true;
    setSliderDown(true);
    setSliderPosition(ValueAtY(y - m_dragOffset));
}

void TAbVSlider::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(ValueAtY(event->position().toPoint().y() - m_dragOffset));
}

bool TAbVSlider::MovesButton(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

void TAbVSlider::keyPressEvent(QKeyEvent *event) {
    // Set before the step is taken, so that the value change it causes sees the key held.
    if (MovesButton(event->key()))
        m_keyHeld = true;
    QAbstractSlider::keyPressEvent(event);
}

void TAbVSlider::keyReleaseEvent(QKeyEvent *event) {
    // A held key repeats as release and press pairs marked auto-repeat: only the real release
    // ends the hold.
    if (MovesButton(event->key()) && !event->isAutoRepeat())
        EndKeyHold();
    QAbstractSlider::keyReleaseEvent(event);
}

void TAbVSlider::focusOutEvent(QFocusEvent *event) {
    EndKeyHold();
    QAbstractSlider::focusOutEvent(event);
}

void TAbVSlider::EndKeyHold() {
    if (!m_keyHeld)
        return;
    m_keyHeld = false;
    Q_EMIT OnKeyReleased();
}

void TAbVSlider::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_dragging = false;
    setSliderDown(false);
}

} // namespace lectavo
