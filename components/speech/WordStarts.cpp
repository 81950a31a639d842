// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/WordStarts.h"

#include <QStringView>
#include <algorithm>
#include <cmath>
#include <utility>

namespace lectavo {

TWordStartEstimator::TWordStartEstimator(QString text) : m_text(std::move(text)) {}

qsizetype TWordStartEstimator::RunStart(qsizetype index) const {
    index = std::clamp<qsizetype>(index, 0, m_text.size());
    while (index < m_text.size() && m_text.at(index).isSpace())
        ++index; // a blank belongs to no word: take the next one
    if (index >= m_text.size())
        return m_text.size();
    while (index > 0 && !m_text.at(index - 1).isSpace())
        --index;
    return index;
}

qsizetype TWordStartEstimator::RunEnd(qsizetype index) const {
    while (index < m_text.size() && !m_text.at(index).isSpace())
        ++index;
    return index;
}

int TWordStartEstimator::Letters(qsizetype runStart) const {
    int letters = 0;
    const qsizetype end = RunEnd(runStart);
    for (qsizetype i = runStart; i < end; ++i) {
        char32_t c = m_text.at(i).unicode();
        if (m_text.at(i).isHighSurrogate() && i + 1 < end && m_text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(m_text.at(i), m_text.at(i + 1));
            ++i;
        }
        if (QChar::isLetterOrNumber(c))
            ++letters;
    }
    return letters;
}

std::vector<qsizetype> TWordStartEstimator::WordsOf(const QString &text) {
    const TWordStartEstimator e(text);
    std::vector<qsizetype> words;
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        if (e.Letters(i) > 0)
            words.push_back(i);
        i = e.RunEnd(i);
    }
    return words;
}

void TWordStartEstimator::Place(qsizetype to, qint64 endSample, std::vector<TWordStart> &out) {
    // The words from the end of the open word's run up to `to`.
    std::vector<qsizetype> starts;
    std::vector<int> weights;
    for (qsizetype i = m_openEnd; i < to && i < m_text.size();) {
        if (m_text.at(i).isSpace()) {
            ++i;
            continue;
        }
        if (const int letters = Letters(i); letters > 0) {
            starts.push_back(i);
            weights.push_back(letters);
        }
        i = RunEnd(i);
    }
    m_openEnd = std::max(m_openEnd, to);
    if (starts.empty())
        return;
    if (!m_haveWord) {
        // Words before the first word event: nothing of theirs was reported, they are lit with
        // the first word heard.
        for (qsizetype s : starts)
            out.push_back({s, std::max(m_lastSample, endSample), true});
        return;
    }

    const size_t k = starts.size();
    const double own = std::max(1, Letters(m_openStart));
    double total = own;
    for (int w : weights)
        total += w;
    const size_t n = m_phonemes.size();
    // The sound the words share: from the open word's sample to where it ended.
    qint64 end = m_soundEnd >= 0 ? m_soundEnd : endSample;
    end = std::max(end, m_openSample);
    double before = own; // letters of the words before the current one
    size_t previous = 0; // phoneme the previous word starts at
    for (size_t w = 0; w < k; ++w) {
        const double share = before / total;
        qint64 sample;
        if (n >= k + 1) {
            // At a phoneme: the word's share of the phonemes, each word keeping at least one.
            const size_t lowest = previous + 1;
            const size_t highest = n - (k - w);
            const size_t at = std::clamp(size_t(std::lround(share * double(n))), lowest, highest);
            previous = at;
            sample = m_phonemes[at];
        } else {
            sample = m_openSample + qint64(std::llround(share * double(end - m_openSample)));
        }
        sample = std::clamp(sample, std::max(m_lastSample, m_openSample),
                            std::max({endSample, m_lastSample, m_openSample}));
        m_lastSample = sample;
        out.push_back({starts[w], sample, true});
        before += weights[w];
    }
}

std::vector<TWordStart> TWordStartEstimator::Word(qsizetype textIndex, qint64 sample) {
    std::vector<TWordStart> out;
    const qsizetype start = RunStart(textIndex);
    if (start >= m_openEnd)
        Place(start, sample, out);
    out.push_back({textIndex, sample, false});
    m_lastSample = std::max(m_lastSample, sample);
    m_haveWord = true;
    m_openStart = start;
    m_openEnd = std::max(m_openEnd, RunEnd(start));
    m_openSample = sample;
    m_phonemes.clear();
    m_soundEnd = -1;
    m_clauseEnded = false;
    return out;
}

void TWordStartEstimator::Phoneme(qint64 sample, bool pause) {
    if (!m_haveWord || m_clauseEnded)
        return;
    if (pause) {
        if (!m_phonemes.empty() && m_soundEnd < 0)
            m_soundEnd = sample;
        return;
    }
    if (sample < m_openSample || (!m_phonemes.empty() && sample < m_phonemes.back()))
        return; // never behind what is known
    m_phonemes.push_back(sample);
    m_soundEnd = -1; // sound again after a pause inside the words
}

void TWordStartEstimator::ClauseEnd(qint64 sample) {
    if (!m_haveWord || m_clauseEnded)
        return;
    if (m_soundEnd < 0)
        m_soundEnd = sample;
    m_clauseEnded = true;
}

std::vector<TWordStart> TWordStartEstimator::Finish(qint64 sample) {
    std::vector<TWordStart> out;
    Place(m_text.size(), std::max(sample, m_lastSample), out);
    return out;
}

} // namespace lectavo
