// SPDX-License-Identifier: GPL-3.0-or-later
// flite's real sound: the speech component speaks a flite voice through Qt Multimedia into the
// PulseAudio null sink of scripts/with-pulse.sh, and the test records the sink's monitor with
// parec. The sound is compared with what the WAV output writes for the same text; pause and
// stop leave silence within one 10 ms window of the call, by the component's clock (the
// recording's first sound is the text's first sound, heard when the component says).

#include "components/speech/SpeechEngines.h"
#include "components/speech/TTS.h"
#include "testsupport/SinkRecorder.h"
#include "testsupport/SpeechTestUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

constexpr int kRate = 22050;
constexpr int kWindow = kRate / 100; // 10 ms
constexpr int kLoud = 300;

const QString kText =
    QStringLiteral("It was a bright cold day in April, and the clocks were striking thirteen.");

using Samples = std::vector<qint16>;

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
    int First = -1;
    int Last = -1;
    int Length() const { return First < 0 ? 0 : Last - First + 1; }
};

Span SoundSpan(const std::vector<bool> &w) {
    Span s;
    for (int i = 0; i < int(w.size()); ++i)
        if (w[size_t(i)]) {
            if (s.First < 0)
                s.First = i;
            s.Last = i;
        }
    return s;
}

int SoundCount(const std::vector<bool> &w) {
    return int(std::count(w.begin(), w.end(), true));
}

bool WaitDone(const EventLog &log, int done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (log.Done() < done && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return log.Done() >= done;
}

Samples Reference(const QString &voice, const QString &text) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ref.wav"));
    {
        TTTS tts(MakeSpeechEngines(), MakeWavAudioOutput(path));
        tts.SetModeName(voice);
        tts.SetActive(true);
        EventLog log(tts);
        tts.Speak(text);
        WaitDone(log, 1, 10000);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll().mid(44);
    Samples out(size_t(data.size() / 2));
    std::memcpy(out.data(), data.constData(), out.size() * 2);
    return out;
}

} // namespace

class TestSpeechFliteSound : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariable("LECTAVO_NO_PULSE") == QLatin1String("1"))
            QSKIP("No PulseAudio daemon could be started on this machine (scripts/with-pulse.sh "
                  "said why): the real-sound tests are skipped.");
        if (qEnvironmentVariableIsEmpty("LECTAVO_PULSE_SINK"))
            QSKIP("Not run under scripts/with-pulse.sh (LECTAVO_PULSE_SINK is not set): the "
                  "real-sound tests need its null sink.");
    }

    void voices_data() {
        QTest::addColumn<QString>("voice");
        QTest::newRow("slt (16 kHz)") << QStringLiteral("flite:slt");
        QTest::newRow("kal (8 kHz)") << QStringLiteral("flite:kal");
    }

    // The text is heard as sound of the length and shape flite made, every word reported.
    void textIsHeard_data() { voices_data(); }
    void textIsHeard() {
        QFETCH(QString, voice);
        const Samples made = Reference(voice, kText);
        QVERIFY(made.size() > size_t(kRate * 2));
        TTTS tts(MakeSpeechEngines(), MakeDeviceAudioOutput());
        tts.SetModeName(voice);
        tts.SetActive(true);
        QVERIFY2(tts.Active(), "the sound device did not open");
        EventLog log(tts);
        SinkRecorder rec(kRate);
        QVERIFY2(rec.Start(200), "parec did not record");
        tts.Speak(kText);
        QVERIFY(WaitDone(log, 1, 15000));
        QTest::qWait(200);
        const Samples recording = rec.Stop();
        const std::vector<bool> heard = SoundWindows(recording);
        const std::vector<bool> want = SoundWindows(made);
        const Span h = SoundSpan(heard);
        const Span m = SoundSpan(want);
        qInfo() << voice << "sound span: recorded" << h.Length() * 10 << "ms, made"
                << m.Length() * 10 << "ms; sound windows" << SoundCount(heard) << "of"
                << SoundCount(want);
        QVERIFY2(h.First >= 0, "the recording is silent");
        QVERIFY(std::abs(h.Length() - m.Length()) <= 3 + m.Length() / 50);
        QVERIFY(std::abs(SoundCount(heard) - SoundCount(want)) <= 3 + SoundCount(want) / 50);
        // The windows that are sound are the same ones, in the same places (give or take a
        // window: the recording's windows are not aligned with the reference's to the sample).
        int differ = 0;
        for (int i = 0; i < m.Length() && h.First + i < int(heard.size()); ++i) {
            const bool here = heard[size_t(h.First + i)];
            bool matched = false;
            for (int d = -1; d <= 1; ++d) {
                const int j = m.First + i + d;
                matched = matched || (j >= 0 && j < int(want.size()) && want[size_t(j)] == here);
            }
            differ += matched ? 0 : 1;
        }
        QVERIFY2(differ <= 3 + m.Length() / 50, qPrintable(QString::number(differ)));
        QCOMPARE(log.WordsOfText(0).size(), CountWords(kText));
    }

    // A pause is silent from the call on (within the 10 ms window it fell in), and the sound
    // goes on afterwards with nothing lost; AudioReset silences the same way, for good.
    void pauseAndStop_data() {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<bool>("stop");
        QTest::newRow("slt pause") << QStringLiteral("flite:slt") << false;
        QTest::newRow("slt stop") << QStringLiteral("flite:slt") << true;
        QTest::newRow("kal pause") << QStringLiteral("flite:kal") << false;
        QTest::newRow("kal stop") << QStringLiteral("flite:kal") << true;
    }
    void pauseAndStop() {
        QFETCH(QString, voice);
        QFETCH(bool, stop);
        const Samples made = Reference(voice, kText);
        const Span m = SoundSpan(SoundWindows(made));
        TTTS tts(MakeSpeechEngines(), MakeDeviceAudioOutput());
        tts.SetModeName(voice);
        tts.SetActive(true);
        QVERIFY(tts.Active());
        EventLog log(tts);
        qint64 firstHeardNs = 0;
        connect(&tts, &TTTS::OnWordPosition, this, [&](quint32 offset) {
            // The first word starts after flite's leading pause: the text's first sample was
            // heard as long before it as its place in the stream (the text is the stream's
            // first) plays.
            if (offset == 0)
                firstHeardNs = tts.LastEventTiming().HeardNs -
                               tts.LastEventTiming().Position * 1'000'000'000 / kRate;
        });
        SinkRecorder rec(kRate);
        QVERIFY(rec.Start(200));
        tts.Speak(kText);
        QTRY_VERIFY_WITH_TIMEOUT(log.Words() >= 4, 8000);
        QTest::qWait(23); // somewhere inside a word
        const qint64 callNs = SteadyNowNs();
        int pauseMs = 0;
        if (stop) {
            tts.AudioReset();
            QVERIFY(WaitDone(log, 1, 2000));
            QTest::qWait(600);
        } else {
            tts.SetAudioPaused(true);
            QTest::qWait(500);
            pauseMs = int((SteadyNowNs() - callNs) / 1'000'000);
            tts.SetAudioPaused(false);
            QVERIFY(WaitDone(log, 1, 15000));
            QTest::qWait(200);
        }
        const Samples recording = rec.Stop();
        const std::vector<bool> heard = SoundWindows(recording);
        const Span h = SoundSpan(heard);
        QVERIFY2(h.First >= 0, "the recording is silent");
        QVERIFY(firstHeardNs > 0);
        const double callMsIntoText = double(callNs - firstHeardNs) / 1e6;
        // Recording windows as times into the text: its first sound is the text's first sound.
        const auto intoText = [&](int window) { return (window - h.First + m.First) * 10.0; };
        if (stop) {
            const double lastSoundEnd = intoText(h.Last + 1);
            qInfo() << voice << "stop at" << callMsIntoText << "ms into the text; the last sound"
                    << "ends at" << lastSoundEnd << "ms";
            QVERIFY(lastSoundEnd <= callMsIntoText + 20);
            QVERIFY(lastSoundEnd >= callMsIntoText - 400); // it did speak up to near the call
            QVERIFY((int(heard.size()) - h.Last - 1) * 10 >= 500);
            return;
        }
        // The pause: the longest silence inside the sound, which starts at the call (or in a
        // natural silence just before it, which it then lengthens).
        int gapStart = -1;
        int gapLength = 0;
        for (int i = h.First, run = 0; i <= h.Last; ++i) {
            run = heard[size_t(i)] ? 0 : run + 1;
            if (run > gapLength) {
                gapLength = run;
                gapStart = i - run + 1;
            }
        }
        qInfo() << voice << "pause at" << callMsIntoText << "ms into the text for" << pauseMs
                << "ms; silence from" << intoText(gapStart) << "ms for" << gapLength * 10 << "ms";
        QVERIFY(intoText(gapStart) <= callMsIntoText + 20);
        QVERIFY(gapLength * 10 >= pauseMs - 30);
        QVERIFY(gapLength * 10 <= pauseMs + 400);
        // Nothing lost, nothing repeated.
        QVERIFY(std::abs(h.Length() - pauseMs / 10 - m.Length()) <= 6 + m.Length() / 50);
        QCOMPARE(log.WordsOfText(0).size(), CountWords(kText));
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TestSpeechFliteSound test;
    const int rc = QTest::qExec(&test, argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    // Qt 6.4's PulseAudio engine may crash in its exit-time teardown (docs/SPEECH.md).
    std::_Exit(rc);
}
#include "test_speech_flite_sound.moc"
