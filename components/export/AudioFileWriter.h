// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioExport.h"

#include <QString>
#include <memory>
#include <vector>

namespace lectavo {

// Changes the sample rate of a mono 16-bit stream (windowed-sinc interpolation, band-limited
// to the lower of the two rates), for formats that cannot take the engine's rate.
class TResampler {
public:
    TResampler(int inRate, int outRate);
    // Appends the output for these input samples to out.
    void Push(const qint16 *samples, qsizetype count, std::vector<qint16> &out);
    // Appends the rest: the input's tail, as if followed by silence.
    void Flush(std::vector<qint16> &out);

private:
    int m_up = 1;   // output rate / gcd
    int m_down = 1; // input rate / gcd
    int m_halfTaps = 16;
    std::vector<float> m_table; // m_up phases of 2 * m_halfTaps taps
    std::vector<float> m_history;
    qint64 m_consumed = 0; // input samples dropped from the front of m_history
    qint64 m_inputTotal = 0;
    qint64 m_nextOut = 0; // index of the next output sample
    void Produce(std::vector<qint16> &out, qint64 available);
};

class TFolderWriteGuard;

// Writes one mono audio file through libsndfile, atomically: the sound goes to a temporary file
// in the target's folder, which replaces the target only on Commit. Discard (or destruction
// without Commit) removes the temporary file, so an old file of that name is never touched.
class TAudioFileWriter {
public:
    TAudioFileWriter();
    ~TAudioFileWriter();
    TAudioFileWriter(const TAudioFileWriter &) = delete;
    TAudioFileWriter &operator=(const TAudioFileWriter &) = delete;

    // Creates the temporary file. sampleRate is the rate of the samples given to Write; a format
    // that cannot store it (Opus) is written at a rate it can, resampled. False with a message
    // for the user in *error.
    bool Open(const QString &path, TAudioFormat format, int sampleRate, QString *error);
    bool Write(const qint16 *samples, qsizetype count, QString *error);
    bool WriteSilence(qint64 count, QString *error);
    // Finishes the file, flushes it to the disk and puts it in place of the target.
    bool Commit(QString *error);
    void Discard();

    int FileSampleRate() const { return m_fileRate; }
    bool IsOpen() const { return m_file != nullptr; }

private:
    bool WriteRaw(const qint16 *samples, qsizetype count, QString *error);
    bool FlushPending(QString *error);
    static constexpr size_t kBlock = 1 << 16; // samples gathered before they are written
    QString WriteError() const;

    struct SndFile;
    SndFile *m_file = nullptr;
    int m_fd = -1;
    QString m_path;
    QString m_tempPath;
    int m_fileRate = 0;
    std::unique_ptr<TResampler> m_resampler;
    std::vector<qint16> m_resampled;
    std::vector<qint16> m_pending;
    // Held from before the temporary file exists until it is renamed or removed.
    std::unique_ptr<TFolderWriteGuard> m_folder;
};

} // namespace lectavo
