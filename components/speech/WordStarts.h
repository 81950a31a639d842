// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace lectavo {

// One word start to report to the speech sink.
struct TWordStart {
    qsizetype TextIndex = 0; // UTF-16 index into the text
    qint64 Sample = 0;       // from the text's first sample
    bool Estimated = false;  // no word event of its own: placed by TWordStartEstimator
    bool operator==(const TWordStart &) const = default;
};

// Gives every spoken word of a text a start, also the words espeak-ng reports no event for.
//
// espeak-ng 1.51 speaks some words together with the word before them and sends one word event
// for both: an unstressed function word after a short one ("of the", "in the", "might have").
// Its phoneme events (espeakINITIALIZE_PHONEME_EVENTS) still mark where each phoneme of the
// joined words begins, but all carry the first word's text position. So the words after a
// reported word, up to the next reported word (or the text's end), share that word's sound:
// its phonemes up to the next word event or the end of its clause, pauses left out. Each such
// word is placed at the start of a phoneme of that sound: the phonemes are shared out among the
// words by their letters (a word gets at least one phoneme), and the word's start is then moved
// to the nearest place where a syllable can begin: the consonants between two vowel phonemes
// go to the word before and this one as their consonant letters before and after the vowel
// letters do ("from the": f r V m | D @; "most of": m oU s t | @ v), and a word spelt with a
// vowel first starts at a glide before its vowel ("at once": a# t | w 0 n s). With too few
// phonemes (or none), the word is placed at the point of the sound's span shared out by
// letters. Words that have an event keep the event's text index and sample unchanged.
//
// A word is a run of non-blank characters (QChar::isSpace, as the speech pipeline counts them)
// with at least one letter or digit: a run of punctuation alone ("-", "...") is not spoken and
// not placed. Text indices are UTF-16 indices into the text given to the constructor.
//
// The engine feeds the events of one text in order, as they come, and reports what the calls
// return in order; the calls never return a start before one they returned earlier.
class TWordStartEstimator {
public:
    explicit TWordStartEstimator(QString text);

    // espeak-ng's word event: a word starting at or containing textIndex begins at sample.
    // Returns the estimated starts of the words since the previous reported word, then this
    // word's own start (textIndex and sample as given).
    std::vector<TWordStart> Word(qsizetype textIndex, qint64 sample);
    enum class PhonemeKind { Consonant, Glide, Vowel, Pause };
    // A phoneme begins at sample; a glide is a consonant like the w of "one" (w, j), a pause a
    // silence (espeak-ng's "_" phonemes).
    void Phoneme(qint64 sample, PhonemeKind kind);
    // espeak-ng's word event for the first word after the last reported one, given with a
    // position inside the reported word (see TEspeakWordFeed): that word begins at sample.
    std::vector<TWordStart> NextWord(qint64 sample);
    // The end of a clause or sentence: the sound of the words before it ends at sample.
    void ClauseEnd(qint64 sample);
    // The text's sound is over; sample is its length. Returns the estimated starts of the words
    // after the last reported word.
    std::vector<TWordStart> Finish(qint64 sample);

    // The words of a text: the UTF-16 start of each run of non-blank characters that holds a
    // letter or a digit.
    static std::vector<qsizetype> WordsOf(const QString &text);

private:
    struct Shape {
        bool HasVowel = false; // false also for a number, whose digits say nothing of it
        int Leading = 0;       // consonant letters before the first vowel letter
        int Trailing = 0;      // consonant letters after the last vowel letter
    };
    struct Sound {
        qint64 Sample;
        PhonemeKind Kind;
    };
    Shape ShapeOf(qsizetype runStart) const;
    size_t Snap(double estimate, const Shape &before, const Shape &word, size_t lowest,
                size_t highest) const;
    // The words from the end of the open word's run up to `to`, estimated into `out`; endSample
    // is where the open word's sound ends at the latest (the next word's sample, the text's end).
    void Place(qsizetype to, qint64 endSample, std::vector<TWordStart> &out);
    qsizetype RunStart(qsizetype index) const;
    qsizetype RunEnd(qsizetype index) const;
    int Letters(qsizetype runStart) const;

    QString m_text;
    bool m_haveWord = false;       // a reported word is open
    qsizetype m_openStart = 0;     // start of the open word's run
    qsizetype m_openEnd = 0;       // end of the open word's run: where the words it covers begin
    qint64 m_openSample = 0;       // the open word's sample
    std::vector<Sound> m_phonemes; // the open word's phonemes, pauses left out
    qint64 m_soundEnd = -1;        // where its sound ended (a pause after a phoneme, a clause end)
    bool m_clauseEnded = false;
    qint64 m_lastSample = 0; // last start returned
};

} // namespace lectavo
