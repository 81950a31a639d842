// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/DocumentParts.h"

#include <algorithm>
#include <map>

namespace lectavo {

namespace {

struct Paragraph {
    qsizetype Start = 0; // index of its first character in the whole text
    QString Text;
};

// Splits a whole text into paragraphs: CR, LF, CR LF and LF CR each end one.
std::vector<Paragraph> SplitWithStarts(const QString &text) {
    std::vector<Paragraph> out;
    Paragraph cur;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out.push_back(std::move(cur));
            const QChar pair = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < n && text[i + 1] == pair)
                ++i;
            cur = Paragraph{i + 1, QString()};
        } else {
            cur.Text.append(c);
        }
    }
    out.push_back(std::move(cur));
    return out;
}

bool EndsSentence(QChar c) {
    switch (c.unicode()) {
    case u'.':
    case u'!':
    case u'?':
    case 0x2026: // horizontal ellipsis
    case 0x3002: // ideographic full stop
    case 0xFF01: // fullwidth exclamation mark
    case 0xFF1F: // fullwidth question mark
        return true;
    default:
        return false;
    }
}

bool ClosesSentence(QChar c) {
    switch (c.unicode()) {
    case u'"':
    case u'\'':
    case u')':
    case u']':
    case 0x2019: // right single quotation mark
    case 0x201D: // right double quotation mark
    case 0x00BB: // right-pointing double angle quotation mark
        return true;
    default:
        return false;
    }
}

bool IsMark(QChar c) {
    const QChar::Category cat = c.category();
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

// The end of the last sentence within `limit` positions of a paragraph (after its closing quotes
// and the blanks after it), or 0 when no sentence ends there.
qsizetype SentenceCut(const QString &text, qsizetype limit) {
    const qsizetype n = text.size();
    for (qsizetype c = std::min(limit, n); c > 0; --c) {
        if (!text[c - 1].isSpace() || (c < n && text[c].isSpace()))
            continue;
        qsizetype k = c - 1;
        while (k > 0 && text[k].isSpace())
            --k;
        while (k > 0 && ClosesSentence(text[k]))
            --k;
        if (EndsSentence(text[k]))
            return c;
    }
    return 0;
}

// Where a paragraph longer than `limit` is cut: at the last sentence end within the limit;
// failing that after the last blank; failing that at the limit, moved back so that neither a
// surrogate pair nor a character and its combining marks are split. Always in (0, limit].
qsizetype CutInParagraph(const QString &text, qsizetype limit) {
    const qsizetype n = text.size();
    limit = std::min(limit, n);
    if (const qsizetype c = SentenceCut(text, limit); c > 0)
        return c;
    for (qsizetype c = limit; c > 0; --c) {
        if (text[c - 1].isSpace() && (c == n || !text[c].isSpace()))
            return c;
    }
    qsizetype c = limit;
    while (c > 1 && c < n && (text[c].isLowSurrogate() || IsMark(text[c])))
        --c;
    return c;
}

} // namespace

QList<TDocumentPart> CutIntoParts(const QString &text, const QList<TChapterStart> &chapters,
                                  int limit) {
    limit = std::max(limit, 2);
    const std::vector<Paragraph> paragraphs = SplitWithStarts(text);

    // The paragraph each chapter starts in; the first title wins where two share one.
    std::map<size_t, QString> chapterAt;
    for (const TChapterStart &chapter : chapters) {
        auto after =
            std::upper_bound(paragraphs.begin(), paragraphs.end(), chapter.Position,
                             [](qsizetype pos, const Paragraph &p) { return pos < p.Start; });
        const size_t index =
            after == paragraphs.begin() ? 0 : static_cast<size_t>(after - paragraphs.begin() - 1);
        chapterAt.emplace(index, chapter.Title);
    }

    QList<TDocumentPart> parts;
    TDocumentPart current;
    int paragraphsInCurrent = 0;
    QString title;
    auto close = [&] {
        parts.push_back(std::move(current));
        current = TDocumentPart{};
        current.Title = title;
        paragraphsInCurrent = 0;
    };
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (auto chapter = chapterAt.find(i); chapter != chapterAt.end()) {
            if (paragraphsInCurrent > 0)
                close();
            title = chapter->second;
            current.Title = title;
            current.StartsChapter = true;
        }
        QString piece = paragraphs[i].Text;
        bool continued = false;
        while (true) {
            const qsizetype need = (paragraphsInCurrent > 0 ? 2 : 0) + piece.size();
            if (current.Text.size() + need <= limit) {
                if (paragraphsInCurrent > 0)
                    current.Text += QStringLiteral("\r\n");
                else
                    current.ContinuesParagraph = continued;
                current.Text += piece;
                ++paragraphsInCurrent;
                break;
            }
            if (paragraphsInCurrent > 0) {
                // A paragraph longer than a part fills the room left in this one up to a
                // sentence end, where there is one; otherwise it starts the next part.
                const qsizetype room = limit - current.Text.size() - 2;
                const qsizetype cut =
                    piece.size() > limit && room > 0 ? SentenceCut(piece, room) : 0;
                if (cut > 0) {
                    current.Text += QStringLiteral("\r\n");
                    current.Text += piece.left(cut);
                    close();
                    piece = piece.mid(cut);
                    continued = true;
                    continue;
                }
                close();
                continue;
            }
            // The paragraph alone is longer than a part: its beginning fills this one.
            const qsizetype cut = CutInParagraph(piece, limit);
            current.Text = piece.left(cut);
            current.ContinuesParagraph = continued;
            paragraphsInCurrent = 1;
            close();
            piece = piece.mid(cut);
            continued = true;
        }
    }
    parts.push_back(std::move(current));
    return parts;
}

QList<TChapterStart> MoveChapterStarts(const QString &before, const QString &after,
                                       QList<TChapterStart> chapters) {
    if (before == after)
        return chapters;
    // The stretch that differs: [head, before.size() - tail) in before and
    // [head, after.size() - tail) in after.
    const qsizetype shortest = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shortest && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shortest - head &&
           before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    const qsizetype changedEnd = after.size() - tail;
    qsizetype searchFrom = 0; // where the chapter before now starts
    for (TChapterStart &chapter : chapters) {
        if (chapter.Position <= head) {
            // Unchanged.
        } else if (chapter.Position >= before.size() - tail) {
            chapter.Position += after.size() - before.size();
        } else {
            // Its first line (a heading, as a rule), at most 40 characters of it.
            QStringView words = QStringView(before).mid(chapter.Position, 40);
            for (qsizetype i = 1; i < words.size(); ++i) {
                if (words.at(i) == u'\r' || words.at(i) == u'\n') {
                    words.truncate(i);
                    break;
                }
            }
            const qsizetype found = words.isEmpty() ? -1 : after.indexOf(words, searchFrom);
            chapter.Position = found >= 0 && found < changedEnd ? found : changedEnd;
        }
        searchFrom = std::max(searchFrom, qsizetype(chapter.Position));
    }
    return chapters;
}

QString JoinParts(const QList<TDocumentPart> &parts) {
    QString whole;
    qsizetype size = 0;
    for (const TDocumentPart &part : parts)
        size += part.Text.size() + 2;
    whole.reserve(size);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0 && !parts[i].ContinuesParagraph)
            whole += QStringLiteral("\r\n");
        whole += parts[i].Text;
    }
    return whole;
}

void TDocumentParts::Load(const QString &text, const QList<TChapterStart> &chapters, int limit) {
    m_parts = CutIntoParts(text, chapters, limit);
    m_current = 0;
}

void TDocumentParts::LoadCut(QList<TDocumentPart> parts) {
    m_parts = parts.isEmpty() ? QList<TDocumentPart>{TDocumentPart{}} : std::move(parts);
    m_current = 0;
}

void TDocumentParts::LoadSingle(const QString &text) {
    m_parts = {TDocumentPart{text, QString(), false, false, false}};
    m_current = 0;
}

void TDocumentParts::SetCurrent(int part) {
    m_current = std::clamp(part, 0, Count() - 1);
}

void TDocumentParts::Keep(const QString &text, bool modified) {
    TDocumentPart &part = m_parts[m_current];
    part.Text = text;
    part.Modified = modified;
}

QString TDocumentParts::WholeTextWith(const QString &currentText) const {
    QList<TDocumentPart> parts = m_parts;
    parts[m_current].Text = currentText;
    return JoinParts(parts);
}

bool TDocumentParts::OthersModified() const {
    for (int i = 0; i < Count(); ++i) {
        if (i != m_current && m_parts[i].Modified)
            return true;
    }
    return false;
}

bool TDocumentParts::AnyModified() const {
    return std::any_of(m_parts.begin(), m_parts.end(),
                       [](const TDocumentPart &p) { return p.Modified; });
}

void TDocumentParts::SetAllSaved() {
    for (TDocumentPart &part : m_parts)
        part.Modified = false;
}

QList<TChapterEntry> TDocumentParts::Chapters() const {
    QList<TChapterEntry> out;
    for (int i = 0; i < Count(); ++i) {
        if (m_parts[i].StartsChapter)
            out.push_back({m_parts[i].Title, i});
    }
    return out;
}

QString TDocumentParts::StatusText() const {
    QString text = QStringLiteral("Part %1 of %2").arg(m_current + 1).arg(Count());
    const QString &title = m_parts[m_current].Title;
    if (!title.isEmpty())
        text += QStringLiteral(" - ") + title;
    return text;
}

} // namespace lectavo
