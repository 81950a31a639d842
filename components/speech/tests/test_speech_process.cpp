// SPDX-License-Identifier: GPL-3.0-or-later
// espeak-ng in its own process (TProcessSpeechEngine and the speech program lectavo-speech),
// with the real engine and the silent clock output: it speaks as espeak-ng in this process
// does; a speech program that ends in the middle of a text (made to abort, or killed) stops
// that text with OnEngineStopped and the next text speaks; texts that upset espeak-ng itself
// never end this process.

#include "components/core/TextCodec.h"
#include "components/speech/EspeakEngine.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/SpeechEngines.h"
#include "components/speech/TTS.h"
#include "components/speech/WordStarts.h"
#include "testsupport/SpeechTestUtil.h"
#include "testsupport/TestFiles.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// A text containing this makes the speech program abort after its first sound.
const QString kAbortWord = QStringLiteral("Zebrafinchcrash");

// What one text gave: the events in order (word byte offsets; -1 the end report; -2 the engine
// stopped), and whether its end came at all.
struct Spoken {
    QList<qint64> Events;
    bool Done = false;
};

Spoken SpeakAndWait(TTTS &tts, const QString &text, int timeoutMs = 20000) {
    Spoken out;
    QEventLoop loop;
    const auto c1 = QObject::connect(&tts, &TTTS::OnWordPosition, &loop,
                                     [&](quint32 offset) { out.Events.append(qint64(offset)); });
    const auto c2 = QObject::connect(&tts, &TTTS::OnEngineStopped, &loop,
                                     [&](const QString &) { out.Events.append(-2); });
    const auto c3 = QObject::connect(&tts, &TTTS::OnTextDataDone, &loop, [&] {
        out.Events.append(-1);
        out.Done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    tts.Speak(text);
    loop.exec();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    return out;
}

struct Component {
    TProcessSpeechEngine *Engine = nullptr;
    std::unique_ptr<TTTS> Tts;
};

Component MakeComponent(double speedUp = 50) {
    Component c;
    auto engine = std::make_unique<TProcessSpeechEngine>();
    c.Engine = engine.get();
    c.Tts = std::make_unique<TTTS>(std::move(engine), MakeNullAudioOutput(speedUp));
    c.Tts->SetActive(true);
    return c;
}

// The bytes of a Word file (a zip archive of XML and a picture), read as a text document is:
// every byte a Windows-1252 character, NULs and control characters among them.
QString WordFileAsText() {
    QByteArray bytes = Bytes("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00");
    bytes += "[Content_Types].xml<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document><w:body>"
             "<w:p><w:r><w:t>Hello world, this is a test.</w:t></w:r></w:p>";
    QRandomGenerator random(20);
    for (int i = 0; i < 6000; ++i)
        bytes.append(char(random.bounded(256)));
    bytes += Bytes("PK\x01\x02\x14\x00word/document.xmlPK\x05\x06");
    return DecodeText(bytes);
}

} // namespace

class TestSpeechProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { qunsetenv("LECTAVO_SPEECH_HELPER_ABORT_ON"); }
    void cleanup() { qunsetenv("LECTAVO_SPEECH_HELPER_ABORT_ON"); }

    // The same word positions and one end report, in its own process as in this one.
    void speaksAsInProcess_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Hello there, how are you today?");
        QTest::newRow("accents") << QStringLiteral("Caf\u00e9 na\u00efve r\u00e9sum\u00e9 ok.");
        QTest::newRow("outside the BMP") << QStringLiteral("One \U0001F600 two \U0001D11E three.");
        QTest::newRow("digits and a URL") << QStringLiteral("Call 555 1234 or see lectavo.org.");
        // espeak-ng sends no word event for "the" after "of", "in" and "on": estimated starts.
        QTest::newRow("words without an event of their own")
            << QStringLiteral("The door of the house was in the street, on the corner.");
    }
    void speaksAsInProcess() {
        QFETCH(QString, text);
        Component process = MakeComponent();
        TTTS local(std::make_unique<TEspeakEngine>(), MakeNullAudioOutput(50));
        local.SetActive(true);
        QVERIFY(process.Tts->Active());
        const Spoken a = SpeakAndWait(*process.Tts, text);
        const Spoken b = SpeakAndWait(local, text);
        QVERIFY(a.Done && b.Done);
        QCOMPARE(a.Events, b.Events);
        QVERIFY(a.Events.size() > 2);
        // Every word heard is reported (a run with a letter or a digit).
        for (qsizetype word : TWordStartEstimator::WordsOf(text))
            QVERIFY2(a.Events.contains(word * 2), qPrintable(text.mid(word)));
    }

    // The speech program ends in the middle of a text: that text stops with OnEngineStopped
    // before its one end report, this process goes on, and the next text speaks every word with
    // a new speech program; also when the next text was already queued behind it.
    void engineEndingStopsTheTextAndTheNextSpeaks_data() {
        QTest::addColumn<bool>("kill");
        QTest::newRow("the speech program aborts") << false;
        QTest::newRow("the speech program is killed") << true;
    }
    void engineEndingStopsTheTextAndTheNextSpeaks() {
        QFETCH(bool, kill);
        if (!kill)
            qputenv("LECTAVO_SPEECH_HELPER_ABORT_ON", kAbortWord.toUtf8());
        Component c = MakeComponent(kill ? 1 : 50);
        QVERIFY(c.Tts->Active());
        const qint64 first = c.Engine->HelperProcessId();
        QVERIFY(first > 0);
        QSignalSpy stopped(c.Tts.get(), &TTTS::OnEngineStopped);
        if (kill) {
            // Real-time pace: the text is still being heard when its speech program goes.
            QTimer::singleShot(300, [first] { ::kill(pid_t(first), SIGKILL); });
        }
        // Killed: a text of about a minute, heard at real-time pace, so the speech program is
        // still making it (held back by the component's buffer) when it goes.
        const QString text =
            kill ? QStringLiteral("This sentence is said again and again, for a long while. ")
                       .repeated(20)
                 : QStringLiteral("Hello ") + kAbortWord + QStringLiteral(" world.");
        const Spoken s = SpeakAndWait(*c.Tts, text);
        QVERIFY(s.Done);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(s.Events.count(-1), 1);
        QCOMPARE(s.Events.at(s.Events.size() - 2), qint64(-2)); // just before the end report
        QVERIFY(stopped.at(0).at(0).toString().contains(QStringLiteral("signal")));

        const QString next = QStringLiteral("Hello there, how are you?");
        const Spoken again = SpeakAndWait(*c.Tts, next);
        QVERIFY(again.Done);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(again.Events.size(), CountWords(next) + 1);
        QCOMPARE(c.Engine->HelperStarts(), 2);
        QVERIFY(c.Engine->HelperProcessId() != first);
    }

    // Two texts queued at once, the first ending its speech program: the first stops, the
    // second is spoken by the new one.
    void queuedTextFollowsAStoppedOne() {
        qputenv("LECTAVO_SPEECH_HELPER_ABORT_ON", kAbortWord.toUtf8());
        Component c = MakeComponent();
        EventLog log(*c.Tts);
        QSignalSpy stopped(c.Tts.get(), &TTTS::OnEngineStopped);
        c.Tts->Speak(QStringLiteral("Hello ") + kAbortWord + QStringLiteral(" world."));
        c.Tts->Speak(QStringLiteral("Second text here."));
        QTRY_COMPARE_WITH_TIMEOUT(log.Done(), 2, 20000);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(log.WordsOfText(1), (QList<qint64>{0, 14, 24}));
    }

    // AudioReset in the middle of a text reaches the speech program; the next text's words are
    // its own, none of the aborted text's.
    void resetThenNextText() {
        Component c = MakeComponent(1);
        EventLog log(*c.Tts);
        c.Tts->Speak(QStringLiteral("This is a long sentence that will be cut off by a reset "
                                    "long before its end is heard."));
        QTRY_VERIFY_WITH_TIMEOUT(log.Words() >= 2, 10000);
        c.Tts->AudioReset();
        QTRY_COMPARE(log.Done(), 1);
        const QString next = QStringLiteral("Short one.");
        const Spoken s = SpeakAndWait(*c.Tts, next);
        QVERIFY(s.Done);
        QCOMPARE(s.Events, (QList<qint64>{0, 12, -1}));
        QCOMPARE(c.Engine->HelperStarts(), 1);
    }

    // Texts that make espeak-ng 1.51 read freed memory: spoken (or stopped) in the speech
    // program, never ending this process, and a plain text after them speaks.
    void textsThatUpsetEspeakNeverEndTheProgram_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("Gurmukhi digit five") << QStringLiteral("abc \u0A6B def.");
        QTest::newRow("digits of several scripts")
            << QStringLiteral("\u0A6B\u0966\u0E53 12 \u0A6B\u0A6B.");
        QTest::newRow("a Word file read as text") << WordFileAsText();
        QTest::newRow("controls, NUL and markup")
            << QStringLiteral("a\u0001b\u0000c <speak>[[h@l'oU]]</speak> \u0007 \u2028 d.");
    }
    void textsThatUpsetEspeakNeverEndTheProgram() {
        QFETCH(QString, text);
        Component c = MakeComponent(1000);
        QVERIFY(c.Tts->Active());
        const Spoken s = SpeakAndWait(*c.Tts, text, 60000);
        QVERIFY(s.Done);
        const Spoken after = SpeakAndWait(*c.Tts, QStringLiteral("Still here."));
        QCOMPARE(after.Events, (QList<qint64>{0, 12, -1}));
    }

    // Voice questions are answered by the speech program as the engines in this process
    // (espeak-ng and flite) answer them; with the speech program killed (a new one answers), and
    // with none at all (the engines are then loaded into this process from their module).
    void voicesAnsweredAsInProcess_data() {
        QTest::addColumn<QString>("helper"); // "running", "killed" or "missing"
        QTest::newRow("running") << QStringLiteral("running");
        QTest::newRow("killed") << QStringLiteral("killed");
        QTest::newRow("missing") << QStringLiteral("missing");
    }
    void voicesAnsweredAsInProcess() {
        QFETCH(QString, helper);
        const std::unique_ptr<SpeechEngine> engines = MakeSpeechEngines();
        QString error;
        QVERIFY2(engines->Open(&error), qPrintable(error));
        const SpeechEngine &local = *engines;
        TProcessSpeechEngine engine(
            helper == u"missing" ? QStringLiteral("/nonexistent/lectavo-speech") : QString());
        if (helper == u"killed") {
            QVERIFY(engine.HasVoice(QStringLiteral("en")));
            const qint64 first = engine.HelperProcessId();
            QVERIFY(first > 0);
            QVERIFY(::kill(pid_t(first), SIGKILL) == 0);
            QTRY_VERIFY(engine.HelperProcessId() != first);
        }
        for (const QString &name :
             {QStringLiteral("Default"), QStringLiteral("en-us"), QStringLiteral("en-us+f3"),
              QStringLiteral("fr"), QStringLiteral("english"), QStringLiteral("xx-nowhere"),
              QStringLiteral("en-us+nosuchvariant"), QStringLiteral("en+"), QString(),
              QStringLiteral("flite:slt"), QStringLiteral("FLITE:kal"), QStringLiteral("flite:"),
              QStringLiteral("flite:nosuch"), QStringLiteral("nosuch:slt")})
            QVERIFY2(engine.HasVoice(name) == local.HasVoice(name), qPrintable(name));
        QCOMPARE(engine.VoiceNames(), local.VoiceNames());
        QVERIFY(engine.VoiceNames().contains(QStringLiteral("flite:slt")));
        QCOMPARE(engine.ClampRate(10), local.ClampRate(10));
        QCOMPARE(engine.ClampRate(1000), local.ClampRate(1000));
        QCOMPARE(engine.ClampPitch(-5), local.ClampPitch(-5));
        QCOMPARE(engine.ClampPitch(500), local.ClampPitch(500));
    }

    // No speech program: the component stays inactive and says why.
    void missingSpeechProgram() {
        TTTS tts(
            std::make_unique<TProcessSpeechEngine>(QStringLiteral("/nonexistent/lectavo-speech")),
            MakeNullAudioOutput(50));
        tts.SetActive(true);
        QVERIFY(!tts.Active());
        QVERIFY2(tts.ActivationError().contains(QStringLiteral("/nonexistent/lectavo-speech")),
                 qPrintable(tts.ActivationError()));
    }
};

QTEST_GUILESS_MAIN(TestSpeechProcess)
#include "test_speech_process.moc"
