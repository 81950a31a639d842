// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/Lexicon.h"
#include "export/AudioFormats.h"
#include "export/AudioTags.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

namespace lectavo {

class SpeechEngine;

// Saving a reading as an audio file with timed subtitles beside it. Window-free: the main
// window's "Save as audio..." and the command line (lectavo --export) both use it.

enum class TSubtitleFormat { None, Srt, WebVtt, Lrc };

// "srt", "vtt" or "lrc" (any letter case) and "none"; false for anything else.
bool SubtitleFormatFromName(const QString &name, TSubtitleFormat &format);
QString SubtitleExtension(TSubtitleFormat format); // empty for None
// The subtitle file's name: the audio file's name with the subtitle extension in place of the
// audio extension (talk.mp3 -> talk.srt).
QString SubtitlePathFor(const QString &audioPath, TSubtitleFormat format);

// One text handed to the engine. Reading the whole document gives one piece per sentence;
// reading a selection gives one piece for the whole selection, as the reading does, with a cue
// for each sentence in it.
struct TExportPiece {
    QString Spoken;           // the text with the excluded characters removed
    int SourceStart = 0;      // document position of the piece's first character
    int SourceEnd = 0;        // document position just after the piece
    bool PauseBefore = false; // the paragraph pause comes before this piece
    struct Cue {
        qsizetype SpokenStart = 0; // index into `Spoken` where the cue's sentence starts
        qsizetype SpokenEnd = 0;   // index just after it
    };
    std::vector<Cue> Cues; // in order, covering the words of the piece
};

// Cuts text[from, to) into the pieces the reading speaks. The text is the document as the
// editor holds it (paragraphs separated by CR LF). With selectionOnly the range is spoken as one
// piece; otherwise sentence after sentence from the sentence around `from` to the end of the
// text. excluded are the characters never spoken.
std::vector<TExportPiece> PlanExport(const QString &text, int from, int to, bool selectionOnly,
                                     const QString &excluded);

// A sentence as it appears in the subtitles, timed in samples of the written audio.
struct TSubtitleCue {
    qint64 StartSample = 0;
    qint64 EndSample = 0;
    QString Text; // one line: line breaks and runs of blanks made single spaces
    struct Word {
        qsizetype Index = 0; // where the word starts in `Text`
        qint64 Sample = 0;
    };
    std::vector<Word> Words; // in order
};

// The subtitle file's text for the cues, times in the given sample rate. SRT and WebVTT carry
// one cue per sentence; LRC one line per sentence with the time of every word (enhanced LRC).
QString FormatSubtitles(TSubtitleFormat format, const std::vector<TSubtitleCue> &cues,
                        int sampleRate);
// The cue text: every kind of line break, tab, control character and run of blanks becomes
// one space, trimmed; unpaired surrogates become U+FFFD. map (if given) receives, for each index
// of the text, the index in the result where it went.
QString CleanCueText(const QString &text, std::vector<qsizetype> *map = nullptr);

struct TExportRequest {
    QString Text; // the whole document, paragraphs separated by CR LF
    int From = 0;
    int To = -1; // -1: the end of the text
    bool SelectionOnly = false;
    QString Voice = QStringLiteral("Default"); // the engine's mode name
    int Speed = 175;                           // words per minute
    int Pitch = 50;                            // 0..100
    QString Excluded = QStringLiteral("<>");
    int ParagraphPauseMs = 300;
    TLexicon Lexicon;
    QString OutputPath;
    TSubtitleFormat Subtitles = TSubtitleFormat::None;
    TAudioQuality Quality = TAudioQuality::Normal;
    // The paragraph pause also ends the file: a book's chapter files then last, together, as
    // long as the book in one file, and a player going from one to the next keeps the pause.
    bool PauseAfter = false;
    TAudioTags Tags; // written into the file (its Chapters are filled from MarkChapters)
    // Chapters whose marks go into the file: where each begins in Text, in order. Each mark is
    // timed at the first sample of the chapter's first spoken sentence.
    struct ChapterStart {
        QString Title;
        int Position = 0;
    };
    std::vector<ChapterStart> MarkChapters;
    // Speech processes speaking at once (0: one per core); the file is the same whatever the
    // number. Used when the export makes its own engine.
    int Jobs = 0;
    // A speech process that gives nothing for this long while it is waited for has hung.
    int HangTimeoutMs = 60000;
};

// The texts RunExport hands to the engine for the request, in order (the lexicon applied), each
// with the chapter of MarkChapters it is in (empty before the first).
struct TExportText {
    QString Spoken;
    QString Chapter;
};
std::vector<TExportText> ExportTexts(const TExportRequest &request);

// What the export says, and the command line prints, when the text holds nothing to speak.
inline constexpr const char *kNothingToRead = "There is nothing to read";

// True when the request's range holds something to speak: more than blanks, line breaks,
// control characters and the excluded characters, which the reading leaves out as well.
bool HasSomethingToRead(const TExportRequest &request);

struct TExportProgress {
    double Done = 0;           // share of the text written, 0..1
    double SecondsLeft = -1;   // estimate; -1 while unknown
    qint64 SamplesWritten = 0; // audio written so far, at the engine's rate
};

struct TExportResult {
    bool Ok = false;
    bool Cancelled = false;
    QString Error;          // for the user, when !ok and !cancelled
    int SampleRate = 0;     // the engine's rate: the subtitles' timeline
    int FileSampleRate = 0; // the rate of the file (Opus takes 24000 Hz)
    qint64 Samples = 0;     // written, at the engine's rate
    QString SubtitlePath;   // empty without subtitles
    std::vector<TSubtitleCue> Cues;
    std::vector<TChapterMark> Marks; // the chapter marks written into the file
};

// Runs one export from start to end on the calling thread (which must not be the user-interface
// thread: it blocks until the engine is done). The file appears only when everything was
// written: it goes to a temporary file in the same folder that then replaces the old one; on an
// error or a cancel the temporary file is removed and an old file is left as it was. progress is
// called from the engine's thread, about ten times a second and once at the end. cancel may be
// set from any thread. engine: a speech engine to use, or null for espeak-ng (in its own process).
// A request with nothing to read fails with kNothingToRead before any file is made.
TExportResult RunExport(const TExportRequest &request,
                        const std::function<void(const TExportProgress &)> &progress = {},
                        const std::atomic<bool> *cancel = nullptr, SpeechEngine *engine = nullptr);

} // namespace lectavo
