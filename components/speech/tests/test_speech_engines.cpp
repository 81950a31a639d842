// SPDX-License-Identifier: GPL-3.0-or-later
// Several engines behind the speech component: the voice's engine name says which one speaks
// ("flite:slt" flite, a name without a prefix espeak-ng); flite itself, with its words placed
// in the text (non-BMP characters, combining marks, punctuation), its speed and pitch, and the
// rate converter its sound goes through. No sound server: the silent clock and the WAV output.

#include "components/core/Errors.h"
#include "components/speech/EngineNames.h"
#include "components/speech/FliteEngine.h"
#include "components/speech/RateConverter.h"
#include "components/speech/RoutingSpeechEngine.h"
#include "components/speech/SpeechEngines.h"
#include "components/speech/TTS.h"
#include "testsupport/SpeechTestUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

using Samples = std::vector<qint16>;

// The starts of a text's words (runs of non-blank characters with a letter or digit: a dash
// alone is not spoken) as the component reports them (bytes: two per UTF-16 unit).
QList<qint64> WordStartBytes(const QString &text) {
    // Collects the byte offsets that the component's word events should report, so flite's and
    // espeak-ng's word reports can be compared with the text itself.
    QList<qint64> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsWordStart(text, i))
            continue;
        // From a position IsWordStart accepts, scan up to the next blank. The run counts only if
        // it holds a letter, a digit or any surrogate unit, so a non-BMP letter counts. For "— ok"
        // the dash run is dropped and only "ok", at index 2, gives byte 4.
        bool spoken = false;
        for (qsizetype j = i; j < text.size() && !text.at(j).isSpace() && !spoken; ++j)
            spoken = text.at(j).isLetterOrNumber() || text.at(j).isSurrogate();
        if (spoken)
            out << qint64(i) * 2;
    }
    return out;
}

// Polls the log every 2 ms until it has seen at least done completions or the timeout passes.
bool WaitDone(const EventLog &log, int done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // QTest::qWait processes events while waiting, so the engine's signals can reach the log
    // during the loop.
    while (log.Done() < done && t.elapsed() < timeoutMs)
        QTest::qWait(2);
    // Checks the count once more after the loop, so a completion that arrives just as the timeout
    // ends still counts.
    return log.Done() >= done;
}

// Speaks text with a voice into a WAV file and returns its samples (22050 Hz, mono).
Samples SpeakToWav(const QString &voice, const QString &text, int speed = 175, int pitch = 50) {
    // The temporary directory lives until the function returns, which keeps the WAV file there
    // until its samples have been read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    {
        TTTS tts(MakeSpeechEngines(), MakeWavAudioOutput(path));
        tts.SetModeName(voice);
        tts.SetActive(true);
        // An empty result tells the caller that the voice could not be activated; callers check
        // for emptiness.
        if (!tts.Active())
            return {};
        tts.SetSpeed(speed);
        tts.SetPitch(pitch);
        EventLog log(tts);
        tts.Speak(text);
        // A text that does not finish within 20 s also gives an empty result, never a partial one.
        if (!WaitDone(log, 1, 20000))
            return {};
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Skips the 44-byte header of a plain PCM WAV file, leaving only the sample data.
    const QByteArray data = f.readAll().mid(44);
    // Two bytes make one 16-bit sample, so an odd trailing byte is dropped.
    Samples out(size_t(data.size() / 2));
    std::memcpy(out.data(), data.constData(), out.size() * 2);
    return out;
}

// The median pitch of the voiced 40 ms frames, in Hz, by autocorrelation (60 to 400 Hz).
double MedianPitch(const Samples &s, int rate) {
    // At 22050 Hz a frame is 882 samples (40 ms), and frames are taken back to back without
    // overlap.
    const int frame = rate / 25;
    std::vector<double> found;
    for (size_t at = 0; at + size_t(frame) <= s.size(); at += size_t(frame)) {
        double energy = 0;
        for (int i = 0; i < frame; ++i)
            energy += double(s[at + size_t(i)]) * s[at + size_t(i)];
        // Skips quiet frames: the mean square must reach 1e6, an RMS of 1000, before a pitch is
        // sought.
        if (energy < double(frame) * 1e6)
            continue;
        double best = 0;
        int bestLag = 0;
        // Lags run from rate/400 to just under rate/60, which is 55 to 366 samples at 22050 Hz. A
        // best lag of 110 gives 22050/110 ≈ 200 Hz.
        for (int lag = rate / 400; lag < rate / 60; ++lag) {
            double c = 0;
            for (int i = 0; i + lag < frame; ++i)
                c += double(s[at + size_t(i)]) * s[at + size_t(i + lag)];
            // best starts at 0, so only a positive correlation is accepted; a frame with none adds
            // no pitch.
            if (c > best) {
                best = c;
                bestLag = lag;
            }
        }
        if (bestLag > 0)
            found.push_back(double(rate) / bestLag);
    }
    if (found.empty())
        return 0;
    // nth_element picks element size/2 without a full sort, so an even count gives the upper of
    // the two middle values.
    std::nth_element(found.begin(), found.begin() + qsizetype(found.size() / 2), found.end());
    return found[found.size() / 2];
}

// Measures the span in samples from the first to the last sample louder than 300, so silence at
// the start and end does not count.
qsizetype SoundLength(const Samples &s) {
    const auto first = std::find_if(s.begin(), s.end(), [](qint16 x) { return std::abs(x) > 300; });
    const auto last =
        std::find_if(s.rbegin(), s.rend(), [](qint16 x) { return std::abs(x) > 300; });
    // last.base() points just past the last loud sample, so both ends are included. A signal with
    // no loud sample gives 0.
    return first == s.end() ? 0 : qsizetype(last.base() - first);
}

} // namespace

// Qt Test case for the speech engines. It checks engine-name parsing, voice grouping and routing
// with scripted engines, then flite's text mapping, word reports, speed, pitch and the rate
// converter through the real engines and a WAV file.
class TestSpeechEngines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An engine name's prefix (letters, digits, "-", "_" before the first ":", any case) names
    // the engine; anything else is an espeak-ng name, whole.
    void splitEngineName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("voice");
        QTest::newRow("espeak-ng") << "en-us"
                                   << ""
                                   << "en-us";
        QTest::newRow("espeak-ng variant") << "en-us+f3"
                                           << ""
                                           << "en-us+f3";
        QTest::newRow("espeak-ng file") << "gmw/en-US"
                                        << ""
                                        << "gmw/en-US";
        QTest::newRow("Default") << "Default"
                                 << ""
                                 << "Default";
        QTest::newRow("flite") << "flite:slt"
                               << "flite"
                               << "slt";
        QTest::newRow("flite upper case") << "FLITE:kal16"
                                          << "flite"
                                          << "kal16";
        QTest::newRow("flite, no voice") << "flite:"
                                         << "flite"
                                         << "";
        QTest::newRow("speech-dispatcher") << "speechd:espeak-ng/en"
                                           << "speechd"
                                           << "espeak-ng/en";
        // Only the first colon splits the name; later colons belong to the voice.
        QTest::newRow("second colon stays") << "speechd:a:b"
                                            << "speechd"
                                            << "a:b";
        // An empty prefix is no engine, so the whole name, colon included, is an espeak-ng name.
        QTest::newRow("no prefix before colon") << ":slt"
                                                << ""
                                                << ":slt";
        QTest::newRow("blank in prefix") << "fl ite:slt"
                                         << ""
                                         << "fl ite:slt";
        QTest::newRow("non-ASCII prefix")
            << QStringLiteral("flïte:slt") << "" << QStringLiteral("flïte:slt");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void splitEngineName() {
        QFETCH(QString, name);
        QFETCH(QString, engine);
        QFETCH(QString, voice);
        const TEngineVoice split = SplitEngineName(name);
        QCOMPARE(split.Engine, engine);
        QCOMPARE(split.Voice, voice);
        // Joining gives the engine in lower case, so "FLITE:kal16" comes back as "flite:kal16" and
        // not as the name it was given.
        if (!engine.isEmpty())
            QCOMPARE(JoinEngineName(split.Engine, split.Voice), engine + u':' + voice);
        else
            QCOMPARE(JoinEngineName(split.Engine, split.Voice), name);
    }

    // Voices are grouped by engine, espeak-ng's first, each group in its given order.
    void groupVoicesByEngine() {
        // The input mixes engines, so the groups show both the engine order and the order kept
        // within each group.
        const QList<TEngineVoiceGroup> groups = GroupVoicesByEngine(
            {QStringLiteral("flite:slt"), QStringLiteral("en-us"), QStringLiteral("odd:x"),
             QStringLiteral("flite:kal"), QStringLiteral("fr")});
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].Title, QStringLiteral("espeak-ng"));
        QCOMPARE(groups[0].Names, (QStringList{QStringLiteral("en-us"), QStringLiteral("fr")}));
        QCOMPARE(groups[1].Title, QStringLiteral("flite"));
        QCOMPARE(groups[1].Names,
                 (QStringList{QStringLiteral("flite:slt"), QStringLiteral("flite:kal")}));
        // The unknown engine "odd" still gets its own group, after the known ones.
        QCOMPARE(groups[2].Engine, QStringLiteral("odd"));
        // An empty list gives no groups, not an empty espeak-ng group.
        QVERIFY(GroupVoicesByEngine({}).isEmpty());
    }

    // The routing engine: which engine a mode name reaches, with which of its voices, and which
    // names are refused (with the reason the component gives).
    void routing_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("engine"); // "espeak", "flite", or "" for a refused name
        QTest::addColumn<QString>("voice");  // what that engine is given
        QTest::addColumn<QString>("refusal");
        QTest::newRow("espeak-ng voice") << "en-us"
                                         << "espeak"
                                         << "en-us"
                                         << "";
        QTest::newRow("Default") << "Default"
                                 << "espeak"
                                 << "Default"
                                 << "";
        QTest::newRow("flite voice") << "flite:slt"
                                     << "flite"
                                     << "slt"
                                     << "";
        QTest::newRow("flite, any case") << "Flite:kal"
                                         << "flite"
                                         << "kal"
                                         << "";
        // A name without a prefix is looked up only among espeak-ng's voices, even when a flite
        // voice has that name.
        QTest::newRow("flite name without prefix") << "slt"
                                                   << ""
                                                   << ""
                                                   << "\"slt\" is not an installed espeak-ng "
                                                      "voice.";
        QTest::newRow("unknown flite voice") << "flite:nosuch"
                                             << ""
                                             << ""
                                             << "\"flite:nosuch\" is not an installed flite "
                                                "voice.";
        QTest::newRow("flite without voice") << "flite:"
                                             << ""
                                             << ""
                                             << "\"flite:\" is not an installed flite voice.";
        // "en-us" is an espeak-ng voice, but with the flite prefix it is looked up only among
        // flite's voices.
        QTest::newRow("espeak-ng voice under flite") << "flite:en-us"
                                                     << ""
                                                     << ""
                                                     << "\"flite:en-us\" is not an installed "
                                                        "flite voice.";
        // This route is not given to the routing engine in routing(). VoiceRefusal takes only the
        // name, and here it gives the not-installed reason.
        QTest::newRow("engine not present")
            << "speechd:espeak-ng/en"
            << ""
            << ""
            << "\"speechd:espeak-ng/en\" is not a voice speech-dispatcher offers: the service is "
               "not installed, does not answer, or has no such voice.";
        QTest::newRow("unknown engine")
            << "nosuch:slt"
            << ""
            << ""
            << "\"nosuch:slt\" names no speech engine (the prefixes are flite:, speechd:, and "
               "none for espeak-ng).";
    }
    void routing() {
        QFETCH(QString, mode);
        QFETCH(QString, engine);
        QFETCH(QString, voice);
        QFETCH(QString, refusal);
        auto espeak = std::make_unique<TScriptedSpeechEngine>();
        espeak->SetVoices({QStringLiteral("Default"), QStringLiteral("en-us")});
        auto flite = std::make_unique<TScriptedSpeechEngine>();
        flite->SetVoices({QStringLiteral("slt"), QStringLiteral("kal")});
        // The raw pointers are kept before the engines are moved into the routes. This lets the
        // test check which engine spoke after ownership has passed to the routing engine and then
        // to tts.
        TScriptedSpeechEngine *espeakPtr = espeak.get();
        TScriptedSpeechEngine *flitePtr = flite.get();
        espeak->SetAutoSpeak(true, 10);
        flite->SetAutoSpeak(true, 10);
        std::vector<TRoutingSpeechEngine::Route> routes;
        routes.push_back({QString(), std::move(espeak)});
        routes.push_back({QStringLiteral("flite"), std::move(flite)});
        auto routing = std::make_unique<TRoutingSpeechEngine>(std::move(routes));
        // Voice names follow route order. The default route's names are unprefixed and flite's
        // carry "flite:".
        QCOMPARE(routing->VoiceNames(),
                 (QStringList{QStringLiteral("Default"), QStringLiteral("en-us"),
                              QStringLiteral("flite:slt"), QStringLiteral("flite:kal")}));
        // HasVoice and the refusal reason are checked on the engine alone, before any TTS object
        // uses it.
        QCOMPARE(routing->HasVoice(mode), !engine.isEmpty());
        if (engine.isEmpty())
            QCOMPARE(VoiceRefusal(mode), refusal);
        TTTS tts(std::move(routing), MakeNullAudioOutput(50));
        bool refused = false;
        try {
            // A refused name makes SetModeName throw EError. The message is the property prefix
            // followed by the reason.
            tts.SetModeName(mode);
        } catch (const EError &e) {
            refused = true;
            QCOMPARE(e.message(),
                     QStringLiteral("The value assigned to the ModeName property is invalid: ") +
                         refusal);
        }
        QCOMPARE(refused, engine.isEmpty());
        // A refused name leaves the voice as it was: espeak-ng's default speaks.
        QCOMPARE(tts.ModeName(), refused ? QStringLiteral("Default") : mode);
        tts.SetActive(true);
        QVERIFY(tts.Active());
        EventLog log(tts);
        tts.Speak(QStringLiteral("Still speaking."));
        QVERIFY(WaitDone(log, 1, 5000));
        // A refused name leaves the default voice, so espeak-ng is the engine expected to speak.
        TScriptedSpeechEngine *spoke = engine == u"flite" ? flitePtr : espeakPtr;
        TScriptedSpeechEngine *silent = spoke == flitePtr ? espeakPtr : flitePtr;
        QCOMPARE(spoke->Texts(), QStringList{QStringLiteral("Still speaking.")});
        QVERIFY(silent->Texts().isEmpty());
        QCOMPARE(spoke->CurrentSettings().Voice, refused ? QStringLiteral("Default") : voice);
        // "Still" starts at index 0 and "speaking" at index 6, so the reports are bytes 0 and 12.
        QCOMPARE(log.WordsOfText(0), (QList<qint64>{0, 12}));
    }

    // An engine that cannot speak at the stream's rate, or cannot open, is left out: its voices
    // are no longer listed nor accepted, and the default engine speaks on.
    void engineLeftOut() {
        auto espeak = std::make_unique<TScriptedSpeechEngine>();
        espeak->SetVoices({QStringLiteral("en-us")});
        auto broken = std::make_unique<TScriptedSpeechEngine>();
        broken->SetVoices({QStringLiteral("slt")});
        broken->SetOpenFails(true);
        auto otherRate = std::make_unique<TScriptedSpeechEngine>();
        otherRate->SetVoices({QStringLiteral("m/v")});
        otherRate->SetSampleRate(16000); // and it cannot give its sound at 22050 Hz
        std::vector<TRoutingSpeechEngine::Route> routes;
        routes.push_back({QString(), std::move(espeak)});
        routes.push_back({QStringLiteral("flite"), std::move(broken)});
        routes.push_back({QStringLiteral("speechd"), std::move(otherRate)});
        // Before Open, each route's voices are offered, including those of engines that will be
        // left out.
        TRoutingSpeechEngine routing(std::move(routes));
        QVERIFY(routing.HasVoice(QStringLiteral("flite:slt")));
        QVERIFY(routing.HasVoice(QStringLiteral("speechd:m/v")));
        QString error;
        // Open succeeds while the default route opens. Removing the broken and mismatched engines
        // is not an error.
        QVERIFY(routing.Open(&error));
        QCOMPARE(routing.SampleRate(), 22050);
        // Engines lists the prefixes of the routes still in use; the empty string is espeak-ng's.
        QCOMPARE(routing.Engines(), QStringList{QString()});
        QVERIFY(!routing.HasVoice(QStringLiteral("flite:slt")));
        QVERIFY(!routing.HasVoice(QStringLiteral("speechd:m/v")));
        QCOMPARE(routing.VoiceNames(), QStringList{QStringLiteral("en-us")});
    }

    // The real engines: flite's voices are listed beside espeak-ng's, an unknown flite voice is
    // refused with its reason and espeak-ng speaks on.
    void realEngines() {
        // MakeSpeechEngines builds the installed engines, so this test needs both espeak-ng and
        // flite with the listed voices.
        TTTS tts(MakeSpeechEngines(), MakeNullAudioOutput(50));
        const QStringList names = tts.VoiceNames();
        for (const char *voice :
             {"flite:slt", "flite:rms", "flite:awb", "flite:kal16", "flite:kal", "en-us"})
            QVERIFY2(names.contains(QLatin1String(voice)), voice);
        // espeak-ng's voices are listed before flite's, matching the default route coming first.
        QVERIFY(names.indexOf(QStringLiteral("en-us")) <
                names.indexOf(QStringLiteral("flite:slt")));
        // The refusal happens before the engine is activated, and the mode stays at "Default".
        QVERIFY_THROWS_EXCEPTION(EError, tts.SetModeName(QStringLiteral("flite:nosuch")));
        QCOMPARE(tts.ModeName(), QStringLiteral("Default"));
        tts.SetActive(true);
        QVERIFY(tts.Active());
        const QString text = QStringLiteral("Still speaking here.");
        EventLog log(tts);
        tts.Speak(text);
        QVERIFY(WaitDone(log, 1, 10000));
        QCOMPARE(log.WordsOfText(0), WordStartBytes(text));
    }

    // What flite reads for a text, and where each of its bytes comes from.
    void fliteText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("ascii");
        // The last entry maps the end of the converted text to the end of the original text, so a
        // byte range can be mapped back in full.
        QTest::addColumn<QList<qsizetype>>("positions"); // one per byte, then the text's length
        QTest::newRow("plain") << "Hi there." << QByteArray("Hi there.")
                               << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("accents and combining mark")
            << QStringLiteral("caf\u00e9 e\u0301t\u00e9") << QByteArray("cafe ete")
            << QList<qsizetype>{0, 1, 2, 3, 4, 5, 7, 8, 9};
        QTest::newRow("non-BMP letter")
            << QStringLiteral("\U0001D400pples go") << QByteArray("Apples go")
            << QList<qsizetype>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("emoji, quotes, dash")
            << QStringLiteral("\U0001F600 \u201cdon\u2019t\u201d \u2014 ok")
            << QByteArray("  \"don't\" - ok")
            << QList<qsizetype>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        QTest::newRow("controls, NUL, line separator, lone surrogate")
            << QStringLiteral("a") + QChar(0) + QStringLiteral("b\u2028c\u0007d") + QChar(0xD800) +
                   QStringLiteral("e")
            << QByteArray("a b c d e") << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("ligature and ellipsis")
            << QStringLiteral("\ufb01ne\u2026") << QByteArray("fine...")
            << QList<qsizetype>{0, 0, 1, 2, 3, 3, 3, 4};
        // Each character of the other script becomes one blank at its own index.
        QTest::newRow("other script") << QStringLiteral("\u4e2d\u6587 ok") << QByteArray("   ok")
                                      << QList<qsizetype>{0, 1, 2, 3, 4, 5};
    }
    void fliteText() {
        QFETCH(QString, text);
        QFETCH(QByteArray, ascii);
        QFETCH(QList<qsizetype>, positions);
        std::vector<qsizetype> map;
        // FliteText returns the ASCII text and fills map with one source index per output byte,
        // plus the end position.
        const std::string out = TFliteEngine::FliteText(text, &map);
        QCOMPARE(QByteArray::fromStdString(out), ascii);
        QCOMPARE(QList<qsizetype>(map.begin(), map.end()), positions);
    }

    // A long text is spoken in pieces cut after sentences: together they are the text, in order;
    // short texts are one piece; a cut never follows a short word (an abbreviation).
    void fliteTextPieces() {
        // Every fifth sentence uses "Mr." and "Dr.", so cuts must avoid the periods after those
        // short words.
        const std::string sentence = "The keeper liked this hour best, and she walked slowly. ";
        std::string text;
        for (int i = 0; i < 20; ++i)
            text +=
                i % 5 == 4 ? std::string("Mr. Smith and Dr. Jones came in at seven. ") : sentence;
        const auto pieces = TFliteEngine::TextPieces(text);
        QVERIFY(pieces.size() > 3);
        size_t at = 0;
        for (const auto &[begin, end] : pieces) {
            // Pieces are [begin, end) byte ranges that follow one another with no gap. The blank
            // after a cut sentence starts the next piece.
            QCOMPARE(begin, at);
            QVERIFY(end > begin);
            const std::string piece = text.substr(begin, end - begin);
            if (end < text.size()) {
                // Each piece except the last is 200 to 1000 bytes long and ends at the period of a
                // full sentence.
                QVERIFY(piece.size() >= 200 && piece.size() <= 1000);
                QVERIFY2(piece.ends_with("slowly.") || piece.ends_with("seven."), piece.c_str());
            }
            at = end;
        }
        // The last piece ends at the text's end, so nothing is dropped.
        QCOMPARE(at, text.size());
        QCOMPARE(TFliteEngine::TextPieces("Short. Text.").size(), size_t(1));
        // After a short word ("in." could be "in.", or "Inc."), no cut.
        std::string shortEnds;
        for (int i = 0; i < 30; ++i)
            shortEnds += "They all came in. ";
        // Thirty sentences of 18 bytes make 540 bytes, past the 200-byte minimum. They stay one
        // piece only because each one ends in the short word "in."
        QCOMPARE(TFliteEngine::TextPieces(shortEnds).size(), size_t(1));
        // Even an empty text yields one piece.
        QCOMPARE(TFliteEngine::TextPieces("").size(), size_t(1));
        // No sentence end: cut at a blank past the upper limit.
        const std::string words(3000, 'a');
        std::string spaced;
        // 600 copies of "word " make 3000 bytes with no period, so each cut must come at a blank.
        for (int i = 0; i < 600; ++i)
            spaced += "word ";
        for (const auto &[begin, end] : TFliteEngine::TextPieces(spaced))
            QVERIFY(end - begin < 1000 + 5); // the word that reaches the limit ends it
        QCOMPARE(TFliteEngine::TextPieces(words).size(), size_t(1));
    }

    // flite's word reports are every word of the text, in order, at its exact UTF-16 start,
    // whatever characters come before it; through the lexicon too.
    void fliteWords_data() {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("text");
        QTest::newRow("slt plain") << "flite:slt"
                                   << "It was a bright cold day in April, and the clocks were "
                                      "striking thirteen.";
        QTest::newRow("slt numbers and abbreviations") << "flite:slt"
                                                       << "Mr. Smith's 3.5 dogs cost $12 in 1990.";
        QTest::newRow("slt non-BMP, marks, punctuation")
            << "flite:slt"
            << QStringLiteral("\u201cHello,\u201d said \U0001D400nn \u2014 the cafe\u0301 "
                              "wasn\u2019t (really) open; \U0001D401ob laughed!");
        // kal is an 8 kHz voice, unlike the others, so its rows also cover a voice at a lower
        // sample rate.
        QTest::newRow("kal, 8 kHz")
            << "flite:kal" << QStringLiteral("Seven \U0001D402ats sat on a mat.");
        QTest::newRow("rms line breaks") << "flite:rms"
                                         << QStringLiteral("First line\r\nsecond\u2028third "
                                                           "line.");
        // Long enough to be spoken in several pieces, words at the cuts included.
        QString longText;
        for (int i = 0; i < 12; ++i)
            longText += QStringLiteral("Sentence %1 tells of \U0001D402ats, caf\u00e9s and "
                                       "Mr. Smith\u2019s dogs walking home. ")
                            .arg(i + 1);
        QTest::newRow("slt long text in pieces") << "flite:slt" << longText;
    }
    void fliteWords() {
        QFETCH(QString, voice);
        QFETCH(QString, text);
        TTTS tts(MakeSpeechEngines(), MakeNullAudioOutput(50));
        tts.SetModeName(voice);
        tts.SetActive(true);
        QVERIFY(tts.Active());
        EventLog log(tts);
        tts.Speak(text);
        // The 30 s timeout leaves room for the long text.
        QVERIFY(WaitDone(log, 1, 30000));
        QCOMPARE(log.WordsOfText(0), WordStartBytes(text));
    }

    // Word reports must stay on the text's own words when a lexicon entry replaces one word with
    // several.
    void fliteLexicon() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lexicon.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The entry maps "GUI" to three words. The expected reports are still the four words of
        // the text.
        f.write("GUI=gooey user interface\n");
        f.close();
        TTTS tts(MakeSpeechEngines(), MakeNullAudioOutput(50));
        // The lexicon file is set before the voice is chosen and the engine activated.
        tts.SetLexiconFile(path);
        tts.SetModeName(QStringLiteral("flite:slt"));
        tts.SetActive(true);
        QVERIFY(tts.Active());
        const QString text = QStringLiteral("The GUI works well.");
        EventLog log(tts);
        tts.Speak(text);
        QVERIFY(WaitDone(log, 1, 10000));
        QCOMPARE(log.WordsOfText(0), WordStartBytes(text));
    }

    // Speed stretches the sound; pitch moves the voice's pitch (half an octave at each end).
    void fliteSpeedAndPitch() {
        const QString text = QStringLiteral("This is a test of the speed and pitch of the voice.");
        const Samples normal = SpeakToWav(QStringLiteral("flite:slt"), text);
        const Samples slow = SpeakToWav(QStringLiteral("flite:slt"), text, 100);
        const Samples fast = SpeakToWav(QStringLiteral("flite:slt"), text, 350);
        QVERIFY(!normal.empty() && !slow.empty() && !fast.empty());
        // At 100 wpm the expected length is 175/100 = 1.75 times the normal length; at 350 wpm it
        // is 175/350 = 0.5 times.
        const double ratioSlow = double(SoundLength(slow)) / double(SoundLength(normal));
        const double ratioFast = double(SoundLength(fast)) / double(SoundLength(normal));
        qInfo() << "length at 100 and 350 wpm against 175:" << ratioSlow << ratioFast;
        QVERIFY(ratioSlow > 1.5 && ratioSlow < 2.0); // 1.75
        QVERIFY(ratioFast > 0.4 && ratioFast < 0.6); // 0.5
        // Each call to SpeakToWav speaks the text again, so the test makes five recordings in all.
        const double f0 = MedianPitch(normal, 22050);
        const double low =
            MedianPitch(SpeakToWav(QStringLiteral("flite:slt"), text, 175, 0), 22050);
        const double high =
            MedianPitch(SpeakToWav(QStringLiteral("flite:slt"), text, 175, 100), 22050);
        qInfo() << "pitch at 0, 50, 100:" << low << f0 << high << "Hz";
        QVERIFY(f0 > 120 && f0 < 250);
        // Half an octave is a factor of √2 ≈ 1.41. The bounds 0.6–0.85 and 1.2–1.6 around f0
        // contain 0.71 and 1.41.
        QVERIFY(low < f0 * 0.85 && low > f0 * 0.6);
        QVERIFY(high > f0 * 1.2 && high < f0 * 1.6);
    }

    // The rate converter: a tone comes out as the same tone at the new rate (compared with the
    // tone computed at that rate), as long as the input converted, the same in pieces as whole.
    void rateConverter_data() {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::addColumn<double>("hz");
        QTest::newRow("16000 to 22050, 440 Hz") << 16000 << 22050 << 440.0;
        // 6 kHz is below the Nyquist limits of both rates: 8 kHz at 16000 Hz and 11025 Hz at 22050
        // Hz.
        QTest::newRow("16000 to 22050, 6 kHz") << 16000 << 22050 << 6000.0;
        QTest::newRow("8000 to 22050") << 8000 << 22050 << 1000.0;
        // Going down to 16000 Hz, 3 kHz stays well below the new Nyquist limit of 8 kHz.
        QTest::newRow("22050 to 16000") << 22050 << 16000 << 3000.0;
        QTest::newRow("same rate") << 22050 << 22050 << 1000.0;
    }
    void rateConverter() {
        QFETCH(int, in);
        QFETCH(int, out);
        QFETCH(double, hz);
        // The input is two seconds plus 17 samples, so its length is not a round number of seconds
        // or of pieces.
        const int n = in * 2 + 17;
        Samples tone(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            tone[size_t(i)] = qint16(std::lround(10000 * std::sin(2 * M_PI * hz * i / in)));
        Samples whole;
        TRateConverter a(in, out);
        a.Push(tone.data(), n, whole);
        a.Finish(whole);
        // OutputPosition maps an input sample count to an output count. For the whole input, the
        // count must equal what Push and Finish produced.
        QCOMPARE(qint64(whole.size()), a.OutputPosition(n));
        QCOMPARE(a.OutputPosition(0), 0);
        // One second in maps to exactly one second out; for example, 16000 input samples give
        // 22050 output samples.
        QCOMPARE(a.OutputPosition(in), qint64(out)); // a second is a second
        Samples pieces;
        TRateConverter b(in, out);
        // Pieces are 333 samples, with a shorter last one. At 16000 Hz, n = 32017 gives 96 full
        // pieces and one of 49.
        for (int at = 0; at < n; at += 333)
            b.Push(tone.data() + at, std::min(333, n - at), pieces);
        b.Finish(pieces);
        // Splitting the input into pieces must not change a single output sample.
        QCOMPARE(pieces, whole);
        // Away from the ends (where the tone starts and stops abruptly) it is the tone.
        double worst = 0;
        // Skips out/50 samples (20 ms, 441 at 22050 Hz) at each end, where the cut-off tone is not
        // a pure sine.
        for (size_t j = size_t(out / 50); j + size_t(out / 50) < whole.size(); ++j) {
            const double want = 10000 * std::sin(2 * M_PI * hz * double(j) / out);
            worst = std::max(worst, std::abs(want - whole[j]));
        }
        qInfo() << "largest error" << worst << "of 10000";
        // An error of 10 in 10000 is a ratio of 1e-3, which is -60 dB.
        QVERIFY(worst < 10); // -60 dB
    }
};

QTEST_GUILESS_MAIN(TestSpeechEngines)
#include "test_speech_engines.moc"
