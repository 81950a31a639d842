// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A book saved as audio in chapters: which text each chapter file speaks, the files' names, the
// playlist beside them, and the chapter marks of a book saved as one file. Window-free plain
// functions, and the export that runs them (RunBookExport).

#include "export/AudioExport.h"
#include "export/AudioTags.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

namespace lectavo {

// A chapter as the document gives it: its title and where it begins in the document's text.
struct TBookChapterStart {
    QString Title;
    qsizetype Position = 0;
};

// A chapter as the export speaks it: the text range [From, To) of the export's text.
struct TBookChapter {
    QString Title;
    int From = 0;
    int To = 0;
};

// The document's text as the export reads it (paragraphs separated by CR LF: a lone LF becomes
// CR LF) with the chapter positions moved to match. A text that holds no LF is left alone.
QString BookText(const QString &text, QList<TBookChapterStart> &chapters);

// The chapters of the text: each from its start to the next one's. Text before the first
// chapter belongs to the first; a chapter with nothing to read (blanks, excluded characters) is
// joined to the one before, or to the one after when it is the first; positions out of order or
// past the end are dropped. A text without chapters is one chapter, titled bookTitle. Empty
// when the whole text holds nothing to read.
std::vector<TBookChapter> PlanBookChapters(const QString &text,
                                           const QList<TBookChapterStart> &chapters,
                                           const QString &bookTitle, const QString &excluded);

// A title made safe as a file name on Linux, Windows and macOS: no / \ : * ? " < > |, no control
// characters, unpaired surrogates or line separators (each run becomes one space), no leading or
// trailing dots or blanks, not a name Windows keeps for devices (CON, NUL, COM1, ... with any
// extension: "_" is put before it), at most maxBytes bytes of UTF-8, cut between characters
// (never inside a character or a surrogate pair). Empty when nothing is left.
QString SafeFileName(const QString &title, int maxBytes);

// The longest title part of a chapter file name, in UTF-8 bytes: a file name may have 255
// bytes, and the writer's temporary names add to it.
inline constexpr int kMaxChapterTitleBytes = 180;

// "NN - Title.ext": the number 1-based, ChapterNumberWidth(count) digits; an empty or unsafe
// title becomes "Chapter NN".
QString ChapterFileName(int number, int count, const QString &title, const QString &extension);

// The playlist's name: "Book title.m3u8", or "Playlist.m3u8" when the title leaves nothing.
QString PlaylistFileName(const QString &bookTitle);

struct TPlaylistEntry {
    QString FileName; // relative to the playlist's folder
    QString Title;
    double Seconds = 0;
};

// An extended M3U playlist: #EXTM3U, then #EXTINF:seconds,title and the file name for each
// entry (seconds rounded up, as players show them; the title on one line).
QString FormatPlaylist(const std::vector<TPlaylistEntry> &entries);

// What a book export is asked to do.
struct TBookExportRequest {
    TExportRequest Base; // the voice, speed, text and subtitles; Text is the whole book; the
                         // chapter files carry Base.Tags.Cover
    QList<TBookChapterStart> Chapters;
    QString Folder; // where the chapter files go (created when missing)
    TAudioFormat Format = TAudioFormat::Opus;
    TAudioQuality Quality = TAudioQuality::Normal;
    QString Title;  // the book's title (the album tag and the playlist's name)
    QString Author; // the artist tag
    // Keep the chapters a run before this one finished for the same book and settings (their
    // files checked against the record it left); otherwise every chapter is written.
    bool Resume = false;
};

struct TBookProgress {
    int Chapter = 0;  // 1-based, the chapter being written
    int Chapters = 0; // how many there are
    double Done = 0;  // share of the whole book, 0..1
    double SecondsLeft = -1;
    double Speed = 0; // seconds of audio written per second taken, 0 while unknown
};

// The progress line a terminal shows: "Chapter 3 of 12, 41%, 2:05 left, 30.5x real time"
// (the time left and the speed once they are known).
QString FormatBookProgress(const TBookProgress &progress);

struct TBookExportResult {
    bool Ok = false;
    bool Cancelled = false;
    QString Error;
    QStringList Files; // the chapter files written, in order
    QString PlaylistPath;
    std::vector<double> Seconds; // each chapter file's length
    int Kept = 0;                // chapters kept from a run before (Resume)
};

// The record a chapter export keeps in its folder while it runs: the book and settings it is for
// (Key, a hash of everything that shapes the files), and each chapter finished, with the size
// and SHA-256 of each of its files (the audio first, then the subtitles). Written atomically
// after each chapter, removed once the playlist is written. A resumed export keeps a chapter
// only when the key is the same and every file of it is whole: its name, size and hash match.
inline constexpr const char *kBookManifestName = ".lectavo-chapters.json";
struct TBookManifest {
    struct File {
        QString Name; // in the folder
        qint64 Bytes = -1;
        QString Sha256; // lower-case hex
    };
    struct Chapter {
        int Number = 0; // 1-based
        double Seconds = 0;
        std::vector<File> Files;
    };
    QString Key;
    std::vector<Chapter> Chapters;
};
QString BookExportKey(const TBookExportRequest &request, const QString &bookText,
                      const std::vector<TBookChapter> &chapters);
bool WriteBookManifest(const QString &path, const TBookManifest &manifest, QString *error);
// False when the file is missing, unreadable or not such a record.
bool ReadBookManifest(const QString &path, TBookManifest &manifest);
// Whether the file named in the folder is there with the recorded size and hash.
bool IsWholeFile(const QString &folder, const TBookManifest::File &file);

// Writes one file per chapter into the folder, then the playlist. Each file appears only when
// whole (see RunExport); on an error or a cancel the chapters already written stay (and are
// recorded for a resume), the rest are not made and no playlist is written. engine as in
// RunExport; without one, the chapters are spoken by Base.Jobs speech processes at once.
TBookExportResult RunBookExport(const TBookExportRequest &request,
                                const std::function<void(const TBookProgress &)> &progress = {},
                                const std::atomic<bool> *cancel = nullptr,
                                SpeechEngine *engine = nullptr);

} // namespace lectavo
