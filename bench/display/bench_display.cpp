// SPDX-License-Identifier: GPL-3.0-or-later
// What applying the display scheme costs on a shown editor holding the largest document: the
// font comparison alone (an unchanged scheme) against assigning the font (a changed one), which
// lays the whole document out again. Run: QT_QPA_PLATFORM=offscreen build/bench_display
#include "app/SettingsFile.h"
#include "components/editor/PlusMemoU.h"
#include "display/DisplayRules.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace lectavo;

namespace {

constexpr int kDocumentChars = 16384;

QString Document() {
    QString text;
    while (text.size() < kDocumentChars)
        text += QStringLiteral("Reading aloud helps many people follow a long text. ");
    text.truncate(kDocumentChars);
    return text;
}

struct Editor {
    TPlusMemoU memo;
    Editor() {
        memo.resize(480, 400);
        memo.Lines().SetText(Document());
        memo.show();
        // One pass of an event loop delivers the pending show, expose and layout events, so
        // the timed runs paint a visible editor and do not pay for its first layout.
        QEventLoop pass;
        QTimer::singleShot(0, &pass, &QEventLoop::quit);
        pass.exec();
    }
};

void BM_ApplyUnchangedScheme(benchmark::State &state) {
    Editor e;
    TFontSpec scheme = SpecFromFont(e.memo.Font(), e.memo.FontColor());
    for (auto _ : state) {
        if (FontDifference(scheme, SpecFromFont(e.memo.Font(), e.memo.FontColor())) != fdNone)
            e.memo.SetFont(FontFromSpec(scheme), ColorFromValue(scheme.Color));
        e.memo.viewport()->repaint();
    }
}
BENCHMARK(BM_ApplyUnchangedScheme)->Unit(benchmark::kMillisecond);

void BM_ApplyChangedScheme(benchmark::State &state) {
    Editor e;
    TFontSpec scheme = SpecFromFont(e.memo.Font(), e.memo.FontColor());
    int n = 0;
    for (auto _ : state) {
        scheme.Size = 10 + (n++ % 2) * 26; // 10 and 36 points in turn
        if (FontDifference(scheme, SpecFromFont(e.memo.Font(), e.memo.FontColor())) != fdNone)
            e.memo.SetFont(FontFromSpec(scheme), ColorFromValue(scheme.Color));
        e.memo.viewport()->repaint();
    }
}
BENCHMARK(BM_ApplyChangedScheme)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
