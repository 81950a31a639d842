// SPDX-License-Identifier: GPL-3.0-or-later
// The program behind soak.sh: the real main window, in this process, reads a 16000-character
// document again and again with the real espeak-ng engine into the output LECTAVO_AUDIO names
// (a fast silent clock, null:N), for a given length of audio, while a schedule of its own does
// what a listener would: pauses and resumes, skips both ways, speed and voice changes, and every
// few minutes of audio a paste-and-play and a hand-off from a second start of the program (the
// real launcher, through the real one-instance path). It samples the memory in use as it goes
// and watches that every reading keeps moving.
//
//   soak_driver AUDIO_SECONDS LAUNCHER
//
// AUDIO_SECONDS is the length of audio to read; LAUNCHER the program file "lectavo" whose later
// starts this window takes over (it becomes the running copy for that program file). Everything
// is driven by timers in the window's own event loop: nothing here waits outside it.
#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/core/TextCodec.h"
#include "components/editor/PlusMemoU.h"
#include "components/oneinstance/OneInstance.h"
#include "components/speech/TTS.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TSpeedButton.h"
#include "reading/LVUXLang.h"
#include "testsupport/PortableCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <memory>

using namespace lectavo;

namespace {

int g_received = 0; // later starts this window took over

// Resident memory of this process in KiB (VmRSS of /proc/self/status).
long ResidentKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Bytes the allocator has handed out and not taken back, in KiB.
long HeapKiB() {
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

// A document of exactly 16000 characters: sentences of plain prose in paragraphs, with a few
// characters outside the Basic Multilingual Plane and combining marks among them.
QString Document() {
    static const char16_t *sentences[] = {
        u"The river ran quietly past the old mill, and nobody seemed to notice the change.",
        u"She counted the steps twice, then a third time, because the numbers kept moving.",
        u"A café on the corner sold bread at dawn; by noon the shelves were always empty.",
        u"Nobody could say why the clock tower struck thirteen on the first of every month.",
        u"He wrote the letter in pencil, crossed out every other word, and sent it anyway.",
        u"The music 𝄞 began again, slower this time, and the dancers found their places.",
        u"In the archive, the files were sorted by colour rather than by date or by name.",
        u"Rain fell on the glass roof of the station while the last train waited to leave.",
    };
    QString text;
    int n = 0;
    while (text.size() < 16000) {
        text += QString::fromUtf16(sentences[n % 8]);
        ++n;
        text += n % 5 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    text.truncate(16000);
    return text;
}

class Soak : public QObject {
public:
    Soak(TfrmMain &form, double audioSeconds, QString launcher, QString folder)
        : m_form(form), m_target(audioSeconds), m_launcher(std::move(launcher)),
          m_folder(std::move(folder)), m_document(Document()) {
        connect(m_form.TTS1.get(), &TTTS::OnWordPosition, this, [this] { Word(); });
        connect(&m_tick, &QTimer::timeout, this, [this] { Tick(); });
        m_tick.start(100);
        m_wall.start();
        m_lastProgress.start();
        std::printf("document: %lld characters\n", static_cast<long long>(m_document.size()));
        Sample("start");
        m_start = {ResidentKiB(), HeapKiB()};
    }

    int Result() const {
        return m_hangs == 0 && m_failures == 0 && g_received == m_handoffs ? 0 : 1;
    }

private:
    struct Memory {
        long Rss = 0, Heap = 0;
    };

    TfrmMain &m_form;
    const double m_target;
    const QString m_launcher;
    const QString m_folder; // the program folder, for the hand-off's document
    const QString m_document;
    QTimer m_tick;
    QElapsedTimer m_wall;
    QElapsedTimer m_lastProgress;
    double m_audio = 0; // seconds of audio heard
    qint64 m_lastSample = -1;
    double m_nextAction = 20, m_nextOutside = 90, m_nextSample = 60, m_warmUpAt = 600;
    int m_action = 0, m_outside = 0;
    int m_readings = 0, m_words = 0, m_hangs = 0, m_failures = 0, m_handoffs = 0;
    int m_pastes = 0, m_pauses = 0, m_skips = 0, m_speeds = 0, m_voices = 0;
    qint64 m_longestSilentMs = 0;
    qint64 m_resumeAtMs = -1;
    int m_resumePos = 0;
    Memory m_start, m_warm, m_max;
    bool m_warmed = false;
    bool m_replaced = true; // the editor does not hold the document
    std::unique_ptr<QProcess> m_handoff;
    QElapsedTimer m_handoffTime;

    bool Paused() const { return m_form.sbtnVCRPause->Down(); }
    TPlusMemoU &Memo() { return *m_form.PlusMemo1; }

    void Word() {
        ++m_words;
        const qint64 pos = m_form.TTS1->LastEventTiming().Position;
        const int rate = m_form.TTS1->Engine().SampleRate();
        // A new stream (a new reading or voice) starts its samples from zero again.
        if (m_lastSample >= 0 && pos >= m_lastSample && rate > 0)
            m_audio += double(pos - m_lastSample) / rate;
        m_lastSample = pos;
        m_longestSilentMs = std::max(m_longestSilentMs, m_lastProgress.elapsed());
        m_lastProgress.restart();
    }

    void Sample(const char *what) {
        const long rss = ResidentKiB(), heap = HeapKiB();
        m_max.Rss = std::max(m_max.Rss, rss);
        m_max.Heap = std::max(m_max.Heap, heap);
        std::printf("%-8s audio %7.0f s  wall %6.1f s  RSS %7ld KiB  heap %7ld KiB  readings %d"
                    "  words %d\n",
                    what, m_audio, m_wall.elapsed() / 1000.0, rss, heap, m_readings, m_words);
        std::fflush(stdout);
    }

    // Back to the document after a paste or a hand-off replaced it, where the reading was.
    void RestoreDocument() {
        if (m_replaced) {
            m_replaced = false;
            Memo().Lines().SetText(m_document);
            Memo().SetSelStart(std::min<int>(m_resumePos, int(m_document.size())));
        }
        Memo().SetModified(false);
    }

    void StartReading() {
        RestoreDocument();
        ++m_readings;
        m_lastSample = -1;
        m_lastProgress.restart();
        if (Memo().SelStart() >= int(m_document.size()) - 20) {
            m_form.Playfrombeginning1Click();
        } else {
            m_form.sbtnVCRPlay->SetDown(true);
            m_form.btnPlayClick(m_form.sbtnVCRPlay);
        }
    }

    void Tick() {
        // A reading that does not move on within the bound (paused time aside) has hung.
        constexpr qint64 kBoundMs = 20000;
        if (m_form.FReading && !Paused() && m_lastProgress.elapsed() > kBoundMs) {
            ++m_hangs;
            std::printf("HANG: no word for %lld ms at audio %.0f s (position %d)\n",
                        static_cast<long long>(m_lastProgress.elapsed()), m_audio,
                        Memo().SelStart());
            m_form.btnResetClick();
            m_lastProgress.restart();
        }
        if (Paused() || !m_form.FReading)
            m_lastProgress.restart();
        if (m_resumeAtMs >= 0 && m_wall.elapsed() >= m_resumeAtMs) {
            m_resumeAtMs = -1;
            m_form.sbtnVCRPause->SetDown(false);
            m_form.btnPauseResumeClick();
        }
        if (m_handoff && m_handoff->state() != QProcess::NotRunning &&
            m_handoffTime.elapsed() > 15000) {
            // The later start neither handed over nor ended: it became a program of its own.
            std::printf("HAND-OFF FAILED: the later start is still running\n");
            ++m_failures;
            m_handoff->kill();
            m_handoff->waitForFinished(5000);
            m_handoff.reset();
        }
        if (m_audio >= m_nextSample) {
            m_nextSample += 60;
            Sample("sample");
        }
        if (!m_warmed && m_audio >= m_warmUpAt) {
            m_warmed = true;
            m_warm = {ResidentKiB(), HeapKiB()};
            Sample("warm");
        }
        if (m_audio >= m_target) {
            Finish();
            return;
        }
        if (!m_form.FReading && m_resumeAtMs < 0) {
            StartReading();
            return;
        }
        if (m_audio >= m_nextOutside) {
            m_nextOutside += 90;
            Outside();
        } else if (m_audio >= m_nextAction && !Paused()) {
            m_nextAction += 20;
            Action();
        }
    }

    // What a listener does at the controls, in turn.
    void Action() {
        switch (m_action++ % 5) {
        case 0:
            ++m_pauses;
            m_form.sbtnVCRPause->SetDown(true);
            m_form.btnPauseResumeClick();
            m_resumeAtMs = m_wall.elapsed() + 300 + QRandomGenerator::global()->bounded(700);
            break;
        case 1:
            ++m_skips;
            m_form.btnFastForwardClick();
            break;
        case 2:
            ++m_skips;
            m_form.btnFastBackwardClick();
            break;
        case 3: {
            ++m_speeds;
            TAbVSlider &s = *m_form.AbVSlider1;
            s.SetValue(s.Min() + int(QRandomGenerator::global()->bounded(s.Max() - s.Min() + 1)));
            break;
        }
        default:
            ++m_voices;
            m_form.btnNextFaceClick();
            break;
        }
    }

    // Text from outside, every few minutes of audio: alternately a paste-and-play of the
    // clipboard and a later start of the program handing over a text.
    void Outside() {
        m_resumePos = Memo().SelStart();
        m_replaced = true;
        if (m_outside++ % 2 == 0) {
            ++m_pastes;
            QApplication::clipboard()->setText(
                QStringLiteral("Pasted words %1, read at once, then the document goes on.")
                    .arg(m_pastes));
            m_form.PasteandPlay1Click();
            return;
        }
        if (m_handoff && m_handoff->state() != QProcess::NotRunning)
            return;
        ++m_handoffs;
        Memo().SetModified(false);
        m_handoff = std::make_unique<QProcess>();
        m_handoff->setProcessChannelMode(QProcess::ForwardedChannels);
        connect(m_handoff.get(), &QProcess::finished, this, [this](int code) {
            if (code != 0) {
                std::printf("HAND-OFF FAILED: the later start ended with %d\n", code);
                ++m_failures;
            }
        });
        m_handoffTime.start();
        // Alternately a text on the command line and a document file.
        QString arg;
        if (m_handoffs % 2 == 1) {
            arg = QStringLiteral("/TEXT=Handed over %1: a short text from a later start.")
                      .arg(m_handoffs);
        } else {
            arg = m_folder + QStringLiteral("/handoff.txt");
            WriteTextFile(arg, QStringLiteral("Handed over %1 in a file.\r\n").arg(m_handoffs));
        }
        m_handoff->start(m_launcher, {arg});
    }

    void Finish() {
        m_tick.stop();
        if (m_resumeAtMs >= 0) {
            m_form.sbtnVCRPause->SetDown(false);
            m_form.btnPauseResumeClick();
        }
        if (m_form.FReading)
            m_form.btnResetClick();
        if (m_handoff)
            m_handoff->waitForFinished(15000);
        Sample("end");
        const Memory end{ResidentKiB(), HeapKiB()};
        const Memory warm = m_warmed ? m_warm : m_start;
        std::printf("\naudio read: %.0f s in %.1f s of wall time; %d readings, %d words\n", m_audio,
                    m_wall.elapsed() / 1000.0, m_readings, m_words);
        std::printf("pauses %d, skips %d, speed changes %d, voice changes %d, pastes %d, "
                    "hand-offs %d (%d received)\n",
                    m_pauses, m_skips, m_speeds, m_voices, m_pastes, m_handoffs, g_received);
        std::printf("longest wait for a word while reading: %lld ms (bound 20000 ms)\n",
                    static_cast<long long>(m_longestSilentMs));
        std::printf("hung readings: %d (goal 0); failed hand-offs: %d (goal 0)\n", m_hangs,
                    m_failures);
        std::printf("RSS  KiB: start %ld, after warm-up %ld, end %ld, max %ld; growth after "
                    "warm-up %+ld KiB\n",
                    m_start.Rss, warm.Rss, end.Rss, m_max.Rss, end.Rss - warm.Rss);
        std::printf("heap KiB: start %ld, after warm-up %ld, end %ld, max %ld; growth after "
                    "warm-up %+ld KiB\n",
                    m_start.Heap, warm.Heap, end.Heap, m_max.Heap, end.Heap - warm.Heap);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: soak_driver AUDIO_SECONDS LAUNCHER\n");
        return 64;
    }
    const double audioSeconds = args[1].toDouble();
    const QString launcher = QFileInfo(args[2]).absoluteFilePath();
    int errors = 0;
    TApplication::SetErrorReporter([&errors](const QString &t) {
        ++errors;
        std::printf("error shown to the user: %s\n", qPrintable(t));
    });

    // A program folder of its own with the shipped catalogue.
    QTemporaryDir dir;
    testing::CopyShippedCatalogue(dir.path());

    // The running copy for the launcher, as the program's own main() makes it.
    TOneInstance instance(launcher);
    if (instance.Start({}) != TOneInstance::TStartResult::Primary) {
        std::fprintf(stderr, "another copy of the program is running for %s\n",
                     qPrintable(launcher));
        return 1;
    }
    TStartParams p;
    p.ProgramDir = dir.path() + u'/';
    p.ScreenSize = QSize(1024, 768);
    TfrmMain form(p); // the real speech component: espeak-ng, LECTAVO_AUDIO's output
    QObject::connect(&instance, &TOneInstance::OnInstanceStarted, &form,
                     [&form](const QStringList &list) {
                         ++g_received;
                         form.HandOffReceived(list);
                     });
    form.FormCreate();
    form.show();
    form.PlusMemo1->SetModified(false);

    Soak soak(form, audioSeconds, launcher, dir.path());
    app.exec();
    std::printf("messages shown to the user: %d\n", errors);
    return soak.Result();
}
