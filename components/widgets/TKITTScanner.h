// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace lectavo {

// A small bar of lights that shows activity. While idle every light is lit, steady, in the
// scan colour. While scanning a bright light runs from one end to the other and back, leaving a
// short fading trail, over dimmed lights of the same colour.
//
// The animation timer runs only while Scanning() is true, so an idle bar costs nothing.
class TKITTScanner : public QWidget {
    Q_OBJECT
public:
    enum TScanColor { scRed, scGreen };
    Q_ENUM(TScanColor)

    explicit TKITTScanner(QWidget *parent = nullptr);

    bool Scanning() const { return m_scanning; }
    // Starting a scan starts from the first light; stopping shows the steady idle bar.
    void SetScanning(bool scanning);

    TScanColor ScanColor() const { return m_scanColor; }
    void SetScanColor(TScanColor color);

    // Number of lights, at least 1; 5 by default.
    int LightCount() const { return m_lightCount; }
    void SetLightCount(int count);

    // Time in milliseconds between two steps of the running light; 100 by default.
    int Interval() const;
    void SetInterval(int milliseconds);

    // Index of the brightest light while scanning (0 is the left end); -1 while idle.
    int ActiveLight() const { return m_scanning ? m_position : -1; }
    // Moves the running light one step on, turning at either end; what each timer tick does.
    // Does nothing while idle.
    void Step();

    // The colour the light at index is drawn in right now.
    QColor LightColor(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    bool m_scanning = false;
    TScanColor m_scanColor = scGreen;
    int m_lightCount = 5;
    int m_position = 0;
    int m_direction = 1;
    int m_previous = -1; // light lit on the step before, drawn as the trail
};

} // namespace lectavo
