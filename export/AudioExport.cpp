// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/AudioExport.h"

#include "components/core/FolderSync.h"
#include "components/core/PlusMemoText.h"
#include "components/core/TextCodec.h"
#include "components/speech/EngineNames.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/SpeechEngine.h"
#include "export/AudioFileOutput.h"
#include "export/ParallelSpeech.h"
#include "reading/pmUSentences.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace lectavo {

// --- Formats and names --------------------------------------------------------------------------

bool SubtitleFormatFromName(const QString &name, TSubtitleFormat &format) {
    // Case and surrounding blanks are ignored, and "vtt" and "webvtt" both name WebVTT; on an
    // unknown name the function returns false and leaves format as it was.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("none"))
        format = TSubtitleFormat::None;
    else if (n == QLatin1String("srt"))
        format = TSubtitleFormat::Srt;
    else if (n == QLatin1String("vtt") || n == QLatin1String("webvtt"))
        format = TSubtitleFormat::WebVtt;
    else if (n == QLatin1String("lrc"))
        format = TSubtitleFormat::Lrc;
    else
        return false;
    return true;
}

// The extension comes without its dot; None gives an empty string.
QString SubtitleExtension(TSubtitleFormat format) {
    switch (format) {
    case TSubtitleFormat::None:
        break;
    case TSubtitleFormat::Srt:
        return QStringLiteral("srt");
    case TSubtitleFormat::WebVtt:
        return QStringLiteral("vtt");
    case TSubtitleFormat::Lrc:
        return QStringLiteral("lrc");
    }
    return QString();
}

// Swaps the audio file's last suffix for the subtitle one and keeps its folder: "out/book.opus"
// with Srt gives "out/book.srt". None gives an empty path.
QString SubtitlePathFor(const QString &audioPath, TSubtitleFormat format) {
    if (format == TSubtitleFormat::None)
        return QString();
    const QFileInfo info(audioPath);
    QString base = info.fileName();
    const QString suffix = info.suffix();
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    // A bare file name gets no folder, since QFileInfo::path() would give "." and the result would
    // gain a "./" that the audio path lacks.
    const QString folder = audioPath.contains(u'/') ? info.path() + u'/' : QString();
    return folder + base + u'.' + SubtitleExtension(format);
}

// --- Cutting the text ---------------------------------------------------------------------------

std::vector<TExportPiece> PlanExport(const QString &text, int from, int to, bool selectionOnly,
                                     const QString &excluded) {
    // The range is clamped to the text. A negative or too large to means the end, and from and to
    // may come in either order, so from 40 and to 10 read [10, 40).
    TPlusMemoText memo;
    memo.SetText(text);
    const int count = memo.CharCount();
    if (to < 0 || to > count)
        to = count;
    from = std::clamp(from, 0, count);
    const int a = std::min(from, to);
    const int b = std::max(from, to);
    TpmuSentences sentences(memo);
    sentences.FExcluded = excluded;
    std::vector<TExportPiece> pieces;
    // An empty text gives no pieces at all, not one empty piece.
    if (count == 0)
        return pieces;

    if (selectionOnly) {
        // One text, as the reading speaks a selection; a cue for each sentence in it.
        TExportPiece piece;
        piece.SourceStart = a;
        piece.SourceEnd = b;
        const QString raw = memo.GetTextPart(a, b);
        sentences.StripExcluded(raw, piece.Spoken);
        if (piece.Spoken.isEmpty())
            return pieces;
        // kept[i]: characters kept among raw[0, i).
        std::vector<qsizetype> kept(size_t(raw.size()) + 1, 0);
        // For example, raw "a*b" with "*" excluded gives kept 0,1,1,2, so the source offset of "b"
        // (2) becomes spoken offset 1. This is how a sentence's source range turns into a cue's
        // range in piece.Spoken.
        for (qsizetype i = 0; i < raw.size(); ++i)
            kept[size_t(i) + 1] = kept[size_t(i)] + (excluded.contains(raw[i]) ? 0 : 1);
        sentences.SetPosition(a);
        for (;;) {
            // Sentences may run past the selection on either side, so their bounds are clamped to
            // [a, b] before they are mapped.
            const int s = std::clamp(sentences.GetStart(), a, b);
            const int e = std::clamp(sentences.GetEnd(), a, b);
            const qsizetype ks = kept[size_t(s - a)];
            const qsizetype ke = kept[size_t(e - a)];
            // A sentence whose characters are all excluded gets no cue.
            if (ke > ks)
                piece.Cues.push_back({ks, ke});
            // The loop stops at the first sentence that reaches the selection's end, or when there
            // is no next sentence.
            if (sentences.GetEnd() >= b || !sentences.Next())
                break;
        }
        // When no sentence kept anything, one cue covers all the spoken text.
        if (piece.Cues.empty())
            piece.Cues.push_back({0, piece.Spoken.size()});
        // The first cue is stretched back to 0 and the last forward to the end, so spoken text
        // before the first sentence or after the last still falls in a cue.
        piece.Cues.front().SpokenStart = 0;
        piece.Cues.back().SpokenEnd = piece.Spoken.size();
        pieces.push_back(std::move(piece));
        return pieces;
    }

    // Sentence after sentence, as the reading walks: a paragraph pause comes before a sentence
    // that starts in a later paragraph than the one the previous sentence ended in.
    sentences.SetPosition(a);
    bool pause = false;
    for (;;) {
        TExportPiece piece;
        piece.SourceStart = sentences.GetStart();
        piece.SourceEnd = sentences.GetEnd();
        // The first piece is kept even when it starts at or after b, so a non-empty text always
        // yields at least one piece.
        if (piece.SourceStart >= b && !pieces.empty())
            break;
        sentences.GetText(piece.Spoken);
        // The first piece never gets a pause, whatever paragraph it starts in.
        piece.PauseBefore = pause && !pieces.empty();
        piece.Cues.push_back({0, piece.Spoken.size()});
        pieces.push_back(std::move(piece));
        // This is read before Next(), which moves the navigators on to the following sentence.
        const int endPar = sentences.FEndNav->ParNumber();
        if (!sentences.Next())
            break;
        // For example, a sentence that ended in paragraph 3 followed by one starting in paragraph
        // 4 gives the new piece a pause; two sentences within one paragraph give none.
        pause = endPar < sentences.FStartNav->ParNumber();
    }
    return pieces;
}

// --- Subtitles ----------------------------------------------------------------------------------

QString CleanCueText(const QString &text, std::vector<qsizetype> *map) {
    // Each run of blanks (spaces, control characters, line and paragraph separators, U+FEFF)
    // becomes one space, and lone surrogates become U+FFFD. With map, map[i] is where input
    // character i lands in the result, and map[size] is the result's length.
    QString out;
    out.reserve(text.size());
    if (map)
        map->assign(size_t(text.size()) + 1, 0);
    bool pendingSpace = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        const bool blank = c.isSpace() || u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 ||
                           u == 0x2029 || u == 0xFEFF;
        if (blank) {
            // A blank seen before any kept character is dropped, and a pending space at the end is
            // never flushed, so the result has no leading or trailing space.
            if (!out.isEmpty())
                pendingSpace = true;
            if (map)
                (*map)[size_t(i)] = out.size() + (pendingSpace ? 1 : 0);
            continue;
        }
        if (pendingSpace) {
            out.append(u' ');
            pendingSpace = false;
        }
        if (map)
            (*map)[size_t(i)] = out.size();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            // The low surrogate maps to its own position, one after the high surrogate's.
            if (map)
                (*map)[size_t(i)] = out.size() - 1;
        } else if (c.isSurrogate()) {
            out.append(QChar(0xFFFD));
        } else {
            out.append(c);
        }
    }
    if (map) {
        // Only a trailing blank can map past the end; this loop pulls it back to the result's
        // length.
        for (qsizetype &m : *map)
            m = std::min(m, out.size());
        (*map)[size_t(text.size())] = out.size();
    }
    return out;
}

namespace {

// The result is rounded to the nearest millisecond: sample 11025 at 22050 Hz is 500 ms.
qint64 Millis(qint64 sample, int rate) {
    return qint64(std::llround(double(sample) * 1000.0 / double(rate)));
}

// The layout is hh:mm:ss, then the mark, then milliseconds, and hours do not wrap: 3723456 ms with
// a comma gives "01:02:03,456".
QString ClockTime(qint64 ms, QChar fractionMark) {
    const qint64 h = ms / 3600000;
    const qint64 m = ms / 60000 % 60;
    const qint64 s = ms / 1000 % 60;
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(fractionMark)
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// mm:ss.xx, minutes going past 99 when they must.
QString LrcTime(qint64 ms) {
    // The time is rounded to centiseconds first: 61234 ms becomes 6123 cs, which is "01:01.23".
    const qint64 cs = (ms + 5) / 10;
    return QStringLiteral("%1:%2.%3")
        .arg(cs / 6000, 2, 10, QLatin1Char('0'))
        .arg(cs / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs % 100, 2, 10, QLatin1Char('0'));
}

QString EscapeVtt(const QString &text) {
    QString out = text;
    // The ampersand is replaced first, so the entities added for < and > are not escaped again.
    out.replace(u'&', QLatin1String("&amp;"));
    out.replace(u'<', QLatin1String("&lt;"));
    out.replace(u'>', QLatin1String("&gt;"));
    return out;
}

} // namespace

// Builds a whole subtitle file from cues whose times are samples at sampleRate; None gives an
// empty string.
QString FormatSubtitles(TSubtitleFormat format, const std::vector<TSubtitleCue> &cues,
                        int sampleRate) {
    QString out;
    switch (format) {
    case TSubtitleFormat::None:
        break;
    case TSubtitleFormat::Srt: {
        int n = 0;
        for (const TSubtitleCue &cue : cues)
            out += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                       .arg(++n)
                       .arg(ClockTime(Millis(cue.StartSample, sampleRate), u','),
                            ClockTime(Millis(cue.EndSample, sampleRate), u','), cue.Text);
        break;
    }
    case TSubtitleFormat::WebVtt:
        out = QStringLiteral("WEBVTT\n\n");
        for (const TSubtitleCue &cue : cues)
            out +=
                QStringLiteral("%1 --> %2\n%3\n\n")
                    .arg(ClockTime(Millis(cue.StartSample, sampleRate), u'.'),
                         ClockTime(Millis(cue.EndSample, sampleRate), u'.'), EscapeVtt(cue.Text));
        break;
    case TSubtitleFormat::Lrc:
        for (const TSubtitleCue &cue : cues) {
            // Each cue takes one line. Each word's sample becomes an inline tag before the word,
            // and a closing tag at the cue's end follows the text when there are words. This
            // relies on word indices that rise, which AddCues provides.
            out += u'[' + LrcTime(Millis(cue.StartSample, sampleRate)) + u']';
            qsizetype at = 0;
            for (const TSubtitleCue::Word &w : cue.Words) {
                out += cue.Text.mid(at, w.Index - at);
                out += u'<' + LrcTime(Millis(w.Sample, sampleRate)) + u'>';
                at = w.Index;
            }
            out += cue.Text.mid(at);
            if (!cue.Words.empty())
                out += u'<' + LrcTime(Millis(cue.EndSample, sampleRate)) + u'>';
            out += u'\n';
        }
        break;
    }
    return out;
}

// --- Running an export --------------------------------------------------------------------------

namespace {

// Loud enough to be speech rather than the engine's dithering near silence.
constexpr int kAudibleLevel = 64;

using Clock = std::chrono::steady_clock;

// The shared state of one export, touched by the engine's thread while a piece is spoken and by
// the export's thread between pieces.
struct ExportState {
    std::unique_ptr<TAudioFileOutput> Writer;
    const std::atomic<bool> *Cancel = nullptr;
    std::function<void(const TExportProgress &)> Progress;
    qint64 Written = 0; // samples at the engine's rate
    QString Error;
    Clock::time_point Started = Clock::now();
    Clock::time_point LastReport{};
    bool Reported = false;
    // RangeStart and RangeLength turn a source offset into the share done. The length starts at 1
    // so the division holds before RunExport sets the range.
    int RangeStart = 0;
    int RangeLength = 1;

    bool Cancelled() const { return Cancel && Cancel->load(); }

    // At most one report goes out per 100 ms unless forced, and the first always goes out. Time
    // left is a linear estimate once more than 1% is done: 20 s elapsed at 25% gives 60 s left.
    void Report(double done, bool force) {
        if (!Progress)
            return;
        const Clock::time_point now = Clock::now();
        if (!force && Reported && now - LastReport < std::chrono::milliseconds(100))
            return;
        Reported = true;
        LastReport = now;
        TExportProgress p;
        p.Done = std::clamp(done, 0.0, 1.0);
        const double elapsed = std::chrono::duration<double>(now - Started).count();
        if (p.Done >= 1)
            p.SecondsLeft = 0;
        else if (p.Done > 0.01)
            p.SecondsLeft = elapsed * (1 - p.Done) / p.Done;
        p.SamplesWritten = Written;
        Progress(p);
    }
};

// Set once by one thread, waited for by another. Shared, so the thread that sets it still owns
// it while it lets go of the lock, even if the waiter has already returned.
class DoneSignal {
public:
    void Set() {
        std::lock_guard lock(m_mutex);
        m_set = true;
        m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        // The flag is checked under the lock, so a Set that runs before Wait is not lost.
        m_changed.wait(lock, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

// Receives one piece's sound from the engine and writes it straight to the file.
class PieceSink final : public SpeechSink {
public:
    // m_start is the file's sample count when the sink is made, so the sink is built after any
    // pause before its piece has been written; every whole-file position it gives adds it.
    PieceSink(ExportState &state, const TExportPiece &piece, TSpokenText spoken,
              std::function<bool(PieceSink &)> finished, std::shared_ptr<DoneSignal> over)
        : m_state(state), m_piece(piece), m_spoken(std::move(spoken)), m_start(state.Written),
          m_finished(std::move(finished)), m_over(std::move(over)) {}

    bool Audio(const qint16 *samples, qsizetype count) override {
        // Returning false asks the engine to stop, after a failed write or once a cancel is seen.
        if (m_failed || m_state.Cancelled())
            return false;
        if (!m_state.Writer->Write(samples, count, &m_state.Error)) {
            m_failed = true;
            return false;
        }
        // The scan runs backwards for the last sample above kAudibleLevel, so the audible end
        // leaves out the piece's trailing near-silence.
        for (qsizetype i = count; i-- > 0;) {
            if (std::abs(int(samples[i])) > kAudibleLevel) {
                m_audibleEnd = m_count + i + 1;
                break;
            }
        }
        m_count += count;
        m_state.Written += count;
        // Progress within the piece is how far into the original text the last reported word lies.
        // For a piece [200, 300) of a range starting at 0 with length 1000, a last word halfway
        // through reports 25%.
        const double within = m_spoken.Spoken.isEmpty()
                                  ? 1.0
                                  : double(m_lastOriginal) / double(m_spoken.Original.size());
        const double source = m_piece.SourceStart - m_state.RangeStart +
                              within * (m_piece.SourceEnd - m_piece.SourceStart);
        m_state.Report(source / m_state.RangeLength, false);
        return true;
    }

    qsizetype Space() const override { return 1 << 20; }

    void Word(qsizetype textIndex, qint64 sample) override {
        // A word that maps to no place in the original text (negative) is dropped. A negative
        // sample places the word at the end of the audio received so far.
        const qsizetype original = m_spoken.ToOriginal(textIndex);
        if (original < 0)
            return;
        const qint64 at = sample < 0 ? m_count : sample;
        m_words.push_back({original, m_start + at});
        m_lastOriginal = original;
    }

    // The next piece is started from here, on the engine's thread, so the engine goes on
    // without waiting for another thread to wake up.
    // m_finished returns true when the export is over; the signal is then the last thing
    // touched, through a reference held here.
    void Finished() override {
        const std::shared_ptr<DoneSignal> over = m_over;
        if (m_finished(*this))
            over->Set();
    }

    // The engine's process ended in the middle of the piece: the file would lack its end, so
    // the export fails and writes nothing.
    void EngineFailed(const QString &reason) override {
        // This only marks the sink; pieceDone reads Failed() and ends the export with ok false, so
        // the writer is discarded.
        m_failed = true;
        m_state.Error = QStringLiteral("The speech engine stopped unexpectedly (%1); the export "
                                       "was stopped and no file was written.")
                            .arg(reason);
    }

    const TExportPiece &Piece() const { return m_piece; }
    const QString &Spoken() const { return m_spoken.Spoken; }
    bool Failed() const { return m_failed; }
    qint64 Start() const { return m_start; }
    // AudibleEnd and End are positions in the whole file, like the word samples.
    qint64 AudibleEnd() const { return m_start + m_audibleEnd; }
    qint64 End() const { return m_start + m_count; }
    struct WordAt {
        qsizetype Original; // index into the piece's spoken text
        qint64 Sample;      // in the whole file
    };
    const std::vector<WordAt> &Words() const { return m_words; }

private:
    ExportState &m_state;
    const TExportPiece &m_piece;
    const TSpokenText m_spoken;
    const qint64 m_start;
    std::function<bool(PieceSink &)> m_finished;
    std::shared_ptr<DoneSignal> m_over;
    qint64 m_count = 0;
    qint64 m_audibleEnd = 0;
    // This stays 0 until the first word arrives, so a piece's progress starts at its own source
    // start.
    qsizetype m_lastOriginal = 0;
    bool m_failed = false;
    std::vector<WordAt> m_words;
};

bool IsBlank(const QString &text) {
    // An empty text counts as blank.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029;
    });
}

// The cues of a spoken piece, timed by the samples its words were written at.
void AddCues(const TExportPiece &piece, const PieceSink &sink, std::vector<TSubtitleCue> &cues) {
    const auto &words = sink.Words();
    // w carries on across cues: words come in text order, so each cue takes up where the previous
    // one stopped.
    size_t w = 0;
    for (size_t c = 0; c < piece.Cues.size(); ++c) {
        const TExportPiece::Cue &range = piece.Cues[c];
        std::vector<qsizetype> map;
        TSubtitleCue cue;
        cue.Text = CleanCueText(
            piece.Spoken.mid(range.SpokenStart, range.SpokenEnd - range.SpokenStart), &map);
        while (w < words.size() && words[w].Original < range.SpokenStart)
            ++w;
        for (; w < words.size() && words[w].Original < range.SpokenEnd; ++w) {
            // The word's start, made relative to the cue, goes through CleanCueText's map to an
            // index in the cleaned text; words outside the cue's text are skipped.
            const qsizetype start =
                TSpokenText::WordStart(piece.Spoken, words[w].Original) - range.SpokenStart;
            if (start < 0 || start >= qsizetype(map.size()))
                continue;
            const qsizetype index = map[size_t(start)];
            // Only strictly rising indices are kept, so two words cleaned onto one place give a
            // single LRC tag.
            if (cue.Words.empty() || index > cue.Words.back().Index)
                cue.Words.push_back({index, words[w].Sample});
        }
        if (cue.Text.isEmpty())
            continue;
        // A cue starts at its first word. A first cue with no words starts with the piece; any
        // later cue without words is dropped.
        if (!cue.Words.empty())
            cue.StartSample = cue.Words.front().Sample;
        else if (c == 0)
            cue.StartSample = sink.Start();
        else
            continue; // nothing of it was spoken on its own
        // Every cue first ends at the piece's audible end, at least one sample after its start;
        // the next cue then cuts it back.
        cue.EndSample = std::max(sink.AudibleEnd(), cue.StartSample + 1);
        // An overlap with the cue before, even one from the previous piece, is cut so that cue
        // ends where this one starts, but never sooner than one sample after its own start.
        if (!cues.empty() && cues.back().EndSample > cue.StartSample)
            cues.back().EndSample = std::max(cues.back().StartSample + 1, cue.StartSample);
        cues.push_back(std::move(cue));
    }
}

} // namespace

// Returns true when any piece of the planned range has more than blanks to speak.
bool HasSomethingToRead(const TExportRequest &request) {
    const std::vector<TExportPiece> pieces =
        PlanExport(request.Text, request.From, request.To, request.SelectionOnly, request.Excluded);
    return std::any_of(pieces.begin(), pieces.end(),
                       [](const TExportPiece &piece) { return !IsBlank(piece.Spoken); });
}

// Lists the texts to speak in the order startNext speaks them: the same plan, blank pieces skipped
// and the lexicon applied. Each text carries the title of the last chapter mark placed before its
// piece's end, kept until a later mark passes.
std::vector<TExportText> ExportTexts(const TExportRequest &request) {
    std::vector<TExportText> texts;
    size_t nextMark = 0;
    QString chapter;
    for (const TExportPiece &piece : PlanExport(request.Text, request.From, request.To,
                                                request.SelectionOnly, request.Excluded)) {
        if (IsBlank(piece.Spoken))
            continue;
        for (; nextMark < request.MarkChapters.size() &&
               request.MarkChapters[nextMark].Position < piece.SourceEnd;
             ++nextMark)
            chapter = request.MarkChapters[nextMark].Title;
        texts.push_back({request.Lexicon.Apply(piece.Spoken).Spoken, chapter});
    }
    return texts;
}

TExportResult RunExport(const TExportRequest &request,
                        const std::function<void(const TExportProgress &)> &progress,
                        const std::atomic<bool> *cancel, SpeechEngine *engine) {
    TExportResult result;
    // speech-dispatcher plays its voices through its own sound output: there are no samples
    // to write.
    if (PlaysOwnSound(request.Voice)) {
        result.Error = QStringLiteral("The voice \"%1\" is a speech-dispatcher voice: "
                                      "speech-dispatcher plays its sound itself, so it cannot be "
                                      "written to a file. Choose an espeak-ng or flite voice to "
                                      "export.")
                           .arg(request.Voice);
        return result;
    }
    // own holds the engine only when the caller gave none, and keeps it until the function
    // returns.
    std::unique_ptr<SpeechEngine> own;
    if (!engine) {
        // The made engine gets the whole plan up front. Each text carries a label naming its
        // chapter, or an empty label outside chapters.
        std::vector<TPlannedText> plan;
        for (const TExportText &text : ExportTexts(request))
            plan.push_back({text.Spoken,
                            text.Chapter.isEmpty()
                                ? QString()
                                : QStringLiteral("the chapter \u201C%1\u201D").arg(text.Chapter)});
        SpeechSettings settings;
        settings.Voice = request.Voice;
        settings.Rate = request.Speed;
        settings.Pitch = request.Pitch;
        own = MakeExportEngine(request.Jobs, std::move(plan), settings,
                               std::chrono::milliseconds(request.HangTimeoutMs));
        engine = own.get();
    }
    TAudioFormat format;
    // The file name's extension picks the format. On failure the engine, not yet opened, is simply
    // released.
    if (!AudioFormatForFile(request.OutputPath, format)) {
        result.Error = QStringLiteral("Unknown audio format \"%1\": the file name must end in "
                                      "%2.")
                           .arg(QFileInfo(request.OutputPath).suffix(), ExtensionList());
        return result;
    }
    // An audio file of silence would only look like a reading.
    if (!HasSomethingToRead(request)) {
        result.Error = QString::fromLatin1(kNothingToRead);
        return result;
    }
    QString error;
    // From here on, every early return closes the engine first.
    if (!engine->Open(&error)) {
        result.Error = QStringLiteral("The speech engine could not be started: %1").arg(error);
        return result;
    }
    if (!engine->HasVoice(request.Voice)) {
        result.Error = QStringLiteral("There is no voice named \"%1\".").arg(request.Voice);
        engine->Close();
        return result;
    }
    // Every count and cue time below is at the engine's rate; the file's own rate is kept apart in
    // FileSampleRate.
    const int rate = engine->SampleRate();
    result.SampleRate = rate;

    // The subtitle file is replaced like the audio. Its folder guard is taken before the audio
    // writer's and held until both files are in place, so the subtitles' folder (which may differ
    // from the audio's when the output name is a link) is also cleared of what a killed export
    // left there.
    std::optional<TFolderWriteGuard> subtitleFolder;
    if (request.Subtitles != TSubtitleFormat::None)
        subtitleFolder.emplace(SubtitlePathFor(request.OutputPath, request.Subtitles));

    // state is declared after the guard, so on every return the writer is destroyed before the
    // subtitle folder guard is let go.
    ExportState state;
    state.Cancel = cancel;
    state.Progress = progress;
    state.Writer = MakeAudioFileOutput(&state.Error);
    if (state.Writer)
        state.Writer->SetQuality(request.Quality);
    if (!state.Writer || !state.Writer->Open(request.OutputPath, format, rate, &state.Error)) {
        result.Error = state.Error;
        engine->Close();
        return result;
    }
    result.FileSampleRate = state.Writer->FileSampleRate();

    // The plan is made again as in HasSomethingToRead. The span from the first piece's start to
    // the last piece's end counts as 100% of the progress.
    const std::vector<TExportPiece> pieces =
        PlanExport(request.Text, request.From, request.To, request.SelectionOnly, request.Excluded);
    if (!pieces.empty()) {
        state.RangeStart = pieces.front().SourceStart;
        state.RangeLength = std::max(1, pieces.back().SourceEnd - state.RangeStart);
    }
    SpeechSettings settings;
    settings.Voice = request.Voice;
    settings.Rate = request.Speed;
    settings.Pitch = request.Pitch;
    // A negative pause counts as none. 500 ms at 22050 Hz gives 11025 samples, and the product is
    // taken in qint64 before the division.
    const qint64 pauseSamples = qint64(std::max(0, request.ParagraphPauseMs)) * rate / 1000;

    // The pieces are spoken one after another, each started when the one before is finished,
    // from the engine's own thread; this thread waits for the last. Both steps return true when
    // the export is over (ok says how).
    bool ok = true;
    size_t next = 0;
    size_t nextMark = 0;
    const auto over = std::make_shared<DoneSignal>();
    std::function<bool()> startNext;
    // pieceDone runs on the engine's thread after each piece. It ends the export on a failure or a
    // cancel; otherwise it records the piece's cues and starts the next piece.
    const std::function<bool(PieceSink &)> pieceDone = [&](PieceSink &sink) {
        if (sink.Failed()) {
            ok = false;
            return true;
        }
        if (state.Cancelled())
            return true;
        AddCues(sink.Piece(), sink, result.Cues);
        return startNext();
    };
    startNext = [&] {
        for (; next < pieces.size(); ++next) {
            const TExportPiece &piece = pieces[next];
            if (state.Cancelled())
                return true;
            // No pause is written before any sound, so the file never opens with silence. A pause
            // is still written before a blank piece that follows.
            if (piece.PauseBefore && state.Written > 0) {
                if (!state.Writer->WriteSilence(pauseSamples, &state.Error)) {
                    ok = false;
                    return true;
                }
                state.Written += pauseSamples;
            }
            // Marks are timed only at spoken pieces, so a mark that falls among blank pieces goes
            // to the next spoken one, after its pause. With 33075 samples written at 22050 Hz, the
            // mark is at 1500 ms.
            if (IsBlank(piece.Spoken))
                continue;
            // A chapter's mark is the first sample of its first spoken sentence.
            for (; nextMark < request.MarkChapters.size() &&
                   request.MarkChapters[nextMark].Position < piece.SourceEnd;
                 ++nextMark)
                result.Marks.push_back(
                    {request.MarkChapters[nextMark].Title,
                     qint64(std::llround(double(state.Written) * 1000.0 / double(rate)))});
            // next moves on before Start, because pieceDone may re-enter startNext from the
            // engine's thread and must resume after this piece.
            ++next;
            auto sink = std::make_shared<PieceSink>(
                state, piece, request.Lexicon.Apply(piece.Spoken), pieceDone, over);
            engine->Start(sink->Spoken(), settings, sink);
            // Returning false means a piece is in flight and the export goes on.
            return false;
        }
        return true;
    };
    // When nothing was started (all pieces blank, or a cancel), startNext already returned true
    // and there is nothing to wait for. After Wait, ok and result.Cues hold what the engine's
    // thread set.
    if (!startNext())
        over->Wait();
    engine->Close();
    // A cancel discards the file and leaves Error empty.
    if (state.Cancelled()) {
        state.Writer->Discard();
        result.Cancelled = true;
        return result;
    }
    // The closing pause is written only when asked for and only after some sound.
    if (ok && request.PauseAfter && state.Written > 0) {
        if (state.Writer->WriteSilence(pauseSamples, &state.Error))
            state.Written += pauseSamples;
        else
            ok = false;
    }
    if (!ok) {
        state.Writer->Discard();
        result.Error = state.Error;
        return result;
    }

    // The subtitles are written beside the audio; both appear only when both are complete.
    std::optional<TAtomicFile> subtitles;
    // The subtitles are written to their temporary file before the audio is committed, so an error
    // there still discards the audio.
    if (request.Subtitles != TSubtitleFormat::None) {
        result.SubtitlePath = SubtitlePathFor(request.OutputPath, request.Subtitles);
        subtitles.emplace(result.SubtitlePath);
        const QByteArray bytes = EncodeText(FormatSubtitles(request.Subtitles, result.Cues, rate));
        QString why;
        if (!subtitles->Open(&why) || !subtitles->Write(bytes, &why)) {
            result.Error = QStringLiteral("Could not write the subtitles: %1.").arg(why);
            state.Writer->Discard();
            return result;
        }
    }
    TAudioTags tags = request.Tags;
    tags.Chapters = result.Marks;
    state.Writer->SetTags(tags);
    // The audio is committed first; if the subtitles then fail to commit, the audio stays in place
    // and Ok stays false.
    if (!state.Writer->Commit(&state.Error)) {
        result.Error = state.Error;
        return result;
    }
    if (subtitles) {
        QString why;
        if (!subtitles->Commit(&why)) {
            result.Error =
                QStringLiteral("The audio was saved, but the subtitles could not be written: %1.")
                    .arg(why);
            return result;
        }
    }
    // Samples counts the written pauses too. The last report is forced, so 100% is sent even
    // inside the 100 ms limit.
    result.Samples = state.Written;
    result.Ok = true;
    state.Report(1.0, true);
    return result;
}

} // namespace lectavo
