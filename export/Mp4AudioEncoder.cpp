// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/Mp4AudioEncoder.h"

#include "components/core/FolderSync.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace lectavo {

namespace {

// The rates the AAC encoder takes (ISO/IEC 14496-3 sampling frequency table), low to high.
constexpr int kAacRates[] = {7350, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// The bytes libavformat hands to a custom writer: const from FFmpeg 6.1 (libavformat 61) on.
using TPacketBytes = std::conditional_t<(LIBAVFORMAT_VERSION_MAJOR >= 61), const uint8_t, uint8_t>;

QString LibraryReason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace

int AacBitRateFor(TAudioQuality quality) {
    static constexpr int rates[] = {40000, 56000, 80000};
    return rates[int(quality)];
}

int AacFileRateFor(int rate) {
    for (int r : kAacRates)
        if (r >= rate)
            return r;
    return 48000;
}

struct TMp4AudioEncoder::Impl {
    int Fd = -1;
    int Errno = 0; // of the first failed write
    AVFormatContext *Format = nullptr;
    AVCodecContext *Codec = nullptr;
    AVStream *Stream = nullptr;
    AVFrame *Frame = nullptr;
    AVPacket *Packet = nullptr;
    std::vector<float> Pending; // samples waiting for a whole frame
    qint64 Pts = 0;             // samples handed to the encoder so far

    ~Impl() {
        av_packet_free(&Packet);
        av_frame_free(&Frame);
        avcodec_free_context(&Codec);
        if (Format) {
            if (Format->pb) {
                av_freep(&Format->pb->buffer);
                avio_context_free(&Format->pb);
            }
            avformat_free_context(Format);
        }
    }

    // The file as libavformat sees it: our own writes and seeks on the temporary file's
    // descriptor, so every failed write is noticed and its reason kept.
    static int WritePacket(void *opaque, TPacketBytes *data, int size) {
        Impl &self = *static_cast<Impl *>(opaque);
        int done = 0;
        while (done < size && self.Errno == 0) {
            const ssize_t n = ::write(self.Fd, data + done, size_t(size - done));
            if (n > 0)
                done += int(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                self.Errno = n < 0 ? errno : ENOSPC;
        }
        return self.Errno != 0 ? AVERROR(self.Errno) : done;
    }
    static int64_t Seek(void *opaque, int64_t offset, int whence) {
        Impl &self = *static_cast<Impl *>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(self.Fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(self.Fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }

    QString Failure(int code) const {
        return Errno != 0 ? TAtomicFile::Reason(Errno) : LibraryReason(code);
    }

    // Hands frame (nullptr: the end) to the encoder and writes every packet it gives back.
    bool Encode(AVFrame *frame, QString *error) {
        int code = avcodec_send_frame(Codec, frame);
        if (code < 0) {
            *error = Failure(code);
            return false;
        }
        for (;;) {
            code = avcodec_receive_packet(Codec, Packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return true;
            if (code < 0) {
                *error = Failure(code);
                return false;
            }
            av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
            Packet->stream_index = Stream->index;
            code = av_write_frame(Format, Packet);
            av_packet_unref(Packet);
            if (code < 0 || Errno != 0) {
                *error = Failure(code);
                return false;
            }
        }
    }

    // Encodes count samples from the front of Pending as one frame.
    bool EncodeFrame(int count, QString *error) {
        const int code = av_frame_make_writable(Frame);
        if (code < 0) {
            *error = Failure(code);
            return false;
        }
        Frame->nb_samples = count;
        std::copy_n(Pending.begin(), count, reinterpret_cast<float *>(Frame->data[0]));
        Frame->pts = Pts;
        Pts += count;
        Pending.erase(Pending.begin(), Pending.begin() + count);
        return Encode(Frame, error);
    }
};

TMp4AudioEncoder::TMp4AudioEncoder() : m(std::make_unique<Impl>()) {}
TMp4AudioEncoder::~TMp4AudioEncoder() = default;

int TMp4AudioEncoder::WriteErrno() const {
    return m->Errno;
}

std::unique_ptr<TMp4AudioEncoder> TMp4AudioEncoder::Open(int fd, int sampleRate, int bitRate,
                                                         QString *error) {
    // The libraries' notes would land in the export's terminal; failures are reported here.
    av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<TMp4AudioEncoder> self(new TMp4AudioEncoder);
    Impl &d = *self->m;
    d.Fd = fd;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    const AVOutputFormat *container = av_guess_format("ipod", nullptr, nullptr);
    if (!codec || !container) {
        *error = QStringLiteral("This computer's FFmpeg libraries cannot write AAC in MP4.");
        return nullptr;
    }
    d.Codec = avcodec_alloc_context3(codec);
    d.Packet = av_packet_alloc();
    d.Frame = av_frame_alloc();
    if (!d.Codec || !d.Packet || !d.Frame ||
        avformat_alloc_output_context2(&d.Format, container, nullptr, nullptr) < 0) {
        *error = TAtomicFile::Reason(ENOMEM);
        return nullptr;
    }
    d.Codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    d.Codec->sample_rate = sampleRate;
    av_channel_layout_default(&d.Codec->ch_layout, 1);
    d.Codec->bit_rate = bitRate;
    d.Codec->time_base = AVRational{1, sampleRate};
    // The same input gives the same file: no encoder version or creation time in it.
    d.Codec->flags |= AV_CODEC_FLAG_BITEXACT;
    d.Format->flags |= AVFMT_FLAG_BITEXACT;
    if (container->flags & AVFMT_GLOBALHEADER)
        d.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The encoder's fast search: about the same size for speech, ten times sooner than its
    // default (see docs/SPEECH.md).
    AVDictionary *encoderOptions = nullptr;
    av_dict_set(&encoderOptions, "aac_coder", "fast", 0);
    int code = avcodec_open2(d.Codec, codec, &encoderOptions);
    av_dict_free(&encoderOptions);
    if (code < 0) {
        *error = QStringLiteral("The AAC encoder cannot start: %1.").arg(LibraryReason(code));
        return nullptr;
    }
    d.Stream = avformat_new_stream(d.Format, nullptr);
    if (!d.Stream || avcodec_parameters_from_context(d.Stream->codecpar, d.Codec) < 0) {
        *error = TAtomicFile::Reason(ENOMEM);
        return nullptr;
    }
    d.Stream->time_base = d.Codec->time_base;

    constexpr int kBuffer = 1 << 16;
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBuffer));
    d.Format->pb = buffer ? avio_alloc_context(buffer, kBuffer, 1, &d, nullptr, &Impl::WritePacket,
                                               &Impl::Seek)
                          : nullptr;
    if (!d.Format->pb) {
        av_free(buffer);
        *error = TAtomicFile::Reason(ENOMEM);
        return nullptr;
    }
    d.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // "M4B ": the brand that marks an audiobook (players remember the place and show chapters).
    AVDictionary *options = nullptr;
    av_dict_set(&options, "brand", "M4B ", 0);
    code = avformat_write_header(d.Format, &options);
    av_dict_free(&options);
    if (code < 0 || d.Errno != 0) {
        *error = d.Failure(code);
        return nullptr;
    }
    const int frameSize = d.Codec->frame_size > 0 ? d.Codec->frame_size : 1024;
    d.Frame->format = d.Codec->sample_fmt;
    d.Frame->sample_rate = sampleRate;
    d.Frame->nb_samples = frameSize;
    if (av_channel_layout_copy(&d.Frame->ch_layout, &d.Codec->ch_layout) < 0 ||
        av_frame_get_buffer(d.Frame, 0) < 0) {
        *error = TAtomicFile::Reason(ENOMEM);
        return nullptr;
    }
    d.Pending.reserve(size_t(frameSize) * 2);
    return self;
}

bool TMp4AudioEncoder::Write(const qint16 *samples, qsizetype count, QString *error) {
    Impl &d = *m;
    const int frameSize = d.Codec->frame_size > 0 ? d.Codec->frame_size : 1024;
    for (qsizetype i = 0; i < count; ++i) {
        d.Pending.push_back(float(samples[i]) / 32768.0f);
        if (d.Pending.size() == size_t(frameSize) && !d.EncodeFrame(frameSize, error))
            return false;
    }
    return true;
}

bool TMp4AudioEncoder::Finish(const std::vector<TChapterMark> &chapters, qint64 lengthMs,
                              QString *error) {
    Impl &d = *m;
    // The last, shorter frame, then what the encoder still holds.
    if (!d.Pending.empty() && !d.EncodeFrame(int(d.Pending.size()), error))
        return false;
    if (!d.Encode(nullptr, error))
        return false;
    // The marks, in milliseconds: libavformat writes them at the end, as the chapter track and
    // the Nero chapter list, from the chapters known by then.
    if (!chapters.empty()) {
        d.Format->chapters =
            static_cast<AVChapter **>(av_calloc(chapters.size(), sizeof(AVChapter *)));
        if (!d.Format->chapters) {
            *error = TAtomicFile::Reason(ENOMEM);
            return false;
        }
        for (size_t i = 0; i < chapters.size(); ++i) {
            auto *chapter = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
            if (!chapter) {
                *error = TAtomicFile::Reason(ENOMEM);
                return false;
            }
            d.Format->chapters[d.Format->nb_chapters++] = chapter;
            chapter->id = int64_t(i + 1);
            chapter->time_base = AVRational{1, 1000};
            chapter->start = chapters[i].StartMs;
            chapter->end = i + 1 < chapters.size() ? chapters[i + 1].StartMs
                                                   : std::max(chapters[i].StartMs, lengthMs);
            av_dict_set(&chapter->metadata, "title", chapters[i].Title.toUtf8().constData(), 0);
        }
    }
    const int code = av_write_trailer(d.Format);
    avio_flush(d.Format->pb);
    if (code < 0 || d.Errno != 0 || d.Format->pb->error < 0) {
        *error = d.Failure(code < 0 ? code : d.Format->pb->error);
        return false;
    }
    return true;
}

} // namespace lectavo
