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

namespace {

// A vowel letter: a, e, i, o, u, y with or without accents, and the vowels of the Greek and
// Cyrillic alphabets.
bool IsVowelLetter(char32_t c) {
    const QString decomposed = QChar::decomposition(c);
    if (!decomposed.isEmpty())
        c = decomposed.at(0).unicode();
    c = QChar::toLower(c);
    static const std::u32string vowels = U"aeiouy\u00e6\u00f8\u0153\u03b1\u03b5\u03b7\u03b9"
                                         U"\u03bf\u03c5\u03c9\u0430\u0435\u0451\u0438"
                                         U"\u043e\u0443\u044b\u044d\u044e\u044f";
    return vowels.find(c) != std::u32string::npos;
}

} // namespace

TWordStartEstimator::Shape TWordStartEstimator::ShapeOf(qsizetype runStart) const {
    // The letters of the run as consonants and vowels: how many consonant letters come before
    // its first vowel letter and after its last one. A last "e" after a consonant, with a vowel
    // before it, is taken for silent ("have", "one", "were").
    Shape shape;
    int consonants = 0;
    int vowelGroups = 0;
    int beforeLastVowel = 0;   // consonant letters before the last group of vowels
    bool lastGroupIsE = false; // that group is a single "e"
    bool inVowels = false;
    const qsizetype end = RunEnd(runStart);
    for (qsizetype i = runStart; i < end; ++i) {
        char32_t c = m_text.at(i).unicode();
        if (m_text.at(i).isHighSurrogate() && i + 1 < end && m_text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(m_text.at(i), m_text.at(i + 1));
            ++i;
        }
        if (QChar::isNumber(c))
            return {}; // a number is said in words its digits do not show
        if (!QChar::isLetter(c))
            continue;
        if (IsVowelLetter(c)) {
            if (!shape.HasVowel)
                shape.Leading = consonants;
            shape.HasVowel = true;
            if (inVowels) {
                lastGroupIsE = false;
            } else {
                ++vowelGroups;
                beforeLastVowel = consonants;
                lastGroupIsE = QChar::toLower(c) == U'e';
            }
            inVowels = true;
            consonants = 0;
        } else {
            ++consonants;
            inVowels = false;
        }
    }
    shape.Trailing = consonants;
    if (consonants == 0 && lastGroupIsE && vowelGroups >= 2 && beforeLastVowel > 0)
        shape.Trailing = beforeLastVowel;
    return shape;
}

size_t TWordStartEstimator::Snap(double estimate, const Shape &before, const Shape &word,
                                 size_t lowest, size_t highest) const {
    // The word begins in the consonants between two vowel phonemes (or at the second): the
    // consonants are shared between the end of the word before and the start of this one as
    // their letters are (each side with consonant letters keeps a consonant where there are
    // two or more). Of those places, the one nearest the estimate by letters.
    const size_t guess = std::clamp(size_t(std::lround(estimate)), lowest, highest);
    if (!before.HasVowel || !word.HasVowel)
        return guess;
    size_t best = guess;
    double bestDistance = -1;
    size_t previousVowel = m_phonemes.size();
    for (size_t i = 0; i < m_phonemes.size(); ++i) {
        if (m_phonemes[i].Kind != PhonemeKind::Vowel)
            continue;
        if (previousVowel < m_phonemes.size()) {
            const int between = int(i - previousVowel - 1);
            const int letters = before.Trailing + word.Leading;
            int split = letters == 0
                            ? between
                            : int(std::lround(double(between) * before.Trailing / double(letters)));
            if (word.Leading > 0 && between > 0)
                split = std::min(split, between - 1);
            if (before.Trailing > 0 && between >= 2)
                split = std::max(split, 1);
            // A word spelt with a vowel first may be said with a glide first ("one": w 0 n).
            if (word.Leading == 0 && between > 0 && m_phonemes[i - 1].Kind == PhonemeKind::Glide)
                split = between - 1;
            const size_t at = previousVowel + 1 + size_t(split);
            const double distance = std::abs(double(at) - estimate);
            if (at >= lowest && at <= highest && (bestDistance < 0 || distance < bestDistance)) {
                best = at;
                bestDistance = distance;
            }
        }
        previousVowel = i;
    }
    return best;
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
    std::vector<Shape> shapes{ShapeOf(m_openStart)};
    for (qsizetype i = m_openEnd; i < to && i < m_text.size();) {
        if (m_text.at(i).isSpace()) {
            ++i;
            continue;
        }
        if (const int letters = Letters(i); letters > 0) {
            starts.push_back(i);
            weights.push_back(letters);
            shapes.push_back(ShapeOf(i));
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
    // A reported run without letters ("-" before a word) says nothing: the first word after it
    // may start at its first phoneme.
    const double own = Letters(m_openStart);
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
        const size_t silent = own > 0 ? 0 : 1; // the reported run keeps no phoneme
        if (n + silent >= k + 1) {
            // At a phoneme: the word's share of the phonemes, each word keeping at least one,
            // moved to where its first syllable begins.
            const size_t lowest = w == 0 ? 1 - silent : previous + 1;
            const size_t at =
                Snap(share * double(n), shapes[w], shapes[w + 1], lowest, n - (k - w));
            previous = at;
            sample = m_phonemes[at].Sample;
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

void TWordStartEstimator::Phoneme(qint64 sample, PhonemeKind kind) {
    if (!m_haveWord || m_clauseEnded)
        return;
    if (kind == PhonemeKind::Pause) {
        if (!m_phonemes.empty() && m_soundEnd < 0)
            m_soundEnd = sample;
        return;
    }
    if (sample < m_openSample || (!m_phonemes.empty() && sample < m_phonemes.back().Sample))
        return; // never behind what is known
    m_phonemes.push_back({sample, kind});
    m_soundEnd = -1; // sound again after a pause inside the words
}

void TWordStartEstimator::ClauseEnd(qint64 sample) {
    if (!m_haveWord || m_clauseEnded)
        return;
    if (m_soundEnd < 0)
        m_soundEnd = sample;
    m_clauseEnded = true;
}

std::vector<TWordStart> TWordStartEstimator::NextWord(qint64 sample) {
    if (!m_haveWord)
        return {};
    for (qsizetype i = m_openEnd; i < m_text.size(); i = RunEnd(i)) {
        while (i < m_text.size() && m_text.at(i).isSpace())
            ++i;
        if (i < m_text.size() && Letters(i) > 0) {
            std::vector<TWordStart> out = Word(i, sample);
            out.back().Estimated = true;
            return out;
        }
    }
    return {};
}

std::vector<TWordStart> TWordStartEstimator::Finish(qint64 sample) {
    std::vector<TWordStart> out;
    Place(m_text.size(), std::max(sample, m_lastSample), out);
    return out;
}

} // namespace lectavo
