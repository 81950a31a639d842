// SPDX-License-Identifier: GPL-3.0-or-later
// The speech component with the real espeak-ng engine and the silent clock output (no sound
// server needed): where word positions point, ordering and counting of the reports, pause and
// resume, the errors; plus the scripted engine the reading tests use and the WAV output.

#include "components/core/Errors.h"
#include "components/core/TextCodec.h"
#include "components/speech/EspeakEngine.h"
#include "components/speech/ScriptedSpeechEngine.h"
#include "components/speech/TTS.h"
#include "testsupport/SpeechTestUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// An output that cannot be opened (no sound server).
class FailingOutput final : public AudioOutput {
public:
    QString Name() const override { return QStringLiteral("failing"); }
    bool Open(SampleSource *, int, QString *error) override {
        *error = QStringLiteral("no sound server");
        return false;
    }
    void Close() override {}
    void Wake() override {}
    void SetPaused(bool) override {}
    void Reset() override {}
    qint64 HeardSamples() const override { return 0; }
    HeardClock Clock() const override { return {}; }
    double SamplesPerSecond() const override { return 22050; }
};

std::unique_ptr<TTTS> MakeEspeak(double speedUp) {
    auto tts =
        std::make_unique<TTTS>(std::make_unique<TEspeakEngine>(), MakeNullAudioOutput(speedUp));
    return tts;
}

// Speaks one text and waits for its end report; returns the word offsets reported.
QList<qint64> SpeakAndWait(TTTS &tts, const QString &text, int timeoutMs = 10000) {
    EventLog log(tts);
    tts.Speak(text);
    QElapsedTimer t;
    t.start();
    while (log.Done() == 0 && t.elapsed() < timeoutMs)
        QTest::qWait(2);
    if (log.Done() != 1)
        qWarning() << "no end report for" << text;
    return log.WordsOfText(0);
}

const QString kLongText = QStringLiteral(
    "It was a bright cold day in April, and the clocks were striking thirteen, while the wind "
    "carried dust along the quiet streets of the old town.");

} // namespace

// One call of TStalledPlaybackWatch::Check and what it must answer.
struct WatchStep {
    qint64 Ms;
    qint64 Heard;
    qint64 Written;
    qint64 Free;
    bool Paused;
    bool Restart;
};
Q_DECLARE_METATYPE(WatchStep)

// One call of THeardClockBridge::Heard and the position it must give (-1: Restart instead).
struct BridgeStep {
    qint64 Ms;
    qint64 Reported;
    qint64 Drained;
    qint64 Heard;
};
Q_DECLARE_METATYPE(BridgeStep)

class TestSpeech : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        TEspeakEngine engine;
        QString error;
        QVERIFY2(engine.Open(&error), qPrintable(error));
        QCOMPARE(engine.SampleRate(), 22050);
    }

    // The sound device's buffer is asked for in whole 16-bit samples and holds the longest
    // stall of the supply it is meant to ride out plus one period of the output thread.
    void deviceBufferRule_data() {
        QTest::addColumn<int>("rate");
        QTest::newRow("8000 Hz") << 8000;
        QTest::newRow("espeak-ng's 22050 Hz") << 22050;
        QTest::newRow("44100 Hz") << 44100;
        QTest::newRow("48000 Hz") << 48000;
        QTest::newRow("11025 Hz (odd samples per ms)") << 11025;
    }
    void deviceBufferRule() {
        QFETCH(int, rate);
        const qsizetype bytes = DeviceAudioBufferBytes(rate);
        QCOMPARE(bytes % 2, 0);
        const double ms = double(bytes / 2) * 1000.0 / rate;
        QVERIFY2(ms >= DeviceAudioStallMs() + DeviceAudioPeriodMs(),
                 qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QVERIFY(DeviceAudioStallMs() >= 200); // a busy machine's scheduling delays
        QVERIFY(DeviceAudioPeriodMs() > 0 && DeviceAudioPeriodMs() <= 10);
    }

    // A stream that holds sound but does not play it (waiting for its pre-buffer after running
    // empty) is restarted once nothing has left the sink and the heard position has not moved
    // for as long as the sink's buffer plays plus a grace, and again after each further such
    // time; never while sound leaves the sink (even when the heard position stands still, as
    // the sound server's clock was seen to for 180 ms), while the heard position moves, while
    // paused or when nothing is waiting. Here one sample is one millisecond and the sink holds
    // 270 ms when full; the columns are the time, heard, written, the sink's free space.
    void stalledPlaybackWatch_data() {
        QTest::addColumn<QList<WatchStep>>("steps");
        const qint64 limit = TStalledPlaybackWatch(1000, 270).LimitNs() / 1'000'000;
        QCOMPARE(limit, 270 + TStalledPlaybackWatch::kGraceNs / 1'000'000);
        // The heard position stands still at 100 while the sink takes 10 ms of sound every
        // 10 ms and is topped up again at once (written grows, no free space left).
        QList<WatchStep> frozenClock;
        for (qint64 ms = 0; ms <= 3 * limit; ms += 10)
            frozenClock.append({ms, 100, 400 + ms, 0, false, false});
        QTest::newRow("frozen clock, the sink draining") << frozenClock;
        // The same with the sink taking sound only every 200 ms, and the source run dry: the
        // free space grows.
        QTest::newRow("frozen clock, the sink taking in large pieces")
            << QList<WatchStep>{{0, 100, 600, 0, false, false},
                                {150, 100, 600, 0, false, false},
                                {200, 100, 600, 200, false, false},
                                {390, 100, 600, 200, false, false},
                                {limit + 1, 100, 600, 200, false, false},
                                {400, 100, 600, 270, false, false},
                                {400 + limit - 1, 100, 600, 270, false, false}};
        QTest::newRow("the heard position moving, nothing taken")
            << QList<WatchStep>{{0, 100, 600, 0, false, false},
                                {limit, 300, 600, 0, false, false},
                                {2 * limit, 500, 600, 0, false, false}};
        QTest::newRow("stuck with a full sink") << QList<WatchStep>{
            {0, 100, 370, 0, false, false},         {limit / 2, 100, 370, 0, false, false},
            {limit - 1, 100, 370, 0, false, false}, {limit, 100, 370, 0, false, true},
            {limit + 1, 100, 370, 0, false, false}, {2 * limit, 100, 370, 0, false, true}};
        QTest::newRow("stuck with the end of a text below the pre-buffer")
            << QList<WatchStep>{{0, 100, 150, 220, false, false},
                                {limit - 1, 100, 150, 220, false, false},
                                {limit, 100, 150, 220, false, true}};
        QTest::newRow("moves again after a restart")
            << QList<WatchStep>{{0, 100, 370, 0, false, false},
                                {limit, 100, 370, 0, false, true},
                                {limit + 4, 100, 380, 0, false, false},
                                {2 * limit + 3, 100, 380, 0, false, false},
                                {2 * limit + 4, 100, 380, 0, false, true}};
        // After running empty the sink reports more free space than its buffer holds; writing
        // into it is not sound leaving it.
        QTest::newRow("a new text held at its start")
            << QList<WatchStep>{{0, 500, 500, 600, false, false},
                                {1, 500, 770, 330, false, false},
                                {4, 500, 1000, 100, false, false},
                                {limit, 500, 1000, 100, false, false},
                                {limit + 1, 500, 1000, 100, false, true}};
        // The heard position ran on to everything written while the sink, full, played nothing.
        QTest::newRow("a full sink with everything taken for heard")
            << QList<WatchStep>{{0, 500, 770, 0, false, false},
                                {100, 770, 770, 0, false, false},
                                {100 + limit - 1, 770, 770, 0, false, false},
                                {100 + limit, 770, 770, 0, false, true}};
        QTest::newRow("paused") << QList<WatchStep>{{0, 100, 370, 0, true, false},
                                                    {limit, 100, 370, 0, true, false},
                                                    {3 * limit, 100, 370, 0, true, false}};
        QTest::newRow("everything heard")
            << QList<WatchStep>{{0, 500, 500, 270, false, false},
                                {limit, 500, 500, 270, false, false},
                                {3 * limit, 500, 500, 270, false, false}};
        QTest::newRow("resumed after a pause counts afresh")
            << QList<WatchStep>{{0, 100, 370, 0, false, false},
                                {limit - 1, 100, 370, 0, true, false},
                                {limit, 100, 370, 0, false, false},
                                {2 * limit - 1, 100, 370, 0, false, false},
                                {2 * limit, 100, 370, 0, false, true}};
    }
    void stalledPlaybackWatch() {
        QFETCH(QList<WatchStep>, steps);
        TStalledPlaybackWatch watch(1000, 270);
        for (const WatchStep &s : steps) {
            const bool restart =
                watch.Check(s.Heard, s.Written, s.Free, s.Paused, s.Ms * 1'000'000 + 7);
            QVERIFY2(restart == s.Restart, qPrintable(QStringLiteral("at %1 ms").arg(s.Ms)));
        }
    }

    // While the sound server's clock stands still and sound keeps leaving the sink, the heard
    // position goes on with the wall clock from where the clock stood (after kStandingNs), by
    // no more than what left the sink meanwhile; when the clock moves on from where it stood, the
    // position keeps its lead until the clock catches up; nothing is made up while nothing
    // leaves the sink (the server not running, a stuck stream) or after a Restart. One sample
    // is one millisecond here; the columns are the time, the server's clock, written plus the
    // sink's free space (grows by what leaves it), the position given.
    void heardClockBridge_data() {
        QTest::addColumn<QList<BridgeStep>>("steps");
        const qint64 standing = THeardClockBridge::kStandingNs / 1'000'000;
        QTest::newRow("the clock moving")
            << QList<BridgeStep>{{0, 100, 400, 100}, {50, 150, 450, 150}, {100, 200, 500, 200}};
        QTest::newRow("the clock standing while the sink takes sound, then going on behind")
            << QList<BridgeStep>{{0, 100, 370, 100},
                                 {standing - 1, 100, 400, 100},
                                 {standing, 100, 410, 100 + standing},
                                 {180, 100, 550, 280},
                                 {184, 104, 560, 284},
                                 {200, 120, 580, 300},
                                 {210, 310, 600, 310},
                                 {220, 320, 610, 320}};
        QTest::newRow("no further than what left the sink") << QList<BridgeStep>{
            {0, 100, 120, 100}, {standing, 100, 130, 110}, {90, 100, 130, 110}};
        QTest::newRow("nothing leaves the sink") << QList<BridgeStep>{
            {0, 100, 370, 100}, {standing, 100, 370, 100}, {200, 100, 370, 100}};
        QTest::newRow("the sink catching up after the server stood still")
            << QList<BridgeStep>{{0, 100, 370, 100}, {150, 100, 370, 100}, {160, 100, 530, 260}};
        QTest::newRow("restarted after a silence")
            << QList<BridgeStep>{{0, 100, 100, 100},
                                 {500, 100, 100, 100},
                                 {500, -1, 0, 0},
                                 {504, 100, 120, 100},
                                 {504 + standing - 1, 100, 160, 100},
                                 {504 + standing, 100, 160, 100 + standing}};
        QTest::newRow("a restart drops the lead") << QList<BridgeStep>{{0, 100, 370, 100},
                                                                       {100, 100, 470, 200},
                                                                       {104, 104, 480, 204},
                                                                       {104, -1, 0, 0},
                                                                       {110, 110, 490, 110}};
    }
    void heardClockBridge() {
        QFETCH(QList<BridgeStep>, steps);
        THeardClockBridge bridge(1000);
        for (const BridgeStep &s : steps) {
            if (s.Reported < 0) {
                bridge.Restart();
                continue;
            }
            QCOMPARE(bridge.Heard(s.Reported, s.Drained, s.Ms * 1'000'000 + 7), s.Heard);
        }
    }

    // One table of texts through the real engine: every reported offset is the start of a word
    // of the text handed to Speak, offsets go forward, and most words are reported.
    void wordPositions_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lexicon");    // word=say as
        QTest::addColumn<QList<qint64>>("mustHave"); // byte offsets that must be reported

        QTest::newRow("ascii") << QStringLiteral("en-us")
                               << QStringLiteral("Hello world. This is a test.") << QStringList()
                               << QList<qint64>{0, 12, 26, 36, 42};
        QTest::newRow("accented") << QStringLiteral("fr")
                                  << QStringLiteral("Le garçon a mangé une crème brûlée à Noël.")
                                  << QStringList() << QList<qint64>{0, 6, 24, 36, 56, 74};
        // U+1F355 and U+1D4B3 are two UTF-16 units each: "pizza" starts at index 10.
        QTest::newRow("outside BMP") << QStringLiteral("en-us")
                                     << QString::fromUtf16(u"I like \U0001F355 pizza and "
                                                           u"\U0001D4B3 math, really.")
                                     << QStringList() << QList<qint64>{0, 4, 20, 32, 46};
        QTest::newRow("digits and url")
            << QStringLiteral("en-us")
            << QStringLiteral("Call 555-1234 or visit https://example.com/page?id=42 today, "
                              "3.14 times.")
            << QStringList() << QList<qint64>{0, 10, 28, 108, 122};
        QTest::newRow("lexicon") << QStringLiteral("Default")
                                 << QStringLiteral("Lectavo has a GUI, and Lectavo's e-mail works.")
                                 << QStringList{QStringLiteral("Lectavo=lek tah voh"),
                                                QStringLiteral("GUI=gooey"),
                                                QStringLiteral("e-mail=ee mail")}
                                 << QList<qint64>{0, 16, 28, 38, 46, 66, 80};
    }
    void wordPositions() {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(QStringList, lexicon);
        QFETCH(QList<qint64>, mustHave);

        QTemporaryDir dir;
        auto tts = MakeEspeak(50);
        if (!lexicon.isEmpty()) {
            // Through the file, as the main window does.
            const QString path = dir.filePath(QStringLiteral("lexicon.txt"));
            QVERIFY(WriteTextFile(path, lexicon.join(u'\n')));
            tts->SetLexiconFile(path);
            QCOMPARE(tts->Lexicon().Entries().size(), lexicon.size());
        }
        tts->SetModeName(mode);
        tts->SetActive(true);
        QVERIFY(tts->Active());

        const QList<qint64> words = SpeakAndWait(*tts, text);
        qInfo() << "reported" << words;
        qint64 last = -1;
        for (qint64 offset : words) {
            QVERIFY2(offset % 2 == 0, qPrintable(QString::number(offset)));
            QVERIFY2(IsWordStart(text, offset / 2),
                     qPrintable(QStringLiteral("offset %1 is not a word start in \"%2\"")
                                    .arg(offset)
                                    .arg(text)));
            QVERIFY(offset > last);
            last = offset;
        }
        QVERIFY2(words.size() * 4 >= CountWords(text) * 3, "fewer than 3/4 of the words");
        for (qint64 offset : mustHave)
            QVERIFY2(words.contains(offset), qPrintable(QString::number(offset)));
    }

    // Word positions of a text come before its end report; exactly one end report per text.
    void orderingAndCounting() {
        auto tts = MakeEspeak(20);
        tts->SetActive(true);
        EventLog log(*tts);
        const QStringList texts = {QStringLiteral("One small text."),
                                   QStringLiteral("And then a second one, a little longer."),
                                   QStringLiteral("Third.")};
        for (const QString &t : texts)
            tts->Speak(t);
        QTRY_COMPARE_WITH_TIMEOUT(log.Done(), 3, 10000);
        QTest::qWait(100);
        QCOMPARE(log.Done(), 3);
        QCOMPARE(log.events.last(), -1);
        for (int i = 0; i < 3; ++i) {
            const QList<qint64> words = log.WordsOfText(i);
            QVERIFY2(!words.isEmpty(), qPrintable(texts[i]));
            for (qint64 w : words)
                QVERIFY(IsWordStart(texts[i], w / 2));
        }
    }

    // AudioReset: one end report for each discarded text (the one being spoken and the queued
    // ones), no word of theirs after it, none for a reset with nothing queued.
    void resetReportsEachTextOnce() {
        auto tts = MakeEspeak(5);
        tts->SetActive(true);
        EventLog log(*tts);
        tts->Speak(kLongText);
        tts->Speak(kLongText);
        tts->Speak(QStringLiteral("A third text."));
        QTRY_VERIFY_WITH_TIMEOUT(log.Words() >= 2, 5000);
        QCOMPARE(log.Done(), 0);
        tts->AudioReset();
        const int wordsAtReset = log.Words();
        QTRY_COMPARE_WITH_TIMEOUT(log.Done(), 3, 2000);
        QTest::qWait(300);
        QCOMPARE(log.Done(), 3);
        QCOMPARE(log.Words(), wordsAtReset);

        tts->AudioReset(); // nothing queued
        QTest::qWait(300);
        QCOMPARE(log.Done(), 3);

        // The component speaks again after a reset.
        tts->Speak(QStringLiteral("Back again."));
        QTRY_COMPARE_WITH_TIMEOUT(log.Done(), 4, 5000);
        QVERIFY(log.WordsOfText(3).contains(0));
    }

    // Deactivating drops the texts the component holds, and each is still reported done once,
    // also those a reset just before had discarded: whoever counts the texts handed over and
    // not yet done never loses track. Nothing more arrives after a new activation.
    void deactivationReportsEachDroppedText_data() {
        QTest::addColumn<bool>("resetFirst");
        QTest::newRow("deactivate") << false;
        QTest::newRow("reset, then deactivate") << true;
    }
    void deactivationReportsEachDroppedText() {
        QFETCH(bool, resetFirst);
        auto engine = std::make_unique<TScriptedSpeechEngine>();
        TScriptedSpeechEngine *script = engine.get();
        TTTS tts(std::move(engine), MakeNullAudioOutput(50));
        tts.SetActive(true);
        EventLog log(tts);
        tts.Speak(QStringLiteral("First text."));
        tts.Speak(QStringLiteral("Second text."));
        QVERIFY(script->Busy());
        if (resetFirst)
            tts.AudioReset();
        tts.SetActive(false);
        QVERIFY(!script->Busy());
        QTRY_COMPARE(log.Done(), 2);
        tts.SetActive(true);
        tts.Speak(QStringLiteral("Third."));
        QVERIFY(script->Busy());
        script->FinishText();
        QTRY_COMPARE(log.Done(), 3);
        QTest::qWait(50);
        QCOMPARE(log.Done(), 3);
    }

    // A voice whose engine plays its own sound (speech-dispatcher's, here a scripted stand-in):
    // its words are reported when the engine reports them, whatever sample they name and with
    // no sound in the component's output, its end when the engine says so; pause, resume and
    // reset reach the engine, and a reset while paused leaves it unpaused with the text aborted.
    void ownSoundEngineIsHeardWhenItSays() {
        auto engine = std::make_unique<TScriptedSpeechEngine>();
        TScriptedSpeechEngine *script = engine.get();
        const QString voice = QStringLiteral("speechd:module/voice");
        script->SetVoices({QStringLiteral("en-us"), voice});
        TTTS tts(std::move(engine), MakeNullAudioOutput(1));
        tts.SetModeName(voice);
        tts.SetActive(true);
        EventLog log(tts);
        const QString text = QStringLiteral("One two three.");
        tts.Speak(text);
        tts.Speak(QStringLiteral("Four."));
        QVERIFY(script->Busy());
        QCOMPARE(script->CurrentSettings().Voice, voice);
        script->EmitWord(0);
        QTRY_COMPARE(log.Words(), 1);
        script->EmitWord(5, 10 * 22050); // a sample far ahead: still heard now
        QTRY_COMPARE(log.Words(), 2);
        tts.SetAudioPaused(true);
        QVERIFY(script->Paused());
        script->EmitWord(4); // the same word again, as after a resume: not reported twice
        tts.SetAudioPaused(false);
        QVERIFY(!script->Paused());
        script->EmitWord(8);
        QTRY_COMPARE(log.Words(), 3);
        QTest::qWait(100);
        QCOMPARE(log.Done(), 0); // the end waits for the engine, not for sound
        script->FinishText();
        QTRY_COMPARE(log.Done(), 1);
        QCOMPARE(log.events, (QList<qint64>{0, 8, 16, -1}));
        QCOMPARE(tts.Output().HeardSamples(), 0);

        // The next text started at once; a reset while it is paused.
        QVERIFY(script->Busy());
        QCOMPARE(script->CurrentText(), QStringLiteral("Four."));
        tts.SetAudioPaused(true);
        tts.AudioReset();
        QVERIFY(!script->Paused());
        QCOMPARE(script->AbortCount(), 1);
        QTRY_COMPARE(log.Done(), 2);
        QTest::qWait(50);
        QCOMPARE(log.events.size(), 5);
    }

    // Pause holds the heard position and the reports; resume continues from the same sample:
    // the words reported are exactly those of a run without a pause.
    void pauseHoldsAndResumeContinues() {
        auto reference = MakeEspeak(50);
        reference->SetActive(true);
        const QList<qint64> expected = SpeakAndWait(*reference, kLongText);
        reference.reset();

        auto tts = MakeEspeak(10);
        tts->SetActive(true);
        EventLog log(*tts);
        tts->Speak(kLongText);
        QTRY_VERIFY_WITH_TIMEOUT(log.Words() >= 3, 5000);
        tts->SetAudioPaused(true);
        QVERIFY(tts->AudioPaused());
        QTest::qWait(20); // the output's thread takes it within a couple of milliseconds
        const qint64 heldAt = tts->Output().HeardSamples();
        const int wordsAtPause = log.Words();
        QTest::qWait(400);
        QCOMPARE(tts->Output().HeardSamples(), heldAt);
        QCOMPARE(log.Words(), wordsAtPause);
        QCOMPARE(log.Done(), 0);
        tts->SetAudioPaused(false);
        QTRY_COMPARE_WITH_TIMEOUT(log.Done(), 1, 10000);
        QVERIFY(tts->Output().HeardSamples() > heldAt);
        QCOMPARE(log.WordsOfText(0), expected);

        // AudioReset ends a pause.
        tts->Speak(kLongText);
        QTRY_VERIFY_WITH_TIMEOUT(log.WordsOfText(1).size() >= 1, 5000);
        tts->SetAudioPaused(true);
        tts->AudioReset();
        QVERIFY(!tts->AudioPaused());
        QTRY_COMPARE_WITH_TIMEOUT(log.Done(), 2, 2000);
        tts->Speak(QStringLiteral("Not paused."));
        QTRY_COMPARE_WITH_TIMEOUT(log.Done(), 3, 5000);
    }

    // The error texts on an inactive engine, and an unknown mode name.
    // A language name that is no voice file's name ("zh", "en-gb") selects that language's
    // voice, as espeak-ng's own command line does, not the default English one. The same
    // Chinese text is measured in bytes of sound: each voice speaks it at its own length.
    void languageNameSelectsItsVoice_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("sameAs");
        QTest::newRow("zh is Mandarin") << "zh"
                                        << "cmn";
        QTest::newRow("en-gb is British English") << "en-gb"
                                                  << "en";
        QTest::newRow("a voice file's name") << "cmn"
                                             << "cmn";
    }
    void languageNameSelectsItsVoice() {
        QFETCH(QString, mode);
        QFETCH(QString, sameAs);
        const auto samples = [](const QString &voice) -> qint64 {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("voice.wav"));
            auto tts =
                std::make_unique<TTTS>(std::make_unique<TEspeakEngine>(), MakeWavAudioOutput(path));
            tts->SetModeName(voice);
            tts->SetActive(true);
            if (!tts->Active() || tts->ModeName() != voice)
                return -1;
            EventLog log(*tts);
            tts->Speak(QStringLiteral("你好世界"));
            if (!QTest::qWaitFor([&] { return log.Done() == 1; }, 10000))
                return -2;
            tts.reset();
            return QFileInfo(path).size();
        };
        const qint64 asMode = samples(mode);
        const qint64 asVoice = samples(sameAs);
        const qint64 asDefault = samples(QStringLiteral("en-us"));
        QVERIFY2(asMode > 0 && asVoice > 0 && asDefault > 0,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(asMode).arg(asVoice).arg(asDefault)));
        // The same voice gives the same length give or take a few milliseconds; Mandarin
        // speaks these four characters in little more than half the time English spells them.
        QVERIFY2(std::abs(asMode - asVoice) <= asVoice / 50,
                 qPrintable(QStringLiteral("%1 against %2").arg(asMode).arg(asVoice)));
        if (sameAs == QLatin1String("cmn"))
            QVERIFY(asMode < asDefault * 4 / 5);
    }

    void errors() {
        TTTS tts(std::make_unique<TScriptedSpeechEngine>(), MakeNullAudioOutput(50));
        QVERIFY(!tts.Active());
        const auto expectError = [](const std::function<void()> &f, const QString &text) {
            try {
                f();
            } catch (const EError &e) {
                QCOMPARE(e.message(), text);
                return;
            }
            QFAIL(qPrintable(QStringLiteral("no error: ") + text));
        };
        const QString inactive =
            QStringLiteral("The Active property must be TRUE before the %1 method can be called");
        expectError([&] { tts.Speak(QStringLiteral("Hi")); }, inactive.arg(u"Speak"));
        expectError([&] { tts.SetPitch(60); }, inactive.arg(u"Pitch"));
        expectError([&] { tts.SetSpeed(200); }, inactive.arg(u"Speed"));
        expectError([&] { tts.SetAudioPaused(true); }, inactive.arg(u"AudioPaused"));
        expectError([&] { tts.AudioReset(); }, inactive.arg(u"AudioReset"));
        QCOMPARE(tts.Pitch(), 50); // getters do not throw
        QCOMPARE(tts.Speed(), 175);

        // Mode names: espeak-ng voices with an optional variant.
        TTTS espeak(std::make_unique<TEspeakEngine>(), MakeNullAudioOutput(50));
        for (const QString &name : {QStringLiteral("Default"), QStringLiteral("en-us"),
                                    QStringLiteral("en-us+f3"), QStringLiteral("fr")}) {
            espeak.SetModeName(name);
            QCOMPARE(espeak.ModeName(), name);
        }
        // The message names the voice and says what is wrong with it.
        const QString invalid = QStringLiteral("The value assigned to the ModeName property is "
                                               "invalid: \"%1\" is not an installed espeak-ng "
                                               "voice.");
        expectError([&] { espeak.SetModeName(QStringLiteral("xx-nowhere")); },
                    invalid.arg(u"xx-nowhere"));
        expectError([&] { espeak.SetModeName(QStringLiteral("en-us+nosuchvariant")); },
                    invalid.arg(u"en-us+nosuchvariant"));
        QCOMPARE(espeak.ModeName(), QStringLiteral("fr"));
        QVERIFY(espeak.VoiceNames().contains(QStringLiteral("en-us")));

        // An engine or an output that cannot be opened: Active stays false, without an error.
        auto failing = std::make_unique<TScriptedSpeechEngine>();
        failing->SetOpenFails(true);
        TTTS noEngine(std::move(failing), MakeNullAudioOutput(50));
        noEngine.SetActive(true);
        QVERIFY(!noEngine.Active());
        QCOMPARE(noEngine.ActivationError(),
                 QStringLiteral("the scripted engine was told to fail"));
        TTTS noSound(std::make_unique<TEspeakEngine>(), std::make_unique<FailingOutput>());
        noSound.SetActive(true);
        QVERIFY(!noSound.Active());
        QCOMPARE(noSound.ActivationError(), QStringLiteral("no sound server"));
        expectError([&] { noSound.SetPitch(50); }, inactive.arg(u"Pitch"));

        // The default component with no sound server: constructing never blocks, activating
        // fails quickly and quietly.
        const QByteArray oldAudio = qgetenv("LECTAVO_AUDIO");
        const QByteArray oldServer = qgetenv("PULSE_SERVER");
        qputenv("LECTAVO_AUDIO", "default");
        qputenv("PULSE_SERVER", "unix:/nonexistent/lectavo-test/native");
        QElapsedTimer t;
        t.start();
        {
            TTTS defaults;
            QCOMPARE(defaults.Output().Name(), QStringLiteral("default"));
            defaults.SetActive(true);
            QVERIFY(!defaults.Active());
            qInfo() << "the reason given:" << defaults.ActivationError();
            QVERIFY(!defaults.ActivationError().isEmpty());
        }
        qInfo() << "activation without a sound server gave up after" << t.elapsed() << "ms";
        QVERIFY(t.elapsed() < 3000);
        qputenv("LECTAVO_AUDIO", oldAudio);
        if (oldServer.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", oldServer);
    }

    // The scripted engine, driven step by step, reports through the event loop like the real one.
    void scriptedEngine() {
        auto engine = std::make_unique<TScriptedSpeechEngine>();
        TScriptedSpeechEngine *script = engine.get();
        TTTS tts(std::move(engine), MakeNullAudioOutput(50));
        tts.SetActive(true);
        tts.SetSpeed(220);
        EventLog log(tts);
        tts.Speak(QStringLiteral("Hello world. This is a test."));
        tts.Speak(QStringLiteral("Second."));
        QVERIFY(script->Busy());
        QCOMPARE(script->CurrentText(), QStringLiteral("Hello world. This is a test."));
        QCOMPARE(script->CurrentSettings().Rate, 220);
        script->EmitWord(0);
        script->EmitSilence(50);
        script->EmitWord(8);           // inside "world": reported at its start
        script->EmitWord(8);           // the same word again: dropped
        QVERIFY(log.events.isEmpty()); // nothing is delivered synchronously
        script->FinishText();
        QTRY_COMPARE(log.events, (QList<qint64>{0, 12, -1}));
        QCOMPARE(script->CurrentText(), QStringLiteral("Second."));
        script->FinishText();
        QTRY_COMPARE(log.Done(), 2);

        script->SetAutoSpeak(true, 20);
        tts.Speak(QStringLiteral("Auto spoken words."));
        QTRY_COMPARE(log.Done(), 3);
        QCOMPARE(log.WordsOfText(2), (QList<qint64>{0, 10, 24}));
        QCOMPARE(script->Texts().size(), 3);
    }

    // The engine stops in the middle of a text after it has placed a word beyond the sound it
    // gave (espeak-ng reports a word's sample ahead of its sound): the text still ends, with
    // OnEngineStopped just before its end report, once the sound it did give has been heard;
    // the word that never sounded is not reported; the next text speaks.
    void engineStoppingEndsTheTextAtItsLastSound_data() {
        QTest::addColumn<qint64>("aheadMs");
        QTest::newRow("no word ahead") << qint64(-1);
        QTest::newRow("a word just ahead") << qint64(60);
        QTest::newRow("a word far ahead") << qint64(10000);
    }
    void engineStoppingEndsTheTextAtItsLastSound() {
        QFETCH(qint64, aheadMs);
        auto engine = std::make_unique<TScriptedSpeechEngine>();
        TScriptedSpeechEngine *script = engine.get();
        TTTS tts(std::move(engine), MakeNullAudioOutput(50));
        tts.SetActive(true);
        EventLog log(tts);
        QList<qint64> order;
        connect(&tts, &TTTS::OnEngineStopped, this, [&] { order.append(-2); });
        connect(&tts, &TTTS::OnTextDataDone, this, [&] { order.append(-1); });
        tts.Speak(QStringLiteral("Hello world out there."));
        QVERIFY(script->Busy());
        script->EmitWord(0, 0);
        script->EmitSilence(50);
        if (aheadMs >= 0)
            script->EmitWord(6, aheadMs * 22050 / 1000);
        script->FailText();
        QTRY_COMPARE_WITH_TIMEOUT(log.Done(), 1, 3000);
        QCOMPARE(order, (QList<qint64>{-2, -1}));
        QCOMPARE(log.WordsOfText(0), (QList<qint64>{0}));
        tts.Speak(QStringLiteral("Next."));
        QVERIFY(script->Busy());
        script->EmitWord(0);
        script->EmitSilence(20);
        script->FinishText();
        QTRY_COMPARE(log.Done(), 2);
        QCOMPARE(log.WordsOfText(1), (QList<qint64>{0}));
    }

    // LECTAVO_AUDIO chooses the output of a default-constructed component; wav:PATH writes
    // everything spoken into one WAV file.
    void wavOutputFromEnvironment() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("speech.wav"));
        const QByteArray old = qgetenv("LECTAVO_AUDIO");
        qputenv("LECTAVO_AUDIO", ("wav:" + path).toUtf8());
        auto tts = std::make_unique<TTTS>();
        qputenv("LECTAVO_AUDIO", old);
        QCOMPARE(tts->Output().Name(), QStringLiteral("wav:") + path);
        tts->SetActive(true);
        QVERIFY(tts->Active());
        EventLog log(*tts);
        tts->Speak(QStringLiteral("Written to a file."));
        tts->Speak(QStringLiteral("And a second text."));
        QTRY_COMPARE_WITH_TIMEOUT(log.Done(), 2, 5000);
        const qint64 heard = tts->Output().HeardSamples();
        tts.reset();

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray wav = f.readAll();
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 24), 22050u);
        const quint32 dataBytes = qFromLittleEndian<quint32>(wav.constData() + 40);
        QCOMPARE(qint64(dataBytes), qint64(wav.size() - 44));
        QCOMPARE(qint64(dataBytes), heard * 2);
        QVERIFY(heard > 22050); // two short sentences: well over a second
        // Not silent.
        const auto *samples = reinterpret_cast<const qint16 *>(wav.constData() + 44);
        int loud = 0;
        for (qint64 i = 0; i < heard; ++i)
            loud += std::abs(samples[i]) > 1000 ? 1 : 0;
        QVERIFY(loud > 1000);
    }
};

QTEST_GUILESS_MAIN(TestSpeech)
#include "test_speech.moc"
