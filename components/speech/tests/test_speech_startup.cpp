// SPDX-License-Identifier: GPL-3.0-or-later
// espeak-ng's start in a fresh process, as the program meets it: the component made and used
// at once (the engine still loading on its thread, or just ready), a voice confirmed before
// the full voice list exists, and that list, asked for later, complete. The functions run in
// order in one process, whose engine starts when the first component is made.

#include "components/core/Errors.h"
#include "components/speech/EspeakEngine.h"
#include "components/speech/TTS.h"

#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace lectavo;

namespace {

// Waits in an event loop until the component reports a text done, bounded by timeoutMs.
// Returns the word reports received before it.
int WaitForDone(TTTS &tts, int timeoutMs, bool *done) {
    int words = 0;
    *done = false;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto wordConnection =
        QObject::connect(&tts, &TTTS::OnWordPosition, &loop, [&words] { ++words; });
    const auto doneConnection = QObject::connect(&tts, &TTTS::OnTextDataDone, &loop, [&] {
        *done = true;
        loop.quit();
    });
    bound.start(timeoutMs);
    loop.exec();
    QObject::disconnect(wordConnection);
    QObject::disconnect(doneConnection);
    return words;
}

// The first languages of the installed voices, as espeak-ng's own command lists them; empty
// when the command is not there.
QSet<QString> CommandLineVoices() {
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("--voices")});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0)
        return {};
    QSet<QString> languages;
    const QList<QByteArray> lines = espeak.readAllStandardOutput().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() >= 2)
            languages.insert(QString::fromUtf8(fields[1]));
    }
    return languages;
}

} // namespace

class TestSpeechStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The component is made, given the program's usual voice and played straight away, as the
    // window does when it reads at start-up: the text is spoken, word by word, to its end.
    void firstPlayRightAfterStartSpeaks() {
        TTTS tts(std::make_unique<TEspeakEngine>(), MakeNullAudioOutput(50));
        tts.SetModeName(QStringLiteral("en-us"));
        tts.SetActive(true);
        QVERIFY2(tts.Active(), qPrintable(tts.ActivationError()));
        QVERIFY(tts.ActivationError().isEmpty());
        QCOMPARE(tts.Engine().SampleRate(), 22050);
        tts.Speak(QStringLiteral("Hello there, this is the first sentence."));
        bool done = false;
        const int words = WaitForDone(tts, 20000, &done);
        QVERIFY(done);
        QCOMPARE(words, 7);
    }

    // Mode names are confirmed or refused the same way whether the full voice list was built
    // yet or not: names of voice files first (no list needed), then the kinds of names only
    // the full list knows, then file names again with the list built.
    void modeNamesBeforeAndAfterTheList_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("language of a file") << QStringLiteral("fr") << true;
        QTest::newRow("file name, other case") << QStringLiteral("en-US") << true;
        QTest::newRow("with a variant file") << QStringLiteral("en-us+f3") << true;
        QTest::newRow("Default") << QStringLiteral("Default") << true;
        QTest::newRow("blanks around") << QStringLiteral("  de  ") << true;
        QTest::newRow("no such variant") << QStringLiteral("en-us+nosuchvariant") << false;
        QTest::newRow("empty variant") << QStringLiteral("en-us+") << false;
        QTest::newRow("variant only") << QStringLiteral("+f3") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("unknown") << QStringLiteral("xx-nowhere") << false;
        QTest::newRow("identifier") << QStringLiteral("gmw/en-US") << true;
        QTest::newRow("voice name") << QStringLiteral("English (America)") << true;
        QTest::newRow("language, not a file") << QStringLiteral("en-gb") << true;
        QTest::newRow("other language") << QStringLiteral("zh") << true;
        QTest::newRow("variant by its name") << QStringLiteral("en+female3") << true;
        QTest::newRow("file again") << QStringLiteral("fr") << true;
        QTest::newRow("variant again") << QStringLiteral("en+klatt") << true;
        QTest::newRow("unknown again") << QStringLiteral("zz") << false;
        QTest::newRow("non-BMP") << QStringLiteral("en-us+\U0001F600") << false;
    }
    void modeNamesBeforeAndAfterTheList() {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        TEspeakEngine engine;
        QCOMPARE(engine.HasVoice(name), valid);
        TTTS tts(std::make_unique<TEspeakEngine>(), MakeNullAudioOutput(50));
        if (valid) {
            tts.SetModeName(name);
            QCOMPARE(tts.ModeName(), name);
        } else {
            QVERIFY_THROWS_EXCEPTION(EError, tts.SetModeName(name));
            QCOMPARE(tts.ModeName(), QStringLiteral("Default"));
        }
    }

    // The voice list, built only now, holds every installed voice espeak-ng's own command
    // lists, once each, sorted.
    void voiceListAskedForLaterIsComplete() {
        const QStringList names = TEspeakEngine().VoiceNames();
        const QSet<QString> listed(names.begin(), names.end());
        QCOMPARE(listed.size(), names.size());
        QStringList sorted = names;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(names, sorted);
        for (const char *name : {"en-us", "en-gb", "fr-fr", "de", "es"})
            QVERIFY2(listed.contains(QLatin1String(name)), name);
        const QSet<QString> expected = CommandLineVoices();
        if (expected.isEmpty())
            QSKIP("espeak-ng's command is not installed: the list was checked by its samples");
        QCOMPARE(listed, expected);
    }

    // After the list was built, a second component plays at once too.
    void playAfterTheListIsBuilt() {
        TTTS tts(std::make_unique<TEspeakEngine>(), MakeNullAudioOutput(50));
        tts.SetModeName(QStringLiteral("fr"));
        tts.SetActive(true);
        QVERIFY(tts.Active());
        tts.Speak(QStringLiteral("Bonjour à tous."));
        bool done = false;
        QVERIFY(WaitForDone(tts, 20000, &done) >= 2);
        QVERIFY(done);
    }
};

QTEST_GUILESS_MAIN(TestSpeechStartup)
#include "test_speech_startup.moc"
