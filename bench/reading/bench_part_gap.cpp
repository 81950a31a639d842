// SPDX-License-Identifier: GPL-3.0-or-later
// The silence where a reading goes on from one part of a long document into the next, against
// the silences at ordinary paragraph breaks inside a part, from a recording of the sound.
//
//     scripts/bench.sh reading/bench_part_gap.sh [runs]
//
// (bench_part_gap.sh runs it on a virtual X display under scripts/with-pulse.sh.)
//
// The main window with the real espeak-ng engine and sound output (the PulseAudio null sink of
// scripts/with-pulse.sh, recorded from its monitor with parec) reads a document of two full
// parts (a chapter starts the second): four one-sentence paragraphs at the end of the first
// part, four at the start of the second, same voice and speed throughout. Each run loads the
// document, reads from the first of those eight paragraphs and stops in the second part's
// filler. The recording is cut into sounds at silences longer than 200 ms: the eight paragraphs
// are its first eight sounds, the boundary the silence between the fourth and the fifth, the
// other six silences ordinary paragraph pauses. For each run it prints the boundary's silence,
// the median of the ordinary ones and the difference; then the median and the worst difference
// over all runs. The goal: the boundary no more than 50 ms longer than an ordinary pause (exit
// status 1 when the worst run misses it). Default 7 runs, about 15 s each.

#include "app/MainFormU.h"
#include "components/speech/TTS.h"
#include "components/widgets/TSpeedButton.h"
#include "documents/DocumentParts.h"
#include "testsupport/AppFixture.h"
#include "testsupport/SinkRecorder.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

constexpr int kRate = 22050;
constexpr int kWindowMs = 10;
constexpr int kMinGapMs = 200;

const QStringList kLast = {
    QStringLiteral("The keeper climbed the narrow stairs at dusk tonight."),
    QStringLiteral("He lit the great lamp and watched the dark sea."),
    QStringLiteral("Nothing moved on the water for many hours."),
    QStringLiteral("The last boat came home before the storm."),
};
const QStringList kFirst = {
    QStringLiteral("Wind came from the north before the middle of the night."),
    QStringLiteral("The glass shook in its frame until the morning."),
    QStringLiteral("By noon the storm had passed over the island."),
    QStringLiteral("The boats went out again to the fishing grounds."),
};

// Paragraphs of ordinary sentences, about `chars` positions in all.
QString Filler(int chars) {
    const QString sentence = QStringLiteral(
        "The reader follows each line of the page while the voice goes on and the listener "
        "hears every word in its place. ");
    QString text;
    while (text.size() < chars) {
        QString paragraph;
        for (int i = 0; i < 5; ++i)
            paragraph += sentence;
        text += paragraph.trimmed() + QStringLiteral("\r\n");
    }
    return text;
}

std::vector<bool> SoundWindows(const std::vector<qint16> &s) {
    const size_t n = kRate * kWindowMs / 1000;
    std::vector<bool> out;
    for (size_t i = 0; i + n <= s.size(); i += n) {
        double sum = 0;
        for (size_t j = i; j < i + n; ++j)
            sum += double(s[j]) * s[j];
        out.push_back(std::sqrt(sum / double(n)) > 300);
    }
    return out;
}

struct TSound {
    int StartMs, EndMs;
};

std::vector<TSound> Sounds(const std::vector<bool> &w) {
    std::vector<TSound> out;
    int lastSound = -100000;
    for (int i = 0; i < int(w.size()); ++i) {
        if (!w[size_t(i)])
            continue;
        const int ms = i * kWindowMs;
        if (out.empty() || ms - lastSound > kMinGapMs)
            out.push_back({ms, ms + kWindowMs});
        out.back().EndMs = ms + kWindowMs;
        lastSound = ms;
    }
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    if (qEnvironmentVariableIsEmpty("LECTAVO_PULSE_SINK")) {
        std::fprintf(stderr, "no null sink: run under scripts/with-pulse.sh\n");
        return 2;
    }
    ProgramFolder dir;
    TStartParams p;
    p.ProgramDir = dir.Path();
    p.ScreenSize = QSize(1024, 768);
    auto form = std::make_unique<TfrmMain>(p);
    form->FormCreate();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        std::fprintf(stderr, "the window did not show\n");
        return 2;
    }

    // Two full parts: filler, the four last paragraphs; a chapter; the four first, filler.
    const QString partOne = Filler(15600) + kLast.join(QStringLiteral("\r\n"));
    const QString partTwo =
        kFirst.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + Filler(15600);
    const QString text = partOne + QStringLiteral("\r\n") + partTwo;
    const QList<TChapterStart> chapters = {{partOne.size() + 2, QStringLiteral("The Storm")}};

    std::printf("paragraph pause (TimerParDelay) %d ms, silences over %d ms count\n",
                form->TimerParDelay->interval(), kMinGapMs);
    std::vector<double> excess;
    int failed = 0;
    for (int run = 1; run <= runs; ++run) {
        form->LoadDocumentText(text, chapters);
        if (form->FParts.Count() != 2) {
            std::fprintf(stderr, "the document is in %d parts, not 2\n", form->FParts.Count());
            return 2;
        }
        const QString shown = form->PlusMemo1->Lines().Text();
        const int from = int(shown.indexOf(kLast[0]));
        const int fillerTwo = int(partTwo.indexOf(QStringLiteral("The reader follows")));
        SinkRecorder rec(kRate);
        if (!rec.Start(250)) {
            std::fprintf(stderr, "parec did not record from the null sink\n");
            return 2;
        }
        // When the first word of the second part is highlighted: it must fall in the fifth sound.
        qint64 secondPartMs = -1;
        const QMetaObject::Connection onWord =
            QObject::connect(form->TTS1.get(), &TTTS::OnWordPosition, form.get(), [&] {
                if (secondPartMs < 0 && form->FParts.Current() == 1)
                    secondPartMs = rec.Now();
            });
        form->StartReading(from, form->PlusMemo1->CharCount());
        const bool reached = QTest::qWaitFor(
            [&] {
                return !form->FReading ||
                       (form->FParts.Current() == 1 && form->PlusMemo1->SelStart() >= fillerTwo);
            },
            60000);
        if (form->FReading)
            QTest::mouseClick(form->sbtnVCRStop, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !form->FReading; }, 5000))
            std::fprintf(stderr, "run %d: the reading did not stop\n", run);
        QTest::qWait(200);
        const std::vector<qint16> samples = rec.Stop();
        QObject::disconnect(onWord);
        const std::vector<TSound> sounds = Sounds(SoundWindows(samples));
        if (!reached || sounds.size() < 8) {
            std::printf("run %d: %zu sounds heard, the reading %s the second part\n", run,
                        sounds.size(), reached ? "reached" : "did not reach");
            ++failed;
            continue;
        }
        if (secondPartMs < sounds[4].StartMs - 150 || secondPartMs > sounds[4].EndMs) {
            std::printf("run %d: the second part's first word came at %lld ms, not in the fifth "
                        "sound (%d to %d ms)\n",
                        run, static_cast<long long>(secondPartMs), sounds[4].StartMs,
                        sounds[4].EndMs);
            ++failed;
            continue;
        }
        std::vector<double> ordinary;
        double boundary = 0;
        for (size_t i = 0; i < 7; ++i) {
            const double gap = sounds[i + 1].StartMs - sounds[i].EndMs;
            if (i == 3)
                boundary = gap;
            else
                ordinary.push_back(gap);
        }
        const double usual = Median(ordinary);
        excess.push_back(boundary - usual);
        std::printf("run %d: boundary %4.0f ms, ordinary pauses %4.0f ms median (%4.0f to %4.0f),"
                    " boundary %+4.0f ms\n",
                    run, boundary, usual, *std::min_element(ordinary.begin(), ordinary.end()),
                    *std::max_element(ordinary.begin(), ordinary.end()), boundary - usual);
    }
    if (excess.empty())
        return 1;
    const double worst = *std::max_element(excess.begin(), excess.end());
    std::printf("boundary against an ordinary pause over %zu runs: median %+.0f ms, worst %+.0f "
                "ms (goal: at most +50 ms)\n",
                excess.size(), Median(excess), worst);
    return failed || worst > 50 ? 1 : 0;
}
