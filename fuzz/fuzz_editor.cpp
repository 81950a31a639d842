// SPDX-License-Identifier: GPL-3.0-or-later
// A sequence of edits and reads on the editor's document, followed by a reference kept here: a
// plain string with CR LF at every paragraph break. Each edit's result is computed on the
// reference from the documented rules (positions snap off the LF of a break, a break counts two,
// inserted text breaks at CR and CR LF, and at LF too when it replaces the whole text) and must
// match; the document's change signal must describe every change exactly; cursors, selection and
// every read must agree with the reference; undo must only ever go back to texts that existed,
// and undoing everything then redoing everything must give the text back.
#include "components/core/PlusMemoText.h"
#include "fuzz/FuzzUtil.h"

#include <QSet>
#include <algorithm>
#include <cstdio>

using namespace lectavo;
using lectavo::fuzz::FuzzedText;

namespace {

struct Reference {
    QString text; // CR LF at each paragraph break; a paragraph holds no CR

    int Count() const { return static_cast<int>(text.size()); }
    // True when pos is on the LF of a break.
    bool OnLf(int pos) const { return pos > 0 && pos < Count() && text[pos - 1] == u'\r'; }
    int SnapUp(int pos) const { return OnLf(pos) ? pos + 1 : pos; }
    int SnapDown(int pos) const { return OnLf(pos) ? pos - 1 : pos; }
    int ParagraphAt(int pos) const {
        pos = std::clamp(pos, 0, Count());
        int p = static_cast<int>(QStringView(text).left(pos).count(u'\r'));
        return OnLf(pos) ? p - 1 : p;
    }
    static QString Normalise(const QString &in, bool wholeTextBreaks) {
        QString out;
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QChar c = in[i];
            if (c == u'\r') {
                if (i + 1 < in.size() && in[i + 1] == u'\n')
                    ++i;
                out += QStringLiteral("\r\n");
            } else if (c == u'\n' && wholeTextBreaks) {
                if (i + 1 < in.size() && in[i + 1] == u'\r')
                    ++i;
                out += QStringLiteral("\r\n");
            } else {
                out += c;
            }
        }
        return out;
    }
};

struct Harness {
    TPlusMemoText memo;
    Reference ref;      // what the edits should give
    QString followed;   // the text as the change signal reports it
    QSet<QString> seen; // every text the document held
    std::vector<TPlusNavigatorU *> navs;

    Harness() {
        QObject::connect(&memo, &TPlusMemoText::Changed, [this](int pos, int removed, int ins) {
            FUZZ_CHECK(pos >= 0 && removed >= 0 && ins >= 0);
            FUZZ_CHECK(pos + removed <= followed.size());
            followed =
                followed.left(pos) + memo.GetTextPart(pos, pos + ins) + followed.mid(pos + removed);
        });
        for (int i = 0; i < 3; ++i)
            navs.push_back(memo.NewNavigator());
        seen.insert(QString());
    }

    // The expected cursor places after [a, b) was replaced by `inserted` positions.
    std::vector<int> Moved(int a, int b, int inserted) const {
        std::vector<int> out;
        for (TPlusNavigatorU *n : navs) {
            int p = n->Pos();
            if (p >= b)
                p += inserted - (b - a);
            else if (p > a)
                p = a;
            out.push_back(p);
        }
        return out;
    }

    void CheckNavs(const std::vector<int> &expected) const {
        for (size_t i = 0; i < navs.size(); ++i)
            FUZZ_CHECK(navs[i]->Pos() == expected[i]);
    }

    void CheckAll(FuzzedDataProvider &in) {
        const QString text = memo.Text();
        FUZZ_CHECK(text == ref.text);
        FUZZ_CHECK(followed == ref.text);
        const int count = memo.CharCount();
        FUZZ_CHECK(count == ref.Count());
        FUZZ_CHECK(memo.ParagraphCount() == ref.text.count(u'\r') + 1);
        seen.insert(text);
        // The selection never stands on the LF of a break.
        for (const int p : {memo.SelStart(), memo.SelAnchor()}) {
            FUZZ_CHECK(p >= 0 && p <= count && !ref.OnLf(p));
        }
        FUZZ_CHECK(memo.SelText() == ref.text.mid(memo.SelMin(), memo.SelMax() - memo.SelMin()));
        for (TPlusNavigatorU *n : navs) {
            const int p = n->Pos();
            FUZZ_CHECK(p >= 0 && p <= count);
            FUZZ_CHECK(n->ParNumber() == ref.ParagraphAt(p));
            FUZZ_CHECK(n->ParStart() + n->ParOffset() == p);
            FUZZ_CHECK(n->ParOffset() >= 0 && n->ParOffset() <= n->ParLength() + 1);
            FUZZ_CHECK(n->Char() == (p < count ? ref.text[p] : QChar(0)));
        }
        FUZZ_CHECK(memo.UndoSpaceUsed() >= 0 && memo.UndoSpaceUsed() <= memo.UndoMaxSpace());
        // A few reads anywhere, also outside the text.
        const int a = in.ConsumeIntegralInRange(-2, count + 2);
        const int b = in.ConsumeIntegralInRange(-2, count + 2);
        const int lo = std::clamp(a, 0, count), hi = std::clamp(b, 0, count);
        FUZZ_CHECK(memo.GetTextPart(a, b) == (lo < hi ? ref.text.mid(lo, hi - lo) : QString()));
        FUZZ_CHECK(memo.CharAt(a) == (a >= 0 && a < count ? ref.text[a] : QChar(0)));
        if (a >= 0 && a <= count) {
            FUZZ_CHECK(memo.ParagraphAt(a) == ref.ParagraphAt(a));
        }
        const QString word = memo.WordAtCaret();
        for (QChar c : word)
            FUZZ_CHECK(!memo.IsSeparator(c) && c != u'\r');
    }

    void Replace(int a, int b, const QString &text, bool whole) {
        int x = std::clamp(a, 0, ref.Count()), y = std::clamp(b, 0, ref.Count());
        if (x > y)
            std::swap(x, y);
        if (x == y) {
            x = y = ref.SnapUp(x);
        } else {
            x = ref.SnapDown(x);
            y = ref.SnapUp(y);
        }
        const QString ins = Reference::Normalise(text, whole);
        const auto navsAfter = Moved(x, y, static_cast<int>(ins.size()));
        const int got = memo.Replace(a, b, text, whole);
        ref.text.replace(x, y - x, ins);
        FUZZ_CHECK(got == ins.size());
        CheckNavs(navsAfter);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    Harness h;
    TPlusMemoText &memo = h.memo;
    static const QChar kCodes[] = {QChar(0x02), QChar(0x1D), QChar(0x1F)};
    int ops = 0;
    while (in.remaining_bytes() > 0 && ++ops < 200) {
        const int count = h.ref.Count();
        const int op = in.ConsumeIntegralInRange(0, 17);
        static const bool trace = qEnvironmentVariableIsSet("LECTAVO_FUZZ_TRACE");
        if (trace) {
            QString shown = memo.Text();
            shown.replace(u'\r', u'|').replace(u'\n', u'~');
            std::fprintf(stderr, "op %d on [%s] sel %d..%d\n", op, qPrintable(shown),
                         memo.SelAnchor(), memo.SelStart());
        }
        switch (op) {
        case 0:
        case 1: { // insert, delete or replace a range
            const int a = in.ConsumeIntegralInRange(-1, count + 1);
            const int b = op == 0 ? a : in.ConsumeIntegralInRange(-1, count + 1);
            h.Replace(a, b, FuzzedText(in, 12), in.ConsumeBool());
            break;
        }
        case 2: // typing at the selection
        {
            const int a = memo.SelMin(), b = memo.SelMax();
            const QString typed = FuzzedText(in, in.ConsumeBool() ? 1 : 6);
            const QString ins = Reference::Normalise(typed, false);
            const auto navs = h.Moved(a, b, static_cast<int>(ins.size()));
            memo.SetSelText(typed);
            h.ref.text.replace(a, b - a, ins);
            FUZZ_CHECK(memo.SelStart() == a + ins.size() && memo.SelLength() == 0);
            h.CheckNavs(navs);
        } break;
        case 3:
        case 4: { // Delete and Backspace
            const int c = memo.SelStart();
            int a = memo.SelMin(), b = memo.SelMax();
            if (a == b) {
                if (op == 3 && c < count) {
                    const bool two = h.ref.text[c] == u'\r' ||
                                     (h.ref.text[c].isHighSurrogate() && c + 1 < count &&
                                      h.ref.text[c + 1].isLowSurrogate());
                    b = c + (two ? 2 : 1);
                } else if (op == 4 && c > 0) {
                    const bool two = h.ref.text[c - 1] == u'\n' && h.ref.OnLf(c - 1)
                                         ? true
                                         : (h.ref.text[c - 1].isLowSurrogate() && c >= 2 &&
                                            h.ref.text[c - 2].isHighSurrogate());
                    a = c - (two ? 2 : 1);
                }
            }
            if (op == 3)
                memo.DeleteForward();
            else
                memo.DeleteBackward();
            h.ref.text.remove(a, b - a);
            FUZZ_CHECK(memo.SelStart() == a && memo.SelLength() == 0);
            break;
        }
        case 5:
            memo.SetSelection(in.ConsumeIntegralInRange(-2, count + 2),
                              in.ConsumeIntegralInRange(-2, count + 2));
            break;
        case 6:
            memo.SetSelStart(in.ConsumeIntegralInRange(-2, count + 2));
            break;
        case 7:
            memo.SetSelLength(in.ConsumeIntegralInRange(-count - 2, count + 2));
            break;
        case 8: { // wrap the selection in a style code
            const QChar code = kCodes[in.ConsumeIntegralInRange(0, 2)];
            const int a = memo.SelMin(), b = memo.SelMax();
            memo.WrapSelection(code);
            if (a != b) {
                h.ref.text.insert(b, code);
                h.ref.text.insert(a, code);
                FUZZ_CHECK(memo.SelMin() == a && memo.SelMax() == b + 2);
            }
            break;
        }
        case 9: { // undo: back to a text that existed
            const QString before = memo.Text();
            const bool could = memo.CanUndo();
            memo.Undo();
            h.ref.text = memo.Text();
            FUZZ_CHECK(h.seen.contains(h.ref.text));
            if (could && in.ConsumeBool()) {
                FUZZ_CHECK(memo.CanRedo());
                memo.Redo();
                FUZZ_CHECK(memo.Text() == before);
                h.ref.text = before;
            }
            break;
        }
        case 10:
            memo.Redo();
            h.ref.text = memo.Text();
            FUZZ_CHECK(h.seen.contains(h.ref.text));
            break;
        case 11: { // redo all there is, undo everything, then redo everything
            while (memo.CanRedo())
                memo.Redo();
            const QString now = memo.Text();
            h.ref.text = now;
            FUZZ_CHECK(h.seen.contains(now));
            int steps = 0;
            while (memo.CanUndo()) {
                memo.Undo();
                FUZZ_CHECK(h.seen.contains(memo.Text()));
                FUZZ_CHECK(++steps <= 1000);
            }
            while (memo.CanRedo()) {
                memo.Redo();
                FUZZ_CHECK(--steps >= 0);
            }
            FUZZ_CHECK(steps == 0 && memo.Text() == now);
            break;
        }
        case 12: { // load a whole text
            const QString text = FuzzedText(in, 30);
            memo.SetText(text);
            h.ref.text = Reference::Normalise(text, true);
            FUZZ_CHECK(memo.SelStart() == 0 && memo.SelLength() == 0);
            break;
        }
        case 13: {
            const QString text = FuzzedText(in, 10);
            const bool empty = count == 0 && memo.ParagraphCount() == 1;
            memo.Add(text);
            h.ref.text +=
                (empty ? QString() : QStringLiteral("\r\n")) + Reference::Normalise(text, true);
            FUZZ_CHECK(memo.SelStart() == h.ref.Count());
            break;
        }
        case 14: { // search, never across a break
            const QString needle = FuzzedText(in, 3);
            const bool matchCase = in.ConsumeBool();
            if (memo.FindTxt(needle, in.ConsumeBool(), in.ConsumeBool(), matchCase)) {
                const QString found = memo.SelText();
                FUZZ_CHECK(found.size() == needle.size() && !found.contains(u'\r'));
                if (matchCase) {
                    FUZZ_CHECK(found == needle);
                }
            }
            break;
        }
        case 15:
            memo.SetUndoMaxSpace(in.ConsumeIntegralInRange(-1, 400));
            break;
        case 16:
            memo.BreakUndoGroup();
            if (in.ConsumeBool())
                memo.ClearUndo();
            break;
        case 17: { // move a cursor
            TPlusNavigatorU *n = h.navs[in.ConsumeIntegralInRange<size_t>(0, h.navs.size() - 1)];
            const int p = in.ConsumeIntegralInRange(-2, count + 2);
            n->SetPos(p);
            FUZZ_CHECK(n->Pos() == std::clamp(p, 0, count));
            break;
        }
        }
        h.CheckAll(in);
    }
    return 0;
}
