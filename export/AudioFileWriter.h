// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/AudioFileOutput.h"
#include "export/AudioFormats.h"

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

class TAtomicFile;
class TMp4AudioEncoder;

// What the encoder is set to for a format and quality (libsndfile's bit rate mode and
// compression level, which its Opus encoder turns into a bit rate and its MP3 encoder into a
// variable bit rate quality). hasLevel false: the format has nothing to set (WAV).
struct TEncoderSetting {
    bool HasLevel = false;
    double Level = 0;      // SFC_SET_COMPRESSION_LEVEL, 0..1
    bool Variable = false; // SFC_SET_BITRATE_MODE variable
};
TEncoderSetting EncoderSettingFor(TAudioFormat format, TAudioQuality quality);

// Whether a WAV file of this many bytes of sound is past what a RIFF header's 32-bit sizes can
// say (a little under 4 GiB), so it must be RF64.
bool WavNeedsRf64(qint64 dataBytes);

// Turns the mono 16-bit RIFF WAVE file of frames samples open on fd (the 44-byte header the
// writer makes, then the sound) into an RF64 file: the sound moves back by 36 bytes for the ds64
// chunk, whose 64-bit sizes stand in for the header's. 0, or the error number (EINVAL for a file
// of another layout, which is left as it was).
int ConvertWavToRf64(int fd, qint64 frames);

// Writes one mono audio file through libsndfile (M4B through FFmpeg's libraries), atomically
// (see TAudioFileOutput).
class TAudioFileWriter final : public TAudioFileOutput {
public:
    TAudioFileWriter();
    ~TAudioFileWriter() override;
    TAudioFileWriter(const TAudioFileWriter &) = delete;
    TAudioFileWriter &operator=(const TAudioFileWriter &) = delete;

    bool Open(const QString &path, TAudioFormat format, int sampleRate, QString *error) override;
    void SetQuality(TAudioQuality quality) override { m_quality = quality; }
    void SetTags(const TAudioTags &tags) override { m_tags = tags; }
    bool Write(const qint16 *samples, qsizetype count, QString *error) override;
    bool WriteSilence(qint64 count, QString *error) override;
    bool Commit(QString *error) override;
    void Discard() override;

    int FileSampleRate() const override { return m_fileRate; }
    bool IsOpen() const;

private:
    bool WriteRaw(const qint16 *samples, qsizetype count, QString *error);
    bool FlushPending(QString *error);
    static constexpr size_t kBlock = 1 << 16; // samples gathered before they are written
    QString WriteError() const;

    struct SndFile;
    SndFile *m_file = nullptr;
    int m_fd = -1;
    QString m_path;
    int m_fileRate = 0;
    TAudioFormat m_format = TAudioFormat::Wav;
    TAudioQuality m_quality = TAudioQuality::Normal;
    TAudioTags m_tags;
    qint64 m_frames = 0; // written to the file so far
    std::unique_ptr<TResampler> m_resampler;
    std::vector<qint16> m_resampled;
    std::vector<qint16> m_pending;
    // The temporary file being written and put in place (its descriptor is m_fd).
    std::unique_ptr<TAtomicFile> m_atomic;
    // The M4B file's encoder and writer, in place of libsndfile's (m_file has no handle then).
    std::unique_ptr<TMp4AudioEncoder> m_mp4;
};

} // namespace lectavo
