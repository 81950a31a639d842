// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/TKITTScanner.h"

#include <QPainter>
#include <QTimer>

namespace lectavo {

namespace {
// The three shades of one scan colour: the running light, the light it left on the step before,
// and every other light.
struct Shades {
    QColor lit;
    QColor trail;
    QColor dim;
};

// Any colour other than scRed gets the green shades.
Shades ShadesOf(TKITTScanner::TScanColor color) {
    if (color == TKITTScanner::scRed)
        return {QColor(0xFF, 0x28, 0x20), QColor(0xA8, 0x10, 0x0C), QColor(0x48, 0x06, 0x04)};
    return {QColor(0x30, 0xF0, 0x30), QColor(0x12, 0x9C, 0x12), QColor(0x06, 0x44, 0x06)};
}
} // namespace

TKITTScanner::TKITTScanner(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this)) {
    m_timer->setObjectName(QStringLiteral("scanTimer"));
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &TKITTScanner::Step);
    // paintEvent() fills the whole rectangle black before drawing the lights, so Qt does not need
    // to clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TKITTScanner::SetScanning(bool scanning) {
    if (scanning == m_scanning)
        return;
    m_scanning = scanning;
    // Both starting and stopping reset the run, so each scan begins at light 0 moving right, with
    // no trail.
    m_position = 0;
    m_direction = 1;
    m_previous = -1;
    if (scanning)
        m_timer->start();
    else
        m_timer->stop();
    update();
}

void TKITTScanner::SetScanColor(TScanColor color) {
    if (color == m_scanColor)
        return;
    m_scanColor = color;
    update();
}

void TKITTScanner::SetLightCount(int count) {
    count = qMax(1, count);
    if (count == m_lightCount)
        return;
    m_lightCount = count;
    // After a shrink the running light is clamped to the last light. A trail index beyond the new
    // count is dropped rather than clamped.
    m_position = qMin(m_position, count - 1);
    if (m_previous >= count)
        m_previous = -1;
    update();
}

int TKITTScanner::Interval() const {
    return m_timer->interval();
}

void TKITTScanner::SetInterval(int milliseconds) {
    // Zero or negative intervals become 1 ms.
    m_timer->setInterval(qMax(1, milliseconds));
}

void TKITTScanner::Step() {
    if (!m_scanning)
        return;
    m_previous = m_position;
    // With one light the position stays 0; only m_previous is updated, and LightColor() checks the
    // position first, so that light stays lit. With 5 lights, at position 4 moving +1 the next
    // index would be 5, so the direction flips to -1 and the light goes to 3.
    if (m_lightCount > 1) {
        int next = m_position + m_direction;
        if (next < 0 || next >= m_lightCount) {
            m_direction = -m_direction;
            next = m_position + m_direction;
        }
        m_position = next;
    }
    update();
}

QColor TKITTScanner::LightColor(int index) const {
    const Shades shades = ShadesOf(m_scanColor);
    // While idle the index is not looked at: every light is lit.
    if (!m_scanning)
        return shades.lit;
    if (index == m_position)
        return shades.lit;
    if (index == m_previous)
        return shades.trail;
    return shades.dim;
}

QSize TKITTScanner::sizeHint() const {
    return {36, 5};
}

void TKITTScanner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Lights share the width evenly with a one-pixel black gap between neighbours.
    const qreal gap = m_lightCount > 1 ? 1.0 : 0.0;
    // With a width of 36 and 5 lights there are 4 one-pixel gaps, so each light is (36 - 4) / 5 =
    // 6.4 px wide and light i starts at i * 7.4.
    const qreal lightWidth = (width() - gap * (m_lightCount - 1)) / m_lightCount;
    for (int i = 0; i < m_lightCount; ++i) {
        const QRectF light(i * (lightWidth + gap), 0, lightWidth, height());
        p.fillRect(light, LightColor(i));
    }
}

} // namespace lectavo
