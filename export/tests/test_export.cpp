// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a reading as audio: the pieces the text is cut into, the subtitle texts, the resampler,
// real exports in every format checked against the speech component's own WAV output and
// against the silences in the sound, cancel and errors, and the command line in a pipe.

#include "components/speech/EspeakEngine.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/TTS.h"
#include "export/AudioExport.h"
#include "export/AudioFileWriter.h"
#include "export/ExportCommandLine.h"
#include "export/tests/ReadSound.h"
#include "testsupport/TestFiles.h"

#include "testsupport/DocumentFixtures.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sndfile.h>
#include <thread>
#include <unistd.h>

using namespace lectavo;
using namespace lectavo::testing;

Q_DECLARE_METATYPE(TSubtitleFormat)

namespace {

// Four sentences in two paragraphs, with no commas, so the only long silences in the sound are
// between sentences.
const QString kText = QStringLiteral("The sun rose over the quiet hills. Birds began to sing.\r\n"
                                     "\r\n"
                                     "A farmer walked to the field. He smiled at the morning.");
const QStringList kSentences = {
    QStringLiteral("The sun rose over the quiet hills."), QStringLiteral("Birds began to sing."),
    QStringLiteral("A farmer walked to the field."), QStringLiteral("He smiled at the morning.")};

// Where sound starts after at least minSilence seconds of quiet (and where it first starts),
// in seconds, measured over 10 ms windows.
std::vector<double> SoundOnsets(const Sound &sound, double minSilence) {
    std::vector<double> onsets;
    const int window = sound.Rate / 100;
    int quietWindows = 1 << 30;
    for (size_t start = 0; start + size_t(window) <= sound.Samples.size();
         start += size_t(window)) {
        double energy = 0;
        for (int i = 0; i < window; ++i)
            energy += double(sound.Samples[start + size_t(i)]) * sound.Samples[start + size_t(i)];
        const bool loud = std::sqrt(energy / window) > 300;
        if (loud && quietWindows * 0.01 >= minSilence)
            onsets.push_back(double(start) / sound.Rate);
        quietWindows = loud ? 0 : quietWindows + 1;
    }
    return onsets;
}

struct ParsedCue {
    double Start = 0;
    double End = 0;
    QString Text;              // without the word times
    std::vector<double> Words; // LRC word times
};

double ClockSeconds(const QString &h, const QString &m, const QString &s, const QString &ms) {
    return h.toInt() * 3600.0 + m.toInt() * 60.0 + s.toInt() + ms.toInt() / 1000.0;
}

// Reads SRT, WebVTT or enhanced LRC back; an empty list with a failure message when the text
// does not follow the format.
std::vector<ParsedCue> ParseSubtitles(TSubtitleFormat format, const QString &text,
                                      QString *problem) {
    std::vector<ParsedCue> cues;
    if (format == TSubtitleFormat::Lrc) {
        static const QRegularExpression line(
            QStringLiteral(R"(^\[(\d{2,}):(\d{2})\.(\d{2})\](.*)$)"));
        static const QRegularExpression tag(QStringLiteral(R"(<(\d{2,}):(\d{2})\.(\d{2})>)"));
        for (const QString &l : text.split(u'\n', Qt::SkipEmptyParts)) {
            const auto m = line.match(l);
            if (!m.hasMatch()) {
                *problem = QStringLiteral("not an LRC line: ") + l;
                return {};
            }
            ParsedCue cue;
            cue.Start =
                m.captured(1).toInt() * 60 + m.captured(2).toInt() + m.captured(3).toInt() / 100.0;
            QString body = m.captured(4);
            for (auto it = tag.globalMatch(body); it.hasNext();) {
                const auto t = it.next();
                cue.Words.push_back(t.captured(1).toInt() * 60 + t.captured(2).toInt() +
                                    t.captured(3).toInt() / 100.0);
            }
            cue.Text = body.remove(tag);
            cues.push_back(cue);
        }
        return cues;
    }
    QStringList blocks = text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    if (format == TSubtitleFormat::WebVtt) {
        if (blocks.isEmpty() || blocks.takeFirst() != QLatin1String("WEBVTT")) {
            *problem = QStringLiteral("no WEBVTT header");
            return {};
        }
    }
    const QString mark = format == TSubtitleFormat::Srt ? QStringLiteral(",") : QStringLiteral(".");
    const QRegularExpression timing(
        QStringLiteral(R"(^(\d{2}):(\d{2}):(\d{2})%1(\d{3}) --> (\d{2}):(\d{2}):(\d{2})%1(\d{3})$)")
            .arg(mark));
    int number = 0;
    for (const QString &block : blocks) {
        QStringList lines = block.split(u'\n');
        if (format == TSubtitleFormat::Srt) {
            if (lines.takeFirst() != QString::number(++number)) {
                *problem = QStringLiteral("SRT cue not numbered %1").arg(number);
                return {};
            }
        }
        if (lines.size() != 2) {
            *problem = QStringLiteral("a cue is not one timing and one line: ") + block;
            return {};
        }
        const auto m = timing.match(lines[0]);
        if (!m.hasMatch()) {
            *problem = QStringLiteral("bad timing line: ") + lines[0];
            return {};
        }
        cues.push_back({ClockSeconds(m.captured(1), m.captured(2), m.captured(3), m.captured(4)),
                        ClockSeconds(m.captured(5), m.captured(6), m.captured(7), m.captured(8)),
                        lines[1],
                        {}});
    }
    return cues;
}

// Runs fn on a worker thread and waits for it with an event loop, bounded.
template <typename Fn> bool RunOffThread(Fn fn, int timeoutMs = 60000) {
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fn();
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    worker.join();
    return done;
}

QString ProgramPath(const char *name) {
    return QStringLiteral(LECTAVO_BINARY_DIR "/") + QLatin1String(name);
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plan_data();
    void plan();
    void cleanCueText_data();
    void cleanCueText();
    void subtitleText();
    void resampler();
    void formats_data();
    void formats();
    void lrcTimesEveryWord();
    void selectionReadsAsOnePiece();
    void cancelLeavesNoFile();
    void leftOversOfAKilledExportAreCleared();
    void interruptedExportLeavesNoTemporaryFile_data();
    void interruptedExportLeavesNoTemporaryFile();
    void longestOutputNameExports();
    void smallWavStaysPlainRiffWave();
    void wavPastRiffSizesNeedsRf64_data();
    void wavPastRiffSizesNeedsRf64();
    void wavConvertedToRf64KeepsEverySample();
    void twoWritersOfOneFileKeepEachOthersTemporaryFile();
    void unwritableFolder_data();
    void unwritableFolder();
    void engineEndingFailsTheExport();
    void wordFileNeverEndsTheExportProgram();
    void documentsAreReadWhole();
    void parseArguments_data();
    void parseArguments();
    void commandLineInAPipe();
    void commandLineFliteVoice();
    void exportSwitchOfBytesAndText_data();
    void exportSwitchOfBytesAndText();
    void commandLineFailures_data();
    void commandLineFailures();

private:
    // Frames the speech component's WAV output writes for these texts spoken one after another.
    qint64 ComponentWavFrames(const QStringList &texts, const QString &voice, int speed);
};

qint64 TestExport::ComponentWavFrames(const QStringList &texts, const QString &voice, int speed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("component.wav"));
    {
        // The engine the export uses, a fresh one like the export's: espeak-ng's sound for a
        // text depends a little on what that instance spoke before.
        TTTS tts(MakeDefaultSpeechEngine(), MakeWavAudioOutput(path));
        tts.SetModeName(voice);
        tts.SetActive(true);
        if (!tts.Active())
            return -1;
        tts.SetSpeed(speed);
        int done = 0;
        QEventLoop loop;
        connect(&tts, &TTTS::OnTextDataDone, &loop, [&] {
            if (++done == texts.size())
                loop.quit();
        });
        for (const QString &t : texts)
            tts.Speak(t);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        if (done != texts.size())
            return -1;
        tts.SetActive(false);
    }
    return qint64(ReadSound(path).Samples.size());
}

// --- Cutting ---------------------------------------------------------------------------------

void TestExport::plan_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QStringList>("spoken"); // pieces; "|" before a piece: a paragraph pause
    QTest::addColumn<QStringList>("cues");   // every cue's text, in order

    // Each sentence starts after the blank that follows the one before; a sentence at the end of
    // a paragraph ends at its terminator.
    QTest::newRow("sentences and a paragraph pause")
        << kText << 0 << -1 << false
        << QStringList{QStringLiteral("The sun rose over the quiet hills."),
                       QStringLiteral(" Birds began to sing."),
                       QStringLiteral("|A farmer walked to the field."),
                       QStringLiteral(" He smiled at the morning.")}
        << kSentences;
    QTest::newRow("excluded characters are not spoken")
        << QStringLiteral("Say <b>bold</b> now. Then {stop} here.") << 0 << -1 << false
        << QStringList{QStringLiteral("Say bbold/b now."), QStringLiteral(" Then {stop} here.")}
        << QStringList{QStringLiteral("Say bbold/b now."), QStringLiteral("Then {stop} here.")};
    QTest::newRow("from the middle of a sentence: that whole sentence on")
        << kText << 40 << -1 << false
        << QStringList{QStringLiteral(" Birds began to sing."),
                       QStringLiteral("|A farmer walked to the field."),
                       QStringLiteral(" He smiled at the morning.")}
        << kSentences.mid(1);
    QTest::newRow("a selection is one piece with a cue per sentence")
        << kText << 4 << 87 << true
        << QStringList{QStringLiteral("sun rose over the quiet hills. Birds began to "
                                      "sing.\r\n\r\nA farmer walked to the field")}
        << QStringList{QStringLiteral("sun rose over the quiet hills."),
                       QStringLiteral("Birds began to sing."),
                       QStringLiteral("A farmer walked to the field")};
    QTest::newRow("a selection made backwards")
        << kText << 87 << 4 << true
        << QStringList{QStringLiteral("sun rose over the quiet hills. Birds began to "
                                      "sing.\r\n\r\nA farmer walked to the field")}
        << QStringList{QStringLiteral("sun rose over the quiet hills."),
                       QStringLiteral("Birds began to sing."),
                       QStringLiteral("A farmer walked to the field")};
    // Characters outside the BMP, combining marks, a line separator and NUL keep their places.
    QTest::newRow("any Unicode")
        << QStringLiteral("Le caf\u0065\u0301 \U0001F600 est bon.\u2028Oui. Fin") + QChar(0) +
               QStringLiteral(" ici.")
        << 0 << -1 << false
        << QStringList{QStringLiteral("Le caf\u0065\u0301 \U0001F600 est bon.\u2028Oui."),
                       QStringLiteral(" Fin") + QChar(0) + QStringLiteral(" ici.")}
        << QStringList{QStringLiteral("Le caf\u0065\u0301 \U0001F600 est bon. Oui."),
                       QStringLiteral("Fin ici.")};
    QTest::newRow("empty text") << QString() << 0 << -1 << false << QStringList{} << QStringList{};
}

void TestExport::plan() {
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, selection);
    QFETCH(QStringList, spoken);
    QFETCH(QStringList, cues);
    const auto pieces = PlanExport(text, from, to, selection, QStringLiteral("<>"));
    QStringList gotSpoken;
    QStringList gotCues;
    for (const TExportPiece &p : pieces) {
        gotSpoken << (p.PauseBefore ? QStringLiteral("|") : QString()) + p.Spoken;
        for (const TExportPiece::Cue &c : p.Cues)
            gotCues << CleanCueText(p.Spoken.mid(c.SpokenStart, c.SpokenEnd - c.SpokenStart));
        // The piece's source range holds exactly its text (before the removal of the excluded
        // characters).
        QString source = text.mid(p.SourceStart, p.SourceEnd - p.SourceStart);
        source.remove(u'<').remove(u'>');
        QCOMPARE(source, p.Spoken);
    }
    QCOMPARE(gotSpoken, spoken);
    QCOMPARE(gotCues, cues);
}

void TestExport::cleanCueText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean");
    QTest::newRow("breaks and runs of blanks")
        << QStringLiteral("  One\r\n\r\ntwo\tthree\u2028four\u2029five  ")
        << QStringLiteral("One two three four five");
    QTest::newRow("NUL and controls")
        << QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(1) + QStringLiteral("c")
        << QStringLiteral("a b c");
    QTest::newRow("pairs kept, lone halves replaced")
        << QStringLiteral("x \U0001F600 y ") + QChar(0xD800) + QStringLiteral(" z")
        << QStringLiteral("x \U0001F600 y \uFFFD z");
    QTest::newRow("combining marks stay")
        << QStringLiteral("cafe\u0301") << QStringLiteral("cafe\u0301");
}

void TestExport::cleanCueText() {
    QFETCH(QString, text);
    QFETCH(QString, clean);
    std::vector<qsizetype> map;
    QCOMPARE(CleanCueText(text, &map), clean);
    QCOMPARE(qsizetype(map.size()), text.size() + 1);
    // Every kept character is found where the map says.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSpace() && text[i].unicode() >= 0x20 && !text[i].isSurrogate() &&
            text[i].unicode() != 0x2028 && text[i].unicode() != 0x2029)
            QCOMPARE(clean.at(map[size_t(i)]), text[i]);
    }
}

void TestExport::subtitleText() {
    // Times past an hour, a cue with a character that needs escaping in WebVTT, word times.
    std::vector<TSubtitleCue> cues(2);
    cues[0] = {0, 22050 * 2, QStringLiteral("Hello there."), {{0, 0}, {6, 11025}}};
    cues[1] = {qint64(22050) * 3725 + 2205,
               qint64(22050) * 3726,
               QStringLiteral("A & b <c>"),
               {{0, qint64(22050) * 3725 + 2205}}};
    QCOMPARE(FormatSubtitles(TSubtitleFormat::Srt, cues, 22050),
             QStringLiteral("1\n00:00:00,000 --> 00:00:02,000\nHello there.\n\n"
                            "2\n01:02:05,100 --> 01:02:06,000\nA & b <c>\n\n"));
    QCOMPARE(FormatSubtitles(TSubtitleFormat::WebVtt, cues, 22050),
             QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:02.000\nHello there.\n\n"
                            "01:02:05.100 --> 01:02:06.000\nA &amp; b &lt;c&gt;\n\n"));
    QCOMPARE(FormatSubtitles(TSubtitleFormat::Lrc, cues, 22050),
             QStringLiteral("[00:00.00]<00:00.00>Hello <00:00.50>there.<00:02.00>\n"
                            "[62:05.10]<62:05.10>A & b <c><62:06.00>\n"));
    QCOMPARE(SubtitlePathFor(QStringLiteral("/x/talk.mp3"), TSubtitleFormat::Srt),
             QStringLiteral("/x/talk.srt"));
    QCOMPARE(SubtitlePathFor(QStringLiteral("a.b/talk"), TSubtitleFormat::Lrc),
             QStringLiteral("a.b/talk.lrc"));
}

void TestExport::resampler() {
    // One second of a 1 kHz tone at 22050 Hz becomes 24000 samples of the same tone at the same
    // loudness.
    const int in = 22050;
    std::vector<qint16> tone(static_cast<size_t>(in));
    for (int i = 0; i < in; ++i)
        tone[size_t(i)] = qint16(std::lround(10000 * std::sin(2 * M_PI * 1000.0 * i / in)));
    TResampler resampler(in, 24000);
    std::vector<qint16> out;
    resampler.Push(tone.data(), 1000, out);
    resampler.Push(tone.data() + 1000, qsizetype(tone.size()) - 1000, out);
    resampler.Flush(out);
    QCOMPARE(qsizetype(out.size()), qsizetype(24000));
    double worst = 0;
    for (int i = 200; i < 23800; ++i) {
        const double expected = 10000 * std::sin(2 * M_PI * 1000.0 * i / 24000);
        worst = std::max(worst, std::abs(out[size_t(i)] - expected));
    }
    QVERIFY2(worst < 150, qPrintable(QStringLiteral("largest error %1").arg(worst)));
}

// --- Real exports ------------------------------------------------------------------------------

void TestExport::formats_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("rate");
    QTest::addColumn<TSubtitleFormat>("subtitles");
    QTest::addColumn<double>("onsetTolerance"); // seconds, for the sound's own encoder delay
    QTest::newRow("wav, srt") << "wav" << 22050 << TSubtitleFormat::Srt << 0.04;
    QTest::newRow("flac, vtt") << "flac" << 22050 << TSubtitleFormat::WebVtt << 0.04;
    QTest::newRow("ogg vorbis, lrc") << "ogg" << 22050 << TSubtitleFormat::Lrc << 0.04;
    QTest::newRow("opus, srt") << "opus" << 24000 << TSubtitleFormat::Srt << 0.04;
    QTest::newRow("mp3, lrc") << "mp3" << 22050 << TSubtitleFormat::Lrc << 0.08;
}

void TestExport::formats() {
    QFETCH(QString, extension);
    QFETCH(int, rate);
    QFETCH(TSubtitleFormat, subtitles);
    QFETCH(double, onsetTolerance);
    QTemporaryDir dir;
    TExportRequest request;
    request.Text = kText;
    request.Voice = QStringLiteral("en-us");
    request.Speed = 190;
    request.ParagraphPauseMs = 300;
    request.Subtitles = subtitles;
    request.OutputPath = dir.filePath(QStringLiteral("talk.") + extension);
    // What a killed export left of the subtitles is cleared by the next export of them.
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral(".talk.") + SubtitleExtension(subtitles) +
                                    QStringLiteral(".lectavo-AbC123.tmp")),
                       "left"));
    TExportResult result;
    int reports = 0;
    QVERIFY(RunOffThread(
        [&] { result = RunExport(request, [&](const TExportProgress &) { ++reports; }); }));
    QVERIFY2(result.Ok, qPrintable(result.Error));
    QVERIFY(reports > 0);
    QCOMPARE(result.SubtitlePath,
             dir.filePath(QStringLiteral("talk.") + SubtitleExtension(subtitles)));
    // Nothing else is left in the folder: no temporary file, new or left over.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    const Sound sound = ReadSound(request.OutputPath);
    QCOMPARE(sound.Channels, 1);
    QCOMPARE(sound.Rate, rate);
    // As long as the same sentences sent to the speech component's WAV output, plus the one
    // paragraph pause.
    QStringList spoken;
    for (const TExportPiece &piece : PlanExport(kText, 0, -1, false, request.Excluded))
        spoken << piece.Spoken;
    const qint64 reference = ComponentWavFrames(spoken, request.Voice, request.Speed);
    QVERIFY(reference > 0);
    const double expected = double(reference) / 22050 + 0.3;
    QVERIFY2(std::abs(sound.Seconds() - expected) < 0.03 * expected,
             qPrintable(QStringLiteral("%1 s, expected %2 s").arg(sound.Seconds()).arg(expected)));
    if (extension == QLatin1String("wav")) {
        // The sound itself, sample for sample but for the engine's last one or two per text
        // that the component's output does not write.
        const qint64 extra = qint64(sound.Samples.size()) - (reference + 22050 * 3 / 10);
        QVERIFY2(extra >= 0 && extra <= 2 * spoken.size(), qPrintable(QString::number(extra)));
    }

    // The subtitles: every sentence once, in order, each starting where the sound of a sentence
    // starts after a silence.
    QFile file(result.SubtitlePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString problem;
    const auto cues = ParseSubtitles(subtitles, QString::fromUtf8(file.readAll()), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QStringList texts;
    for (const ParsedCue &c : cues)
        texts << c.Text;
    QCOMPARE(texts, kSentences);
    const std::vector<double> onsets = SoundOnsets(sound, 0.2);
    QCOMPARE(onsets.size(), cues.size());
    for (size_t i = 0; i < cues.size(); ++i) {
        QVERIFY2(std::abs(cues[i].Start - onsets[i]) <= onsetTolerance,
                 qPrintable(QStringLiteral("cue %1 at %2 s, sound at %3 s")
                                .arg(i)
                                .arg(cues[i].Start)
                                .arg(onsets[i])));
        if (i > 0)
            QVERIFY(cues[i].Start >= cues[i - 1].End || subtitles == TSubtitleFormat::Lrc);
        if (subtitles == TSubtitleFormat::Lrc) {
            // A time for every word, rising, the first at the line's own time.
            QCOMPARE(int(cues[i].Words.size()), int(cues[i].Text.split(u' ').size()) + 1);
            QCOMPARE(cues[i].Words.front(), cues[i].Start);
            QVERIFY(std::is_sorted(cues[i].Words.begin(), cues[i].Words.end()));
        } else {
            QVERIFY(cues[i].End > cues[i].Start);
        }
    }
    QVERIFY(cues.back().Start < sound.Seconds());
}

// espeak-ng sends no word event for "the" after "of", "in" and "on", nor for "have" after
// "might": the LRC lines still carry a time for every word, in order.
void TestExport::lrcTimesEveryWord() {
    QTemporaryDir dir;
    TExportRequest request;
    request.Text = QStringLiteral("The door of the house was in the street, on the corner.\r\n"
                                  "I might have been inclined to go.");
    request.Voice = QStringLiteral("en");
    request.Subtitles = TSubtitleFormat::Lrc;
    request.OutputPath = dir.filePath(QStringLiteral("words.wav"));
    TExportResult result;
    QVERIFY(RunOffThread([&] { result = RunExport(request, {}); }));
    QVERIFY2(result.Ok, qPrintable(result.Error));
    QFile file(result.SubtitlePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString problem;
    const auto cues =
        ParseSubtitles(TSubtitleFormat::Lrc, QString::fromUtf8(file.readAll()), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(int(cues.size()), 2);
    for (const ParsedCue &cue : cues) {
        QCOMPARE(int(cue.Words.size()), int(cue.Text.split(u' ').size()) + 1);
        QVERIFY(std::is_sorted(cue.Words.begin(), cue.Words.end()));
    }
}

void TestExport::selectionReadsAsOnePiece() {
    // The selection is spoken as one text, as the reading speaks it: as long as that text sent
    // to the speech component, with a cue at each sentence inside it.
    QTemporaryDir dir;
    TExportRequest request;
    request.Text = kText;
    request.From = 35;
    request.To = kText.size();
    request.SelectionOnly = true;
    request.Voice = QStringLiteral("en-us");
    request.Subtitles = TSubtitleFormat::Srt;
    request.OutputPath = dir.filePath(QStringLiteral("part.wav"));
    TExportResult result;
    QVERIFY(RunOffThread([&] { result = RunExport(request); }));
    QVERIFY2(result.Ok, qPrintable(result.Error));
    const qint64 reference = ComponentWavFrames({kText.mid(35)}, request.Voice, request.Speed);
    const qint64 extra = qint64(ReadSound(request.OutputPath).Samples.size()) - reference;
    QVERIFY2(extra >= 0 && extra <= 2, qPrintable(QString::number(extra)));
    QCOMPARE(int(result.Cues.size()), 3);
    QCOMPARE(result.Cues[0].Text, kSentences[1]);
    QCOMPARE(result.Cues[2].Text, kSentences[3]);
    QVERIFY(result.Cues[0].StartSample < result.Cues[1].StartSample);
    QVERIFY(result.Cues[1].StartSample < result.Cues[2].StartSample);
}

void TestExport::cancelLeavesNoFile() {
    // Cancelled at the first progress report: the old file of that name is left as it was and
    // nothing else remains in the folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.ogg"));
    QVERIFY(WriteBytes(path, "old"));
    const auto before = FolderFiles(dir.path());
    TExportRequest request;
    for (int i = 0; i < 40; ++i)
        request.Text += kText + QStringLiteral("\r\n");
    request.OutputPath = path;
    request.Subtitles = TSubtitleFormat::Lrc;
    std::atomic<bool> cancel{false};
    TExportResult result;
    QVERIFY(RunOffThread([&] {
        result = RunExport(
            request, [&](const TExportProgress &) { cancel = true; }, &cancel);
    }));
    QVERIFY(result.Cancelled);
    QVERIFY(!result.Ok);
    QCOMPARE(FolderFiles(dir.path()), before);
}

void TestExport::leftOversOfAKilledExportAreCleared() {
    // Exports killed before their rename leave their hidden temporary files; the next export
    // into the folder removes them, and none of the user's files, whatever they are named.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.wav"));
    const QStringList users = {"talk.wav.bak",    "talk.wav.backup", ".talk.wav.AbC123",
                               "talk.wav.XyZ789", ".talk.wav.tmp",   "talk.wav.lectavo-AbC123.tmp"};
    for (const QString &name :
         users + QStringList{".talk.wav.lectavo-AbC123.tmp", ".other.ogg.lectavo-XyZ789.tmp"})
        QVERIFY(WriteBytes(dir.filePath(name), "left"));
    TAudioFileWriter writer;
    QString error;
    QVERIFY2(writer.Open(path, TAudioFormat::Wav, 22050, &error), qPrintable(error));
    const std::vector<qint16> samples(2205, 1000);
    QVERIFY2(writer.Write(samples.data(), qsizetype(samples.size()), &error), qPrintable(error));
    QVERIFY2(writer.Commit(&error), qPrintable(error));
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QStringList expected = users + QStringList{"talk.wav"};
    expected.sort();
    QCOMPARE(names, expected);
}

void TestExport::interruptedExportLeavesNoTemporaryFile_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    // Nothing can clean up at SIGKILL: the next export into the folder does.
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TestExport::interruptedExportLeavesNoTemporaryFile() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("long.txt"));
    QVERIFY(WriteBytes(input, (kText + QStringLiteral("\r\n\r\n")).toUtf8().repeated(300)));
    const QString out = dir.filePath(QStringLiteral("book.wav"));
    QVERIFY(WriteBytes(out, "the old recording"));
    const auto before = FolderFiles(dir.path());

    QProcess lectavo;
    lectavo.start(ProgramPath("lectavo"), {QStringLiteral("--subtitles"), QStringLiteral("srt"),
                                           QStringLiteral("--export"), out, input});
    QVERIFY(lectavo.waitForStarted());
    // Under way: its hidden temporary file has grown past its header.
    const auto writing = [&] {
        for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.fileName().startsWith(u".book.wav.") && f.size() > 100000)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(writing(), 30000);
    QCOMPARE(::kill(pid_t(lectavo.processId()), signal), 0);
    QVERIFY(lectavo.waitForFinished(10000));
    const bool failed = lectavo.exitStatus() == QProcess::CrashExit || lectavo.exitCode() != 0;
    QVERIFY2(failed, qPrintable(QString::number(lectavo.exitCode())));
    if (signal != SIGKILL) {
        QCOMPARE(lectavo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lectavo.exitCode(), 128 + signal);
        QCOMPARE(FolderFiles(dir.path()), before);
    } else {
        QCOMPARE(FolderFiles(dir.path()).size(), before.size() + 1); // the left-over
        // The next export into the folder, of another name, clears it.
        const QString small = dir.filePath(QStringLiteral("short.txt"));
        QVERIFY(WriteBytes(small, "Short."));
        QProcess next;
        next.start(ProgramPath("lectavo"),
                   {QStringLiteral("--export"), dir.filePath(QStringLiteral("short.ogg")), small});
        QVERIFY(next.waitForFinished(60000));
        QCOMPARE(next.exitCode(), 0);
        const auto after = FolderFiles(dir.path());
        QCOMPARE(after.keys(), (QStringList{"book.wav", "long.txt", "short.ogg", "short.txt"}));
        QCOMPARE(after.value(QStringLiteral("book.wav")), before.value(QStringLiteral("book.wav")));
    }
}

void TestExport::longestOutputNameExports() {
    // A name of 250 characters is legal (a folder takes 255 bytes); its temporary names, and the
    // subtitles' beside it, must fit too.
    QTemporaryDir dir;
    const QString out = dir.filePath(QString(246, u'a') + QStringLiteral(".wav"));
    TExportRequest request;
    request.Text = kText;
    request.OutputPath = out;
    request.Subtitles = TSubtitleFormat::Srt;
    TExportResult result;
    QVERIFY(RunOffThread([&] { result = RunExport(request); }));
    QVERIFY2(result.Ok, qPrintable(result.Error));
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QCOMPARE(names, (QStringList{QString(246, u'a') + QStringLiteral(".srt"),
                                 QString(246, u'a') + QStringLiteral(".wav")}));
    QVERIFY(ReadSound(out).Seconds() > 3);
}

void TestExport::smallWavStaysPlainRiffWave() {
    // A WAV file below 4 GiB stays a plain RIFF WAVE file: the 44-byte header with exact sizes,
    // then the sound.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.wav"));
    TAudioFileWriter writer;
    QString error;
    QVERIFY2(writer.Open(path, TAudioFormat::Wav, 22050, &error), qPrintable(error));
    std::vector<qint16> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(8000 * std::sin(double(i) * 0.05));
    QVERIFY2(writer.Write(samples.data(), qsizetype(samples.size()), &error), qPrintable(error));
    QVERIFY2(writer.Commit(&error), qPrintable(error));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto le32 = [&](qsizetype at) {
        return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
               quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
    };
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    QCOMPARE(le32(4), quint32(bytes.size() - 8));
    QCOMPARE(bytes.mid(8, 4), QByteArray("WAVE"));
    QCOMPARE(bytes.mid(12, 4), QByteArray("fmt "));
    QCOMPARE(le32(16), quint32(16));
    const qsizetype data = bytes.indexOf("data");
    QCOMPARE(data, qsizetype(36));
    QCOMPARE(le32(data + 4), quint32(samples.size() * 2));
    QCOMPARE(bytes.size(), data + 8 + qsizetype(samples.size() * 2));
    SF_INFO info{};
    SNDFILE *sf = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    QVERIFY(sf);
    sf_close(sf);
    QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QCOMPARE(info.frames, sf_count_t(samples.size()));
    QCOMPARE(ReadSound(path).Samples, std::vector<short>(samples.begin(), samples.end()));
}

void TestExport::wavPastRiffSizesNeedsRf64_data() {
    QTest::addColumn<qint64>("dataBytes");
    QTest::addColumn<bool>("rf64");
    const qint64 riffMax = 0xFFFFFFFFll; // the largest size a RIFF header can say
    QTest::newRow("empty") << qint64(0) << false;
    QTest::newRow("an hour") << qint64(3600) * 22050 * 2 << false;
    QTest::newRow("largest RIFF") << riffMax - 36 << false;
    QTest::newRow("one byte more") << riffMax - 35 << true;
    QTest::newRow("4 GiB") << (qint64(4) << 30) << true;
    QTest::newRow("36 hours") << qint64(36) * 3600 * 22050 * 2 << true;
}

void TestExport::wavPastRiffSizesNeedsRf64() {
    QFETCH(qint64, dataBytes);
    QFETCH(bool, rf64);
    QCOMPARE(WavNeedsRf64(dataBytes), rf64);
}

void TestExport::wavConvertedToRf64KeepsEverySample() {
    // What Commit does to a WAV file past 4 GiB, on a small one: every reader then finds an
    // RF64 file with all of the sound and its 64-bit sizes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.wav"));
    TAudioFileWriter writer;
    QString error;
    QVERIFY2(writer.Open(path, TAudioFormat::Wav, 22050, &error), qPrintable(error));
    // More than the converter moves at once, and not a multiple of it.
    std::vector<qint16> samples(3 * 1024 * 1024 + 777);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16((i * 7919) & 0x7FFF);
    QVERIFY2(writer.Write(samples.data(), qsizetype(samples.size()), &error), qPrintable(error));
    QVERIFY2(writer.Commit(&error), qPrintable(error));

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    QVERIFY(fd >= 0);
    const int converted = ConvertWavToRf64(fd, qint64(samples.size()));
    ::close(fd);
    QCOMPARE(converted, 0);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), 80 + qint64(samples.size()) * 2);
    QCOMPARE(f.read(4), QByteArray("RF64"));
    f.close();
    SF_INFO info{};
    SNDFILE *sf = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    QVERIFY2(sf, sf_strerror(nullptr));
    sf_close(sf);
    QCOMPARE(info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    QCOMPARE(info.frames, sf_count_t(samples.size()));
    QCOMPARE(info.samplerate, 22050);
    QVERIFY(ReadSound(path).Samples == std::vector<short>(samples.begin(), samples.end()));

    // A file of another layout (here the converted one) is refused and left as it was.
    const int again = ::open(QFile::encodeName(path).constData(), O_RDWR);
    QCOMPARE(ConvertWavToRf64(again, qint64(samples.size())), EINVAL);
    ::close(again);
    QCOMPARE(QFileInfo(path).size(), 80 + qint64(samples.size()) * 2);
}

void TestExport::twoWritersOfOneFileKeepEachOthersTemporaryFile() {
    // Two running copies saving the same file: the second must not take the first one's
    // temporary file for a left-over; each finishes whole, the last one's file stays.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.wav"));
    const std::vector<qint16> samples(2205, 1000);
    QString error;
    TAudioFileWriter first;
    QVERIFY2(first.Open(path, TAudioFormat::Wav, 22050, &error), qPrintable(error));
    TAudioFileWriter second;
    QVERIFY2(second.Open(path, TAudioFormat::Wav, 22050, &error), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QVERIFY2(first.Write(samples.data(), qsizetype(samples.size()), &error), qPrintable(error));
    QVERIFY2(first.Commit(&error), qPrintable(error));
    QVERIFY2(second.Write(samples.data(), 100, &error), qPrintable(error));
    QVERIFY2(second.Commit(&error), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"talk.wav"});
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    QVERIFY(f);
    sf_close(f);
    QCOMPARE(info.frames, sf_count_t(100));
}

void TestExport::unwritableFolder_data() {
    QTest::addColumn<QString>("folder"); // under the temporary folder
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing/deeper"
                             << "does not exist";
    QTest::newRow("a file, not a folder") << "plain-file"
                                          << "does not exist";
    QTest::newRow("read-only") << "read-only"
                               << "not writable";
}

void TestExport::unwritableFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("plain-file")), QByteArray()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("read-only")));
    QFile::setPermissions(dir.filePath(QStringLiteral("read-only")),
                          QFile::ReadOwner | QFile::ExeOwner);
    if (folder == QLatin1String("read-only") &&
        ::access(qPrintable(dir.filePath(folder)), W_OK) == 0)
        QSKIP("this user may write in a read-only folder (root)");
    const QString out = dir.filePath(folder + QStringLiteral("/talk.wav"));

    TExportRequest request;
    request.Text = kText;
    request.OutputPath = out;
    request.Subtitles = TSubtitleFormat::Srt;
    TExportResult result;
    QVERIFY(RunOffThread([&] { result = RunExport(request); }));
    QVERIFY(!result.Ok);
    QVERIFY2(result.Error.contains(message), qPrintable(result.Error));

    // The command line says so and fails.
    const QString input = dir.filePath(QStringLiteral("text.txt"));
    QVERIFY(WriteBytes(input, kText.toUtf8()));
    QProcess lectavo;
    lectavo.start(ProgramPath("lectavo"), {QStringLiteral("--export"), out, input});
    QVERIFY(lectavo.waitForFinished(60000));
    QCOMPARE(lectavo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lectavo.exitCode(), 1);
    QVERIFY2(QString::fromLocal8Bit(lectavo.readAllStandardError()).contains(message),
             qPrintable(QString::fromLocal8Bit(lectavo.readAllStandardError())));
    QFile::setPermissions(dir.filePath(QStringLiteral("read-only")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!QFile::exists(out));
}

// The speech program ends in the middle of the export (made to abort by a word of the text):
// the export fails with a message, the old file stays as it was, and no temporary file is
// left; the command line says so on standard error and exits with 1.
void TestExport::engineEndingFailsTheExport() {
    const QByteArray abortWord = "Zebrafinchcrash";
    qputenv("LECTAVO_SPEECH_HELPER_ABORT_ON", abortWord);
    const auto unset = qScopeGuard([] { qunsetenv("LECTAVO_SPEECH_HELPER_ABORT_ON"); });
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("talk.wav"));
    QVERIFY(WriteBytes(out, "the old recording"));
    const auto before = FolderFiles(dir.path());
    const QString text = QStringLiteral("First sentence here. Then the ") +
                         QString::fromLatin1(abortWord) + QStringLiteral(" one. And a third.");
    const QString message = QStringLiteral("The speech engine stopped unexpectedly");

    TExportRequest request;
    request.Text = text;
    request.OutputPath = out;
    TExportResult result;
    QVERIFY(RunOffThread([&] { result = RunExport(request); }));
    QVERIFY(!result.Ok);
    QVERIFY2(result.Error.contains(message), qPrintable(result.Error));
    QCOMPARE(FolderFiles(dir.path()), before);

    QProcess lectavo;
    lectavo.setProcessChannelMode(QProcess::SeparateChannels);
    lectavo.start(ProgramPath("lectavo"), {QStringLiteral("--export"), out, QStringLiteral("-")});
    lectavo.write(text.toUtf8());
    lectavo.closeWriteChannel();
    QVERIFY(lectavo.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(lectavo.readAllStandardError());
    QCOMPARE(lectavo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lectavo.exitCode(), 1);
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QCOMPARE(FolderFiles(dir.path()), before);
}

// A Word file given as a text document: its bytes become Windows-1252 characters, NULs and
// controls among them, which espeak-ng 1.51 may fault on. The export program never crashes: it
// writes the file, or fails with the message.
void TestExport::wordFileNeverEndsTheExportProgram() {
    QTemporaryDir dir;
    QByteArray bytes = Bytes("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00");
    bytes += "[Content_Types].xml<w:document><w:body><w:p><w:r><w:t>Hello world.</w:t>";
    QRandomGenerator random(6);
    for (int i = 0; i < 20000; ++i)
        bytes.append(char(random.bounded(256)));
    bytes += "\xe0\xa9\xab word/document.xml";
    // Read as a Word document it is refused as damaged, with a clear message.
    const QString book = dir.filePath(QStringLiteral("book.docx"));
    QVERIFY(WriteBytes(book, bytes));
    const QString out = dir.filePath(QStringLiteral("x.wav"));
    {
        QProcess lectavo;
        lectavo.start(ProgramPath("lectavo"), {QStringLiteral("--export"), out, book});
        QVERIFY(lectavo.waitForFinished(120000));
        const QString errors = QString::fromLocal8Bit(lectavo.readAllStandardError());
        QCOMPARE(lectavo.exitCode(), 1);
        QVERIFY2(errors.contains(QStringLiteral("Cannot open book.docx as DOCX")),
                 qPrintable(errors));
        QVERIFY(!QFile::exists(out));
    }
    // Its bytes without the archive's signature are text, and its garbage goes to the engine.
    const QString text = dir.filePath(QStringLiteral("book.txt"));
    QVERIFY(WriteBytes(text, bytes.mid(4)));
    for (int run = 0; run < 3; ++run) {
        QProcess lectavo;
        lectavo.start(ProgramPath("lectavo"), {QStringLiteral("--export"), out, text});
        QVERIFY(lectavo.waitForFinished(120000));
        const QString errors = QString::fromLocal8Bit(lectavo.readAllStandardError());
        QCOMPARE(lectavo.exitStatus(), QProcess::NormalExit);
        if (lectavo.exitCode() == 0)
            QVERIFY(ReadSound(out).Seconds() > 10);
        else
            QVERIFY2(lectavo.exitCode() == 1 &&
                         errors.contains(QStringLiteral("The speech engine stopped unexpectedly")),
                     qPrintable(errors));
    }
}

// The command line reads the documents the window opens: the text of a Word document and of
// every chapter of a book is spoken, in order, as the subtitles show.
void TestExport::documentsAreReadWhole() {
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("letter.docx"));
    QVERIFY(WriteBytes(docx, lectavo::testing::MakeDocx(QStringLiteral(
                                 "<w:p><w:r><w:t>Dear reader.</w:t></w:r></w:p>"
                                 "<w:p><w:r><w:t>Kind regards.</w:t></w:r></w:p>"))));
    const QString epub = dir.filePath(QStringLiteral("book.epub"));
    QVERIFY(WriteBytes(
        epub, lectavo::testing::MakeEpub(
                  {{QStringLiteral("OEBPS/content.opf"),
                    lectavo::testing::EpubPackage(
                        QStringLiteral("<dc:title>B</dc:title>"),
                        QStringLiteral("<item id=\"a\" href=\"a.xhtml\" "
                                       "media-type=\"application/xhtml+xml\"/><item id=\"b\" "
                                       "href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>"),
                        QStringLiteral("<itemref idref=\"a\"/><itemref idref=\"b\"/>"))},
                   {QStringLiteral("OEBPS/a.xhtml"),
                    lectavo::testing::Xhtml(QStringLiteral("<p>First chapter.</p>"))},
                   {QStringLiteral("OEBPS/b.xhtml"),
                    lectavo::testing::Xhtml(QStringLiteral("<p>Second chapter.</p>"))}})));
    const std::pair<QString, QStringList> cases[] = {
        {docx, {QStringLiteral("Dear reader."), QStringLiteral("Kind regards.")}},
        {epub, {QStringLiteral("First chapter."), QStringLiteral("Second chapter.")}}};
    for (const auto &[input, sentences] : cases) {
        const QString out = dir.filePath(QStringLiteral("out.wav"));
        QProcess lectavo;
        lectavo.start(ProgramPath("lectavo"),
                      {QStringLiteral("--export"), out, QStringLiteral("--subtitles"),
                       QStringLiteral("srt"), input});
        QVERIFY(lectavo.waitForFinished(120000));
        QVERIFY2(lectavo.exitCode() == 0, lectavo.readAllStandardError().constData());
        QFile srt(dir.filePath(QStringLiteral("out.srt")));
        QVERIFY(srt.open(QIODevice::ReadOnly));
        const QString subtitles = QString::fromUtf8(srt.readAll());
        QVERIFY2(subtitles.indexOf(sentences[0]) >= 0 &&
                     subtitles.indexOf(sentences[1]) > subtitles.indexOf(sentences[0]),
                 qPrintable(subtitles));
    }
}

void TestExport::parseArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("output"); // or a piece of the error message
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("voice");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("subtitles");

    const auto S = [](const char *joined) { return QString::fromUtf8(joined).split(u' '); };
    QTest::newRow("least") << S("--export a.wav in.txt") << true << "a.wav"
                           << "in.txt"
                           << "" << 0 << int(TSubtitleFormat::None);
    QTest::newRow("everything") << S("--voice Nora --speed 200 --subtitles LRC --export out.MP3 -")
                                << true << "out.MP3"
                                << "-"
                                << "Nora" << 200 << int(TSubtitleFormat::Lrc);
    QTest::newRow("with =") << S("--export=o.opus --voice=en-us+f3 --subtitles=vtt x") << true
                            << "o.opus"
                            << "x"
                            << "en-us+f3" << 0 << int(TSubtitleFormat::WebVtt);
    QTest::newRow("-- ends options") << S("--export o.flac -- --odd-name") << true << "o.flac"
                                     << "--odd-name"
                                     << "" << 0 << int(TSubtitleFormat::None);
    QTest::newRow("help wins, also as a value") << S("--export --help") << true << ""
                                                << ""
                                                << "" << 0 << int(TSubtitleFormat::None);
    QTest::newRow("unknown format") << S("--export o.aiff x") << false << "Unknown audio format"
                                    << ""
                                    << "" << 0 << 0;
    QTest::newRow("no extension") << S("--export out x") << false << "Unknown audio format"
                                  << ""
                                  << "" << 0 << 0;
    QTest::newRow("speed too low") << S("--export o.wav --speed 79 x") << false << "--speed"
                                   << ""
                                   << "" << 0 << 0;
    QTest::newRow("speed not a number") << S("--export o.wav --speed fast x") << false << "--speed"
                                        << ""
                                        << "" << 0 << 0;
    QTest::newRow("bad subtitles")
        << S("--export o.wav --subtitles ass x") << false << "--subtitles"
        << ""
        << "" << 0 << 0;
    QTest::newRow("no input") << S("--export o.wav") << false << "missing"
                              << ""
                              << "" << 0 << 0;
    QTest::newRow("two inputs") << S("--export o.wav a b") << false << "one text"
                                << ""
                                << "" << 0 << 0;
    QTest::newRow("value missing") << S("a --export") << false << "needs a value"
                                   << ""
                                   << "" << 0 << 0;
    QTest::newRow("unknown option") << S("--export o.wav --loud x") << false << "Unknown option"
                                    << ""
                                    << "" << 0 << 0;
    QTest::newRow("list with more") << S("--list-voices x") << false << "on its own"
                                    << ""
                                    << "" << 0 << 0;
}

void TestExport::parseArguments() {
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(QString, output);
    QFETCH(QString, input);
    QFETCH(QString, voice);
    QFETCH(int, speed);
    QFETCH(int, subtitles);
    TExportCommand command;
    QString error;
    QCOMPARE(ParseExportArguments(args, command, &error), ok);
    QVERIFY(IsExportCommandLine(args));
    if (!ok) {
        QVERIFY2(error.contains(output), qPrintable(error));
        return;
    }
    if (args.contains(QStringLiteral("--help"))) {
        QCOMPARE(command.Action, TExportCommand::Action::Help);
        return;
    }
    QCOMPARE(command.Action, TExportCommand::Action::Export);
    QCOMPARE(command.Output, output);
    QCOMPARE(command.Input, input);
    QCOMPARE(command.Voice, voice);
    QCOMPARE(command.Speed, speed);
    QCOMPARE(int(command.Subtitles), subtitles);
    // A window start is never taken for an export.
    QVERIFY(!IsExportCommandLine({QStringLiteral("/FILE=--export"), QStringLiteral("a.txt")}));
    QVERIFY(!IsExportCommandLine({QStringLiteral("--"), QStringLiteral("--export")}));
}

// The launcher tells an export command line from its argv without Qt, by the rule the export
// program applies to the arguments Qt read: both agree on every list.
void TestExport::exportSwitchOfBytesAndText_data() {
    QTest::addColumn<QList<QByteArray>>("argv");
    QTest::addColumn<bool>("exports");
    QTest::newRow("nothing") << QList<QByteArray>{} << false;
    QTest::newRow("--export") << QList<QByteArray>{"--export", "a.wav", "-"} << true;
    QTest::newRow("--export=") << QList<QByteArray>{"--export=a.wav", "b.txt"} << true;
    QTest::newRow("--list-voices late") << QList<QByteArray>{"/CLIP", "--list-voices"} << true;
    QTest::newRow("after --") << QList<QByteArray>{"--", "--export"} << false;
    QTest::newRow("as a value") << QList<QByteArray>{"/FILE=--export", "a.txt"} << false;
    QTest::newRow("longer name") << QList<QByteArray>{"--exports"} << false;
    QTest::newRow("letter case") << QList<QByteArray>{"--EXPORT"} << false;
    QTest::newRow("not UTF-8 after") << QList<QByteArray>{"--export=\xff\xfe"} << true;
    QTest::newRow("not UTF-8 before") << QList<QByteArray>{"\xff--export"} << false;
}

void TestExport::exportSwitchOfBytesAndText() {
    QFETCH(QList<QByteArray>, argv);
    QFETCH(bool, exports);
    std::vector<const char *> bytes;
    QStringList text;
    for (const QByteArray &arg : argv) {
        bytes.push_back(arg.constData());
        text << QString::fromLocal8Bit(arg);
    }
    QCOMPARE(IsExportCommandLine(bytes), exports);
    QCOMPARE(IsExportCommandLine(text), exports);
}

void TestExport::commandLineFliteVoice() {
    // --voice takes a flite voice by its engine name: the file is its speech at the export's
    // rate, each subtitle cue starting where its first word is spoken; an unknown flite voice
    // and an unknown engine are errors that say so, and leave no file.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("flite.wav"));
    QProcess run;
    run.start(ProgramPath("lectavo"), {QStringLiteral("--export"), out, QStringLiteral("--voice"),
                                       QStringLiteral("flite:slt"), QStringLiteral("--subtitles"),
                                       QStringLiteral("srt"), QStringLiteral("-")});
    run.write("Spoken by flite. A second sentence here.\n");
    run.closeWriteChannel();
    QVERIFY(run.waitForFinished(60000));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    const Sound sound = ReadSound(out);
    QCOMPARE(sound.Rate, 22050);
    QVERIFY(sound.Seconds() > 2.0);
    const int peak = std::abs(
        *std::max_element(sound.Samples.begin(), sound.Samples.end(),
                          [](short a, short b) { return std::abs(int(a)) < std::abs(int(b)); }));
    QVERIFY(peak > 3000);
    QFile srt(dir.filePath(QStringLiteral("flite.srt")));
    QVERIFY(srt.open(QIODevice::ReadOnly));
    QString problem;
    const auto cues =
        ParseSubtitles(TSubtitleFormat::Srt, QString::fromUtf8(srt.readAll()), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(int(cues.size()), 2);
    QCOMPARE(cues[1].Text, QStringLiteral("A second sentence here."));

    const QList<std::pair<QString, QString>> wrong = {
        {QStringLiteral("flite:nosuch"), QStringLiteral("no voice named \"flite:nosuch\"")},
        {QStringLiteral("nosuch:slt"), QStringLiteral("\"nosuch:slt\" names no speech engine")},
        // Whether or not the service is there: its sound never reaches Lectavo.
        {QStringLiteral("speechd:espeak-ng/English (America)"),
         QStringLiteral("speech-dispatcher plays its sound itself, so it cannot be written to a "
                        "file")}};
    for (const auto &[voice, message] : wrong) {
        QProcess bad;
        bad.start(ProgramPath("lectavo"),
                  {QStringLiteral("--export"), dir.filePath(QStringLiteral("bad.wav")),
                   QStringLiteral("--voice"), voice, QStringLiteral("-")});
        bad.closeWriteChannel();
        QVERIFY(bad.waitForFinished(60000));
        QCOMPARE(bad.exitCode(), 1);
        const QString error = QString::fromLocal8Bit(bad.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bad.wav"))));
    }
}

void TestExport::commandLineInAPipe() {
    // From a script with no display: text on standard input through a shell pipe, a catalogue
    // voice by its screen name, subtitles beside the file, nothing on standard error (it is not
    // a terminal).
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("piped.mp3"));
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("printf 'First line here.\\nSecond one.\\n' | \"$0\" --export "
                                "\"$1\" --voice sam --subtitles vtt -"),
                 ProgramPath("lectavo"), out});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.exitCode(), 0);
    const Sound sound = ReadSound(out);
    QCOMPARE(sound.Rate, 22050);
    QVERIFY(sound.Seconds() > 1.0);
    QFile vtt(dir.filePath(QStringLiteral("piped.vtt")));
    QVERIFY(vtt.open(QIODevice::ReadOnly));
    QString problem;
    const auto cues =
        ParseSubtitles(TSubtitleFormat::WebVtt, QString::fromUtf8(vtt.readAll()), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(int(cues.size()), 2);
    QCOMPARE(cues[1].Text, QStringLiteral("Second one."));

    // --list-voices names the catalogue's voices and the engine's.
    QProcess list;
    list.setProcessEnvironment(env);
    list.start(ProgramPath("lectavo"), {QStringLiteral("--list-voices")});
    QVERIFY(list.waitForFinished(60000));
    QCOMPARE(list.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n');
    QVERIFY(lines.contains(QStringLiteral("Sam\tEnglish (en-us)")));
    // Every engine's voices, by the name --voice takes, espeak-ng's first.
    const qsizetype espeak = lines.indexOf(QStringLiteral("en-us\tespeak-ng voice"));
    const qsizetype flite = lines.indexOf(QStringLiteral("flite:slt\tflite voice"));
    QVERIFY2(espeak >= 0 && flite > espeak, qPrintable(lines.join(u'\n')));
    for (const char *voice : {"flite:rms", "flite:awb", "flite:kal16", "flite:kal"})
        QVERIFY(lines.contains(QLatin1String(voice) + QStringLiteral("\tflite voice")));

    // An unknown voice is an error with its own message.
    QProcess bad;
    bad.setProcessEnvironment(env);
    bad.start(ProgramPath("lectavo"),
              {QStringLiteral("--export"), dir.filePath(QStringLiteral("x.wav")),
               QStringLiteral("--voice"), QStringLiteral("Nobody"), QStringLiteral("-")});
    bad.closeWriteChannel();
    QVERIFY(bad.waitForFinished(60000));
    QCOMPARE(bad.exitCode(), 1);
    QVERIFY(QString::fromLocal8Bit(bad.readAllStandardError())
                .contains(QStringLiteral("no voice named")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.wav"))));
}

void TestExport::commandLineFailures_data() {
    // A shell command run in a folder holding text.txt and talk.mp3 (an older file); $0 is the
    // program.
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("the disk refuses more, midway")
        << "trap '' XFSZ; ulimit -f 40; exec \"$0\" --export talk.mp3 text.txt" << 1
        << "Could not write";
    QTest::newRow("the subtitles would replace the text")
        << "exec \"$0\" --export text.wav --subtitles srt text.srt" << 1 << "written over the text";
    QTest::newRow("unknown format")
        << "exec \"$0\" --export talk.aiff text.txt" << 2 << "Unknown audio format";
    QTest::newRow("no text") << "exec \"$0\" --export talk.wav missing.txt" << 1
                             << "cannot read missing.txt";
    // Nothing to speak makes no file, not even an empty or silent one.
    QTest::newRow("empty standard input")
        << "printf '' | \"$0\" --export e.mp3 -" << 1 << "There is nothing to read";
    QTest::newRow("only blanks and line breaks")
        << "printf ' \\t\\r\\n\\n  \\n' | \"$0\" --export e.wav -" << 1
        << "There is nothing to read";
    QTest::newRow("only characters the voice never speaks")
        << "printf '<>{}\\n<<>>' | \"$0\" --export e.ogg -" << 1 << "There is nothing to read";
    QTest::newRow("nothing to read over an older file")
        << "printf '\\n' | \"$0\" --export talk.mp3 -" << 1 << "There is nothing to read";
}

void TestExport::commandLineFailures() {
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString text;
    for (int i = 0; i < 20; ++i)
        text += kText + QStringLiteral("\n");
    for (const char *name : {"text.txt", "text.srt"})
        QVERIFY(WriteBytes(dir.filePath(QLatin1String(name)), text.toUtf8()));
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("talk.mp3")), "old"));
    const auto before = FolderFiles(dir.path());
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, ProgramPath("lectavo")});
    QVERIFY(shell.waitForFinished(60000));
    const QString error = QString::fromLocal8Bit(shell.readAllStandardError());
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QCOMPARE(shell.exitCode(), exitCode);
    QVERIFY2(error.contains(message), qPrintable(error));
    // Nothing new in the folder, and the files there are as they were.
    QCOMPARE(FolderFiles(dir.path()), before);
}

QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
