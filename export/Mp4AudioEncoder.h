// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// AAC in an MP4 file (an audiobook, .m4b) through FFmpeg's libraries: libavcodec's AAC encoder
// and libavformat's MP4 writer (its "ipod" flavour, the one audiobook players expect), which also
// writes the chapter marks as a QuickTime chapter track and a Nero "chpl" list. libsndfile and
// TagLib cannot encode AAC or lay out an MP4 file. Only the audio file module links it.

#include "export/AudioTags.h"

#include <QString>
#include <memory>
#include <vector>

namespace lectavo {

// The AAC bit rate the encoder is set to for each quality, in bits per second: 40, 56 and 80
// kbit/s, which FFmpeg's AAC encoder (not strictly constant) turns into about 50, 65 and 88
// kbit/s on espeak-ng speech, the file's index included (measured in test_audiobook).
int AacBitRateFor(TAudioQuality quality);
// The rate an AAC file is written at: the engine's when AAC takes it (22050 Hz does), else the
// next one AAC takes, resampled by the writer.
int AacFileRateFor(int rate);

class TMp4AudioEncoder {
public:
    ~TMp4AudioEncoder();
    TMp4AudioEncoder(const TMp4AudioEncoder &) = delete;
    TMp4AudioEncoder &operator=(const TMp4AudioEncoder &) = delete;

    // Starts an MP4 file on fd (open for writing, at its start, seekable; not closed here).
    // nullptr with a message for the user in *error.
    static std::unique_ptr<TMp4AudioEncoder> Open(int fd, int sampleRate, int bitRate,
                                                  QString *error);
    // Encodes mono 16-bit samples. False when writing failed: WriteErrno() tells why (0 when
    // the library failed, with its reason in *error).
    bool Write(const qint16 *samples, qsizetype count, QString *error);
    // Encodes the rest, writes the chapter marks (each to the next one's start, the last to
    // lengthMs) and the file's index. The file is then complete; the caller flushes and renames.
    bool Finish(const std::vector<TChapterMark> &chapters, qint64 lengthMs, QString *error);
    int WriteErrno() const;

private:
    TMp4AudioEncoder();
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace lectavo
