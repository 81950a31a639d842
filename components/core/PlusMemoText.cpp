// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/PlusMemoText.h"

#include <algorithm>

namespace lectavo {

namespace {

// Splits text into paragraphs. With wholeTextBreaks every CR, LF, CR LF and LF CR ends a
// paragraph; otherwise only CR and CR LF do, and a lone LF stays in the text as a character.
QStringList SplitParagraphs(const QString &text, bool wholeTextBreaks) {
    // Example: "a\r\nb\n" gives ["a", "b", ""] with wholeTextBreaks, and ["a", "b\n"] without.
    // There is always at least one part, so an empty text yields one empty paragraph.
    QStringList parts;
    QString cur;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            parts << cur;
            cur.clear();
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n' && wholeTextBreaks) {
            parts << cur;
            cur.clear();
            if (i + 1 < n && text[i + 1] == u'\r')
                ++i;
        } else {
            cur.append(c);
        }
    }
    parts << cur;
    return parts;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TPlusNavigatorU

void TPlusNavigatorU::SetPos(int pos) {
    // Clamped to the text but not snapped, so a navigator other than the caret and anchor may sit
    // on the LF of a break. ~0 forces the next Refresh() to look the paragraph up again.
    m_pos = std::clamp(pos, 0, m_memo->CharCount());
    m_stamp = ~0ull;
}

// The paragraph number is cached against the memo's generation, which every replacement bumps;
// SetPos() resets the stamp. A lookup therefore happens only after the text or the position
// changed.
void TPlusNavigatorU::Refresh() const {
    if (m_stamp != m_memo->Generation()) {
        m_par = m_memo->ParagraphAt(m_pos);
        m_stamp = m_memo->Generation();
    }
}

int TPlusNavigatorU::ParNumber() const {
    Refresh();
    return m_par;
}

int TPlusNavigatorU::ParStart() const {
    return m_memo->ParagraphStart(ParNumber());
}

int TPlusNavigatorU::ParLength() const {
    return static_cast<int>(m_memo->ParagraphText(ParNumber()).size());
}

const QString &TPlusNavigatorU::ParText() const {
    return m_memo->ParagraphText(ParNumber());
}

// On a break this returns CR or LF, and QChar(0) at or past the end of the text.
QChar TPlusNavigatorU::Char() const {
    return m_memo->CharAt(m_pos);
}

// ---------------------------------------------------------------------------------------------
// TPlusMemoText

TPlusMemoText::TPlusMemoText(QObject *parent) : QObject(parent), m_paras(1) {
    // m_paras starts with one empty paragraph, and no replacement leaves fewer, because every
    // split has at least one part. CharCount() relies on back() existing. The caret and anchor are
    // the first two navigators, so replacements move them like any others.
    m_caret = NewNavigator();
    m_anchor = NewNavigator();
}

TPlusMemoText::~TPlusMemoText() = default;

// Every break counts as two positions, CR then LF. Example: paragraphs "ab" and "c" start at 0 and
// 4; position 2 is the CR and 3 is the LF.
void TPlusMemoText::RecomputeStarts() const {
    if (m_startsValid)
        return;
    m_starts.resize(m_paras.size());
    int s = 0;
    for (size_t i = 0; i < m_paras.size(); ++i) {
        m_starts[i] = s;
        s += static_cast<int>(m_paras[i].size()) + 2;
    }
    m_startsValid = true;
}

// No break follows the last paragraph; in the example above the count is 4 + 1 = 5.
int TPlusMemoText::CharCount() const {
    RecomputeStarts();
    return m_starts.back() + static_cast<int>(m_paras.back().size());
}

int TPlusMemoText::ParagraphStart(int index) const {
    RecomputeStarts();
    return m_starts[static_cast<size_t>(index)];
}

// upper_bound finds the first start past pos. Example with starts 0 and 4: pos 3 (the LF) gives
// paragraph 0, pos 4 gives 1, and any pos past the end gives the last paragraph.
int TPlusMemoText::ParagraphAt(int pos) const {
    RecomputeStarts();
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), pos);
    if (it == m_starts.begin())
        return 0;
    return static_cast<int>(it - m_starts.begin()) - 1;
}

// An offset equal to the paragraph's length is its CR; one past that is its LF.
QChar TPlusMemoText::CharAt(int pos) const {
    if (pos < 0 || pos >= CharCount())
        return QChar(0);
    const int p = ParagraphAt(pos);
    const QString &t = m_paras[static_cast<size_t>(p)];
    const int off = pos - ParagraphStart(p);
    if (off < t.size())
        return t[off];
    return off == t.size() ? QChar(u'\r') : QChar(u'\n');
}

// Each step copies either the rest of a paragraph up to b, or one character of a break. Example
// with "ab","c": GetTextPart(1, 5) returns "b\r\nc".
QString TPlusMemoText::GetTextPart(int a, int b) const {
    a = std::max(a, 0);
    b = std::min(b, CharCount());
    if (a >= b)
        return QString();
    QString out;
    out.reserve(b - a);
    int p = ParagraphAt(a);
    int pos = a;
    while (pos < b) {
        const QString &t = m_paras[static_cast<size_t>(p)];
        const int start = ParagraphStart(p);
        const int len = static_cast<int>(t.size());
        const int off = pos - start;
        if (off < len) {
            const int take = std::min(len, b - start) - off;
            out.append(QStringView(t).mid(off, take));
            pos += take;
        } else if (off == len) {
            out.append(u'\r');
            ++pos;
        } else {
            out.append(u'\n');
            ++pos;
            ++p;
        }
    }
    return out;
}

int TPlusMemoText::Clamp(int pos) const {
    return std::clamp(pos, 0, CharCount());
}

// A position on the LF of a break moves to the start of the next paragraph.
int TPlusMemoText::SnapUp(int pos) const {
    const int p = ParagraphAt(pos);
    if (pos == ParagraphStart(p) + static_cast<int>(m_paras[static_cast<size_t>(p)].size()) + 1)
        return pos + 1;
    return pos;
}

// A position on the LF of a break moves back to its CR.
int TPlusMemoText::SnapDown(int pos) const {
    const int p = ParagraphAt(pos);
    if (pos == ParagraphStart(p) + static_cast<int>(m_paras[static_cast<size_t>(p)].size()) + 1)
        return pos - 1;
    return pos;
}

// After [a, b) was replaced by `inserted` positions: the paragraph starts are stale, and every
// navigator behind the change moves by the difference, one inside the replaced range moves to
// its start.
void TPlusMemoText::NoteReplaced(int a, int b, int inserted) {
    m_startsValid = false;
    ++m_generation;
    const int delta = inserted - (b - a);
    for (auto &nav : m_navs) {
        // Example: after replacing [2, 4) with 1 position, delta is -1, so a navigator at 5 moves
        // to 4 and one at 3 moves to 2. A navigator at a or before it stays where it is.
        if (nav->m_pos >= b)
            nav->m_pos += delta;
        else if (nav->m_pos > a)
            nav->m_pos = a;
        nav->m_stamp = ~0ull;
    }
    m_modified = true;
}

// Does no clamping, snapping or undo recording; Replace(), Undo() and Redo() do those. Callers
// must pass 0 <= a <= b <= CharCount().
int TPlusMemoText::ReplaceRaw(int a, int b, const QString &text, bool wholeTextBreaks) {
    const int pa = ParagraphAt(a);
    const int pb = ParagraphAt(b);
    const QString &ta = m_paras[static_cast<size_t>(pa)];
    const QString &tb = m_paras[static_cast<size_t>(pb)];
    // Offsets are capped at the text length, so a position on a CR or LF cuts at the paragraph's
    // end. The breaks that remain around the spliced paragraphs stay in place.
    const int oa = std::min(a - ParagraphStart(pa), static_cast<int>(ta.size()));
    const int ob = std::min(b - ParagraphStart(pb), static_cast<int>(tb.size()));

    QStringList parts = SplitParagraphs(text, wholeTextBreaks);
    // Two positions per break plus the characters. Example: "x\r\ny" splits into "x" and "y",
    // giving 2 + 2 = 4.
    int inserted = 2 * static_cast<int>(parts.size() - 1);
    for (const QString &s : parts)
        inserted += static_cast<int>(s.size());
    // An empty insert into an empty range changes nothing: no generation bump and no signals.
    if (inserted == 0 && a == b)
        return 0;

    const int caretBefore = m_caret->m_pos;
    const int anchorBefore = m_anchor->m_pos;

    // The head of the first touched paragraph and the tail of the last one are joined to the new
    // parts, then replace paragraphs pa..pb.
    parts.first().prepend(ta.left(oa));
    parts.last().append(tb.mid(ob));
    std::vector<QString> fresh(parts.begin(), parts.end());
    m_paras.erase(m_paras.begin() + pa, m_paras.begin() + pb + 1);
    m_paras.insert(m_paras.begin() + pa, fresh.begin(), fresh.end());
    NoteReplaced(a, b, inserted);
    // SelMoved is emitted only if the shift moved the caret or the anchor.
    Q_EMIT Changed(a, b - a, inserted);
    if (caretBefore != m_caret->m_pos || anchorBefore != m_anchor->m_pos)
        Q_EMIT SelMoved();
    return inserted;
}

// Snapping keeps a range from splitting a CR LF pair: an empty range on an LF moves past it, a
// start on an LF moves back to its CR, and an end on an LF moves past it.
int TPlusMemoText::Replace(int a, int b, const QString &text, bool wholeTextBreaks) {
    a = Clamp(a);
    b = Clamp(b);
    if (a > b)
        std::swap(a, b);
    if (a == b) {
        a = b = SnapUp(a);
    } else {
        a = SnapDown(a);
        b = SnapUp(b);
    }
    // The removed text is captured before the change and the inserted text after it, so Undo() and
    // Redo() can swap one for the other at pos.
    UndoStep step{a, GetTextPart(a, b), QString(), m_anchor->m_pos, m_caret->m_pos, 0, 0};
    const int inserted = ReplaceRaw(a, b, text, wholeTextBreaks);
    // No undo step is recorded when nothing was removed and nothing was inserted.
    if (inserted == 0 && step.removed.isEmpty())
        return 0;
    step.inserted = GetTextPart(a, a + inserted);
    step.anchorAfter = m_anchor->m_pos;
    step.caretAfter = m_caret->m_pos;
    PushUndo(std::move(step));
    return inserted;
}

void TPlusMemoText::SetText(const QString &text) {
    // Every kind of break in the text starts a paragraph; the caret then goes to the start.
    Replace(0, CharCount(), text, true);
    SetSelection(0, 0);
}

void TPlusMemoText::Add(const QString &text) {
    const int end = CharCount();
    // An empty memo takes the text as it is; otherwise it goes after a new break, so it starts a
    // paragraph of its own. The caret then goes to the end.
    if (end == 0 && ParagraphCount() == 1)
        Replace(0, 0, text, true);
    else
        Replace(end, end, QStringLiteral("\r\n") + text, true);
    SetSelection(CharCount(), CharCount());
}

void TPlusMemoText::Clear() {
    Replace(0, CharCount(), QString());
    SetSelection(0, 0);
}

// --- Selection --------------------------------------------------------------------------------

int TPlusMemoText::SelStart() const {
    return m_caret->m_pos;
}
int TPlusMemoText::SelAnchor() const {
    return m_anchor->m_pos;
}
// Negative when the anchor lies before the caret.
int TPlusMemoText::SelLength() const {
    return m_anchor->m_pos - m_caret->m_pos;
}

void TPlusMemoText::SetSelection(int anchor, int caret) {
    anchor = SnapUp(Clamp(anchor));
    caret = SnapUp(Clamp(caret));
    // Returning early when nothing moved also keeps an open typing group open.
    if (anchor == m_anchor->m_pos && caret == m_caret->m_pos)
        return;
    m_anchor->SetPos(anchor);
    m_caret->SetPos(caret);
    // Any real move of the selection ends keystroke grouping, so the next character typed starts a
    // new undo step.
    m_groupOpen = false;
    Q_EMIT SelMoved();
}

void TPlusMemoText::SetSelStart(int pos) {
    pos = std::min(std::max(pos, 0), CharCount());
    SetSelection(pos, pos);
}

void TPlusMemoText::SetSelLength(int length) {
    // The caret stays put and the anchor is set relative to it; a negative length puts the anchor
    // before the caret.
    SetSelection(m_caret->m_pos + length, m_caret->m_pos);
}

void TPlusMemoText::SetSelText(const QString &text) {
    int a = SelMin();
    const int b = SelMax();
    if (a == b)
        a = SnapUp(a);
    else
        a = SnapDown(a);
    // A single character other than CR counts as a keystroke that may join the previous undo step.
    const bool typing = text.size() == 1 && text[0] != u'\r';
    // Read before Replace(), because the SetSelection() below clears m_groupOpen whenever the
    // caret moves.
    const bool group = m_groupOpen;
    // The push counter shows whether Replace() recorded a step; it may record none for a no-op,
    // and TrimUndo() may empty the list.
    const quint64 pushesBefore = m_undoPushes;
    const int inserted = Replace(a, b, text);
    SetSelection(a + inserted, a + inserted);
    if (m_undoPushes != pushesBefore && !m_undo.empty()) {
        // The step recorded its after-positions before the caret was placed after the new text;
        // they are corrected here.
        m_undo.back().anchorAfter = a + inserted;
        m_undo.back().caretAfter = a + inserted;
    }
    // Consecutive single keystrokes form one undo step.
    if (typing && group && m_undoPushes != pushesBefore && m_undo.size() >= 2) {
        UndoStep &prev = m_undo[m_undo.size() - 2];
        const UndoStep &last = m_undo.back();
        // Merged only when the new step removed nothing and starts where the previous step's text
        // ended. Example: "a" typed at 5, then "b" at 6, becomes one step inserting "ab" at 5. The
        // byte count is adjusted by taking both out and putting the merged step back.
        if (last.removed.isEmpty() && prev.pos + prev.inserted.size() == last.pos) {
            m_undoUsed -= prev.Bytes() + last.Bytes();
            prev.inserted += last.inserted;
            prev.anchorAfter = last.anchorAfter;
            prev.caretAfter = last.caretAfter;
            m_undoUsed += prev.Bytes();
            m_undo.pop_back();
        }
    }
    m_groupOpen = typing;
}

void TPlusMemoText::SelectAll() {
    SetSelection(0, CharCount());
}

void TPlusMemoText::DeleteForward() {
    if (SelLength() != 0) {
        SetSelText(QString());
        return;
    }
    const int c = SelStart();
    if (c >= CharCount())
        return;
    // At a CR the whole break goes, so a single delete joins two paragraphs; a surrogate pair is
    // also removed as one unit.
    int len = 1;
    const QChar ch = CharAt(c);
    if (ch == u'\r')
        len = 2;
    else if (ch.isHighSurrogate() && CharAt(c + 1).isLowSurrogate())
        len = 2;
    Replace(c, c + len, QString());
    SetSelection(c, c);
}

void TPlusMemoText::DeleteBackward() {
    if (SelLength() != 0) {
        SetSelText(QString());
        return;
    }
    const int c = SelStart();
    if (c <= 0)
        return;
    int len = 1;
    const QChar ch = CharAt(c - 1);
    // An LF is the second half of a break only after a CR (a paragraph never holds a CR); an LF
    // that typed text left inside a paragraph is a character of its own.
    if (ch == u'\n' && c >= 2 && CharAt(c - 2) == u'\r')
        len = 2;
    else if (ch.isLowSurrogate() && c >= 2 && CharAt(c - 2).isHighSurrogate())
        len = 2;
    Replace(c - len, c, QString());
    SetSelection(c - len, c - len);
}

void TPlusMemoText::WrapSelection(QChar code) {
    // The selection is replaced by code, the text, code, and then reselected including both codes,
    // with the caret at the end.
    if (SelLength() == 0)
        return;
    const int a = SelMin();
    const QString inner = SelText();
    const int inserted = Replace(a, SelMax(), code + inner + code);
    SetSelection(a, a + inserted);
}

// --- Words and search -------------------------------------------------------------------------

QString TPlusMemoText::WordAtCaret() const {
    // The word runs forward to a separator, then back from there. Example in "ab cd": a caret at 3
    // gives "cd", and a caret at 2 (on the blank) gives "ab". A caret on a break is treated as the
    // paragraph's end.
    const int p = ParagraphAt(SelStart());
    const QString &t = m_paras[static_cast<size_t>(p)];
    int e = std::min(SelStart() - ParagraphStart(p), static_cast<int>(t.size()));
    while (e < t.size() && !IsSeparator(t[e]))
        ++e;
    int s = e;
    while (s > 0 && !IsSeparator(t[s - 1]))
        --s;
    return t.mid(s, e - s);
}

namespace {

// Each UTF-16 unit is upper-cased on its own, so the result has exactly as many units as the
// input, and an index found in it also holds in the original.
QString UpperSameLength(const QString &s) {
    QString out = s;
    for (QChar &c : out)
        c = c.toUpper();
    return out;
}

} // namespace

// Matches never span paragraphs, and the search does not wrap. A forward search starts at the
// caret; a backward one takes only matches that end at or before the caret. A failed search leaves
// the selection unchanged.
bool TPlusMemoText::FindTxt(const QString &s, bool forward, bool wholeWord, bool matchCase) {
    if (s.isEmpty())
        return false;
    const QString needle = matchCase ? s : UpperSameLength(s);
    const int n = static_cast<int>(needle.size());
    const int caret = SelStart();
    const int startPar = ParagraphAt(caret);

    auto wordOk = [&](const QString &t, int i) {
        if (!wholeWord)
            return true;
        const bool before = i == 0 || IsSeparator(t[i - 1]);
        const bool after = i + n >= t.size() || IsSeparator(t[i + n]);
        return before && after;
    };

    if (forward) {
        for (int p = startPar; p < ParagraphCount(); ++p) {
            const QString &raw = m_paras[static_cast<size_t>(p)];
            const QString t = matchCase ? raw : UpperSameLength(raw);
            const int pstart = ParagraphStart(p);
            qsizetype from =
                p == startPar ? std::min(caret - pstart, static_cast<int>(t.size())) : 0;
            while (true) {
                const qsizetype i = t.indexOf(needle, from);
                if (i < 0)
                    break;
                // The whole-word test reads the original text; upper-casing only serves the
                // comparison.
                if (wordOk(raw, static_cast<int>(i))) {
                    SetSelection(pstart + static_cast<int>(i), pstart + static_cast<int>(i) + n);
                    return true;
                }
                from = i + 1;
            }
        }
    } else {
        for (int p = startPar; p >= 0; --p) {
            const QString &raw = m_paras[static_cast<size_t>(p)];
            const QString t = matchCase ? raw : UpperSameLength(raw);
            const int pstart = ParagraphStart(p);
            const int limit = p == startPar ? std::min(caret - pstart, static_cast<int>(t.size()))
                                            : static_cast<int>(t.size());
            // Example: with the caret at offset 10 and a needle of length 3, a match must start at
            // 7 or earlier.
            qsizetype from = limit - n;
            while (from >= 0) {
                const qsizetype i = t.lastIndexOf(needle, from);
                if (i < 0)
                    break;
                if (wordOk(raw, static_cast<int>(i))) {
                    // The caret is put at the match's start, so the next backward search continues
                    // before it; forward, the caret goes to the end.
                    SetSelection(pstart + static_cast<int>(i) + n, pstart + static_cast<int>(i));
                    return true;
                }
                from = i - 1;
            }
        }
    }
    return false;
}

int TPlusMemoText::ReplaceAll(const QString &s, const QString &with, bool wholeWord,
                              bool matchCase) {
    auto hasBreak = [](const QString &t) {
        return t.contains(u'\r') || t.contains(u'\n') || t.contains(QChar::ParagraphSeparator);
    };
    // Returns -1 when the needle or the replacement holds a break, and 0 for an empty needle.
    // Replacing runs from the caret to the end of the text, without wrapping.
    if (s.isEmpty() || hasBreak(s) || hasBreak(with))
        return s.isEmpty() ? 0 : -1;
    const QString needle = matchCase ? s : UpperSameLength(s);
    const int n = static_cast<int>(needle.size());
    const int caret = SelStart();
    const int startPar = ParagraphAt(caret);

    // Each paragraph is scanned once in its original form. The text before a match is the
    // original text, except right after a replacement, where the search would see the
    // replacement's last character: the whole-word test looks there.
    int firstPar = -1, lastPar = -1;
    int firstCol = 0;   // where the first match starts in its paragraph
    int lastEndOld = 0; // where the last match ends in its paragraph, before
    int lastEndNew = 0; // and after the replacements
    int count = 0;
    std::vector<QString> fresh; // the new text of paragraphs firstPar..lastPar
    // Each paragraph is searched once; after a replacement the search resumes behind the match, so
    // the replacement text is never searched again.
    for (int p = startPar; p < ParagraphCount(); ++p) {
        const QString &raw = m_paras[static_cast<size_t>(p)];
        const QString t = matchCase ? raw : UpperSameLength(raw);
        const int pstart = ParagraphStart(p);
        qsizetype from = p == startPar ? std::min(caret - pstart, static_cast<int>(t.size())) : 0;
        QString out;
        qsizetype copied = 0; // raw[0, copied) is in out
        bool replaced = false;
        while (true) {
            const qsizetype i = t.indexOf(needle, from);
            if (i < 0)
                break;
            bool ok = true;
            if (wholeWord) {
                bool before;
                // Directly behind a replacement, the character before the match is the
                // replacement's last one, so out is tested rather than raw.
                if (i == 0)
                    before = true;
                else if (replaced && i == copied)
                    before = out.isEmpty() || IsSeparator(out.back());
                else
                    before = IsSeparator(raw[i - 1]);
                const bool after = i + n >= raw.size() || IsSeparator(raw[i + n]);
                ok = before && after;
            }
            if (!ok) {
                from = i + 1;
                continue;
            }
            if (firstPar < 0) {
                firstPar = p;
                firstCol = static_cast<int>(i);
            }
            out += QStringView(raw).mid(copied, i - copied);
            out += with;
            copied = i + n;
            from = copied;
            replaced = true;
            ++count;
            lastPar = p;
            lastEndOld = static_cast<int>(copied);
            lastEndNew = static_cast<int>(out.size());
        }
        // Paragraphs before the first match are not collected.
        if (firstPar < 0)
            continue;
        // Paragraphs between the first and the last changed one are kept as they are.
        while (static_cast<int>(fresh.size()) < p - firstPar)
            fresh.push_back(m_paras[static_cast<size_t>(firstPar + fresh.size())]);
        // A paragraph with no match, when followed by one that has a match, is filled in by the
        // loop above; paragraphs after the last match are cut off below.
        if (replaced) {
            out += QStringView(raw).mid(copied);
            fresh.push_back(std::move(out));
        }
    }
    if (count == 0)
        return 0;
    // The collected list may reach past lastPar with unchanged paragraphs; this keeps only
    // firstPar..lastPar.
    fresh.resize(static_cast<size_t>(lastPar - firstPar + 1));

    const int a = ParagraphStart(firstPar) + firstCol;
    const int b = ParagraphStart(lastPar) + lastEndOld;
    UndoStep step{a, GetTextPart(a, b), QString(), m_anchor->m_pos, m_caret->m_pos, 0, 0};
    int newLength = 0; // of the changed range, from a to the end of the last replacement
    // Example: a match at column 1 of "xfoo", replaced by "ba", gives "xba", adding 3 - 1 + 2 = 4.
    // If the last match's replacement ends at column 2 of the last paragraph, 2 more are added,
    // for 6 in all.
    for (int p = firstPar; p <= lastPar; ++p) {
        const int len = static_cast<int>(fresh[static_cast<size_t>(p - firstPar)].size());
        if (p == firstPar && p == lastPar)
            newLength = lastEndNew - firstCol;
        else if (p == firstPar)
            newLength = len - firstCol + 2;
        else if (p == lastPar)
            newLength += lastEndNew;
        else
            newLength += len + 2;
    }
    for (int p = firstPar; p <= lastPar; ++p)
        m_paras[static_cast<size_t>(p)] = std::move(fresh[static_cast<size_t>(p - firstPar)]);
    // The whole run of replacements is one change and one undo step, covering the first match's
    // start to the last match's end.
    NoteReplaced(a, b, newLength);
    Q_EMIT Changed(a, b - a, newLength);
    SetSelection(a + newLength, a + newLength);
    step.inserted = GetTextPart(a, a + newLength);
    step.anchorAfter = step.caretAfter = a + newLength;
    PushUndo(std::move(step));
    m_groupOpen = false;
    return count;
}

// --- Undo -------------------------------------------------------------------------------------

void TPlusMemoText::PushUndo(UndoStep step) {
    // A new edit discards the redo list. The counter lets SetSelText() see whether a step was
    // added.
    m_redo.clear();
    ++m_undoPushes;
    m_undoUsed += step.Bytes();
    m_undo.push_back(std::move(step));
    TrimUndo();
}

void TPlusMemoText::TrimUndo() {
    // The oldest steps go first; a single step larger than the limit is dropped too.
    while (m_undoUsed > m_undoMaxSpace && !m_undo.empty()) {
        m_undoUsed -= m_undo.front().Bytes();
        m_undo.pop_front();
    }
}

void TPlusMemoText::SetUndoMaxSpace(int bytes) {
    // A negative limit counts as 0, and trimming applies at once.
    m_undoMaxSpace = std::max(bytes, 0);
    TrimUndo();
}

void TPlusMemoText::ClearUndo() {
    m_undo.clear();
    m_redo.clear();
    m_undoUsed = 0;
    m_groupOpen = false;
}

void TPlusMemoText::Undo() {
    if (m_undo.empty())
        return;
    UndoStep step = std::move(m_undo.back());
    m_undo.pop_back();
    m_undoUsed -= step.Bytes();
    // Undo puts the removed text back where the inserted text now is. A lone LF in it stays a
    // character, and each CR LF that GetTextPart() produced becomes one break again.
    ReplaceRaw(step.pos, step.pos + static_cast<int>(step.inserted.size()), step.removed, false);
    SetSelection(step.anchorBefore, step.caretBefore);
    m_groupOpen = false;
    m_redo.push_back(std::move(step));
}

void TPlusMemoText::Redo() {
    if (m_redo.empty())
        return;
    UndoStep step = std::move(m_redo.back());
    m_redo.pop_back();
    // Redo is the mirror of Undo; its step may be trimmed away again if the history is over its
    // limit.
    ReplaceRaw(step.pos, step.pos + static_cast<int>(step.removed.size()), step.inserted, false);
    SetSelection(step.anchorAfter, step.caretAfter);
    m_groupOpen = false;
    m_undoUsed += step.Bytes();
    m_undo.push_back(std::move(step));
    TrimUndo();
}

// --- Cursors ----------------------------------------------------------------------------------

TPlusNavigatorU *TPlusMemoText::NewNavigator() {
    // The memo owns every navigator; the returned pointer stays valid until FreeNavigator() or the
    // memo's destruction.
    m_navs.push_back(std::unique_ptr<TPlusNavigatorU>(new TPlusNavigatorU(this)));
    return m_navs.back().get();
}

void TPlusMemoText::FreeNavigator(TPlusNavigatorU *nav) {
    // Destroys the navigator, so the caller's pointer must no longer be used.
    std::erase_if(m_navs, [nav](const auto &p) { return p.get() == nav; });
}

} // namespace lectavo
