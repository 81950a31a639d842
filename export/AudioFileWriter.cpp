// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/AudioFileWriter.h"

#include "components/core/FolderSync.h"
#include "export/Mp4AudioEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lectavo {

// --- Resampling -------------------------------------------------------------------------------

TResampler::TResampler(int inRate, int outRate) {
    const int g = std::gcd(inRate, outRate);
    m_up = outRate / g;
    m_down = inRate / g;
    // The filter passes up to a little below the lower rate's Nyquist frequency.
    const double cutoff = 0.95 * std::min(1.0, double(m_up) / double(m_down));
    const int taps = 2 * m_halfTaps;
    m_table.resize(size_t(m_up) * size_t(taps));
    for (int phase = 0; phase < m_up; ++phase) {
        double sum = 0;
        float *row = &m_table[size_t(phase) * size_t(taps)];
        for (int j = 0; j < taps; ++j) {
            // Distance in input samples from the output instant to input sample j of the window.
            const double d = double(phase) / m_up + double(m_halfTaps - 1 - j);
            const double x = M_PI * cutoff * d;
            const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
            const double w = d / m_halfTaps; // -1..1 over the window
            const double blackman =
                std::abs(w) >= 1 ? 0.0
                                 : 0.42 + 0.5 * std::cos(M_PI * w) + 0.08 * std::cos(2 * M_PI * w);
            row[j] = float(sinc * blackman);
            sum += row[j];
        }
        for (int j = 0; j < taps; ++j)
            row[j] = float(row[j] / sum); // unity gain at zero frequency
    }
    // Silence before the first sample, so the first outputs have a full window.
    m_history.assign(size_t(m_halfTaps), 0.0f);
    m_consumed = -m_halfTaps;
}

void TResampler::Produce(std::vector<qint16> &out, qint64 available) {
    const int taps = 2 * m_halfTaps;
    for (;;) {
        const qint64 pos = m_nextOut * m_down; // output instant in input samples times m_up
        const qint64 n0 = pos / m_up;
        const int phase = int(pos % m_up);
        const qint64 first = n0 - m_halfTaps + 1; // first input sample of the window
        if (first + taps > available || n0 >= m_inputTotal)
            break;
        const float *x = &m_history[size_t(first - m_consumed)];
        const float *h = &m_table[size_t(phase) * size_t(taps)];
        float acc = 0;
        for (int j = 0; j < taps; ++j)
            acc += x[j] * h[j];
        out.push_back(qint16(std::clamp(std::lround(acc), -32768L, 32767L)));
        ++m_nextOut;
    }
    // Drop the input no later window needs.
    const qint64 needed = (m_nextOut * m_down) / m_up - m_halfTaps + 1;
    const qint64 drop = std::clamp<qint64>(needed - m_consumed, 0, qint64(m_history.size()));
    if (drop > 4096) {
        m_history.erase(m_history.begin(), m_history.begin() + drop);
        m_consumed += drop;
    }
}

void TResampler::Push(const qint16 *samples, qsizetype count, std::vector<qint16> &out) {
    for (qsizetype i = 0; i < count; ++i)
        m_history.push_back(float(samples[i]));
    m_inputTotal += count;
    Produce(out, m_consumed + qint64(m_history.size()));
}

void TResampler::Flush(std::vector<qint16> &out) {
    m_history.insert(m_history.end(), size_t(2 * m_halfTaps), 0.0f);
    Produce(out, m_consumed + qint64(m_history.size()));
}

// --- The file -----------------------------------------------------------------------------------

// The file as libsndfile sees it: its own reads and writes on our descriptor, so a write that
// fails is always noticed (libsndfile's MP3 and Opus encoders do not pass such failures on).
struct TAudioFileWriter::SndFile {
    SNDFILE *Handle = nullptr;
    int Fd = -1;
    int Error = 0; // errno of the first failed write, 0 while none failed

    static SndFile &Of(void *user) { return *static_cast<SndFile *>(user); }
    static sf_count_t Length(void *user) {
        struct stat st {};
        return ::fstat(Of(user).Fd, &st) == 0 ? sf_count_t(st.st_size) : -1;
    }
    static sf_count_t Seek(sf_count_t offset, int whence, void *user) {
        return sf_count_t(::lseek(Of(user).Fd, off_t(offset), whence));
    }
    static sf_count_t Read(void *ptr, sf_count_t count, void *user) {
        const ssize_t n = ::read(Of(user).Fd, ptr, size_t(count));
        return n < 0 ? 0 : sf_count_t(n);
    }
    static sf_count_t Write(const void *ptr, sf_count_t count, void *user) {
        SndFile &f = Of(user);
        const char *p = static_cast<const char *>(ptr);
        sf_count_t done = 0;
        while (done < count && f.Error == 0) {
            const ssize_t n = ::write(f.Fd, p + done, size_t(count - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                f.Error = n < 0 ? errno : ENOSPC; // nothing written: the device is full
        }
        return done;
    }
    static sf_count_t Tell(void *user) { return sf_count_t(::lseek(Of(user).Fd, 0, SEEK_CUR)); }
};

namespace {

int SndFormat(TAudioFormat format) {
    switch (format) {
    case TAudioFormat::Wav:
        // A plain RIFF WAVE file; one too large for its 32-bit sizes becomes RF64 at Commit.
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case TAudioFormat::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case TAudioFormat::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case TAudioFormat::Opus:
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case TAudioFormat::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case TAudioFormat::M4b:
        break; // not libsndfile's: FFmpeg's libraries write it (Mp4AudioEncoder.h)
    }
    return 0;
}

// The rate a format stores: Opus takes only 8, 12, 16, 24 and 48 kHz; 24 kHz keeps everything
// below the engine's Nyquist frequency at the least cost. AAC takes the engine's 22050 Hz.
int FileRateFor(TAudioFormat format, int rate) {
    if (format == TAudioFormat::M4b)
        return AacFileRateFor(rate);
    if (format != TAudioFormat::Opus)
        return rate;
    for (int r : {8000, 12000, 16000, 24000})
        if (r >= rate)
            return r;
    return 48000;
}

QString SystemReason(int error) {
    return TAtomicFile::Reason(error);
}

} // namespace

// Speech is mono and narrow: these settings are made for it, the normal one small and clear,
// the low one for the smallest files that still read well, the high one for music-like
// clarity. Measured on espeak-ng speech (see docs/SPEECH.md):
//   Opus: about 24, 32 and 48 kbit/s (libsndfile turns the level into the encoder's bit rate);
//   MP3: variable bit rate, about 52, 67 and 77 kbit/s (the level is LAME's VBR quality);
//   Ogg Vorbis: the level is Vorbis quality 3, 4 and 5, about 38, 43 and 48 kbit/s;
//   FLAC: lossless at every quality; the level only trades encoding time for size;
//   M4B: AAC set to 40, 56 and 80 kbit/s, about 50, 65 and 88 kbit/s (AacBitRateFor).
TEncoderSetting EncoderSettingFor(TAudioFormat format, TAudioQuality quality) {
    const int q = int(quality);
    TEncoderSetting s;
    switch (format) {
    case TAudioFormat::Wav:
    case TAudioFormat::M4b:
        break;
    case TAudioFormat::Flac:
        s.HasLevel = true;
        s.Level = 0.5;
        break;
    case TAudioFormat::OggVorbis: {
        static constexpr double levels[] = {0.7, 0.6, 0.5};
        s.HasLevel = true;
        s.Level = levels[q];
        break;
    }
    case TAudioFormat::Opus: {
        static constexpr double levels[] = {0.92, 0.88, 0.8};
        s.HasLevel = true;
        s.Level = levels[q];
        s.Variable = true;
        break;
    }
    case TAudioFormat::Mp3: {
        static constexpr double levels[] = {0.5, 0.3, 0.1};
        s.HasLevel = true;
        s.Level = levels[q];
        s.Variable = true;
        break;
    }
    }
    return s;
}

namespace {} // namespace

// --- WAV past 4 GiB ------------------------------------------------------------------------------

namespace {

constexpr qint64 kWavHeader = 44;  // RIFF, WAVE, a 16-byte fmt chunk, the data chunk's header
constexpr qint64 kRf64Header = 80; // the same with a ds64 chunk (8 + 28 bytes) after WAVE

void PutLe32(char *p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
void PutLe64(char *p, quint64 v) {
    for (int i = 0; i < 8; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// pread/pwrite of exactly n bytes; 0 or the error number.
int ReadAt(int fd, char *p, qint64 n, qint64 at) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, size_t(n), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        p += got;
        n -= got;
        at += got;
    }
    return 0;
}
int WriteAt(int fd, const char *p, qint64 n, qint64 at) {
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, p, size_t(n), off_t(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : ENOSPC;
        p += put;
        n -= put;
        at += put;
    }
    return 0;
}

} // namespace

bool WavNeedsRf64(qint64 dataBytes) {
    // The RIFF size counts everything after its own field: 36 header bytes and the data.
    return dataBytes + (kWavHeader - 8) > qint64(0xFFFFFFFFu);
}

int ConvertWavToRf64(int fd, qint64 frames) {
    char header[kWavHeader];
    if (const int e = ReadAt(fd, header, kWavHeader, 0); e != 0)
        return e;
    // Only the layout this writer makes is converted: anything else is left as it is.
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVEfmt ", 8) != 0 ||
        header[16] != 16 || header[17] != 0 || header[18] != 0 || header[19] != 0 ||
        std::memcmp(header + 36, "data", 4) != 0)
        return EINVAL;
    const qint64 dataBytes = frames * 2;
    // The sound moves back by the ds64 chunk's size, from its end towards its start, so that no
    // byte is overwritten before it was moved.
    const qint64 shift = kRf64Header - kWavHeader;
    std::vector<char> buffer(size_t(4) << 20);
    for (qint64 end = dataBytes; end > 0;) {
        const qint64 n = std::min<qint64>(end, qint64(buffer.size()));
        const qint64 from = kWavHeader + end - n;
        if (const int e = ReadAt(fd, buffer.data(), n, from); e != 0)
            return e;
        if (const int e = WriteAt(fd, buffer.data(), n, from + shift); e != 0)
            return e;
        end -= n;
    }
    char rf64[kRf64Header];
    std::memcpy(rf64, "RF64", 4);
    PutLe32(rf64 + 4, 0xFFFFFFFFu);
    std::memcpy(rf64 + 8, "WAVEds64", 8);
    PutLe32(rf64 + 16, 28);
    PutLe64(rf64 + 20, quint64(kRf64Header - 8 + dataBytes)); // RIFF size
    PutLe64(rf64 + 28, quint64(dataBytes));                   // data size
    PutLe64(rf64 + 36, quint64(frames));                      // sample count
    PutLe32(rf64 + 44, 0);                                    // no table
    std::memcpy(rf64 + 48, header + 12, 24);                  // the fmt chunk as it was
    std::memcpy(rf64 + 72, "data", 4);
    PutLe32(rf64 + 76, 0xFFFFFFFFu);
    if (const int e = WriteAt(fd, rf64, kRf64Header, 0); e != 0)
        return e;
    // A longer file than the sound (it cannot be, but an old tail must never be read as sound).
    if (::ftruncate(fd, off_t(kRf64Header + dataBytes)) != 0)
        return errno;
    return 0;
}

TAudioFileWriter::TAudioFileWriter() : m_file(new SndFile) {}

bool TAudioFileWriter::IsOpen() const {
    return m_mp4 || (m_file && m_file->Handle);
}

TAudioFileWriter::~TAudioFileWriter() {
    Discard();
    delete m_file;
}

bool TAudioFileWriter::Open(const QString &path, TAudioFormat format, int sampleRate,
                            QString *error) {
    Discard();
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    if (target.fileName().isEmpty()) {
        *error = QStringLiteral("No file name was given for the audio file.");
        return false;
    }
    if (target.isDir()) {
        *error = QStringLiteral("Cannot save the audio as %1: it is a folder.").arg(shown);
        return false;
    }
    SF_INFO info{};
    m_fileRate = FileRateFor(format, sampleRate);
    info.samplerate = m_fileRate;
    info.channels = 1;
    info.format = SndFormat(format);
    if (format != TAudioFormat::M4b && !sf_format_check(&info)) {
        *error = QStringLiteral("This computer's sound-file library cannot write %1 files.")
                     .arg(AudioFormatExtension(format).toUpper());
        return false;
    }

    // The temporary file: hidden, beside the target, with a unique name. Opening it also
    // removes what writers killed earlier left in the folder.
    m_atomic = std::make_unique<TAtomicFile>(target.absoluteFilePath());
    if (!m_atomic->Open(nullptr)) {
        const int e = m_atomic->LastError();
        m_atomic.reset();
        if (e == ENOENT || e == ENOTDIR)
            *error = QStringLiteral("Cannot save %1: the folder %2 does not exist.")
                         .arg(shown, QDir::toNativeSeparators(folder));
        else
            *error = QStringLiteral("Cannot save %1: the folder %2 is not writable (%3).")
                         .arg(shown, QDir::toNativeSeparators(folder), SystemReason(e));
        return false;
    }
    m_fd = m_atomic->Descriptor();
    m_path = target.absoluteFilePath();
    m_format = format;
    m_frames = 0;

    m_file->Fd = m_fd;
    m_file->Error = 0;
    if (m_fileRate != sampleRate)
        m_resampler = std::make_unique<TResampler>(sampleRate, m_fileRate);
    if (format == TAudioFormat::M4b) {
        QString why;
        m_mp4 = TMp4AudioEncoder::Open(m_fd, m_fileRate, AacBitRateFor(m_quality), &why);
        if (!m_mp4) {
            *error = QStringLiteral("Cannot write M4B files here: %1").arg(why);
            Discard();
            return false;
        }
        return true;
    }
    static SF_VIRTUAL_IO io = {&SndFile::Length, &SndFile::Seek, &SndFile::Read, &SndFile::Write,
                               &SndFile::Tell};
    m_file->Handle = sf_open_virtual(&io, SFM_WRITE, &info, m_file);
    if (!m_file->Handle) {
        *error = QStringLiteral("Cannot write %1 files here: %2")
                     .arg(AudioFormatExtension(format).toUpper(),
                          QString::fromLocal8Bit(sf_strerror(nullptr)));
        Discard();
        return false;
    }
    const TEncoderSetting setting = EncoderSettingFor(format, m_quality);
    if (setting.Variable) {
        int mode = SF_BITRATE_MODE_VARIABLE;
        sf_command(m_file->Handle, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    if (setting.HasLevel) {
        double level = setting.Level;
        sf_command(m_file->Handle, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
    return true;
}

QString TAudioFileWriter::WriteError() const {
    const int e = m_file->Error;
    const QString reason =
        e != 0 ? SystemReason(e) : QString::fromLocal8Bit(sf_strerror(m_file->Handle));
    return QStringLiteral("Could not write %1: %2.").arg(QDir::toNativeSeparators(m_path), reason);
}

bool TAudioFileWriter::WriteRaw(const qint16 *samples, qsizetype count, QString *error) {
    if (m_mp4) {
        QString why;
        if (!m_mp4->Write(samples, count, &why)) {
            *error = QStringLiteral("Could not write %1: %2.")
                         .arg(QDir::toNativeSeparators(m_path), why);
            return false;
        }
        m_frames += count;
        return true;
    }
    qsizetype done = 0;
    while (done < count) {
        const sf_count_t n = sf_write_short(m_file->Handle, samples + done, count - done);
        if (n <= 0 || m_file->Error != 0) {
            *error = WriteError();
            return false;
        }
        done += qsizetype(n);
        m_frames += n;
    }
    return true;
}

bool TAudioFileWriter::Write(const qint16 *samples, qsizetype count, QString *error) {
    if (!IsOpen()) {
        *error = QStringLiteral("The audio file is not open.");
        return false;
    }
    if (m_resampler) {
        m_resampled.clear();
        m_resampler->Push(samples, count, m_resampled);
        samples = m_resampled.data();
        count = qsizetype(m_resampled.size());
    }
    // Gathered into large blocks: the engine hands over a few thousand samples at a time, and
    // a system call for each would cost more than the writing itself.
    m_pending.insert(m_pending.end(), samples, samples + count);
    if (m_pending.size() < kBlock)
        return true;
    return FlushPending(error);
}

bool TAudioFileWriter::FlushPending(QString *error) {
    const bool ok = WriteRaw(m_pending.data(), qsizetype(m_pending.size()), error);
    m_pending.clear();
    return ok;
}

bool TAudioFileWriter::WriteSilence(qint64 count, QString *error) {
    static const qint16 zeros[4096] = {};
    while (count > 0) {
        const qsizetype n = qsizetype(std::min<qint64>(count, 4096));
        if (!Write(zeros, n, error))
            return false;
        count -= n;
    }
    return true;
}

bool TAudioFileWriter::Commit(QString *error) {
    if (!IsOpen()) {
        *error = QStringLiteral("The audio file is not open.");
        return false;
    }
    if (m_resampler) {
        m_resampled.clear();
        m_resampler->Flush(m_resampled);
        m_pending.insert(m_pending.end(), m_resampled.begin(), m_resampled.end());
    }
    if (!FlushPending(error)) {
        Discard();
        return false;
    }
    const qint64 lengthMs = m_fileRate > 0 ? m_frames * 1000 / m_fileRate : 0;
    if (m_mp4) {
        // The chapter marks are part of the MP4 file's index, written as it is finished.
        QString why;
        const bool finished = m_mp4->Finish(m_tags.Chapters, lengthMs, &why);
        m_mp4.reset();
        if (!finished) {
            *error = QStringLiteral("Could not finish %1: %2.")
                         .arg(QDir::toNativeSeparators(m_path), why);
            Discard();
            return false;
        }
    }
    const int closed = m_file->Handle ? sf_close(m_file->Handle) : 0;
    m_file->Handle = nullptr;
    if (closed != 0 || m_file->Error != 0) {
        *error = QStringLiteral("Could not finish %1: %2.")
                     .arg(QDir::toNativeSeparators(m_path),
                          m_file->Error ? SystemReason(m_file->Error)
                                        : QString::fromLocal8Bit(sf_error_number(closed)));
        Discard();
        return false;
    }
    // The tags go into the temporary file, so the file appears with them or not at all.
    if (m_format != TAudioFormat::Wav && !m_tags.IsEmpty()) {
        QString why;
        if (!WriteAudioTags(m_atomic->TemporaryPath(), m_format, m_tags, lengthMs, &why)) {
            *error = QStringLiteral("Could not write the tags of %1.")
                         .arg(QDir::toNativeSeparators(m_path));
            Discard();
            return false;
        }
    }
    // Past 4 GiB a RIFF header's sizes have wrapped: the file becomes RF64, whose sizes are
    // 64 bits, so every reader finds all of the sound.
    if (m_format == TAudioFormat::Wav && WavNeedsRf64(m_frames * 2)) {
        const int e = ConvertWavToRf64(m_fd, m_frames);
        if (e != 0) {
            *error = QStringLiteral("Could not finish %1: %2.")
                         .arg(QDir::toNativeSeparators(m_path), SystemReason(e));
            Discard();
            return false;
        }
    }
    // Flushed, closed and put in place of the old file, so a crash leaves one or the other.
    m_fd = -1;
    QString why;
    if (!m_atomic->Commit(&why)) {
        *error = QStringLiteral("Could not write %1: %2.")
                     .arg(QDir::toNativeSeparators(m_path), SystemReason(m_atomic->LastError()));
        Discard();
        return false;
    }
    m_atomic.reset();
    m_resampler.reset();
    return true;
}

void TAudioFileWriter::Discard() {
    m_mp4.reset();
    if (m_file && m_file->Handle) {
        sf_close(m_file->Handle);
        m_file->Handle = nullptr;
    }
    // The descriptor belongs to the temporary file, which closes it and removes the file.
    m_fd = -1;
    m_atomic.reset();
    m_resampler.reset();
    m_pending.clear();
}

} // namespace lectavo
