// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Records what is played into the null sink of scripts/with-pulse.sh (named by
// LECTAVO_PULSE_SINK) from the sink's monitor with parec: 16-bit mono samples.

#include <QByteArray>
#include <QProcess>
#include <vector>

namespace lectavo::testing {

class SinkRecorder {
public:
    explicit SinkRecorder(int rate = 22050);

    // Starts the recording and waits (at most 3 s) until its first leadMs have arrived, so that
    // it runs before anything is played. False when parec did not start or recorded too little.
    [[nodiscard]] bool Start(int leadMs);
    // Ends the recording and returns its samples. parec leaving changes the monitor source's
    // state, which the sound server announces to Qt's PulseAudio connection: that is handled
    // before this returns, so that it does not fall into what the test does next.
    std::vector<qint16> Stop();

    // Where the present moment falls in the recording (ms from its first sample).
    qint64 Now() const;

private:
    void Collect();
    qsizetype SampleCount() const { return m_data.size() / 2; }

    int m_rate;
    QProcess m_process;
    QByteArray m_data;
    qint64 m_startMs = 0;
};

} // namespace lectavo::testing
