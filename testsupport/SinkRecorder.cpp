// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/SinkRecorder.h"

#include <QTest>
#include <chrono>
#include <cstring>

namespace lectavo::testing {

namespace {
// The steady clock is used so that changes to the wall clock do not shift Now().
qint64 SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

SinkRecorder::SinkRecorder(int rate) : m_rate(rate) {
    // m_process is the connection's context, so the connection ends with the process.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { Collect(); });
}

bool SinkRecorder::Start(int leadMs) {
    m_process.setProgram(QStringLiteral("parec"));
    // Records from the monitor of the sink named by LECTAVO_PULSE_SINK as raw signed 16-bit
    // little-endian mono at m_rate.
    m_process.setArguments(
        {QStringLiteral("--device=%1.monitor").arg(qEnvironmentVariable("LECTAVO_PULSE_SINK")),
         QStringLiteral("--rate=%1").arg(m_rate), QStringLiteral("--channels=1"),
         QStringLiteral("--format=s16le"), QStringLiteral("--latency-msec=10"),
         QStringLiteral("--raw")});
    m_process.start();
    if (!m_process.waitForStarted(3000))
        return false;
    // For example 22050 Hz and leadMs 200 give 4410 samples; qWaitFor runs the event loop, which
    // lets readyRead call Collect.
    const qsizetype lead = qsizetype(m_rate) * leadMs / 1000;
    return QTest::qWaitFor([this, lead] { return SampleCount() >= lead; }, 3000);
}

std::vector<qint16> SinkRecorder::Stop() {
    // Collect runs before terminate and again after it ends, so bytes still in the pipe are not
    // lost.
    Collect();
    m_process.terminate();
    m_process.waitForFinished(3000);
    Collect();
    QTest::qWait(200);
    std::vector<qint16> out(static_cast<size_t>(SampleCount()));
    // Two bytes make each sample.
    std::memcpy(out.data(), m_data.constData(), out.size() * 2);
    return out;
}

qint64 SinkRecorder::Now() const {
    return SteadyMs() - m_startMs;
}

void SinkRecorder::Collect() {
    const QByteArray chunk = m_process.readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    if (m_data.isEmpty())
        m_startMs = SteadyMs() - (chunk.size() / 2) * 1000 / m_rate;
    m_data += chunk;
}

} // namespace lectavo::testing
