// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/AudioFormats.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace lectavo {

// Where a chapter begins in an audio file, for the chapter marks a player shows.
struct TChapterMark {
    QString Title;
    qint64 StartMs = 0; // the chapter's first sample, in milliseconds from the file's start
};

// What an audio file says about itself: the tags players list, and the chapter marks of a file
// that holds a whole book.
struct TAudioTags {
    QString Title;
    QString Artist; // the author
    QString Album;  // the book's title
    int Track = 0;  // 0: no track number
    int TrackTotal = 0;
    std::vector<TChapterMark> Chapters; // in order; empty: no marks
    // The book's cover picture as the document gives it (its bytes); written where the format
    // holds one, when it is a JPEG or PNG picture (CoverMimeType), left out otherwise.
    QByteArray Cover;

    bool IsEmpty() const {
        return Title.isEmpty() && Artist.isEmpty() && Album.isEmpty() && Track == 0 &&
               Chapters.empty() && Cover.isEmpty();
    }
};

// How much room the encoder takes: speech needs little (see AudioQualityName and the settings
// the writer uses for each format in AudioFileWriter.cpp).
enum class TAudioQuality { Low, Normal, High };

// "low", "normal", "high" (any letter case); false for anything else.
bool AudioQualityFromName(const QString &name, TAudioQuality &quality);

// HH:MM:SS.mmm, as the CHAPTERnn comments of Ogg and FLAC files write a time.
QString ChapterMarkTime(qint64 ms);
// The numbers' width in CHAPTERnn comments and chapter file names: two digits, more when there
// are 100 chapters or more.
int ChapterNumberWidth(int count);

// "image/jpeg" or "image/png" as the picture's first bytes say; empty for any other picture,
// which audio players do not show and so is not written.
QString CoverMimeType(const QByteArray &picture);

// Writes the tags and chapter marks into the finished audio file at path (the temporary file,
// before it is put in place): Vorbis comments in Ogg Vorbis, Opus and FLAC (CHAPTERnn and
// CHAPTERnnNAME for the marks), ID3v2 in MP3 (CHAP frames under a CTOC frame), MP4 items in M4B
// (whose marks the MP4 writer has written already). The cover goes into a METADATA_BLOCK_PICTURE
// comment (Ogg Vorbis, Opus), a PICTURE block (FLAC), an APIC frame (MP3) or the covr item
// (M4B). lengthMs is the
// file's length, where the last chapter ends. WAV files get no tags. False with a message for
// the user in *error.
bool WriteAudioTags(const QString &path, TAudioFormat format, const TAudioTags &tags,
                    qint64 lengthMs, QString *error);

} // namespace lectavo
