// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/RateConverter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace lectavo {

namespace {

constexpr double kBeta = 8.0;
constexpr double kPassBand = 0.95; // of the lower rate's Nyquist frequency
constexpr int kZeroCrossings = 16; // taps on each side, at the lower rate

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-12 * sum)
            break;
    }
    return sum;
}

} // namespace

TRateConverter::TRateConverter(int inRate, int outRate) : m_inRate(inRate), m_outRate(outRate) {
    const int g = std::gcd(inRate, outRate);
    m_up = outRate / g;
    m_down = inRate / g;
    // The cut-off as a share of the input's sampling rate: below both Nyquist frequencies.
    const double cutoff = kPassBand * std::min(1.0, double(m_up) / double(m_down));
    m_half = int(std::ceil(kZeroCrossings / cutoff));
    const int width = 2 * m_half;
    m_taps.assign(size_t(m_up) * size_t(width), 0.0f);
    const double norm = BesselI0(kBeta);
    for (qint64 phase = 0; phase < m_up; ++phase) {
        // Output time = input index i + frac; tap j multiplies input i - m_half + 1 + j.
        const double frac = double(phase) / double(m_up);
        double sum = 0;
        float *taps = m_taps.data() + size_t(phase) * size_t(width);
        for (int j = 0; j < width; ++j) {
            const double x = double(j - m_half + 1) - frac; // distance in input samples
            const double r = x / double(m_half);
            double w = 0;
            if (std::abs(r) < 1.0)
                w = BesselI0(kBeta * std::sqrt(1.0 - r * r)) / norm;
            const double arg = M_PI * cutoff * x;
            const double sinc = std::abs(arg) < 1e-12 ? 1.0 : std::sin(arg) / arg;
            taps[j] = float(cutoff * sinc * w);
            sum += taps[j];
        }
        // Each set passes a steady level unchanged.
        for (int j = 0; j < width; ++j)
            taps[j] = float(taps[j] / sum);
    }
}

qint64 TRateConverter::OutputPosition(qint64 inSample) const {
    return (inSample * m_up + m_down - 1) / m_down;
}

void TRateConverter::Push(const qint16 *in, qsizetype count, std::vector<qint16> &out) {
    m_input.reserve(m_input.size() + size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        m_input.push_back(float(in[i]));
    m_received += count;
    Produce(m_received, std::numeric_limits<qint64>::max(), out);
}

void TRateConverter::Finish(std::vector<qint16> &out) {
    // Beyond the end the input is silence; the output is as long as the input, converted.
    Produce(std::numeric_limits<qint64>::max(), OutputPosition(m_received), out);
}

void TRateConverter::Produce(qint64 available, qint64 end, std::vector<qint16> &out) {
    const int width = 2 * m_half;
    for (; m_next < end; ++m_next) {
        const qint64 t = m_next * m_down;
        const qint64 i = t / m_up;     // the input sample at or before the output's time
        const qint64 phase = t % m_up; // how far past it, in 1/m_up of a sample
        // It needs the input up to m_half samples after its time.
        if (available != std::numeric_limits<qint64>::max() && i + m_half >= available)
            break;
        const float *taps = m_taps.data() + size_t(phase) * size_t(width);
        double acc = 0;
        const qint64 from = i - m_half + 1 - m_first;
        for (int j = 0; j < width; ++j) {
            const qint64 k = from + j;
            if (k >= 0 && k < qint64(m_input.size()))
                acc += double(taps[j]) * double(m_input[size_t(k)]);
        }
        out.push_back(qint16(std::clamp(std::lround(acc), -32768L, 32767L)));
    }
    // Input that no later output sample reaches is dropped.
    const qint64 keepFrom = (m_next * m_down) / m_up - m_half + 1;
    if (keepFrom > m_first) {
        const qint64 drop = std::min<qint64>(keepFrom - m_first, qint64(m_input.size()));
        m_input.erase(m_input.begin(), m_input.begin() + drop);
        m_first += drop;
    }
}

} // namespace lectavo
