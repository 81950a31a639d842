// SPDX-License-Identifier: GPL-3.0-or-later
// Large files into the editor (the text is cut to the document limit before it reaches the
// view), and a Replace All that doubles every "a" of half a full document. Run on any display, or
// headless: QT_QPA_PLATFORM=offscreen build/bench_documents.
#include "components/core/TextCodec.h"
#include "components/dialogs/PBOpenPreviewDialog.h"
#include "components/dialogs/SaveDialog.h"
#include "components/editor/PlusMemoU.h"
#include "documents/DocumentParts.h"
#include "documents/DocumentRules.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lectavo;

namespace {

// A file of about `bytes` bytes of 70-character lines.
QString MakeFile(const QTemporaryDir &dir, qint64 bytes) {
    const QString name = dir.filePath(QStringLiteral("big-%1.txt").arg(bytes));
    QFile f(name);
    if (f.open(QIODevice::WriteOnly)) {
        const QByteArray line = QByteArray("The quick brown fox jumps over the lazy dog, again and "
                                           "again and again.\r\n");
        for (qint64 n = 0; n + line.size() <= bytes; n += line.size())
            f.write(line);
    }
    return name;
}

// The editor as the window holds it: limited, and cut from the end on every change.
struct LimitedEditor {
    TPlusMemoU memo;
    LimitedEditor() {
        memo.SetMaxChars(MaxDocumentChars);
        memo.resize(400, 300);
        QObject::connect(&memo, &TPlusMemoU::OnChange, &memo, [this] {
            const int count = memo.CharCount();
            const int cut = LimitCutPosition(memo.Model(), MaxDocumentChars);
            if (cut < count) {
                memo.Model().SetSelection(count, cut);
                memo.Model().SetSelText(QString());
            }
        });
    }
};

void LoadFile(benchmark::State &state) {
    QTemporaryDir dir;
    const QString name = MakeFile(dir, state.range(0) * 1024 * 1024);
    LimitedEditor e;
    for (auto _ : state) {
        e.memo.Lines().LoadFromFile(name);
        benchmark::DoNotOptimize(e.memo.CharCount());
    }
    state.counters["kept"] = e.memo.CharCount();
}
// Files larger than 8 MiB are refused before they are read, so 8 is the largest that loads.
BENCHMARK(LoadFile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// A file of N MB cut into parts, as Open does with a long document.
void CutLongFileIntoParts(benchmark::State &state) {
    QTemporaryDir dir;
    QString text;
    ReadTextFile(MakeFile(dir, state.range(0) * 1024 * 1024), text);
    qsizetype parts = 0;
    for (auto _ : state) {
        parts = CutIntoParts(text).size();
        benchmark::DoNotOptimize(parts);
    }
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(CutLongFileIntoParts)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// Showing the next part of a long document, as a reading that goes on into it does: the part
// on screen kept, the next one put in the editor, the undo history cleared. This is what the
// step from one part to the next adds to the usual paragraph pause.
void ShowNextPart(benchmark::State &state) {
    QTemporaryDir dir;
    QString text;
    ReadTextFile(MakeFile(dir, 2 * 1024 * 1024), text);
    TDocumentParts parts;
    parts.Load(text);
    LimitedEditor e;
    e.memo.Lines().SetText(parts.Part(0).Text);
    for (auto _ : state) {
        parts.Keep(e.memo.Lines().Text(), e.memo.Modified());
        parts.SetCurrent((parts.Current() + 1) % parts.Count());
        e.memo.Lines().SetText(parts.Part(parts.Current()).Text);
        e.memo.Model().ClearUndo();
        benchmark::DoNotOptimize(e.memo.CharCount());
    }
    state.counters["part chars"] = e.memo.CharCount();
}
BENCHMARK(ShowNextPart)->Unit(benchmark::kMillisecond);

void PasteHugeText(benchmark::State &state) {
    const QString text = QString(state.range(0) * 1024 * 1024, u'x');
    LimitedEditor e;
    for (auto _ : state) {
        e.memo.Lines().SetText(QStringLiteral("start"));
        e.memo.SetSelStart(2);
        e.memo.SetSelText(text);
        benchmark::DoNotOptimize(e.memo.CharCount());
    }
}
BENCHMARK(PasteHugeText)->Arg(10)->Unit(benchmark::kMillisecond);

// About 2,500 replacements ("a" doubled in half a full document), the text growing to the
// limit. The window's Replace All: one edit through the editor, cut at the limit once.
void ReplaceAllAsTheWindowDoes(benchmark::State &state) {
    QString doc;
    while (doc.size() < MaxDocumentChars)
        doc += QStringLiteral("a banana and an apple. ");
    LimitedEditor e;
    int replaced = 0;
    for (auto _ : state) {
        e.memo.Lines().SetText(doc.left(MaxDocumentChars / 2));
        e.memo.SetSelStart(0);
        replaced = e.memo.ReplaceAll(QStringLiteral("a"), QStringLiteral("aa"), false, false);
    }
    state.counters["replaced"] = replaced;
}
BENCHMARK(ReplaceAllAsTheWindowDoes)->Unit(benchmark::kMillisecond);

// For comparison: one match at a time, each replacement an edit of its own that redraws and
// scrolls (what Replace All did before it was one edit).
void ReplaceOneMatchAtATime(benchmark::State &state) {
    QString doc;
    while (doc.size() < MaxDocumentChars)
        doc += QStringLiteral("a banana and an apple. ");
    LimitedEditor e;
    int replaced = 0;
    for (auto _ : state) {
        e.memo.Lines().SetText(doc.left(MaxDocumentChars / 2));
        e.memo.SetSelStart(0);
        replaced = 0;
        while (e.memo.FindTxt(QStringLiteral("a"), true, false, false)) {
            e.memo.SetSelText(QStringLiteral("aa"));
            ++replaced;
        }
    }
    state.counters["replaced"] = replaced;
}
BENCHMARK(ReplaceOneMatchAtATime)->Unit(benchmark::kMillisecond);

// What the window's start-up pays for its open and save dialogs, made with the window.
void CreateDocumentDialogs(benchmark::State &state) {
    for (auto _ : state) {
        TPBOpenPreviewDialog open;
        TSaveDialog save;
        open.SetInitialDir(QDir::tempPath());
        save.SetInitialDir(QDir::tempPath());
        benchmark::DoNotOptimize(&open);
    }
}
BENCHMARK(CreateDocumentDialogs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
