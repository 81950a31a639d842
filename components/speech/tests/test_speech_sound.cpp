// SPDX-License-Identifier: GPL-3.0-or-later
// Real sound: the speech component plays through Qt Multimedia into a PulseAudio null sink, and
// the test records the sink's monitor with parec and looks at the recording. ctest runs this
// through scripts/with-pulse.sh, which provides the daemon and the sink (LECTAVO_PULSE_SINK).
//
// The reference for what should be heard is the same text written by the WAV output. Positions
// in the recording are tied to the component's clock through the first sound: the recording's
// first non-silent window is the reference's first non-silent sample, heard at the time the
// component reports for the text's first sample.

#include "components/speech/EspeakEngine.h"
#include "components/speech/TTS.h"
#include "testsupport/SinkRecorder.h"
#include "testsupport/SpeechTestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

constexpr int kRate = 22050;
constexpr int kWindow = kRate / 100; // 10 ms
constexpr int kLoud = 300;           // a window whose largest sample reaches this is sound

const QString kSentence = QStringLiteral("The quick brown fox jumps over the lazy dog.");
const QString kLongText =
    QStringLiteral("It was a bright cold day in April, and the clocks were striking thirteen.");

using Samples = std::vector<qint16>;

// Which 10 ms windows are sound.
std::vector<bool> SoundWindows(const Samples &s) {
    std::vector<bool> out;
    for (size_t i = 0; i + kWindow <= s.size(); i += kWindow) {
        int peak = 0;
        for (size_t j = i; j < i + kWindow; ++j)
            peak = std::max(peak, std::abs(int(s[j])));
        out.push_back(peak >= kLoud);
    }
    return out;
}

struct Span {
    int First = -1; // first sound window
    int Last = -1;  // last sound window
    int Length() const { return First < 0 ? 0 : Last - First + 1; }
};

Span SoundSpan(const std::vector<bool> &w) {
    Span s;
    for (int i = 0; i < int(w.size()); ++i) {
        if (w[size_t(i)]) {
            if (s.First < 0)
                s.First = i;
            s.Last = i;
        }
    }
    return s;
}

// The longest run of silent windows between first and last; returns {start, length}.
std::pair<int, int> LongestGap(const std::vector<bool> &w, const Span &span) {
    std::pair<int, int> best{-1, 0};
    int start = -1;
    for (int i = span.First; i <= span.Last; ++i) {
        if (!w[size_t(i)]) {
            if (start < 0)
                start = i;
            if (i - start + 1 > best.second)
                best = {start, i - start + 1};
        } else {
            start = -1;
        }
    }
    return best;
}

int SoundCount(const std::vector<bool> &w) {
    return int(std::count(w.begin(), w.end(), true));
}

// What the WAV output writes for a text: the reference sound.
Samples Reference(const QString &text) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ref.wav"));
    Samples out;
    {
        TTTS tts(std::make_unique<TEspeakEngine>(), MakeWavAudioOutput(path));
        tts.SetActive(true);
        EventLog log(tts);
        tts.Speak(text);
        QElapsedTimer t;
        t.start();
        while (log.Done() == 0 && t.elapsed() < 5000)
            QTest::qWait(5);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray data = f.readAll().mid(44);
    out.resize(size_t(data.size() / 2));
    std::memcpy(out.data(), data.constData(), out.size() * 2);
    return out;
}

// A steady tone of `total` samples whose supply stalls once: the read that passes sample
// `stallAt` takes `stallMs` (as when the output thread is not scheduled on a busy machine).
// The tone never has two zero samples in a row, so a run of zeros in the recording was inserted.
class StallingTone final : public SampleSource {
public:
    StallingTone(qint64 total, qint64 stallAt, int stallMs)
        : m_total(total), m_stallAt(stallAt), m_stallMs(stallMs) {}

    qsizetype Read(qint16 *samples, qsizetype max) override {
        if (!m_stalled && m_given >= m_stallAt) {
            m_stalled = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_stallMs));
        }
        const qsizetype n = qsizetype(std::min<qint64>(max, m_total - m_given));
        for (qsizetype i = 0; i < n; ++i) {
            // 441 Hz, offset by half a step so that no sample is zero.
            const double phase = 2 * M_PI * 441.0 * (double(m_given + i) + 0.5) / kRate;
            samples[i] = qint16(std::lround(8000 * std::sin(phase)));
        }
        m_given += n;
        return n;
    }

    void Heard(qint64 heard, qint64) override {
        m_heard = heard;
        if (heard >= m_total && !m_done.exchange(true))
            m_allHeard.set_value();
    }

    // Blocks until every sample was heard, or the timeout.
    bool WaitAllHeard(int timeoutMs) {
        return m_future.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    }
    qint64 HeardSamples() const { return m_heard; }

private:
    const qint64 m_total;
    const qint64 m_stallAt;
    const int m_stallMs;
    qint64 m_given = 0; // the output thread's
    bool m_stalled = false;
    std::atomic<qint64> m_heard{0};
    std::atomic<bool> m_done{false};
    std::promise<void> m_allHeard;
    std::future<void> m_future = m_allHeard.get_future();
};

// The longest run of zero samples between the first and the last non-zero sample.
qsizetype LongestZeroRun(const Samples &s) {
    const auto first = std::find_if(s.begin(), s.end(), [](qint16 x) { return x != 0; });
    const auto last = std::find_if(s.rbegin(), s.rend(), [](qint16 x) { return x != 0; });
    if (first == s.end())
        return 0;
    qsizetype best = 0;
    qsizetype run = 0;
    for (auto it = first; it != last.base(); ++it) {
        run = *it == 0 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// Waits (running the event loop) for `done` end reports.
bool WaitDone(const EventLog &log, int done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (log.Done() < done && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return log.Done() >= done;
}

} // namespace

class TestSpeechSound : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariable("LECTAVO_NO_PULSE") == QLatin1String("1"))
            QSKIP("No PulseAudio daemon could be started on this machine (scripts/with-pulse.sh "
                  "said why): the real-sound tests are skipped.");
        if (qEnvironmentVariableIsEmpty("LECTAVO_PULSE_SINK"))
            QSKIP("Not run under scripts/with-pulse.sh (LECTAVO_PULSE_SINK is not set): the "
                  "real-sound tests need its null sink.");
        m_sentence = Reference(kSentence);
        m_long = Reference(kLongText);
        QVERIFY(m_sentence.size() > size_t(kRate));
        QVERIFY(m_long.size() > size_t(kRate * 3));
    }

    // A sentence is heard as sound of about the length the engine made.
    void sentenceIsHeard() {
        TTTS tts(std::make_unique<TEspeakEngine>(), MakeDeviceAudioOutput());
        tts.SetActive(true);
        QVERIFY2(tts.Active(), "the sound device did not open");
        EventLog log(tts);
        SinkRecorder rec(kRate);
        QVERIFY2(rec.Start(200), "parec did not record");
        tts.Speak(kSentence);
        // Hold the user-interface thread for half a second mid-sentence, as the editor's smooth
        // scroll may: the sound must not stutter, and the words due meanwhile come afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(log.Words() >= 1, 5000);
        QThread::msleep(500);
        QVERIFY(WaitDone(log, 1, 10000));
        QTest::qWait(200);
        const Samples recording = rec.Stop();

        const std::vector<bool> heard = SoundWindows(recording);
        const std::vector<bool> made = SoundWindows(m_sentence);
        const Span h = SoundSpan(heard);
        const Span m = SoundSpan(made);
        qInfo() << "sound span: recorded" << h.Length() * 10 << "ms, made" << m.Length() * 10
                << "ms; sound windows" << SoundCount(heard) << "of" << SoundCount(made);
        QVERIFY2(h.First >= 0, "the recording is silent");
        QVERIFY(std::abs(h.Length() - m.Length()) <= 3 + m.Length() / 50);
        QVERIFY(std::abs(SoundCount(heard) - SoundCount(made)) <= 3 + SoundCount(made) / 50);
        QCOMPARE(log.WordsOfText(0).first(), 0);
        QVERIFY(log.WordsOfText(0).size() >= 7);
    }

    // Texts whose sound is shorter than the sound server's pre-buffer (espeak-ng makes 7 ms for
    // an empty text) still play out and are reported done, and the next text plays normally.
    void tinyTexts() {
        TTTS tts(std::make_unique<TEspeakEngine>(), MakeDeviceAudioOutput());
        tts.SetActive(true);
        QVERIFY(tts.Active());
        EventLog log(tts);
        for (int i = 0; i < 3; ++i) {
            tts.Speak(QString());
            QVERIFY(WaitDone(log, i + 1, 1000));
            QTest::qWait(50);
        }
        tts.Speak(QStringLiteral("Fine."));
        QVERIFY(WaitDone(log, 4, 3000));
        QCOMPARE(log.Words(), 1);
    }

    // The sink holds enough sound to play on while its supply stalls (the output thread or the
    // sound server not scheduled on a busy machine): no silence is inserted, nothing is lost.
    void outputRidesOutStall_data() {
        QTest::addColumn<int>("stallMs");
        QTest::newRow("120 ms") << 120;
        QTest::newRow("180 ms") << 180;
    }
    void outputRidesOutStall() {
        QFETCH(int, stallMs);
        QVERIFY(stallMs + 50 <= DeviceAudioStallMs());
        const qint64 total = kRate * 3 / 2;
        StallingTone tone(total, kRate / 2, stallMs);
        std::unique_ptr<AudioOutput> output = MakeDeviceAudioOutput();
        SinkRecorder rec(kRate);
        QVERIFY(rec.Start(200));
        QString error;
        QVERIFY2(output->Open(&tone, kRate, &error), qPrintable(error));
        output->Wake();
        const bool allHeard = tone.WaitAllHeard(10000);
        QTest::qWait(200);
        output->Close();
        const Samples recording = rec.Stop();
        QVERIFY2(allHeard, "the tone was not heard to its end");
        QCOMPARE(tone.HeardSamples(), total);
        const qsizetype sound =
            std::count_if(recording.begin(), recording.end(), [](qint16 x) { return x != 0; });
        const qsizetype gap = LongestZeroRun(recording);
        qInfo() << "stall" << stallMs << "ms: recorded" << sound << "of" << total
                << "samples of the tone, longest silence inside it" << gap * 1000.0 / kRate << "ms";
        QVERIFY2(gap < kRate / 1000, "silence was inserted into the tone");
        QVERIFY(std::abs(sound - total) <= kRate / 100);
    }

    // A pause leaves silence in the recording, then the sound continues where it stopped.
    void pauseLeavesSilence() {
        TTTS tts(std::make_unique<TEspeakEngine>(), MakeDeviceAudioOutput());
        tts.SetActive(true);
        QVERIFY(tts.Active());
        EventLog log(tts);
        SinkRecorder rec(kRate);
        QVERIFY(rec.Start(200));
        tts.Speak(kLongText);
        QTRY_VERIFY_WITH_TIMEOUT(log.Words() >= 3, 5000);
        QTest::qWait(37); // somewhere inside a word
        const qint64 pausedNs = SteadyNowNs();
        tts.SetAudioPaused(true);
        QTest::qWait(500);
        const qint64 resumedNs = SteadyNowNs();
        tts.SetAudioPaused(false);
        const int pauseMs = int((resumedNs - pausedNs) / 1'000'000);
        QVERIFY(WaitDone(log, 1, 15000));
        QTest::qWait(200);
        const Samples recording = rec.Stop();

        const std::vector<bool> heard = SoundWindows(recording);
        const std::vector<bool> made = SoundWindows(m_long);
        const Span h = SoundSpan(heard);
        const Span m = SoundSpan(made);
        const auto gap = LongestGap(heard, h);
        const auto naturalGap = LongestGap(made, m);
        qInfo() << "paused" << pauseMs << "ms; recorded span" << h.Length() * 10
                << "ms with a gap of" << gap.second * 10 << "ms; made span" << m.Length() * 10
                << "ms, longest natural gap" << naturalGap.second * 10 << "ms";
        QVERIFY2(h.First >= 0, "the recording is silent");
        // The pause is a silence of the pause's length (plus at most a natural gap it fell in).
        QVERIFY(gap.second * 10 >= pauseMs - 30);
        QVERIFY(gap.second * 10 <= pauseMs + naturalGap.second * 10 + 30);
        // Nothing lost, nothing repeated: the sound around the pause is what was made.
        QVERIFY(std::abs(h.Length() - pauseMs / 10 - m.Length()) <= 4 + m.Length() / 50);
        QVERIFY(std::abs(SoundCount(heard) - SoundCount(made)) <= 4 + SoundCount(made) / 50);
        QCOMPARE(log.Done(), 1);
        QCOMPARE(log.WordsOfText(0).size(), log.Words());
    }

    // AudioReset silences at once and nothing is heard after it.
    void resetLeavesSilence() {
        TTTS tts(std::make_unique<TEspeakEngine>(), MakeDeviceAudioOutput());
        tts.SetActive(true);
        QVERIFY(tts.Active());
        EventLog log(tts);
        qint64 firstHeardNs = 0;
        connect(&tts, &TTTS::OnWordPosition, this, [&](quint32 offset) {
            if (offset == 0)
                firstHeardNs = tts.LastEventTiming().HeardNs;
        });
        SinkRecorder rec(kRate);
        QVERIFY(rec.Start(200));
        tts.Speak(kLongText);
        tts.Speak(kSentence);
        QTRY_VERIFY_WITH_TIMEOUT(log.Words() >= 4, 5000);
        QTest::qWait(23);
        const qint64 resetNs = SteadyNowNs();
        tts.AudioReset();
        QVERIFY(WaitDone(log, 2, 2000));
        QTest::qWait(600);
        const Samples recording = rec.Stop();

        const std::vector<bool> heard = SoundWindows(recording);
        const Span h = SoundSpan(heard);
        const Span m = SoundSpan(SoundWindows(m_long));
        QVERIFY2(h.First >= 0, "the recording is silent");
        QVERIFY(firstHeardNs > 0);
        // The recording's first sound window is the reference's first sound window.
        const double resetMsIntoText = double(resetNs - firstHeardNs) / 1e6;
        const double lastSoundMsIntoText = (h.Last + 1 - h.First + m.First) * 10.0;
        qInfo() << "reset at" << resetMsIntoText << "ms into the text; last sound ends at"
                << lastSoundMsIntoText << "ms; silence after it"
                << (int(heard.size()) - h.Last - 1) * 10 << "ms";
        QVERIFY(lastSoundMsIntoText <= resetMsIntoText + 20);
        QVERIFY(lastSoundMsIntoText >= resetMsIntoText - 400); // it did speak up to near the reset
        QVERIFY((int(heard.size()) - h.Last - 1) * 10 >= 500);
        QCOMPARE(log.Done(), 2);
    }

    // Nothing wakes while nothing plays: once a text has played out or was stopped, the sound
    // thread sleeps (a running sink wakes its thread every period, 50 times a second).
    void soundThreadSleepsWhenIdle_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("after the text played out") << false;
        QTest::newRow("after Stop") << true;
    }
    void soundThreadSleepsWhenIdle() {
        QFETCH(bool, stop);
        TTTS tts(std::make_unique<TEspeakEngine>(), MakeDeviceAudioOutput());
        tts.SetActive(true);
        QVERIFY(tts.Active());
        EventLog log(tts);
        tts.Speak(kSentence);
        if (stop) {
            QTRY_VERIFY_WITH_TIMEOUT(log.Words() >= 2, 5000);
            tts.AudioReset();
        }
        QVERIFY(WaitDone(log, 1, 10000));
        QTest::qWait(1000); // the stream is let go a little after the sound ended
        const qint64 before = SoundThreadWakeups();
        QVERIFY2(before >= 0, "the sound thread was not found");
        // The user-interface thread is held, so only the other threads run meanwhile.
        QThread::sleep(1);
        const qint64 wakes = SoundThreadWakeups() - before;
        qInfo() << "the sound thread woke" << wakes << "times in one idle second";
        QVERIFY2(wakes <= 3, qPrintable(QStringLiteral("%1 wake-ups").arg(wakes)));

        // The next text is heard from its start.
        SinkRecorder rec(kRate);
        QVERIFY(rec.Start(200));
        tts.Speak(QStringLiteral("Fine, thank you."));
        QVERIFY(WaitDone(log, 2, 5000));
        QTest::qWait(300);
        const Span h = SoundSpan(SoundWindows(rec.Stop()));
        QVERIFY2(h.First >= 0, "the next text was not heard");
        QCOMPARE(log.WordsOfText(1).first(), 0);
    }

private:
    // The context switches of the output's thread so far (-1 when it is not found).
    static qint64 SoundThreadWakeups() {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "lectavo-audio")
                continue;
            QFile status(tasks.filePath(tid + QStringLiteral("/status")));
            if (!status.open(QIODevice::ReadOnly))
                return -1;
            qint64 total = 0;
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.endsWith("ctxt_switches") || line.contains("ctxt_switches:"))
                    total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            return total;
        }
        return -1;
    }

    Samples m_sentence;
    Samples m_long;
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TestSpeechSound test;
    const int rc = QTest::qExec(&test, argc, argv);
    std::fflush(nullptr);
    // Qt 6.4's PulseAudio engine is a global static whose destructor disconnects from the sound
    // server without holding its main loop's lock; now and then that aborts the process at exit,
    // after every test has passed. Leave without running the exit-time destructors.
    std::_Exit(rc);
}

#include "test_speech_sound.moc"
