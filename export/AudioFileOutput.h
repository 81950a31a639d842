// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audio file writer as the export sees it. The writer itself (TAudioFileWriter, libsndfile
// and the codec libraries it brings) is a module of its own for the window program
// (components/base/LoadedModule.h): loaded the first time the user saves a reading as audio, so
// the window's start does not pay for it. The export program and the tests link it.

#include "export/AudioFormats.h"
#include "export/AudioTags.h"

#include <QString>
#include <memory>

namespace lectavo {

// Writes one mono audio file atomically: the sound goes to a temporary file in the target's
// folder, which replaces the target only on Commit. Discard (or destruction without Commit)
// removes the temporary file, so an old file of that name is never touched.
class TAudioFileOutput {
public:
    virtual ~TAudioFileOutput() = default;
    // Creates the temporary file. sampleRate is the rate of the samples given to Write; a format
    // that cannot store it (Opus) is written at a rate it can, resampled. False with a message
    // for the user in *error.
    virtual bool Open(const QString &path, TAudioFormat format, int sampleRate, QString *error) = 0;
    // The encoder's setting for the next Open (Normal until set).
    virtual void SetQuality(TAudioQuality quality) = 0;
    // The tags and chapter marks written into the file at Commit, before it is put in place, so
    // the file appears whole with them.
    virtual void SetTags(const TAudioTags &tags) = 0;
    virtual bool Write(const qint16 *samples, qsizetype count, QString *error) = 0;
    virtual bool WriteSilence(qint64 count, QString *error) = 0;
    // Finishes the file, flushes it to the disk and puts it in place of the target.
    virtual bool Commit(QString *error) = 0;
    virtual void Discard() = 0;
    virtual int FileSampleRate() const = 0;
};

inline constexpr const char *kAudioFileModule = "lectavo-audiofile";
inline constexpr const char *kMakeAudioFileOutputFunction = "LectavoMakeAudioFileOutput";
// The module's function: a new writer, owned by the caller.
using TMakeAudioFileOutputFunction = TAudioFileOutput *(*)();

// A new audio file writer; nullptr with a message for the user in *error when the window
// program cannot load the writer's module.
std::unique_ptr<TAudioFileOutput> MakeAudioFileOutput(QString *error);

} // namespace lectavo
