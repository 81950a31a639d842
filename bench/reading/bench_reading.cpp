// SPDX-License-Identifier: GPL-3.0-or-later
// Walks a full-size document sentence by sentence and loads one language out of large
// catalogues. Run: build/bench_reading (--benchmark_filter=Walk to pick).
#include "components/core/IniFile.h"
#include "components/core/PlusMemoText.h"
#include "components/core/TextCodec.h"
#include "reading/LVUXLang.h"
#include "reading/pmUSentences.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lectavo;

namespace {

// The most positions a document can hold.
constexpr int kDocumentChars = 16384;

enum Layout {
    kBlocks = 0, // paragraphs separated by an empty line
    kLines = 1,  // paragraphs separated by a single break: one block
    kOneParagraph = 2,
};

// A document of about `chars` positions of ordinary prose laid out as asked.
QString Document(int chars, Layout layout) {
    static const char *const sentences[] = {
        "The quick brown fox jumps over the lazy dog.",
        "Reading aloud helps many people follow a long text.",
        "Was it the U.S. Army or the navy that came first?",
        "Prices rose by 3.5 percent in the last year!",
        "She said: <quiet> please, and then she left.",
        "Short one.",
        "Every paragraph ends somewhere, and this one ends here.",
    };
    const QString paragraphBreak = layout == kBlocks  ? QStringLiteral("\r\n\r\n")
                                   : layout == kLines ? QStringLiteral("\r\n")
                                                      : QStringLiteral(" ");
    QString text;
    int n = 0;
    while (text.size() < chars) {
        text += QString::fromLatin1(sentences[n % 7]);
        ++n;
        text += n % 5 == 0 ? paragraphBreak : QStringLiteral(" ");
    }
    text.truncate(chars);
    return text;
}

void BM_WalkNext(benchmark::State &state) {
    const auto layout = static_cast<Layout>(state.range(0));
    const int chars = static_cast<int>(state.range(1));
    TPlusMemoText memo;
    memo.SetText(Document(chars, layout));
    TpmuSentences nav(memo);
    nav.FExcluded = QStringLiteral("{}<>");
    int64_t sentences = 0;
    QString text;
    for (auto _ : state) {
        nav.SetPosition(0);
        do {
            // What reading does with each sentence.
            benchmark::DoNotOptimize(nav.GetStart());
            benchmark::DoNotOptimize(nav.GetEnd());
            nav.GetText(text);
            benchmark::DoNotOptimize(nav.SpokenToSource(static_cast<int>(text.size()) / 2));
            ++sentences;
        } while (nav.Next());
    }
    state.counters["sentences"] = benchmark::Counter(static_cast<double>(sentences) /
                                                     static_cast<double>(state.iterations()));
    // Seconds per sentence.
    state.counters["per_sentence"] = benchmark::Counter(
        static_cast<double>(sentences), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkNext)
    ->ArgNames({"layout", "chars"})
    ->ArgsProduct({{kBlocks, kLines, kOneParagraph}, {2048, 4096, 8192, kDocumentChars}})
    ->Unit(benchmark::kMicrosecond);

// Skipping back sentence by sentence from the end of the document.
void BM_WalkPrevious(benchmark::State &state) {
    const auto layout = static_cast<Layout>(state.range(0));
    TPlusMemoText memo;
    memo.SetText(Document(kDocumentChars, layout));
    TpmuSentences nav(memo);
    int64_t sentences = 0;
    for (auto _ : state) {
        nav.SetPosition(memo.CharCount() - 1);
        do {
            benchmark::DoNotOptimize(nav.GetStart());
            ++sentences;
        } while (nav.Previous());
    }
    state.counters["per_sentence"] = benchmark::Counter(
        static_cast<double>(sentences), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkPrevious)
    ->ArgName("layout")
    ->DenseRange(kBlocks, kOneParagraph)
    ->Unit(benchmark::kMillisecond);

// Loading the last language of a catalogue of n languages with four voices each: one parse of
// the file, then only that language's keys.
void BM_LoadOneLanguage(benchmark::State &state) {
    const int languages = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    QString catalogue;
    for (int l = 0; l < languages; ++l) {
        catalogue += QStringLiteral("[Language%1]\nExclude={}<>\nNoVoices=4\n").arg(l);
        for (int v = 1; v <= 4; ++v)
            catalogue += QStringLiteral("DefSpeed%1=170\nDefPitch%1=50\nMinSpeed%1=90\n"
                                        "MaxSpeed%1=350\nMinPitch%1=0\nMaxPitch%1=100\n"
                                        "ScreenName%1=Voice %1\nSAPIName%1=en-us\n"
                                        "ScreenImage%1=face%1.png\n")
                             .arg(v);
        catalogue += u'\n';
    }
    WriteTextFile(dir.filePath(QStringLiteral("lvplusLanguage.ini")), catalogue);
    SetLanguageFolder(dir.path());
    for (auto _ : state) {
        FreeLanguageList();
        TLVUXLanguage *lang = LanguageList().Objects(languages - 1);
        TIniFile ini(CatalogueFileName()); // one parse for the language and its voices
        lang->Load(&ini);
        for (int v = 0; v < lang->Count(); ++v)
            lang->Voices(v)->Load(&ini);
        benchmark::DoNotOptimize(lang->Voices(3)->CurrentSpeed());
    }
    FreeLanguageList();
    state.counters["bytes"] = static_cast<double>(catalogue.size());
}
BENCHMARK(BM_LoadOneLanguage)->RangeMultiplier(4)->Range(4, 1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
