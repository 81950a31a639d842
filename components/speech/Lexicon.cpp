// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/Lexicon.h"

#include "components/core/TextCodec.h"

#include <QFileInfo>
#include <QHash>
#include <QStringView>
#include <algorithm>
#include <set>

namespace lectavo {

namespace {

// Characters that continue a word: a lexicon word does not match inside a longer word.
bool IsWordChar(QChar c) {
    // Surrogates count as word characters, so a lexicon word cannot match right next to a
    // character outside the Basic Multilingual Plane.
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == u'_';
}

// Turns line breaks, tabs and the Unicode line and paragraph separators into spaces and trims the
// ends, so an entry always fits on one line of the lexicon file.
QString OneLine(const QString &s) {
    QString out = s;
    for (QChar &c : out) {
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    }
    return out.trimmed();
}

} // namespace

qsizetype TSpokenText::ToOriginal(qsizetype spokenIndex) const {
    if (spokenIndex < 0 || spokenIndex >= Spoken.size())
        return -1;
    qsizetype delta = 0; // spoken index minus original index, before the current replacement
    for (const Replacement &r : Replacements) {
        if (spokenIndex < r.SpokenStart)
            break;
        if (spokenIndex < r.SpokenStart + r.SpokenLength)
            return r.OriginalStart;
        delta += r.SpokenLength - r.OriginalLength;
    }
    const qsizetype i = spokenIndex - delta;
    return (i >= 0 && i < Original.size()) ? i : -1;
}

qsizetype TSpokenText::WordStart(const QString &text, qsizetype index) {
    if (index < 0 || index >= text.size())
        return -1;
    qsizetype i = index;
    // On a blank, it moves forward to the next word. In "ab  cd", index 2 gives 4, index 5 also
    // gives 4, and blanks at the end give -1.
    if (text.at(i).isSpace()) {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        return i < text.size() ? i : -1;
    }
    while (i > 0 && !text.at(i - 1).isSpace())
        --i;
    return i;
}

qsizetype TLexicon::IndexOf(const QString &word) const {
    // The query is cleaned the same way SetEntry cleans a word, so a word typed with a leading "#"
    // or "=" signs still finds its entry.
    const QString w = CleanWord(word);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).Word.compare(w, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TLexicon::CleanWord(const QString &word) {
    QString w = OneLine(word);
    // The file splits a line at its first "=", so an "=" inside a word would cut the word when it
    // is read back.
    w.remove(u'=');
    // A line starting with "#" or ";" is a comment in the file: a word starting so would be
    // saved and never read back.
    qsizetype start = 0;
    // Leading "#", ";" and blanks are removed together, so "# ;foo" becomes "foo".
    while (start < w.size() && (w[start] == u'#' || w[start] == u';' || w[start].isSpace()))
        ++start;
    return w.mid(start).trimmed();
}

QString TLexicon::CleanSayAs(const QString &sayAs) {
    return OneLine(sayAs);
}

bool TLexicon::SetEntry(const QString &word, const QString &sayAs) {
    const QString w = CleanWord(word);
    const QString s = CleanSayAs(sayAs);
    if (w.isEmpty() || s.isEmpty())
        return false;
    const qsizetype i = IndexOf(w);
    // An existing entry keeps its place in the list but takes the new spelling of the word. For
    // example, "lectavo" replaces the entry "Lectavo".
    if (i >= 0)
        m_entries[i] = Entry{w, s};
    else
        m_entries.append(Entry{w, s});
    return true;
}

bool TLexicon::Remove(const QString &word) {
    const qsizetype i = IndexOf(word);
    if (i < 0)
        return false;
    m_entries.removeAt(i);
    return true;
}

TLexicon TLexicon::Parse(const QString &text) {
    TLexicon lexicon;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        // The split uses the untrimmed line because SetEntry trims both sides: "e-mail = ee mail"
        // gives "e-mail" and "ee mail". A "=" in the way to say it survives. A later line for the
        // same word replaces the earlier one.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        lexicon.SetEntry(line.left(eq), line.mid(eq + 1));
    }
    return lexicon;
}

QString TLexicon::ToText() const {
    // The header line starts with "#", so Parse skips it and a saved file reads back into the same
    // entries.
    QString out = QStringLiteral("# Lectavo user lexicon: one word a line, written as "
                                 "word=how to say it\n");
    for (const Entry &e : m_entries)
        out += e.Word + u'=' + e.SayAs + u'\n';
    return out;
}

bool TLexicon::Load(const QString &path, TLexicon &lexicon, QString *error) {
    // The lexicon is cleared first, so it is empty even when reading fails.
    lexicon.Clear();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    QString text;
    if (!ReadTextFile(path, text, error))
        return false;
    lexicon = Parse(text);
    return true;
}

bool TLexicon::Save(const QString &path, QString *error) const {
    return WriteTextFile(path, ToText(), error);
}

TSpokenText TLexicon::Apply(const QString &text) const {
    TSpokenText out;
    out.Original = text;
    // With nothing to replace, Spoken equals Original and Replacements stays empty, so ToOriginal
    // maps each index to itself.
    if (m_entries.isEmpty() || text.isEmpty()) {
        out.Spoken = text;
        return out;
    }

    QHash<QString, qsizetype> byFolded; // folded word -> entry index
    // Lengths are kept in descending order, so at each position the longest word is tried first.
    std::set<qsizetype, std::greater<>> lengths;
    std::set<char16_t> firstChars; // folded first characters of the words
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString folded = m_entries.at(i).Word.toCaseFolded();
        byFolded.insert(folded, i);
        lengths.insert(m_entries.at(i).Word.size());
        firstChars.insert(folded.front().unicode());
    }

    const qsizetype n = text.size();
    qsizetype copiedUpTo = 0; // original characters before this are already in out.spoken
    qsizetype i = 0;
    while (i < n) {
        bool matched = false;
        // Positions whose folded character does not start any word are skipped without building a
        // candidate.
        if (!firstChars.count(text.at(i).toCaseFolded().unicode())) {
            ++i;
            continue;
        }
        for (const qsizetype len : lengths) {
            if (i + len > n)
                continue;
            const QStringView candidate = QStringView(text).mid(i, len);
            // A word that begins (ends) with a word character must not continue a word.
            if (IsWordChar(candidate.front()) && i > 0 && IsWordChar(text.at(i - 1)))
                continue;
            if (IsWordChar(candidate.back()) && i + len < n && IsWordChar(text.at(i + len)))
                continue;
            const auto it = byFolded.constFind(candidate.toString().toCaseFolded());
            if (it == byFolded.constEnd())
                continue;
            // The unmatched original text since the previous replacement is copied first.
            // Replacement.SpokenStart is then the size of Spoken before the way to say it is
            // appended.
            out.Spoken += QStringView(text).mid(copiedUpTo, i - copiedUpTo);
            const QString &sayAs = m_entries.at(it.value()).SayAs;
            out.Replacements.push_back({out.Spoken.size(), sayAs.size(), i, len});
            out.Spoken += sayAs;
            // Scanning resumes after the matched word, so replacements never overlap.
            i += len;
            copiedUpTo = i;
            matched = true;
            break;
        }
        if (!matched)
            ++i;
    }
    // Everything after the last replacement is copied unchanged.
    out.Spoken += QStringView(text).mid(copiedUpTo);
    return out;
}

} // namespace lectavo
