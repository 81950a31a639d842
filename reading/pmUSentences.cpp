// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading/pmUSentences.h"

#include <algorithm>

namespace lectavo {

namespace {

bool IsAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// The mask keeps removed characters as code 1; a code 1 of the text itself that is kept is
// written as this character instead.
constexpr char16_t kRemoved = 1;
constexpr char16_t kKeptCodeOne = 0xFFFD;

} // namespace

TpmuSentences::TpmuSentences(TPlusMemoText &memo)
    : FStartNav(memo.NewNavigator()), FEndNav(memo.NewNavigator()), m_text(&memo), m_alive(&memo) {}

TpmuSentences::~TpmuSentences() {
    if (m_alive) {
        m_alive->FreeNavigator(FStartNav);
        m_alive->FreeNavigator(FEndNav);
    }
}

void TpmuSentences::SetPosition(int pos) {
    FStartNav->SetPos(pos);
    FEndNav->Assign(*FStartNav);
}

int TpmuSentences::GetStart() {
    if (Unresolved())
        Resolve(true, true);
    return FStartNav->Pos();
}

int TpmuSentences::GetEnd() {
    if (Unresolved())
        Resolve(true, true);
    return FEndNav->Pos();
}

void TpmuSentences::GetText(QString &text) {
    if (Unresolved())
        Resolve(true, true);
    if (FStartNav->Pos() < FEndNav->Pos()) {
        StripExcluded(Memo().GetTextPart(FStartNav->Pos(), FEndNav->Pos()), text);
    } else {
        text.clear();
        FRemovedMask.clear();
    }
}

QString TpmuSentences::GetText() {
    QString text;
    GetText(text);
    return text;
}

bool TpmuSentences::FindTerminator(TPlusNavigatorU &C) const {
    const QString &par = C.ParText();
    const int start = C.ParStart();
    const int len = static_cast<int>(par.size());
    for (int i = std::max(C.ParOffset(), 0); i < len; ++i) {
        if (FTerminators.contains(par[i])) {
            C.SetPos(start + i);
            return true;
        }
    }
    C.SetPos(start + len);
    return false;
}

int TpmuSentences::AbbreviationIndex(const TPlusNavigatorU &C) const {
    const QString &par = C.ParText();
    const int end = std::min(C.ParOffset(), static_cast<int>(par.size()));
    int begin = end;
    while (begin > 0 && IsAsciiLetter(par[begin - 1]))
        --begin;
    return static_cast<int>(FAbbreviations.indexOf(par.mid(begin, end - begin)));
}

bool TpmuSentences::ScanForEnd(TPlusNavigatorU &C, int F, int Lim) const {
    const int count = Memo().CharCount();
    bool found = false;
    while (C.Pos() < Lim && !found) {
        if (FindTerminator(C)) {
            const int t = C.Pos();
            const QString &par = C.ParText();
            const int off = C.ParOffset();
            const bool endsWord = off + 1 >= par.size() || par[off + 1] == u' ' ||
                                  FTerminators.contains(par[off + 1]);
            found =
                t - F >= FMinLength && endsWord && !(par[off] == u'.' && AbbreviationIndex(C) >= 0);
            C.SetPos(t + 1);
        } else {
            const int e = C.Pos();
            if (e >= count) {
                found = true;
            } else {
                const QString &next = Memo().ParagraphText(C.ParNumber() + 1);
                found = next.isEmpty() ||
                        (next.size() > FMinLength && next[0] >= u'A' && next[0] <= u'Z');
                C.SetPos(e + 2);
            }
        }
    }
    return found && C.Pos() <= Lim;
}

void TpmuSentences::SkipParEnds(TPlusNavigatorU &C) const {
    const int count = Memo().CharCount();
    while (C.Pos() < count && C.AtParEnd())
        C.SetPos(C.ParStart() + C.ParLength() + 2);
}

bool TpmuSentences::ChainMemoUsable(int origin, int originPar) {
    ChainMemo &m = m_chain;
    if (!FRememberCuts || !m.valid || m.generation != Memo().Generation() ||
        m.points.front() > origin || originPar < m.blockPar || m.minLength != FMinLength ||
        m.terminators != FTerminators || m.abbreviations != FAbbreviations)
        return false;
    // The block of origin is the run of non-empty paragraphs just before originPar (originPar
    // itself may be empty); it is the remembered block when that run reaches back to blockPar.
    for (; m.checkedPar < originPar; ++m.checkedPar)
        if (Memo().ParagraphText(m.checkedPar).isEmpty())
            return false;
    return true;
}

void TpmuSentences::Resolve(bool findStart, bool findEnd) {
    if (findStart) {
        const int origin = FStartNav->Pos();
        const int originPar = FStartNav->ParNumber();
        bool extend = true; // whether the ends found now continue the remembered ones
        if (ChainMemoUsable(origin, originPar)) {
            const auto &points = m_chain.points;
            const auto at = std::upper_bound(points.begin(), points.end(), origin) - 1;
            extend = at + 1 == points.end();
            FStartNav->SetPos(*at);
        } else {
            // Back to the first paragraph of the block.
            while (FStartNav->ParNumber() > 0 &&
                   !Memo().ParagraphText(FStartNav->ParNumber() - 1).isEmpty())
                FStartNav->SetPos(FStartNav->ParStart() - 2);
            FStartNav->SetPos(FStartNav->ParStart());
            m_chain = ChainMemo{true,       Memo().Generation(), FStartNav->ParNumber(),
                                originPar,  {FStartNav->Pos()},  FTerminators,
                                FMinLength, FAbbreviations};
        }
        // Cut the block sentence by sentence up to origin. Each sentence is measured from where
        // it really starts, past any paragraph ends, as Next and GetEnd measure it; measuring
        // from the paragraph end before it would let the two disagree near the minimum length
        // and make consecutive sentences overlap.
        int s;
        for (;;) {
            s = FStartNav->Pos();
            SkipParEnds(*FStartNav);
            if (!ScanForEnd(*FStartNav, FStartNav->Pos(), origin))
                break;
            if (extend)
                m_chain.points.push_back(FStartNav->Pos());
        }
        FStartNav->SetPos(s);
        const int count = Memo().CharCount();
        while (FStartNav->Pos() < count && FStartNav->AtParEnd()) {
            FStartNav->SetPos(FStartNav->Pos() + 2);
            if (FEndNav->Pos() < FStartNav->Pos())
                FEndNav->Assign(*FStartNav);
        }
    }
    if (findEnd)
        ScanForEnd(*FEndNav, FStartNav->Pos(), Memo().CharCount());
}

bool TpmuSentences::Next() {
    // Both bounds, not the end alone: an end searched from a position inside the sentence would
    // measure the minimum length from there and could run past the sentence's real end.
    if (Unresolved())
        Resolve(true, true);
    const int count = Memo().CharCount();
    if (FEndNav->Pos() < count)
        FEndNav->SetPos(FEndNav->Pos() + (FEndNav->ParOffset() == FEndNav->ParLength() ? 2 : 1));
    while (FEndNav->Pos() < count && FEndNav->ParOffset() == FEndNav->ParLength())
        FEndNav->SetPos(FEndNav->Pos() + 2);
    if (FEndNav->Pos() < count) {
        FStartNav->Assign(*FEndNav);
        return true;
    }
    FEndNav->Assign(*FStartNav);
    return false;
}

int TpmuSentences::StartOf(int c) const {
    const int count = Memo().CharCount();
    while (c < count) {
        const int p = Memo().ParagraphAt(c);
        const int end = Memo().ParagraphStart(p) + static_cast<int>(Memo().ParagraphText(p).size());
        if (c < end)
            break;
        c = end + 2;
    }
    return std::min(c, count);
}

int TpmuSentences::LandingAfter(int e) const {
    const int count = Memo().CharCount();
    auto onParEnd = [this](int pos) {
        const int p = Memo().ParagraphAt(pos);
        return pos == Memo().ParagraphStart(p) + static_cast<int>(Memo().ParagraphText(p).size());
    };
    if (e < count)
        e += onParEnd(e) ? 2 : 1;
    while (e < count && onParEnd(e))
        e += 2;
    return e;
}

// Previous without cutting the text again, when the sentence ends of the current block are
// remembered up to the current sentence. The long way walks with Next from the paragraph before
// the block, so it enters the block at its first sentence. Walking with Next from there passes
// every sentence but one kind: Next steps one position past a sentence's end, so a following
// sentence that ends at or before where Next lands (a lone blank or terminator before a
// paragraph break) is stepped over, and never two in a row. The sentence before the current one
// is therefore the one just before it when that one is visited, else the one before that.
bool TpmuSentences::QuickPrevious(int origin) {
    // An empty sentence on an empty last paragraph: the long way starts its walk inside this
    // block, not at its start, so the reasoning below does not hold there.
    if (FStartNav->ParLength() == 0 || !ChainMemoUsable(origin, FStartNav->ParNumber()))
        return false;
    const std::vector<int> &c = m_chain.points;
    const int j = static_cast<int>(std::upper_bound(c.begin(), c.end(), origin) - c.begin()) - 1;
    if (j < 1 || StartOf(c[static_cast<size_t>(j)]) != origin)
        return false; // the first sentence of its block: the one before lies in another block
    auto skipped = [&](int m) {
        return c[static_cast<size_t>(m) + 1] <= LandingAfter(c[static_cast<size_t>(m)]);
    };
    // Find a sentence surely visited (one that cannot be stepped over, or the block's first),
    // then follow the walk from there up to the sentence before the current one.
    int m = j - 1;
    while (m > 0 && skipped(m))
        --m;
    bool visited = true; // sentence m
    for (int k = m + 1; k <= j - 1; ++k)
        visited = !(visited && skipped(k));
    const int before = visited ? j - 1 : j - 2;
    FStartNav->SetPos(StartOf(c[static_cast<size_t>(before)]));
    FEndNav->Assign(*FStartNav);
    return true;
}

bool TpmuSentences::Previous() {
    if (Unresolved())
        Resolve(true, false);
    const int origin = FStartNav->Pos();
    if (QuickPrevious(origin))
        return true;
    while (FStartNav->ParNumber() > 0 && FStartNav->ParLength() > 0)
        FStartNav->SetPos(FStartNav->ParStart() - 2);
    while (FStartNav->ParNumber() > 0 && FStartNav->ParLength() == 0)
        FStartNav->SetPos(FStartNav->ParStart() - 2);
    FStartNav->SetPos(FStartNav->ParStart());
    FEndNav->Assign(*FStartNav);
    int s;
    do {
        s = FStartNav->Pos();
    } while (Next() && FStartNav->Pos() < origin);
    FStartNav->SetPos(s);
    FEndNav->Assign(*FStartNav);
    // s stands on a paragraph end only when the text begins with empty paragraphs; the sentence
    // around s then starts after them, which may be the very sentence we came from.
    TPlusNavigatorU &probe = *FEndNav;
    SkipParEnds(probe);
    const bool moved = probe.Pos() < origin;
    FEndNav->Assign(*FStartNav);
    return moved;
}

void TpmuSentences::StripExcluded(const QString &text, QString &result) {
    FRemovedMask = text;
    result = text;
    for (QChar &c : FRemovedMask)
        if (c.unicode() == kRemoved)
            c = QChar(kKeptCodeOne);
    if (FExcluded.isEmpty())
        return;
    result.clear();
    result.reserve(text.size());
    for (qsizetype j = 0; j < text.size(); ++j) {
        if (FExcluded.contains(text[j]))
            FRemovedMask[j] = QChar(kRemoved);
        else
            result.append(text[j]);
    }
}

int TpmuSentences::SpokenToSource(int k) const {
    const int len = static_cast<int>(FRemovedMask.size());
    int r = 0;
    for (int i = 0; i < k && r < len; ++i) {
        while (r < len && FRemovedMask[r].unicode() == kRemoved)
            ++r;
        ++r;
    }
    return std::min(r, len);
}

} // namespace lectavo
