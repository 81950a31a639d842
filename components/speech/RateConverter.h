// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <vector>

namespace lectavo {

// Converts mono 16-bit sound from one sample rate to another, in pieces as they come: windowed
// sinc interpolation (a Kaiser window, beta 8) evaluated at the exact times of the output
// samples, from a table with one set of taps for each of the rational positions the conversion
// meets (rates 16000 to 22050 are 320 to 441: 441 sets). The band is cut at 95 % of the lower
// rate's Nyquist frequency, so nothing folds back.
//
// Output sample n lies at input time n * inRate / outRate exactly; so input sample s (a word's
// start) falls on output sample OutputPosition(s) = ceil(s * outRate / inRate), and a sound of
// N input samples gives OutputPosition(N) output samples. Push holds back the last few input
// samples (half the filter's length, about a millisecond) until the samples after them come;
// Finish gives the rest, taking silence beyond the end.
class TRateConverter {
public:
    TRateConverter(int inRate, int outRate);

    // Converts count more input samples, appending the output they complete to out.
    void Push(const qint16 *in, qsizetype count, std::vector<qint16> &out);
    // The input has ended: appends the rest of the output.
    void Finish(std::vector<qint16> &out);

    qint64 OutputPosition(qint64 inSample) const;
    int InRate() const { return m_inRate; }
    int OutRate() const { return m_outRate; }

private:
    // Output samples before end whose input has come (up to input sample available).
    void Produce(qint64 available, qint64 end, std::vector<qint16> &out);

    int m_inRate;
    int m_outRate;
    qint64 m_up = 1;            // output rate / gcd
    qint64 m_down = 1;          // input rate / gcd
    int m_half = 0;             // taps on each side of the output time
    std::vector<float> m_taps;  // m_up sets of 2 * m_half taps
    std::vector<float> m_input; // input from m_first on
    qint64 m_first = 0;         // the absolute index of m_input[0]
    qint64 m_received = 0;      // input samples received
    qint64 m_next = 0;          // the next output sample
};

} // namespace lectavo
