// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <vector>

namespace lectavo {

// A text as handed to Speak and as the engine gets it after the user lexicon was applied, with
// the way back from the engine's text to the original, so word positions are reported in the
// original text.
struct TSpokenText {
    struct Replacement {
        qsizetype SpokenStart = 0;
        qsizetype SpokenLength = 0;
        qsizetype OriginalStart = 0;
        qsizetype OriginalLength = 0;
    };

    QString Original;
    QString Spoken;
    std::vector<Replacement> Replacements; // in text order, not overlapping

    // The original index of a UTF-16 index into `Spoken`: inside a replaced word, the start of
    // the original word. -1 when the index is outside the text.
    qsizetype ToOriginal(qsizetype spokenIndex) const;

    // The start of the word (run of non-blank characters) of `text` that contains `index`; when
    // `index` is on a blank, the start of the next word. -1 when there is none.
    static qsizetype WordStart(const QString &text, qsizetype index);
};

// The user lexicon: words with the way to say them, applied to every text the component speaks.
//
// File format (plain text, UTF-8, read and written with ReadTextFile/WriteTextFile, so an older
// 8-bit file still opens and a save is atomic):
//     # comment                 lines starting with "#" or ";" and empty lines are skipped
//     word=how to say it        split at the first "="; both sides trimmed
// A word matches whole words of a text (letters, digits and marks around it do not continue it),
// without regard to letter case; it may contain blanks or punctuation ("e-mail", "New York").
// "How to say it" is ordinary text the engine reads instead, spelled the way it sounds
// ("Lectavo=lek tah voh"). Where several words match at one place the longest wins.
class TLexicon {
public:
    struct Entry {
        QString Word;
        QString SayAs;
        bool operator==(const Entry &) const = default;
    };

    const QList<Entry> &Entries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.isEmpty(); }
    bool operator==(const TLexicon &) const = default;

    // The index of a word (letter case ignored), or -1.
    qsizetype IndexOf(const QString &word) const;
    // Adds the word, or changes the way to say it when the word is there. Both are cleaned up
    // (line breaks become spaces, "=" is not allowed in a word, blanks trimmed, and a word loses
    // any "#" and ";" it starts with, as the file would take it for a comment); false when
    // either is then empty.
    bool SetEntry(const QString &word, const QString &sayAs);
    bool Remove(const QString &word);
    void Clear() { m_entries.clear(); }

    static TLexicon Parse(const QString &text);
    QString ToText() const;

    // A missing file gives an empty lexicon and true. False (with *error) when the file exists
    // but cannot be read.
    static bool Load(const QString &path, TLexicon &lexicon, QString *error = nullptr);
    bool Save(const QString &path, QString *error = nullptr) const;

    // The text with every lexicon word replaced by the way to say it.
    TSpokenText Apply(const QString &text) const;

    // Cleans up a word or a way to say it as SetEntry does.
    static QString CleanWord(const QString &word);
    static QString CleanSayAs(const QString &sayAs);

private:
    QList<Entry> m_entries;
};

} // namespace lectavo
