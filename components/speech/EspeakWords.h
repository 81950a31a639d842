// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How espeak-ng's events of one text become word starts: for TEspeakEngine, and for the
// benchmark that measures the estimated starts on the same events (bench/speech). Include it
// only where espeak-ng's header is at hand.

#include "components/speech/WordStarts.h"

#include <espeak-ng/speak_lib.h>

#include <QString>
#include <utility>
#include <vector>

namespace lectavo {

// The text as espeak-ng takes it with espeakCHARS_WCHAR: code points, 0-terminated (a lone
// surrogate becomes U+FFFD, NUL a space). Returns the UTF-16 index of each code point.
inline std::vector<qsizetype> EspeakText(const QString &text, std::vector<wchar_t> &out) {
    static_assert(sizeof(wchar_t) == 4, "espeakCHARS_WCHAR is used with UTF-32 wchar_t");
    std::vector<qsizetype> utf16OfPoint;
    out.clear();
    out.reserve(size_t(text.size()) + 1);
    utf16OfPoint.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        utf16OfPoint.push_back(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.push_back(wchar_t(QChar::surrogateToUcs4(c, text.at(i + 1))));
            ++i;
        } else if (c.isSurrogate()) {
            out.push_back(wchar_t(0xFFFD));
        } else {
            out.push_back(c.unicode() == 0 ? wchar_t(' ') : wchar_t(c.unicode()));
        }
    }
    out.push_back(0);
    return utf16OfPoint;
}

class TEspeakWordFeed {
public:
    // utf16OfPoint: the UTF-16 index in `text` of each code point handed to espeak-ng.
    TEspeakWordFeed(const QString &text, std::vector<qsizetype> utf16OfPoint)
        : m_text(text), m_utf16OfPoint(std::move(utf16OfPoint)), m_words(text) {}

    // One event of the synthesis callback: the word starts to report now. Word events give
    // 1-based code point positions; events of length 0 and events that do not move forward are
    // dropped. Phoneme events (espeakINITIALIZE_PHONEME_EVENTS) and the ends of clauses place the
    // words espeak-ng sends no event for.
    std::vector<TWordStart> Event(const espeak_EVENT &e) {
        switch (e.type) {
        case espeakEVENT_PHONEME:
            m_words.Phoneme(e.sample, KindOf(e.id.string));
            return {};
        case espeakEVENT_END:
        case espeakEVENT_MSG_TERMINATED:
            m_words.ClauseEnd(e.sample);
            return {};
        case espeakEVENT_WORD:
            break;
        default:
            return {};
        }
        const int position = e.text_position;
        if (e.length <= 0 || position <= m_lastPosition || position < 1 ||
            size_t(position) > m_utf16OfPoint.size())
            return {};
        // espeak-ng 1.51 gives the event of a word it reads together with the one before
        // ("most of", "each of", "such as") the position after that word's first letter and
        // that word's length: it is the next word's.
        const bool next = position == m_lastPosition + 1 && e.length == m_lastLength &&
                          e.length > 1 && IsLetterBefore(position);
        m_lastPosition = position;
        m_lastLength = e.length;
        if (next)
            return m_words.NextWord(e.sample);
        return m_words.Word(m_utf16OfPoint[size_t(position - 1)], e.sample);
    }

    // The synthesis is over, `samples` long: the words after the last word event.
    std::vector<TWordStart> Finish(qint64 samples) { return m_words.Finish(samples); }

    // A phoneme by its espeak-ng name: pauses are "_", "_:"...; the glides "w" and "j"; vowels
    // begin with a vowel letter or one of espeak-ng's vowel signs (@ schwa, 3 r-coloured
    // schwa, 0 open o, V, &).
    static TWordStartEstimator::PhonemeKind KindOf(const char (&name)[8]) {
        using Kind = TWordStartEstimator::PhonemeKind;
        const char first = name[0];
        if (first == '_')
            return Kind::Pause;
        if ((first == 'w' || first == 'j') && name[1] == 0)
            return Kind::Glide;
        static constexpr char kVowels[] = "aeiouyAEIOUVY@03&W";
        for (const char *v = kVowels; *v; ++v) {
            if (*v == first)
                return Kind::Vowel;
        }
        return Kind::Consonant;
    }

private:
    // Whether the code point before the 1-based position is a letter.
    bool IsLetterBefore(int position) const {
        if (position < 2 || size_t(position - 1) > m_utf16OfPoint.size())
            return false;
        const qsizetype i = m_utf16OfPoint[size_t(position - 2)];
        const QChar c = m_text.at(i);
        if (c.isHighSurrogate() && i + 1 < m_text.size())
            return QChar::isLetter(QChar::surrogateToUcs4(c, m_text.at(i + 1)));
        return c.isLetter();
    }

    QString m_text;
    std::vector<qsizetype> m_utf16OfPoint;
    TWordStartEstimator m_words;
    int m_lastPosition = 0; // last word event's text_position passed on
    int m_lastLength = 0;   // and its length
};

} // namespace lectavo
