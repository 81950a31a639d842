// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the sentence navigator with random texts, positions, moves and edits. It must never
// read outside the text (the sanitizers watch that), never hang, and always keep its bounds
// inside the text in order; a walk with Next or Previous must end within one step per position.
// A second navigator that does not remember the cuts of a block follows every operation and must
// always agree with the first.
#include "components/core/PlusMemoText.h"
#include "reading/pmUSentences.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace lectavo;

namespace {

// The pieces hold the terminators and abbreviation letters that cases 6 and 7 switch on, the
// characters that case 7 can exclude, line breaks as LF, CR and CRLF, a doubled CRLF, a tab and a
// surrogate pair.
const char16_t *const kPieces[] = {
    u"a", u"b",  u"A",    u"U",        u"S",      u" ",    u".",          u"!",  u"?",  u"<",
    u">", u"\t", u"\r\n", u"\r\n\r\n", u"Abcdef", u"\x01", u"\U0001F600", u"\n", u"\r",
};
constexpr int kPieceCount = static_cast<int>(sizeof(kPieces) / sizeof(kPieces[0]));

// Each call takes one integer from the input, so the length of the text grows with the input.
QString Piece(FuzzedDataProvider &in) {
    return QString::fromUtf16(kPieces[in.ConsumeIntegralInRange(0, kPieceCount - 1)]);
}

// A broken rule traps at once, so the fuzzer records a crash whether or not assertions are built
// in.
void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// The bounds must satisfy 0 <= start <= end <= CharCount after every move and every edit.
void CheckBounds(TpmuSentences &nav, const TPlusMemoText &memo) {
    const int start = nav.GetStart();
    const int end = nav.GetEnd();
    Check(0 <= start && start <= end && end <= memo.CharCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    TPlusMemoText memo;
    QString text;
    // The loop stops early when the input runs out, so short inputs give short texts, down to an
    // empty one.
    const int pieces = in.ConsumeIntegralInRange(0, 200);
    for (int i = 0; i < pieces && in.remaining_bytes() > 0; ++i)
        text += Piece(in);
    memo.SetText(text);
    TpmuSentences nav(memo);
    // The slow navigator gets every operation the fast one gets; any difference between them is a
    // fault in the remembered cuts.
    TpmuSentences slow(memo);
    slow.FRememberCuts = false;
    auto same = [&] { Check(nav.GetStart() == slow.GetStart() && nav.GetEnd() == slow.GetEnd()); };

    // LECTAVO_FUZZ_TRACE=1 prints what a failing input does.
    static const bool trace = qEnvironmentVariableIsSet("LECTAVO_FUZZ_TRACE");
    while (in.remaining_bytes() > 0) {
        // The count is read again on each pass because case 4 changes the text's length.
        const int count = memo.CharCount();
        const int op = in.ConsumeIntegralInRange(0, 9);
        if (trace)
            qDebug("op %d on «%s» min %d term %s abbr %s", op,
                   qPrintable(memo.Text().replace(u'\r', u'|').replace(u'\n', u'~')),
                   nav.FMinLength, qPrintable(nav.FTerminators),
                   qPrintable(nav.FAbbreviations.join(u',')));
        switch (op) {
        case 0: {
            // Positions reach three past each end, from -3 to count + 3, so SetPosition also meets
            // values outside the text.
            const int pos = in.ConsumeIntegralInRange(-3, count + 3);
            nav.SetPosition(pos);
            slow.SetPosition(pos);
            break;
        }
        case 1:
            Check(nav.Next() == slow.Next());
            CheckBounds(nav, memo);
            same();
            break;
        case 2:
            Check(nav.Previous() == slow.Previous());
            CheckBounds(nav, memo);
            same();
            break;
        // The spoken text must equal a fresh StripExcluded of the current stretch under the same
        // exclusions, and must be empty when the stretch is empty.
        case 3: {
            QString spoken;
            nav.GetText(spoken);
            Check(spoken == slow.GetText());
            const int start = nav.GetStart();
            const int end = nav.GetEnd();
            QString expected;
            if (start < end) {
                TpmuSentences scratch(memo);
                scratch.FExcluded = nav.FExcluded;
                scratch.StripExcluded(memo.GetTextPart(start, end), expected);
            }
            Check(spoken == expected);
            // k runs two past each end of the spoken text, yet the source offset must stay inside
            // the stretch; max(0, ...) keeps the limit valid when start equals end.
            const int k = in.ConsumeIntegralInRange(-2, static_cast<int>(spoken.size()) + 2);
            const int r = nav.SpokenToSource(k);
            Check(0 <= r && r <= std::max(0, end - start));
            break;
        }
        // The replaced range is at most 20 characters: with count 5 and a 3, b is 3, 4 or 5. The
        // navigators are not told of the change, yet they must stay in bounds and agree.
        case 4: { // an edit under the navigators
            const int a = in.ConsumeIntegralInRange(0, count);
            const int b = in.ConsumeIntegralInRange(a, std::min(count, a + 20));
            memo.Replace(a, b, in.ConsumeBool() ? Piece(in) : QString());
            CheckBounds(nav, memo);
            same();
            break;
        }
        case 5:
            // The value -1 is included so that a negative minimum length is tried.
            nav.FMinLength = slow.FMinLength = in.ConsumeIntegralInRange(-1, 8);
            break;
        case 6:
            nav.FTerminators = slow.FTerminators =
                in.ConsumeBool() ? QStringLiteral("!.?") : QStringLiteral(".");
            // The second list holds an empty string among the abbreviations.
            nav.FAbbreviations = slow.FAbbreviations =
                in.ConsumeBool() ? QStringList{QStringLiteral("U")}
                                 : QStringList{QStringLiteral("U"), QStringLiteral("S"), QString()};
            break;
        case 7:
            nav.FExcluded = slow.FExcluded =
                in.ConsumeBool() ? QString() : QStringLiteral("<>\x01");
            break;
        // Each start must be greater than the last, so a text of 10 characters allows at most 11
        // steps; a loop that runs longer is caught as a hang.
        case 8: { // a whole walk forward ends, and both navigators take the same steps
            nav.SetPosition(0);
            slow.SetPosition(0);
            int steps = 0;
            int last = -1;
            for (;;) {
                const bool moved = nav.Next();
                Check(moved == slow.Next());
                if (!moved)
                    break;
                same();
                const int start = nav.GetStart();
                Check(start > last);
                last = start;
                Check(++steps <= count + 1);
            }
            break;
        }
        // No order is checked on the way back, only that the walk ends within count + 1 steps and
        // that both navigators agree.
        case 9: { // and backward
            nav.SetPosition(count);
            slow.SetPosition(count);
            int steps = 0;
            for (;;) {
                const bool moved = nav.Previous();
                const bool slowMoved = slow.Previous();
                if (trace)
                    qDebug("back: %d [%d,%d) / %d [%d,%d)", moved, nav.GetStart(), nav.GetEnd(),
                           slowMoved, slow.GetStart(), slow.GetEnd());
                Check(moved == slowMoved);
                if (!moved)
                    break;
                same();
                Check(++steps <= count + 1);
            }
            break;
        }
        }
    }
    return 0;
}
