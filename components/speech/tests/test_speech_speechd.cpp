// SPDX-License-Identifier: GPL-3.0-or-later
// speech-dispatcher's voices against a real, private service: the test starts its own
// speech-dispatcher (its socket, configuration, log and runtime folders in a temporary folder,
// never the user's ~/.config/speech-dispatcher or the system's socket), with the espeak-ng
// module and its sound going to the PulseAudio null sink of scripts/with-pulse.sh, and points
// the client at it with SPEECHD_ADDRESS (an address that is set turns the client's autospawn of
// a server off). The recording of the sink's monitor shows the sound is real and where it stops.

#include "components/core/Errors.h"
#include "components/speech/EngineNames.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/SpeechEngines.h"
#include "components/speech/SpeechdEngine.h"
#include "components/speech/TTS.h"
#include "testsupport/SinkRecorder.h"
#include "testsupport/SpeechTestUtil.h"
#include "testsupport/SpeechdService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

constexpr int kRate = 22050;
constexpr int kWindow = kRate / 100; // 10 ms
constexpr int kLoud = 300;
const QString kVoice = QStringLiteral("speechd:espeak-ng/English (America)");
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

// The first and last window with sound (-1 when silent).
std::pair<int, int> SoundSpan(const std::vector<bool> &w) {
    int first = -1;
    int last = -1;
    for (int i = 0; i < int(w.size()); ++i)
        if (w[size_t(i)]) {
            if (first < 0)
                first = i;
            last = i;
        }
    return {first, last};
}

QList<qint64> WordOffsets(const QString &text) {
    QList<qint64> out;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (IsWordStart(text, i))
            out << qint64(i * 2);
    return out;
}

bool WaitDone(const EventLog &log, int done, int timeoutMs) {
    return QTest::qWaitFor([&] { return log.Done() >= done; }, timeoutMs);
}

// A speech component with every engine, its own sound output silent: a speech-dispatcher
// voice's sound goes through the service.
std::unique_ptr<TTTS> MakeSpeech(const QString &voice, bool inSpeechProgram = false) {
    std::unique_ptr<SpeechEngine> engines;
    if (inSpeechProgram)
        engines = std::make_unique<TProcessSpeechEngine>();
    else
        engines = MakeSpeechEngines();
    auto tts = std::make_unique<TTTS>(std::move(engines), MakeNullAudioOutput(1));
    tts->SetModeName(voice);
    tts->SetActive(true);
    return tts;
}

} // namespace

class TestSpeechSpeechd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariable("LECTAVO_NO_PULSE") == QLatin1String("1"))
            QSKIP("No PulseAudio daemon could be started on this machine (scripts/with-pulse.sh "
                  "said why): the speech-dispatcher tests are skipped.");
        if (qEnvironmentVariableIsEmpty("LECTAVO_PULSE_SINK"))
            QSKIP("Not run under scripts/with-pulse.sh: the speech-dispatcher tests need its "
                  "null sink.");
        QString why;
        QVERIFY2(m_service.Start(&why), qPrintable(why));
    }

    // The service's voices are listed with the prefix, grouped as speech-dispatcher's; a
    // variant of a listed voice is not listed but is taken.
    void voicesAreListed() {
        m_service.Use();
        const auto engines = MakeSpeechEngines();
        QString error;
        QVERIFY(engines->Open(&error));
        const QStringList names = engines->VoiceNames();
        QVERIFY2(names.contains(kVoice), qPrintable(names.filter("speechd:").join(u',')));
        QVERIFY(!names.contains(kVoice + QStringLiteral("+Andy")));
        QVERIFY(engines->HasVoice(kVoice + QStringLiteral("+Andy")));
        QVERIFY(!engines->HasVoice(QStringLiteral("speechd:espeak-ng/No such voice")));
        const auto groups = GroupVoicesByEngine(names);
        QVERIFY(std::any_of(groups.begin(), groups.end(), [](const TEngineVoiceGroup &g) {
            return g.Title == QLatin1String("speech-dispatcher") && g.Names.size() > 10;
        }));
        engines->Close();
    }

    // Every word is reported, in order, from the marks the espeak-ng module reports; each text
    // is reported done once, and texts follow one another.
    void marksMatchWords_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << kText;
        QTest::newRow("accents and markup characters")
            << QStringLiteral("Caf\u00e9 na\u00efve <b> & \"quotes\" 'a' r\u00e9sum\u00e9.");
        QTest::newRow("outside the BMP") << QStringLiteral("The \U0001D400 letter and two words.");
        QTest::newRow("controls and separators")
            << QStringLiteral("One\u2028two\tthree\u0001 four.");
    }
    void marksMatchWords() {
        QFETCH(QString, text);
        m_service.Use();
        auto tts = MakeSpeech(kVoice);
        QVERIFY(tts->Active());
        EventLog log(*tts);
        tts->Speak(text);
        tts->Speak(QStringLiteral("And one more."));
        QVERIFY(WaitDone(log, 2, 20000));
        QCOMPARE(log.WordsOfText(0), WordOffsets(text));
        QCOMPARE(log.WordsOfText(1), WordOffsets(QStringLiteral("And one more.")));
        QCOMPARE(log.events.size(), WordOffsets(text).size() + 3 + 2);
    }

    // The sound is real: it is in the null sink, as long as a sentence, and it has ended when
    // the text is reported done (and not long before).
    void soundIsReal() {
        m_service.Use();
        auto tts = MakeSpeech(kVoice);
        EventLog log(*tts);
        qint64 firstWordMs = -1;
        SinkRecorder rec(kRate);
        connect(tts.get(), &TTTS::OnWordPosition, this, [&] {
            if (firstWordMs < 0)
                firstWordMs = rec.Now();
        });
        QVERIFY2(rec.Start(200), "parec did not record");
        tts->Speak(kText);
        QVERIFY(WaitDone(log, 1, 20000));
        const qint64 doneMs = rec.Now();
        QTest::qWait(500);
        const std::vector<bool> heard = SoundWindows(rec.Stop());
        const auto [first, last] = SoundSpan(heard);
        qInfo() << "sound from" << first * 10 << "to" << (last + 1) * 10
                << "ms; first word reported at" << firstWordMs << "ms, done at" << doneMs << "ms";
        QVERIFY2(first >= 0, "the recording is silent");
        QVERIFY((last - first) * 10 >= 2000); // a whole sentence
        QVERIFY((last + 1) * 10 <= doneMs + 100);
        QVERIFY((last + 1) * 10 >= doneMs - 1000);
        QVERIFY(firstWordMs >= 0 && std::abs(firstWordMs - first * 10) <= 500);
        QCOMPARE(log.WordsOfText(0), WordOffsets(kText));
    }

    // Pause and stop go through the service: silence follows the call within one audio period
    // of the service's output (espeak-ng's module hands PulseAudio 300-sample chunks; with the
    // sound server's latency, 100 ms). After a pause the reading goes on and every word is
    // reported once; after a stop nothing more is heard.
    void pauseAndStop_data() {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("inSpeechProgram");
        QTest::newRow("pause") << false << false;
        QTest::newRow("stop") << true << false;
        QTest::newRow("pause, in the speech program") << false << true;
        QTest::newRow("stop, in the speech program") << true << true;
    }
    void pauseAndStop() {
        QFETCH(bool, stop);
        QFETCH(bool, inSpeechProgram);
        m_service.Use();
        auto tts = MakeSpeech(kVoice, inSpeechProgram);
        EventLog log(*tts);
        SinkRecorder rec(kRate);
        QVERIFY(rec.Start(200));
        tts->Speak(kText);
        QVERIFY(QTest::qWaitFor([&] { return log.Words() >= 4; }, 10000));
        QTest::qWait(23);
        const qint64 callMs = rec.Now();
        qint64 resumeMs = 0;
        if (stop) {
            tts->AudioReset();
            QVERIFY(WaitDone(log, 1, 2000));
            QTest::qWait(800);
        } else {
            tts->SetAudioPaused(true);
            QTest::qWait(600);
            resumeMs = rec.Now();
            tts->SetAudioPaused(false);
            QVERIFY(WaitDone(log, 1, 20000));
            QTest::qWait(300);
        }
        const std::vector<bool> heard = SoundWindows(rec.Stop());
        const auto [first, last] = SoundSpan(heard);
        QVERIFY2(first >= 0, "the recording is silent");
        // Where the sound after the call stops: the start of the first silence of 200 ms or
        // more (a pause between words is shorter), and the first sound after that silence.
        const int call = int(callMs / 10);
        int quietFrom = -1;
        for (int i = call, run = 0; i < int(heard.size()); ++i) {
            run = heard[size_t(i)] ? 0 : run + 1;
            if (run == 20) {
                quietFrom = i - 19;
                break;
            }
        }
        QVERIFY(quietFrom >= 0);
        int laterSound = -1;
        for (int i = quietFrom; i < int(heard.size()); ++i)
            if (heard[size_t(i)]) {
                laterSound = i * 10;
                break;
            }
        const int soundAfter = std::max(0, quietFrom - call) * 10;
        qInfo() << (stop ? "stop" : "pause") << "at" << callMs << "ms: sound went on for"
                << soundAfter << "ms; next sound at" << laterSound << "ms (resume at" << resumeMs
                << "ms)";
        QVERIFY(soundAfter <= 100);
        if (stop) {
            QCOMPARE(laterSound, -1);
            return;
        }
        QVERIFY(laterSound >= resumeMs - 10);
        QCOMPARE(log.WordsOfText(0), WordOffsets(kText));
    }

    // No service (nothing at the address) or one that never answers (a socket that takes the
    // connection and says nothing): no speech-dispatcher voice is listed, a speech-dispatcher
    // voice is refused with a message saying so, and the component reads with espeak-ng.
    void missingOrSilentService_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("missing") << false;
        QTest::newRow("silent") << true;
    }
    void missingOrSilentService() {
        QFETCH(bool, silent);
        QTemporaryDir dir;
        const QByteArray path = dir.filePath(QStringLiteral("nobody.sock")).toUtf8();
        int fd = -1;
        if (silent) {
            fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
            QVERIFY(::listen(fd, 4) == 0);
        }
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + path);
        TTTS tts(MakeSpeechEngines(), MakeNullAudioOutput(50));
        QVERIFY(tts.VoiceNames().filter(QStringLiteral("speechd:")).isEmpty());
        QVERIFY(!tts.VoiceNames().isEmpty()); // espeak-ng's are there
        try {
            tts.SetModeName(kVoice);
            QFAIL("a speech-dispatcher voice was taken without the service");
        } catch (const EError &e) {
            qInfo() << e.message();
            QVERIFY(e.message().contains(QStringLiteral("speech-dispatcher")));
            QVERIFY(e.message().contains(kVoice));
        }
        tts.SetActive(true);
        QVERIFY(tts.Active());
        EventLog log(tts);
        tts.Speak(QStringLiteral("Still reading."));
        QVERIFY(WaitDone(log, 1, 10000));
        QCOMPARE(log.WordsOfText(0), WordOffsets(QStringLiteral("Still reading.")));
        if (fd >= 0)
            ::close(fd);
        m_service.Use();
    }

    // The service ends in the middle of a text: the text stops with
    // OnEngineStopped and its one end report, within seconds, instead of waiting for an end
    // that never comes; the voice is then refused.
    void serviceEndsMidText_data() {
        QTest::addColumn<bool>("inSpeechProgram");
        QTest::newRow("in this process") << false;
        QTest::newRow("in the speech program") << true;
    }
    void serviceEndsMidText() {
        QFETCH(bool, inSpeechProgram);
        PrivateSpeechd service; // its own: it is stopped
        QString why;
        QVERIFY2(service.Start(&why), qPrintable(why));
        auto tts = MakeSpeech(kVoice, inSpeechProgram);
        EventLog log(*tts);
        QString stopped;
        connect(tts.get(), &TTTS::OnEngineStopped, this,
                [&](const QString &reason) { stopped = reason; });
        tts->Speak(kText);
        QVERIFY(QTest::qWaitFor([&] { return log.Words() >= 2; }, 10000));
        service.Stop();
        QVERIFY(WaitDone(log, 1, 10000));
        QVERIFY2(stopped.contains(QStringLiteral("speech-dispatcher")), qPrintable(stopped));
        QVERIFY(!tts->VoiceNames().contains(kVoice));
        m_service.Use();
    }

    // The service is stopped here: the test ends with _Exit, which runs no destructor.
    void cleanupTestCase() { m_service.Remove(); }

private:
    PrivateSpeechd m_service;
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TestSpeechSpeechd test;
    const int rc = QTest::qExec(&test, argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
#include "test_speech_speechd.moc"
