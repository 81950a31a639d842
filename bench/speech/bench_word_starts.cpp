// SPDX-License-Identifier: GPL-3.0-or-later
// How many of the words heard get a start, and how close the estimated starts land.
//
//     build/bench_word_starts [--voice NAME] [--rate WPM] [--verbose] [FILE...]
//
// Speaks each paragraph (a block of lines between empty lines) of the given files, or of the
// built-in passage (the opening of Dickens's "A Christmas Carol") and the built-in prose, with
// espeak-ng 1.51 in this process, its events going through the engine's own feed
// (TEspeakWordFeed, components/speech/EspeakWords.h), and reports:
//   - the share of the words (runs of non-blank characters with a letter or a digit) that get a
//     start from word events alone (as before) and with the estimated starts (now);
//   - the error of each estimated start against the word's true start in the sound.
//
// The true start: espeak-ng marks the start of every phoneme of the sound with a phoneme event
// (its sample). The phonemes of a reported word and the words after it without an event of
// their own are those from its sample to the next reported word's. The phonemes each word of
// the group has when espeak-ng translates it alone (espeak_TextToPhonemes, after all the texts
// were spoken: it changes the synthesis that follows) are aligned with the group's phonemes (an
// edit distance over
// the phoneme names: a word alone is often said in its strong form, "the" D@ / Di:); a word's
// true start is the sample of the group phoneme its own first phoneme lines up with. The
// estimate is made without that: from the group's phoneme starts shared out by the words'
// letters. For comparison the same measure is given for espeak-ng's own word events (event
// sample minus the first phoneme of the word), and for an estimate from the span's time alone
// (no phoneme events). The sample is also where the speech component lights the word: it
// reports a word when the output has played that sample (bench_speech words measures that
// delivery, about 2 ms), so the error here is the error of the highlight against the sound.

#include "components/core/TextCodec.h"
#include "components/speech/EspeakWords.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using namespace lectavo;

namespace {

const QString kCarol = QStringLiteral(
    "Marley was dead: to begin with. There is no doubt whatever about that. The register of his "
    "burial was signed by the clergyman, the clerk, the undertaker, and the chief mourner. "
    "Scrooge signed it: and Scrooge's name was good upon 'Change, for anything he chose to put "
    "his hand to. Old Marley was as dead as a door-nail.\n\n"
    "Mind! I don't mean to say that I know, of my own knowledge, what there is particularly dead "
    "about a door-nail. I might have been inclined, myself, to regard a coffin-nail as the "
    "deadest piece of ironmongery in the trade. But the wisdom of our ancestors is in the "
    "simile; and my unhallowed hands shall not disturb it, or the Country's done for. You will "
    "therefore permit me to repeat, emphatically, that Marley was as dead as a door-nail.\n\n"
    "Scrooge knew he was dead? Of course he did. How could it be otherwise? Scrooge and he were "
    "partners for I don't know how many years. Scrooge was his sole executor, his sole "
    "administrator, his sole assign, his sole residuary legatee, his sole friend, and sole "
    "mourner. And even Scrooge was not so dreadfully cut up by the sad event, but that he was an "
    "excellent man of business on the very day of the funeral, and solemnised it with an "
    "undoubted bargain.\n\n"
    "The library stood at the end of a narrow street, where the houses leaned toward each other "
    "as if to share a secret. Every morning the keeper unlocked the heavy door, lit the lamps, "
    "and opened the shutters one by one. Readers came slowly at first: a student with a stack of "
    "notes, an old man who read the same newspaper every day, a child looking for stories about "
    "the sea. By noon the long tables were full, and the only sounds were turning pages and the "
    "soft ticking of the clock above the door. In the afternoon the light moved across the floor "
    "and climbed the walls. Someone always asked for a book that could not be found, and she "
    "always found it in the end, usually in a place nobody would think to look, behind the "
    "atlases or under the counter where the lost umbrellas waited for their owners.");

constexpr double kRate = 22050;

struct Phoneme {
    QByteArray Name;
    qint64 Sample;
};

// What one synthesis gave.
struct Synthesis {
    std::vector<Phoneme> Phonemes; // pauses left out
    std::vector<TWordStart> Starts;
    std::vector<TWordStart> TimeOnly; // the estimate fed without phoneme events
    qint64 Samples = 0;
};

struct Current {
    TEspeakWordFeed *Feed = nullptr;
    TEspeakWordFeed *TimeOnly = nullptr;
    Synthesis *Out = nullptr;
    const std::vector<qsizetype> *Utf16OfPoint = nullptr;
};
Current g_current;

int Callback(short *, int count, espeak_EVENT *events) {
    Synthesis &out = *g_current.Out;
    for (espeak_EVENT *e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        for (const TWordStart &s : g_current.Feed->Event(*e))
            out.Starts.push_back(s);
        if (e->type != espeakEVENT_PHONEME) {
            for (const TWordStart &s : g_current.TimeOnly->Event(*e))
                out.TimeOnly.push_back(s);
        } else if (e->id.string[0] != '_') {
            out.Phonemes.push_back(
                {QByteArray(e->id.string, int(strnlen(e->id.string, sizeof e->id.string))),
                 e->sample});
        }
    }
    out.Samples += count;
    return 0;
}

Synthesis Speak(const QString &text) {
    std::vector<wchar_t> wide;
    const std::vector<qsizetype> points = EspeakText(text, wide);
    TEspeakWordFeed feed(text, points);
    TEspeakWordFeed timeOnly(text, points);
    Synthesis out;
    g_current = {&feed, &timeOnly, &out, &points};
    espeak_Synth(wide.data(), wide.size() * sizeof(wchar_t), 0, POS_CHARACTER, 0,
                 espeakCHARS_WCHAR | espeakENDPAUSE, nullptr, nullptr);
    for (const TWordStart &s : feed.Finish(out.Samples))
        out.Starts.push_back(s);
    for (const TWordStart &s : timeOnly.Finish(out.Samples))
        out.TimeOnly.push_back(s);
    g_current = {};
    return out;
}

// The phoneme names of a word said alone, stress marks left out.
std::vector<QByteArray> PhonemesAlone(const QString &word) {
    const QByteArray utf8 = word.toUtf8();
    const void *p = utf8.constData();
    std::vector<QByteArray> out;
    while (p) {
        const char *r =
            espeak_TextToPhonemes(&p, espeakCHARS_UTF8, espeakPHONEMES_SHOW | ('_' << 8));
        if (!r)
            break;
        for (const QByteArray &token : QByteArray(r).replace(' ', '_').split('_')) {
            QByteArray t = token;
            t.replace('\'', "").replace(',', "");
            if (!t.isEmpty())
                out.push_back(t);
        }
    }
    return out;
}

// Aligns b with a (edit distance) and returns, for each index of b, the index of a it is
// matched or substituted with, or -1 where it is left out.
std::vector<int> Align(const std::vector<QByteArray> &a, const std::vector<QByteArray> &b) {
    const size_t n = a.size();
    const size_t m = b.size();
    std::vector<std::vector<double>> d(n + 1, std::vector<double>(m + 1, 0));
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = double(i);
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = double(j);
    auto cost = [&](size_t i, size_t j) {
        if (a[i] == b[j])
            return 0.0;
        return a[i].at(0) == b[j].at(0) ? 0.5 : 1.0; // "a#" for "a", "I2" for "I"
    };
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost(i - 1, j - 1)});
    std::vector<int> match(m, -1);
    size_t i = n;
    size_t j = m;
    while (i > 0 && j > 0) {
        if (d[i][j] == d[i - 1][j - 1] + cost(i - 1, j - 1)) {
            match[j - 1] = int(i - 1);
            --i;
            --j;
        } else if (d[i][j] == d[i - 1][j] + 1) {
            --i;
        } else {
            --j;
        }
    }
    return match;
}

qsizetype RunStart(const QString &text, qsizetype i) {
    while (i > 0 && !text.at(i - 1).isSpace())
        --i;
    return i;
}

QString RunAt(const QString &text, qsizetype start) {
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return text.mid(start, end - start);
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const size_t lo = size_t(std::floor(at));
    const size_t hi = std::min(v.size() - 1, lo + 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

std::vector<double> Abs(std::vector<double> v) {
    for (double &x : v)
        x = std::abs(x);
    return v;
}

void PrintErrors(const char *what, const std::vector<double> &ms) {
    std::printf("%-58s n=%3zu  |error| median %6.1f ms  p95 %6.1f ms  max %6.1f ms  "
                "(signed median %+6.1f ms)\n",
                what, ms.size(), Percentile(Abs(ms), 0.5), Percentile(Abs(ms), 0.95),
                Percentile(Abs(ms), 1.0), Percentile(ms, 0.5));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString voice = QStringLiteral("en");
    int rate = 175;
    QStringList texts;
    bool verbose = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--voice") && i + 1 < args.size()) {
            voice = args[++i];
        } else if (args[i] == QLatin1String("--verbose")) {
            verbose = true;
        } else if (args[i] == QLatin1String("--rate") && i + 1 < args.size()) {
            rate = args[++i].toInt();
        } else {
            QString content;
            QString error;
            if (!ReadTextFile(args[i], content, &error)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(args[i]), qPrintable(error));
                return 1;
            }
            texts << content;
        }
    }
    if (texts.isEmpty())
        texts << kCarol;

    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                          espeakINITIALIZE_DONT_EXIT | espeakINITIALIZE_PHONEME_EVENTS) <= 0) {
        std::fprintf(stderr, "espeak-ng could not be initialised\n");
        return 1;
    }
    espeak_SetSynthCallback(&Callback);
    if (espeak_SetVoiceByName(voice.toUtf8().constData()) != EE_OK) {
        std::fprintf(stderr, "no voice %s\n", qPrintable(voice));
        return 1;
    }
    espeak_SetParameter(espeakRATE, rate, 0);

    int words = 0;
    int litBefore = 0;
    int litNow = 0;
    int estimated = 0;
    int withoutTruth = 0;
    std::vector<double> estimateMs;
    std::vector<double> timeOnlyMs;
    std::vector<double> eventMs;
    std::map<QString, int> unlitBefore;
    // Every text is spoken first: espeak_TextToPhonemes, used for the true starts below, changes
    // how espeak-ng speaks the texts after it.
    std::vector<std::pair<QString, Synthesis>> spoken;
    for (const QString &whole : texts) {
        QString normal = whole;
        normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        for (const QString &paragraph : normal.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
            const QString text = paragraph.simplified();
            if (!text.isEmpty())
                spoken.emplace_back(text, Speak(text));
        }
    }
    for (const auto &[text, s] : spoken) {
        const std::vector<qsizetype> all = TWordStartEstimator::WordsOf(text);
        std::map<qsizetype, const TWordStart *> firstStart; // run start -> first start
        for (const TWordStart &w : s.Starts)
            firstStart.try_emplace(RunStart(text, w.TextIndex), &w);
        std::map<qsizetype, qint64> timeOnly;
        for (const TWordStart &w : s.TimeOnly)
            timeOnly.try_emplace(RunStart(text, w.TextIndex), w.Sample);
        words += int(all.size());
        for (qsizetype run : all) {
            const auto it = firstStart.find(run);
            if (it == firstStart.end())
                continue;
            ++litNow;
            if (!it->second->Estimated)
                ++litBefore;
            else
                ++unlitBefore[RunAt(text, run).toLower()];
        }

        // Groups: a reported word and the estimated words after it.
        for (size_t g = 0; g < s.Starts.size(); ++g) {
            const TWordStart &head = s.Starts[g];
            if (head.Estimated)
                continue;
            // The group's sound: its phonemes from the head's sample to the next reported
            // word's (espeak-ng's own text positions of the phonemes would leave out a word
            // whose event it gave at a position inside the word before).
            size_t end = g + 1;
            while (end < s.Starts.size() && s.Starts[end].Estimated)
                ++end;
            const qint64 until = end < s.Starts.size() ? s.Starts[end].Sample : s.Samples;
            std::vector<QByteArray> names;
            std::vector<qint64> samples;
            for (const Phoneme &p : s.Phonemes) {
                if (p.Sample >= head.Sample && p.Sample < until) {
                    names.push_back(p.Name);
                    samples.push_back(p.Sample);
                }
            }
            if (!samples.empty())
                eventMs.push_back(double(head.Sample - samples.front()) * 1000 / kRate);
            if (end == g + 1)
                continue;
            // The words of the group said alone, one after the other.
            std::vector<QByteArray> alone;
            std::vector<size_t> firstOf; // index in `alone` of each word's first phoneme
            for (size_t w = g; w < end; ++w) {
                firstOf.push_back(alone.size());
                const QString run = RunAt(text, RunStart(text, s.Starts[w].TextIndex));
                for (const QByteArray &p : PhonemesAlone(run))
                    alone.push_back(p);
            }
            firstOf.push_back(alone.size());
            const std::vector<int> match = Align(names, alone);
            for (size_t w = g + 1; w < end; ++w) {
                ++estimated;
                int at = -1;
                for (size_t j = firstOf[w - g]; j < firstOf[w - g + 1] && at < 0; ++j)
                    at = match[j];
                if (at < 0) {
                    ++withoutTruth;
                    continue;
                }
                const qint64 truth = samples[size_t(at)];
                estimateMs.push_back(double(s.Starts[w].Sample - truth) * 1000 / kRate);
                if (verbose && s.Starts[w].Sample != truth) {
                    QStringList group;
                    for (size_t v = g; v < end; ++v)
                        group << RunAt(text, RunStart(text, s.Starts[v].TextIndex));
                    QByteArrayList heard(names.begin(), names.end());
                    QByteArrayList said(alone.begin(), alone.end());
                    std::printf("  \"%s\": word %zu, %+.1f ms; heard %s, alone %s\n",
                                qPrintable(group.join(u' ')), w - g,
                                double(s.Starts[w].Sample - truth) * 1000 / kRate,
                                heard.join(' ').constData(), said.join(' ').constData());
                }
                const auto t = timeOnly.find(RunStart(text, s.Starts[w].TextIndex));
                if (t != timeOnly.end())
                    timeOnlyMs.push_back(double(t->second - truth) * 1000 / kRate);
            }
        }
    }

    std::printf("espeak-ng 1.51, voice %s, %d words a minute\n", qPrintable(voice), rate);
    std::printf("words heard (runs with a letter or a digit): %d\n", words);
    std::printf("lit by word events alone (before): %d (%.1f %%)\n", litBefore,
                100.0 * litBefore / std::max(1, words));
    std::printf("lit now, with the estimated starts: %d (%.1f %%)\n", litNow,
                100.0 * litNow / std::max(1, words));
    std::printf("estimated words: %d (no true start found for %d)", estimated, withoutTruth);
    std::printf("; without an event of their own:");
    for (const auto &[word, count] : unlitBefore)
        std::printf(" %s x%d", qPrintable(word), count);
    std::printf("\nerror against the word's first phoneme in the sound:\n");
    PrintErrors("  estimated starts (phonemes shared by letters, syllables)", estimateMs);
    PrintErrors("  the same from the span's time alone (no phoneme events)", timeOnlyMs);
    PrintErrors("  espeak-ng's own word events, for comparison", eventMs);
    return 0;
}
