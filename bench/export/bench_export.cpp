// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of saving a reading as audio. Run:
//
//     build/bench_export [trials]
//
// On a 16000-character text, the same voice (en-us) and speed (175 words per minute), in one
// run, trials alternating:
//   - the espeak-ng program writing a WAV file (espeak-ng -w), a process of its own;
//   - lectavo-export writing a WAV file, a process of its own (both pay their start-up);
//   - the export library inside this process, WAV (sentence by sentence, as Play reads, and the
//     whole text as one, as Play selection reads a selection), MP3 and Opus;
//   - the time from starting an export to its first progress report.
// Prints medians and the throughput ratio (espeak-ng's time over ours: 1 is as fast, above 1
// faster). All times are wall-clock, on the steady clock.

#include "export/AudioExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace lectavo;

namespace {

QString MakeText(int characters) {
    const QStringList sentences = {
        QStringLiteral("The morning light crept slowly across the old stone bridge."),
        QStringLiteral("A small boat drifted past the mill with two fishermen asleep inside."),
        QStringLiteral("Nobody in the village could remember when the bell had last been rung."),
        QStringLiteral("She opened the letter, read it twice, and put it back in the drawer."),
        QStringLiteral("Rain was expected by the evening, so the market closed early."),
        QStringLiteral("He counted the steps to the top of the tower: there were 214 of them."),
        QStringLiteral("Why would anyone leave a lantern burning in an empty house?"),
    };
    QString text;
    for (int i = 0; text.size() < characters; ++i) {
        text += sentences[i % sentences.size()];
        text += (i % 5 == 4) ? QStringLiteral("\n\n") : QStringLiteral(" ");
    }
    text.truncate(characters);
    return text;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ChildrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall-clock seconds; *cpu receives the process's processor time (user and system).
double RunProcess(const QString &program, const QStringList &args, double *cpu = nullptr) {
    QProcess p;
    const double cpuBefore = ChildrenCpuSeconds();
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    const double wall = double(t.nsecsElapsed()) / 1e9;
    if (cpu)
        *cpu = ChildrenCpuSeconds() - cpuBefore;
    return wall;
}

struct InProcess {
    double Seconds = 0;
    double FirstProgress = 0;
    double AudioSeconds = 0;
};

InProcess RunInProcess(const QString &text, const QString &path, bool onePiece = false) {
    TExportRequest request;
    request.Text = text;
    request.SelectionOnly = onePiece;
    request.Voice = QStringLiteral("en-us");
    request.Speed = 175;
    request.OutputPath = path;
    InProcess r;
    QElapsedTimer t;
    std::atomic<qint64> first{-1};
    t.start();
    const TExportResult result = RunExport(request, [&](const TExportProgress &) {
        qint64 none = -1;
        first.compare_exchange_strong(none, t.nsecsElapsed());
    });
    r.Seconds = double(t.nsecsElapsed()) / 1e9;
    if (!result.Ok) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(result.Error));
        std::exit(1);
    }
    r.FirstProgress = double(first.load()) / 1e9;
    r.AudioSeconds = double(result.Samples) / result.SampleRate;
    return r;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString text = MakeText(16000);
    const QString textFile = dir.filePath(QStringLiteral("text.txt"));
    {
        QFile f(textFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(text.toUtf8());
    }
    const QString exporter =
        QCoreApplication::applicationDirPath() + QStringLiteral("/lectavo-export");

    // One warm-up of each, so the voice data is in the page cache for all.
    RunProcess(QStringLiteral("espeak-ng"),
               {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                QStringLiteral("175"), QStringLiteral("-w"), dir.filePath(QStringLiteral("e.wav")),
                QStringLiteral("-f"), textFile});
    RunInProcess(text, dir.filePath(QStringLiteral("warm.wav")));

    std::vector<double> espeak, ours, library, whole, mp3, opus, m4b, first, espeakCpu, oursCpu;
    double cpu = 0;
    double audio = 0;
    for (int i = 0; i < trials; ++i) {
        espeak.push_back(
            RunProcess(QStringLiteral("espeak-ng"),
                       {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                        QStringLiteral("175"), QStringLiteral("-w"),
                        dir.filePath(QStringLiteral("e.wav")), QStringLiteral("-f"), textFile},
                       &cpu));
        espeakCpu.push_back(cpu);
        ours.push_back(
            RunProcess(exporter,
                       {QStringLiteral("--export"), dir.filePath(QStringLiteral("o.wav")),
                        QStringLiteral("--voice"), QStringLiteral("en-us"),
                        QStringLiteral("--speed"), QStringLiteral("175"), textFile},
                       &cpu));
        oursCpu.push_back(cpu);
        const InProcess wav = RunInProcess(text, dir.filePath(QStringLiteral("l.wav")));
        library.push_back(wav.Seconds);
        first.push_back(wav.FirstProgress);
        audio = wav.AudioSeconds;
        whole.push_back(RunInProcess(text, dir.filePath(QStringLiteral("w.wav")), true).Seconds);
        mp3.push_back(RunInProcess(text, dir.filePath(QStringLiteral("l.mp3"))).Seconds);
        opus.push_back(RunInProcess(text, dir.filePath(QStringLiteral("l.opus"))).Seconds);
        m4b.push_back(RunInProcess(text, dir.filePath(QStringLiteral("l.m4b"))).Seconds);
    }
    const double e = Median(espeak), o = Median(ours), l = Median(library);
    std::printf("16000 characters, en-us at 175 wpm, %.1f s of audio, %d trials (medians)\n", audio,
                trials);
    std::printf("espeak-ng -w (process)          %8.3f s   processor %.3f s\n", e,
                Median(espeakCpu));
    std::printf("lectavo-export, WAV (process)   %8.3f s   processor %.3f s   ratio %.2f, by "
                "processor time %.2f\n",
                o, Median(oursCpu), e / o, Median(espeakCpu) / Median(oursCpu));
    std::printf("export library, WAV             %8.3f s   ratio %.2f   %.0fx real time\n", l,
                e / l, audio / l);
    std::printf("the same as one text (a selection) %5.3f s   ratio %.2f\n", Median(whole),
                e / Median(whole));
    std::printf("export library, MP3             %8.3f s   %.0fx real time\n", Median(mp3),
                audio / Median(mp3));
    std::printf("export library, Opus            %8.3f s   %.0fx real time\n", Median(opus),
                audio / Median(opus));
    std::printf("export library, M4B (AAC)       %8.3f s   %.0fx real time, %.1f kbit/s\n",
                Median(m4b), audio / Median(m4b),
                QFileInfo(dir.filePath(QStringLiteral("l.m4b"))).size() * 8.0 / audio / 1000);
    std::printf("start to first progress report  %8.2f ms\n", Median(first) * 1000);
    return 0;
}
