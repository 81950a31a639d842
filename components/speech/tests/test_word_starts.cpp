// SPDX-License-Identifier: GPL-3.0-or-later
// Every spoken word gets a start: TWordStartEstimator on tables of espeak-ng's events (the words
// espeak-ng joins into another word's event placed at a phoneme of that word's sound, the
// reported words untouched, exact UTF-16 positions), espeak-ng's word events through the
// engine's feed (TEspeakWordFeed), and the real espeak-ng engine reporting every word of real
// passages in order.

#include "components/speech/EspeakEngine.h"
#include "components/speech/EspeakWords.h"
#include "components/speech/WordStarts.h"
#include "testsupport/SpeechTestUtil.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <iterator>

#include <condition_variable>
#include <mutex>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// One event fed to the estimator: W word (index, sample), P consonant, G glide, V vowel, S silence
// (a pause phoneme), N the event of the word after the last reported one, E clause end, F the
// text's end.
struct Step {
    char Kind;
    qint64 Sample;
    qsizetype Index = 0;
};

using Steps = QList<Step>;
using Starts = QList<TWordStart>;

Step W(qsizetype index, qint64 sample) {
    return {'W', sample, index};
}
Steps P(std::initializer_list<qint64> samples) {
    Steps out;
    for (qint64 s : samples)
        out.append({'P', s});
    return out;
}
Step P(qint64 sample) {
    return {'P', sample};
}
Step V(qint64 sample) {
    return {'V', sample};
}
Step G(qint64 sample) {
    return {'G', sample};
}
Step N(qint64 sample) {
    return {'N', sample};
}
Step S(qint64 sample) {
    return {'S', sample};
}
Step E(qint64 sample) {
    return {'E', sample};
}
Step F(qint64 sample) {
    return {'F', sample};
}
TWordStart Heard(qsizetype index, qint64 sample) {
    return {index, sample, false};
}
TWordStart Estimated(qsizetype index, qint64 sample) {
    return {index, sample, true};
}

// Collects what the engine reports for one text.
class RecordingSink final : public SpeechSink {
public:
    bool Audio(const qint16 *, qsizetype count) override {
        std::lock_guard lock(m_mutex);
        m_samples += count;
        return true;
    }
    qsizetype Space() const override { return 1 << 20; }
    void Word(qsizetype textIndex, qint64 sample) override {
        std::lock_guard lock(m_mutex);
        m_words.append({textIndex, sample < 0 ? m_samples : sample});
    }
    void Finished() override {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_done.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, std::chrono::seconds(20), [this] { return m_finished; });
    }
    QList<std::pair<qsizetype, qint64>> Words() const {
        std::lock_guard lock(m_mutex);
        return m_words;
    }
    qint64 Samples() const {
        std::lock_guard lock(m_mutex);
        return m_samples;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    QList<std::pair<qsizetype, qint64>> m_words;
    qint64 m_samples = 0;
    bool m_finished = false;
};

// The start of the run of non-blank characters holding i, as the speech pipeline reports it.
qsizetype RunStart(const QString &text, qsizetype i) {
    while (i > 0 && !text.at(i - 1).isSpace())
        --i;
    return i;
}

const QString kMarley = QStringLiteral(
    "Old Marley was as dead as a door-nail. Mind! I don't mean to say that I know, of my own "
    "knowledge, what there is particularly dead about a door-nail.");

} // namespace

// One espeak-ng word event: 1-based code point position, length, sample.
struct WordEvent {
    int Position;
    int Length;
    qint64 Sample;
};
using WordEvents = QList<WordEvent>;

Q_DECLARE_METATYPE(WordEvents)
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Starts)

namespace QTest {
template <> char *toString(const TWordStart &s) {
    return qstrdup(QByteArray("(" + QByteArray::number(s.TextIndex) + ", " +
                              QByteArray::number(s.Sample) + (s.Estimated ? ", estimated)" : ")"))
                       .constData());
}
} // namespace QTest

class TestWordStarts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The estimator fed espeak-ng's events (samples as espeak-ng 1.51 gave them where a row
    // names a phrase) gives these starts, in this order.
    void estimates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<Starts>("starts");

        QTest::newRow("every word reported: as given, also inside a run")
            << QStringLiteral("\u201cHello,\u201d she said.")
            << (Steps{W(1, 0)} << P({0, 900, 2000}) << W(10, 4100) << P({4200, 5000}) << W(14, 6000)
                               << P({6100}) << E(9000) << F(12000))
            << Starts{Heard(1, 0), Heard(10, 4100), Heard(14, 6000)};
        // "of the door": one event for "of the", its phonemes 0 v D @.
        QTest::newRow("of the: at its first phoneme")
            << QStringLiteral("of the door")
            << (Steps{W(0, 0)} << P({0, 1408, 2752, 3840}) << W(7, 5120) << P({5120, 7040})
                               << S(13028) << E(19665) << F(19665))
            << Starts{Heard(0, 0), Estimated(3, 2752), Heard(7, 5120)};
        // "might have": m aI t h a# v.
        QTest::newRow("might have: by letters, 5 to 4")
            << QStringLiteral("I might have been")
            << (Steps{W(0, 0)} << P({0}) << W(2, 2561) << P({2759, 4039, 6618, 7616, 8736, 10528})
                               << W(13, 11940) << P({12645, 13349, 15461}) << S(16000) << E(20000)
                               << F(20000))
            << Starts{Heard(0, 0), Heard(2, 2561), Estimated(8, 7616), Heard(13, 11940)};
        QTest::newRow("two words joined to one, each at least a phoneme")
            << QStringLiteral("a b c d") << (Steps{W(0, 0)} << P({0, 10, 20}) << W(6, 30) << F(40))
            << Starts{Heard(0, 0), Estimated(2, 10), Estimated(4, 20), Heard(6, 30)};
        // "from the sky": f r V m D @; by letters "the" would start at m.
        QTest::newRow("from the: where its syllable begins")
            << QStringLiteral("from the sky")
            << (Steps{W(0, 0), P(264), P(1933), V(3085), P(3661), P(5261), V(6285), W(9, 7738),
                      F(9000)})
            << Starts{Heard(0, 0), Estimated(5, 5261), Heard(9, 7738)};
        // m aI t | h a# v: "might" ends in three consonant letters, "have" starts with one.
        QTest::newRow("might have: one consonant each side")
            << QStringLiteral("might have been")
            << (Steps{W(0, 2561), P(2759), V(4039), P(6618), P(7616), V(8736), P(10528),
                      W(11, 11940), F(13000)})
            << Starts{Heard(0, 2561), Estimated(6, 7616), Heard(11, 11940)};
        // i: tS | @ v: "of" starts with its vowel.
        QTest::newRow("each of: at the vowel")
            << QStringLiteral("each of us")
            << (Steps{W(0, 0), V(0), P(3000), V(5000), P(6000), W(8, 7000), F(8000)})
            << Starts{Heard(0, 0), Estimated(5, 5000), Heard(8, 7000)};
        // espeak-ng's event for "of", given at a position inside "most": "of" starts there.
        QTest::newRow("the next word's event given inside the word before")
            << QStringLiteral("most of them")
            << (Steps{W(0, 0), P(0), V(1920), P(4228), P(6097), N(6979), V(6979), P(8515),
                      W(8, 10008), F(12000)})
            << Starts{Heard(0, 0), Estimated(5, 6979), Heard(8, 10008)};
        // a# t | w 0 n s: "once" is spelt with a vowel first, said with w first.
        QTest::newRow("at once: at the glide")
            << QStringLiteral("at once.")
            << (Steps{W(0, 0), V(0), P(1500), G(2500), V(3500), P(4500), P(5500), E(7000), F(9000)})
            << Starts{Heard(0, 0), Estimated(3, 2500)};
        // h a# v | b I n: the "e" of "have" is silent, its "v" goes with it.
        QTest::newRow("have been: a silent e")
            << QStringLiteral("have been here")
            << (Steps{W(0, 0), P(0), V(100), P(200), P(300), V(400), P(500), W(10, 600), F(700)})
            << Starts{Heard(0, 0), Estimated(5, 300), Heard(10, 600)};
        // espeak-ng's event for the "-" of a list item, none for the word after it.
        QTest::newRow("a reported run without letters keeps no phoneme")
            << QStringLiteral("- Menu items")
            << (Steps{W(0, 0), P(100), V(200), P(300), G(400), V(500), W(7, 600), F(700)})
            << Starts{Heard(0, 0), Estimated(2, 100), Heard(7, 600)};
        QTest::newRow("a number: by letters alone")
            << QStringLiteral("of 42 cats")
            << (Steps{W(0, 0), V(0), P(100), P(200), V(300), P(400), V(500), W(6, 600), F(700)})
            << Starts{Heard(0, 0), Estimated(3, 300), Heard(6, 600)};
        QTest::newRow("no phoneme events: the span by letters")
            << QStringLiteral("of the door") << Steps{W(0, 0), W(7, 5000), F(9000)}
            << Starts{Heard(0, 0), Estimated(3, 2000), Heard(7, 5000)};
        QTest::newRow("too few phonemes: the sound up to its pause")
            << QStringLiteral("of the, next")
            << (Steps{W(0, 0)} << P({0}) << S(1000) << E(2000) << W(8, 3000) << F(4000))
            << Starts{Heard(0, 0), Estimated(3, 400), Heard(8, 3000)};
        QTest::newRow("a pause inside the words ends nothing")
            << QStringLiteral("of the door")
            << (Steps{W(0, 0)} << P({0, 100}) << S(200) << P({300, 400}) << W(7, 600) << F(700))
            << Starts{Heard(0, 0), Estimated(3, 300), Heard(7, 600)};
        QTest::newRow("phonemes after the clause's end belong to no word")
            << QStringLiteral("in the. Next")
            << (Steps{W(0, 0)} << P({0, 100, 200, 300}) << E(400) << P({500, 600}) << W(8, 700)
                               << F(800))
            << Starts{Heard(0, 0), Estimated(3, 200), Heard(8, 700)};
        QTest::newRow("words after the last event, at the text's end")
            << QStringLiteral("tell of the")
            << (Steps{W(0, 0)} << P({0, 100, 200}) << W(5, 300) << P({300, 400, 500, 600}) << S(700)
                               << E(900) << F(1000))
            << Starts{Heard(0, 0), Heard(5, 300), Estimated(8, 500)};
        QTest::newRow("punctuation alone is not a word")
            << QStringLiteral("of \u2014 ... the door")
            << (Steps{W(0, 0)} << P({0, 100, 200, 300}) << W(13, 400) << F(500))
            << Starts{Heard(0, 0), Estimated(9, 200), Heard(13, 400)};
        QTest::newRow("a hyphenated word with two events: both as given")
            << QStringLiteral("door-nail.") << (Steps{W(0, 0)} << P({0, 50}) << W(5, 100) << F(200))
            << Starts{Heard(0, 0), Heard(5, 100)};
        QTest::newRow("a word before the first event: lit with it")
            << QStringLiteral("uh the cat") << (Steps{W(3, 100)} << P({100}) << W(7, 200) << F(300))
            << Starts{Estimated(0, 100), Heard(3, 100), Heard(7, 200)};
        // o f U+2028 t h e ' ' U+1F600 (2 units) ' ' U+1D4B3 (2 units) U+0301 b NUL c ' ' door:
        // the line separator is a blank, the emoji alone no word, the mark no letter, NUL
        // inside a word; "the" has 3 letters, the next word 3 (the script X, b, c), "of" 2.
        QTest::newRow("line separator, outside the BMP, a mark, NUL")
            << QString::fromUtf16(u"of\u2028the \U0001F600 \U0001D4B3\u0301b\0c door", 21)
            << (Steps{W(0, 0)} << P({0, 10, 20, 30, 40, 50, 60}) << W(17, 700) << F(800))
            << Starts{Heard(0, 0), Estimated(3, 20), Estimated(10, 40), Heard(17, 700)};
        QTest::newRow("paragraph separator and a word at the end")
            << QString::fromUtf16(u"of\u2029the") << (Steps{W(0, 0)} << P({0, 5, 9, 12}) << F(20))
            << Starts{Heard(0, 0), Estimated(3, 9)};
        QTest::newRow("estimates never pass the next word's sample")
            << QStringLiteral("of the door")
            << (Steps{W(0, 0)} << P({0, 100, 900, 1000}) << W(7, 500) << F(600))
            << Starts{Heard(0, 0), Estimated(3, 500), Heard(7, 500)};
    }
    void estimates() {
        QFETCH(QString, text);
        QFETCH(Steps, steps);
        QFETCH(Starts, starts);
        TWordStartEstimator estimator(text);
        Starts got;
        for (const Step &s : steps) {
            std::vector<TWordStart> out;
            switch (s.Kind) {
            case 'W':
                out = estimator.Word(s.Index, s.Sample);
                break;
            case 'P':
                estimator.Phoneme(s.Sample, TWordStartEstimator::PhonemeKind::Consonant);
                break;
            case 'V':
                estimator.Phoneme(s.Sample, TWordStartEstimator::PhonemeKind::Vowel);
                break;
            case 'G':
                estimator.Phoneme(s.Sample, TWordStartEstimator::PhonemeKind::Glide);
                break;
            case 'S':
                estimator.Phoneme(s.Sample, TWordStartEstimator::PhonemeKind::Pause);
                break;
            case 'N':
                out = estimator.NextWord(s.Sample);
                break;
            case 'E':
                estimator.ClauseEnd(s.Sample);
                break;
            case 'F':
                out = estimator.Finish(s.Sample);
                break;
            }
            got.append(Starts(out.begin(), out.end()));
        }
        QCOMPARE(got, starts);
    }

    // Any events on any text: every start is inside the text, the estimated ones at the start
    // of a word, in text order, their samples never going back and never past the next
    // reported word's; the reported ones as given.
    void anyEventsKeepTheRules() {
        QRandomGenerator random(7);
        const char16_t pieces[][3] = {u"a",          u"e", u"th",        u" ",  u" ",
                                      u"\u2028",     u"-", u".",         u"\0", u"\u0301",
                                      u"\U0001D4B3", u"7", u"\U0001F600"};
        for (int round = 0; round < 2000; ++round) {
            QString text;
            const int length = int(random.bounded(30));
            for (int i = 0; i < length; ++i) {
                const char16_t *piece = pieces[random.bounded(int(std::size(pieces)))];
                text += piece[0] == 0 ? QString(QChar(0)) : QString::fromUtf16(piece);
            }
            const std::vector<qsizetype> words = TWordStartEstimator::WordsOf(text);
            TWordStartEstimator estimator(text);
            qint64 sample = 0;
            qsizetype index = 0;
            qint64 lastEstimated = 0;
            qsizetype lastIndex = -1;
            auto check = [&](const std::vector<TWordStart> &out, qint64 limit) {
                for (const TWordStart &s : out) {
                    QVERIFY(s.TextIndex >= 0 && s.TextIndex < text.size());
                    if (!s.Estimated)
                        continue;
                    QVERIFY(std::find(words.begin(), words.end(), s.TextIndex) != words.end());
                    QVERIFY(s.TextIndex > lastIndex);
                    QVERIFY(s.Sample >= lastEstimated && s.Sample <= limit);
                    lastIndex = s.TextIndex;
                    lastEstimated = s.Sample;
                }
            };
            for (int e = 0; e < 20 && !text.isEmpty(); ++e) {
                sample += random.bounded(500);
                // A phoneme may be placed past the word event that follows it.
                const qint64 ahead = sample + random.bounded(800);
                switch (random.bounded(6)) {
                case 0:
                    index = std::min(text.size() - 1, index + qsizetype(random.bounded(6)));
                    check(estimator.Word(index, sample), sample);
                    if (QTest::currentTestFailed())
                        return;
                    lastIndex = std::max(lastIndex, index);
                    lastEstimated = std::max(lastEstimated, sample);
                    break;
                case 1:
                    check(estimator.NextWord(sample), sample);
                    break;
                case 2:
                    estimator.ClauseEnd(sample);
                    break;
                case 3:
                    estimator.Phoneme(ahead, TWordStartEstimator::PhonemeKind::Pause);
                    break;
                case 4:
                    estimator.Phoneme(ahead, TWordStartEstimator::PhonemeKind::Vowel);
                    break;
                default:
                    estimator.Phoneme(ahead, random.bounded(2)
                                                 ? TWordStartEstimator::PhonemeKind::Glide
                                                 : TWordStartEstimator::PhonemeKind::Consonant);
                }
                if (QTest::currentTestFailed())
                    return;
            }
            check(estimator.Finish(sample + 100), sample + 100);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // espeak-ng's word events as the engine takes them: positions in code points to UTF-16
    // indices; an event one code point into the word before, after a letter and with that word's
    // length, is the next word's ("most of"); a camel-case word's second part (another length)
    // and a number's words (after a digit) stay where they are.
    void feed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<WordEvents>("events");
        QTest::addColumn<Starts>("starts");
        QTest::newRow("most of: the next word's event")
            << QStringLiteral("most of them") << WordEvents{{1, 4, 0}, {2, 4, 6979}, {9, 4, 10008}}
            << Starts{Heard(0, 0), Estimated(5, 6979), Heard(8, 10008)};
        QTest::newRow("outside the BMP before it")
            << QString::fromUtf16(u"\U0001D4B3 such as these")
            << WordEvents{{1, 1, 0}, {3, 4, 2000}, {4, 4, 6576}, {11, 5, 10603}}
            << Starts{Heard(0, 0), Heard(3, 2000), Estimated(8, 6576), Heard(11, 10603)};
        QTest::newRow("iPhone: another length")
            << QStringLiteral("iPhone case") << WordEvents{{1, 1, 0}, {2, 5, 3185}, {8, 4, 9000}}
            << Starts{Heard(0, 0), Heard(1, 3185), Heard(7, 9000)};
        QTest::newRow("abc123: after a digit")
            << QStringLiteral("abc123 McDonald")
            << WordEvents{{1, 3, 0}, {4, 3, 11122}, {5, 3, 26805}, {8, 8, 40000}}
            << Starts{Heard(0, 0), Heard(3, 11122), Heard(4, 26805), Heard(7, 40000)};
        QTest::newRow("length 0 and steps back dropped")
            << QStringLiteral("one two")
            << WordEvents{{1, 3, 0}, {5, 0, 100}, {1, 3, 200}, {5, 3, 300}}
            << Starts{Heard(0, 0), Heard(4, 300)};
    }
    void feed() {
        QFETCH(QString, text);
        QFETCH(WordEvents, events);
        QFETCH(Starts, starts);
        std::vector<wchar_t> wide;
        TEspeakWordFeed feed(text, EspeakText(text, wide));
        Starts got;
        for (const WordEvent &w : events) {
            espeak_EVENT e{};
            e.type = espeakEVENT_WORD;
            e.text_position = w.Position;
            e.length = w.Length;
            e.sample = int(w.Sample);
            const std::vector<TWordStart> out = feed.Event(e);
            got.append(Starts(out.begin(), out.end()));
        }
        QCOMPARE(got, starts);
    }

    void wordsOf_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("words");
        QTest::newRow("plain") << QStringLiteral("  Old  Marley, door-nail. ")
                               << QList<qsizetype>{2, 7, 15};
        QTest::newRow("punctuation and an emoji alone")
            << QString::fromUtf16(u"a \u2014 \U0001F600 b ...") << QList<qsizetype>{0, 7};
        QTest::newRow("digits, NUL, separators")
            << QString::fromUtf16(u"42\u2028x\0y\u2029z", 8) << QList<qsizetype>{0, 3, 7};
    }
    void wordsOf() {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, words);
        const std::vector<qsizetype> got = TWordStartEstimator::WordsOf(text);
        QCOMPARE(QList<qsizetype>(got.begin(), got.end()), words);
    }

    // The real engine: every word of the text reported, in order, each at a sample within the
    // text's sound and not before the previous word's. Before, espeak-ng left out "the" after
    // "of", "in" and "on", "have" after "might".
    void everyWordReported_data() {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("text");
        QTest::newRow("Marley") << QStringLiteral("en") << kMarley;
        QTest::newRow("function words")
            << QStringLiteral("en")
            << QStringLiteral("The door of the house was in the street, on the "
                              "corner. I might have been inclined to go.");
        QTest::newRow("outside the BMP and a line separator")
            << QStringLiteral("en-us")
            << QString::fromUtf16(u"A \U0001F355 slice of the \U0001D4B3 pie\u2028in the "
                                  u"oven, caf\u0065\u0301 of the town.");
        QTest::newRow("french") << QStringLiteral("fr")
                                << QStringLiteral("Le garçon a mangé une crème brûlée à Noël.");
    }
    void everyWordReported() {
        QFETCH(QString, voice);
        QFETCH(QString, text);
        TEspeakEngine engine;
        QString error;
        QVERIFY2(engine.Open(&error), qPrintable(error));
        auto sink = std::make_shared<RecordingSink>();
        SpeechSettings settings;
        settings.Voice = voice;
        engine.Start(text, settings, sink);
        QVERIFY(sink->Wait());

        QList<qsizetype> reported; // word starts, as the pipeline keeps them
        qint64 last = -1;
        for (const auto &[index, sample] : sink->Words()) {
            QVERIFY(index >= 0 && index < text.size());
            QVERIFY2(sample >= last, qPrintable(QString::number(index)));
            QVERIFY(sample < sink->Samples());
            last = sample;
            const qsizetype start = RunStart(text, index);
            if (reported.isEmpty() || start > reported.last())
                reported.append(start);
        }
        // Every word with a letter or digit; a run espeak-ng speaks without one (an emoji) may
        // come too.
        for (qsizetype word : TWordStartEstimator::WordsOf(text))
            QVERIFY2(reported.contains(word),
                     qPrintable(QStringLiteral("no report for \"%1\"")
                                    .arg(text.mid(word).section(u' ', 0, 0))));
    }
};

QTEST_GUILESS_MAIN(TestWordStarts)
#include "test_word_starts.moc"
