// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as the user lexicon. Every entry read is clean (one line, trimmed, no
// "=" in the word, no word twice), a saved lexicon reads back equal, and applying it to a text
// keeps the way back from the spoken text to the original exact: the replacements are in order,
// do not overlap, cover what they say, and every spoken index maps inside the original.
#include "components/core/TextCodec.h"
#include "components/speech/Lexicon.h"
#include "fuzz/FuzzUtil.h"

using namespace lectavo;
using lectavo::fuzz::FuzzedText;

namespace {

bool Clean(const QString &s) {
    for (QChar c : s)
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == QChar(0x2028) || c == QChar(0x2029))
            return false;
    return !s.isEmpty() && s == s.trimmed();
}

void CheckLexicon(const TLexicon &lexicon) {
    const auto &entries = lexicon.Entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(Clean(entries[i].word) && Clean(entries[i].sayAs));
        FUZZ_CHECK(!entries[i].word.contains(u'='));
        FUZZ_CHECK(lexicon.IndexOf(entries[i].word) == i);
    }
    // What is saved reads back as it was.
    if (qEnvironmentVariableIsSet("LECTAVO_FUZZ_TRACE"))
        qDebug() << lexicon.ToText();
    const QString saved = lexicon.ToText();
    FUZZ_CHECK(TLexicon::Parse(saved) == lexicon);
    // Through the file too, unless a lone surrogate (which UTF-8 cannot hold) is in it.
    if (!lectavo::fuzz::HasLoneSurrogate(saved)) {
        FUZZ_CHECK(TLexicon::Parse(DecodeText(EncodeText(saved))) == lexicon);
    }
}

void CheckApply(const TLexicon &lexicon, const QString &text) {
    const TSpokenText out = lexicon.Apply(text);
    FUZZ_CHECK(out.original == text);
    bool loneSurrogateWord = false;
    for (const TLexicon::Entry &e : lexicon.Entries())
        loneSurrogateWord = loneSurrogateWord || lectavo::fuzz::HasLoneSurrogate(e.word);
    // Rebuild the spoken text from the original and the replacements.
    QString rebuilt;
    qsizetype orig = 0;
    for (const TSpokenText::Replacement &r : out.replacements) {
        FUZZ_CHECK(r.originalStart >= orig && r.originalLength > 0);
        FUZZ_CHECK(r.originalStart + r.originalLength <= text.size());
        rebuilt += QStringView(text).mid(orig, r.originalStart - orig);
        FUZZ_CHECK(r.spokenStart == rebuilt.size());
        const QString word = text.mid(r.originalStart, r.originalLength);
        const qsizetype index = lexicon.IndexOf(word);
        // Qt's case mappings make a lone surrogate U+FFFD, so a word holding one (which no
        // file can keep) may match U+FFFD in the text; any other match is one of the words.
        FUZZ_CHECK(index >= 0 || loneSurrogateWord);
        if (index >= 0) {
            FUZZ_CHECK(r.spokenLength == lexicon.Entries()[index].sayAs.size());
            rebuilt += lexicon.Entries()[index].sayAs;
        } else {
            rebuilt += out.spoken.mid(r.spokenStart, r.spokenLength);
        }
        orig = r.originalStart + r.originalLength;
    }
    rebuilt += QStringView(text).mid(orig);
    FUZZ_CHECK(rebuilt == out.spoken);

    qsizetype last = 0;
    for (qsizetype k = -1; k <= out.spoken.size(); ++k) {
        const qsizetype o = out.ToOriginal(k);
        if (k < 0 || k >= out.spoken.size()) {
            FUZZ_CHECK(o == -1);
            continue;
        }
        FUZZ_CHECK(o >= 0 && o < text.size());
        FUZZ_CHECK(o >= last);
        last = o;
    }
    const qsizetype stride = std::max<qsizetype>(1, text.size() / 64);
    for (qsizetype k = -1; k <= text.size(); k += stride) {
        const qsizetype w = TSpokenText::WordStart(text, k);
        FUZZ_CHECK(w >= -1 && w < text.size());
        if (w >= 0) {
            FUZZ_CHECK(!text[w].isSpace() && (w == 0 || text[w - 1].isSpace()));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = DecodeText(bytes);
    TLexicon lexicon = TLexicon::Parse(text);
    CheckLexicon(lexicon);

    // Entries added and removed the way the lexicon dialog does it.
    FuzzedDataProvider in(data, size);
    const int edits = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < edits && in.remaining_bytes() > 0; ++i) {
        const QString word = FuzzedText(in, 10);
        const QString sayAs = FuzzedText(in, 10);
        if (in.ConsumeBool()) {
            const bool added = lexicon.SetEntry(word, sayAs);
            FUZZ_CHECK(added == (!TLexicon::CleanWord(word).isEmpty() &&
                                 !TLexicon::CleanSayAs(sayAs).isEmpty()));
            if (added) {
                const qsizetype at = lexicon.IndexOf(word);
                FUZZ_CHECK(at >= 0 && lexicon.Entries()[at].sayAs == TLexicon::CleanSayAs(sayAs));
            }
        } else {
            lexicon.Remove(word);
            FUZZ_CHECK(lexicon.IndexOf(word) < 0 || TLexicon::CleanWord(word).isEmpty());
        }
        CheckLexicon(lexicon);
    }

    // Applied to the file's own text and to a text made of its words.
    CheckApply(lexicon, text.left(2000));
    QString words;
    for (int i = 0; i < 12 && in.remaining_bytes() > 0 && !lexicon.IsEmpty(); ++i) {
        const auto &e =
            lexicon
                .Entries()[in.ConsumeIntegralInRange<qsizetype>(0, lexicon.Entries().size() - 1)];
        words += (in.ConsumeBool() ? e.word.toUpper() : e.word) + FuzzedText(in, 2);
    }
    CheckApply(lexicon, words);
    return 0;
}
