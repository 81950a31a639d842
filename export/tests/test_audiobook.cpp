// SPDX-License-Identifier: GPL-3.0-or-later
// A book saved as audio in chapters: the chapter plan, safe file names, the playlist, and real
// exports of a generated EPUB through the program "lectavo", read back with libsndfile, TagLib,
// libavformat (M4B) and, where installed, independent readers (opusinfo, Python's mutagen).

#include "export/AudioBook.h"
#include "export/AudioTags.h"
#include "export/ExportCommandLine.h"
#include "export/tests/ReadSound.h"
#include "testsupport/DocumentFixtures.h"
#include "testsupport/FullDisk.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <numeric>
#include <sndfile.h>
#include <taglib/chapterframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// Joins LECTAVO_BINARY_DIR, a string literal, to "/" at compile time, so every test runs the
// programs of this build by their full path and never one found on the search path.
QString ProgramPath(const char *name) {
    return QStringLiteral(LECTAVO_BINARY_DIR "/") + QLatin1String(name);
}

// A 2 x 2 pixel PNG picture, the book's cover.
const QByteArray kCoverPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001249444154789c63f8cf"
    "c0c000c250e2ff7f002be605fb4f78d43f0000000049454e44ae426082");

// An EPUB whose chapters each have a heading and the given body (paragraphs of XHTML); with a
// cover picture when cover is given (its media type, then its bytes).
QByteArray MakeBookOf(const QStringList &titles, const QStringList &bodies,
                      const QString &author = QStringLiteral("Ann Writer"),
                      const QString &coverType = QString(), const QByteArray &cover = {}) {
    // The manifest and spine are gathered as OPF text, and the entries are the archive's files in
    // the order MakeEpub receives them.
    QString manifest, spine;
    TArchiveEntries entries;
    // The cover is always stored as "cover.img", whatever its bytes are, so the media type given
    // is the only thing that names its format. coverInTags uses this to hand over a JPEG that the
    // book calls "image/png".
    if (!cover.isEmpty()) {
        manifest += QStringLiteral("<item id=\"cover\" href=\"cover.img\" media-type=\"%1\" "
                                   "properties=\"cover-image\"/>")
                        .arg(coverType);
        entries.push_back({QStringLiteral("OEBPS/cover.img"), cover});
    }
    // Chapter i becomes item c{i}, file c{i}.xhtml and one spine entry, so the reading order
    // follows the list. The title is escaped for XHTML but the body goes in as given, so bodies
    // must already be XHTML and hold at least as many entries as titles.
    for (int i = 0; i < titles.size(); ++i) {
        manifest += QStringLiteral("<item id=\"c%1\" href=\"c%1.xhtml\" "
                                   "media-type=\"application/xhtml+xml\"/>")
                        .arg(i);
        spine += QStringLiteral("<itemref idref=\"c%1\"/>").arg(i);
        entries.push_back(
            {QStringLiteral("OEBPS/c%1.xhtml").arg(i),
             Xhtml(QStringLiteral("<h1>%1</h1>").arg(titles[i].toHtmlEscaped()) + bodies[i])});
    }
    // The package document is added in front of the cover and the chapters, after they are
    // gathered. Its fixed title, "The Quiet Hills", is what the tests expect as title, album and
    // playlist name unless --title is given.
    entries.push_front({QStringLiteral("OEBPS/content.opf"),
                        EpubPackage(QStringLiteral("<dc:title>The Quiet Hills</dc:title>"
                                                   "<dc:creator>%1</dc:creator>")
                                        .arg(author),
                                    manifest, spine)});
    return MakeEpub(entries);
}

// A chapter's body: sentences sentences in paragraphs of up to five, each sentence a little
// different so the speech varies.
QString Body(int chapter, int sentences, const QString &extra = QString()) {
    // Sentence s of chapter c takes kWords[(7s + c) mod 6]. In chapter 0, sentences 0, 1 and 2 get
    // quiet, old and green; in chapter 1 they get old, green and far. So neighbouring sentences
    // and chapters differ.
    static const QStringList kWords = {QStringLiteral("quiet"),  QStringLiteral("old"),
                                       QStringLiteral("green"),  QStringLiteral("far"),
                                       QStringLiteral("bright"), QStringLiteral("cold")};
    QString body = QStringLiteral("<p>");
    for (int s = 0; s < sentences; ++s) {
        // A paragraph break comes before sentences 5, 10, 15 and so on, giving paragraphs of five.
        // Sentences 2, 5, 8 and every third one after end with a clause and "!" instead of a full
        // stop, so the endings vary as well.
        if (s > 0 && s % 5 == 0)
            body += QStringLiteral("</p><p>");
        body += QStringLiteral("The sun rose over the %1 hills in part %2")
                    .arg(kWords[(s * 7 + chapter) % kWords.size()])
                    .arg(chapter + 1);
        body += s % 3 == 2 ? QStringLiteral(", and the birds sang %1 times! ").arg(s)
                           : QStringLiteral(". ");
    }
    // The extra text goes at the end of the last paragraph, inside it, so a trigger word such as
    // the crash test's comes last in its chapter's text.
    return body + extra + QStringLiteral("</p>");
}

// An EPUB whose chapters each have a heading and the given number of short sentences; with a
// cover picture when cover is given.
QByteArray MakeBook(const QStringList &titles, int sentences = 1,
                    const QString &author = QStringLiteral("Ann Writer"),
                    const QString &coverType = QString(), const QByteArray &cover = {}) {
    // Every sentence of a chapter is the same, and chapters differ only by "in part N".
    // chaptersExport relies on this when it checks that each chapter's subtitles hold their own
    // number and not the next one's.
    QStringList bodies;
    for (int i = 0; i < titles.size(); ++i) {
        QString body = QStringLiteral("<p>");
        for (int s = 0; s < sentences; ++s)
            body += QStringLiteral("The sun rose over the quiet hills in part %1. ").arg(i + 1);
        bodies << body + QStringLiteral("</p>");
    }
    return MakeBookOf(titles, bodies, author, coverType, cover);
}

// Code stays -1 when the program ran out of time or did not exit normally, as in a crash. After a
// timeout, Error is also left empty.
struct Run {
    int Code = -1;
    QByteArray Error;
};

Run Lectavo(const QStringList &args, int timeoutMs = 120000,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    // Runs the built "lectavo" with the given environment and waits up to timeoutMs. On timeout
    // the process is killed and waited for, so it never outlives the test. Only standard error is
    // kept; standard output is not read.
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(ProgramPath("lectavo"), args);
    Run run;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    // A crash counts as -1, so callers tell it apart from the program's own exit statuses, such as
    // 1 for a failed export and 2 for bad arguments.
    run.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.Error = p.readAllStandardError();
    return run;
}

// An M4B file as libavformat reads it: the audio stream, the container's tags and chapters.
struct Media {
    // Ok is set only once an audio stream is found. Otherwise every other field keeps its zero or
    // empty value.
    bool Ok = false;
    QString Codec;
    int Channels = 0;
    int Rate = 0;
    double Seconds = 0;
    QMap<QString, QString> Tags; // libavformat's names: title, artist, album, major_brand, ...
    std::vector<TChapterMark> Marks;
};

Media ReadMedia(const QString &path) {
    Media media;
    // av_log_set_level sets a level for the whole process, so from the first call on, every later
    // use of libav here logs errors only.
    av_log_set_level(AV_LOG_ERROR); // not the demuxer's notes about the cover picture
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return media;
    // When the stream info can't be read, the index is -1 and a Media with Ok false is returned.
    const int index = avformat_find_stream_info(context, nullptr) < 0
                          ? -1
                          : av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream *stream = context->streams[index];
        media.Ok = true;
        media.Codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
        media.Channels = stream->codecpar->ch_layout.nb_channels;
        media.Rate = stream->codecpar->sample_rate;
        // The stream's own duration is read in its time base: 441000 in 1/44100 is 10 s. Without
        // one, the container's duration is used, which is counted in AV_TIME_BASE units
        // (microseconds).
        media.Seconds = stream->duration != AV_NOPTS_VALUE
                            ? double(stream->duration) * av_q2d(stream->time_base)
                            : double(context->duration) / AV_TIME_BASE;
        const AVDictionaryEntry *tag = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX matches every key, so each pass returns the tag
        // after the previous one until none is left.
        while ((tag = av_dict_get(context->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
            media.Tags.insert(QString::fromUtf8(tag->key), QString::fromUtf8(tag->value));
        // Each chapter's start is rescaled from its own time base to milliseconds, so 441000 in
        // 1/44100 becomes 10000 ms. A chapter without a title gets a null title.
        for (unsigned i = 0; i < context->nb_chapters; ++i) {
            const AVChapter *chapter = context->chapters[i];
            const AVDictionaryEntry *title = av_dict_get(chapter->metadata, "title", nullptr, 0);
            media.Marks.push_back(
                {title ? QString::fromUtf8(title->value) : QString(),
                 av_rescale_q(chapter->start, chapter->time_base, AVRational{1, 1000})});
        }
    }
    avformat_close_input(&context);
    return media;
}

// An M4B file's sound decoded by libavcodec (its first channel), the encoder's delay taken off
// as the file's edit list says, as a player plays it.
Sound DecodeM4b(const QString &path) {
    // If the file can't be opened, no stream is found or the decoder won't open, the Sound comes
    // back empty with Rate 0. The packet, frame and contexts are freed on every path that reaches
    // the end.
    Sound sound;
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return sound;
    const AVCodec *codec = nullptr;
    const int index = avformat_find_stream_info(context, nullptr) < 0
                          ? -1
                          : av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext *decoder = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    if (decoder && avcodec_parameters_to_context(decoder, context->streams[index]->codecpar) >= 0 &&
        avcodec_open2(decoder, codec, nullptr) >= 0) {
        sound.Rate = decoder->sample_rate;
        sound.Channels = decoder->ch_layout.nb_channels;
        // Takes every frame the decoder has ready. For planar float frames, only the first plane
        // (the first channel) is read; each value is scaled by 32768, rounded and clamped, so 0.5
        // gives 16384 and 1.0 gives 32767. For any other sample format, each sample is written as
        // 0.
        const auto drain = [&] {
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                for (int i = 0; i < frame->nb_samples; ++i) {
                    float v = 0;
                    if (frame->format == AV_SAMPLE_FMT_FLTP)
                        v = reinterpret_cast<const float *>(frame->data[0])[i];
                    sound.Samples.push_back(
                        short(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L)));
                }
            }
        };
        // Packets of other streams, such as a cover picture, are skipped. A drain follows each
        // packet the decoder accepts, so its output never piles up.
        while (av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        // A null packet starts the decoder's draining mode. The last drain then collects the
        // frames it still held at the end of the stream.
        avcodec_send_packet(decoder, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&context);
    return sound;
}

// Declared ahead because EnvelopeCorrelation, defined above Loudness, calls it.
double Loudness(const Sound &sound, double from, double to);

// How closely b's loudness follows a's, ten milliseconds by ten milliseconds, at the same
// moments (Pearson's correlation of the two envelopes; 1: in step).
double EnvelopeCorrelation(const Sound &a, const Sound &b) {
    // For a 22050 Hz sound the window is 220 samples, and n counts whole windows in the shorter
    // sound. Window w covers w/100 to (w+1)/100 seconds, which Loudness reads from each sound at
    // that sound's own rate.
    const size_t window = size_t(a.Rate / 100);
    const size_t n = std::min(a.Samples.size(), b.Samples.size()) / std::max<size_t>(window, 1);
    std::vector<double> x, y;
    for (size_t w = 0; w < n; ++w) {
        x.push_back(Loudness(a, double(w) / 100, double(w + 1) / 100));
        y.push_back(Loudness(b, double(w) / 100, double(w + 1) / 100));
    }
    // An empty envelope has mean 0. This happens when either sound is shorter than one window.
    const auto mean = [](const std::vector<double> &v) {
        return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    };
    const double mx = mean(x), my = mean(y);
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    // If either envelope is flat (zero variance), the result is 0 instead of a division by zero.
    // So silence against anything counts as not in step.
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

// Only the ending of the name decides, with case counted, so "BOOK.M4B" is read through
// libsndfile.
bool IsM4b(const QString &path) {
    return path.endsWith(QLatin1String(".m4b"));
}

// The sound's length in seconds and whether libsndfile read every frame it announced (an M4B
// file's: its AAC stream's length as libavformat reads it).
double Seconds(const QString &path, bool *whole = nullptr) {
    // An M4B file counts as whole only when libavformat finds an AAC stream with a length above
    // zero.
    if (IsM4b(path)) {
        const Media media = ReadMedia(path);
        if (whole)
            *whole = media.Ok && media.Codec == QLatin1String("aac") && media.Seconds > 0;
        return media.Seconds;
    }
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f) {
        if (whole)
            *whole = false;
        return 0;
    }
    // Every frame is read instead of trusting the header's count, so a file cut short reads fewer
    // frames. Dividing 8192 by the channel count keeps each read inside the buffer: 8192 frames
    // for mono, 4096 for stereo.
    std::vector<short> buffer(8192);
    sf_count_t frames = 0;
    for (;;) {
        const sf_count_t n = sf_readf_short(f, buffer.data(), 8192 / std::max(1, info.channels));
        if (n <= 0)
            break;
        frames += n;
    }
    // Whole means libsndfile reported no error after the last read and at least one frame came
    // out. A file libsndfile can't open gives 0 seconds and is not whole.
    const bool ok = sf_error(f) == SF_ERR_NO_ERROR;
    sf_close(f);
    if (whole)
        *whole = ok && frames > 0;
    return double(frames) / info.samplerate;
}

// The loudness (RMS) of [from, to) seconds of the sound.
double Loudness(const Sound &sound, double from, double to) {
    // Both times are clamped at 0, and the end is also clamped to the sound's length. At 22050 Hz,
    // 1.00 to 1.01 s covers samples 22050 to 22270, which is 220 samples. An empty or reversed
    // range gives 0.
    const size_t a = size_t(std::max(0.0, from) * sound.Rate);
    const size_t b = std::min(sound.Samples.size(), size_t(std::max(0.0, to) * sound.Rate));
    double energy = 0;
    for (size_t i = a; i < b; ++i)
        energy += double(sound.Samples[i]) * sound.Samples[i];
    return b > a ? std::sqrt(energy / double(b - a)) : 0;
}

// The encoded path is kept in one static buffer, so the returned pointer stays good only until the
// next call. TagsOf builds each TagLib file from it at once.
TagLib::FileName Name(const QString &path) {
    static QByteArray keep;
    keep = QFile::encodeName(path);
    return keep.constData();
}

// to8Bit(true) gives UTF-8, and fromStdString reads it as UTF-8, so titles such as "Évening *"
// come back unchanged.
QString Q(const TagLib::String &s) {
    return QString::fromStdString(s.to8Bit(true));
}

// Track holds "number/total" as the tests compare it, for example "2/3". Marks hold each title
// with its start in milliseconds.
struct ReadTags {
    QString Title, Artist, Album, Track;
    std::vector<TChapterMark> Marks;
};

// "00:01:05.250" gives 0·3600 + 1·60 + 5 + 250/1000 = 65.25 s. Any other form, such as one without
// the three millisecond digits, gives -1.
double ParseMarkTime(const QString &t) {
    static const QRegularExpression re(QStringLiteral(R"(^(\d{2}):(\d{2}):(\d{2})\.(\d{3})$)"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 3600.0 + m.captured(2).toInt() * 60.0 + m.captured(3).toInt() +
           m.captured(4).toInt() / 1000.0;
}

void FromXiph(const TagLib::Ogg::XiphComment *c, ReadTags &tags) {
    if (!c)
        return;
    // A key's value is its first entry, or null when the key is absent or has no values. The field
    // map is copied on each call.
    const auto field = [&](const char *key) {
        const auto map = c->fieldListMap();
        const auto it = map.find(key);
        return it == map.end() || it->second.isEmpty() ? QString() : Q(it->second.front());
    };
    tags.Title = field("TITLE");
    tags.Artist = field("ARTIST");
    tags.Album = field("ALBUM");
    tags.Track = field("TRACKNUMBER");
    // TRACKTOTAL is appended when present, so TRACKNUMBER 2 and TRACKTOTAL 3 read as "2/3", the
    // same form the MP3 and M4B branches give.
    if (!field("TRACKTOTAL").isEmpty())
        tags.Track += u'/' + field("TRACKTOTAL");
    // CHAPTER01, CHAPTER02 and onward are read (the number padded to two digits) until the first
    // one that is missing, so a gap ends the list. CHAPTERnnNAME gives the title. A time
    // ParseMarkTime rejects becomes -1000 ms.
    for (int i = 1;; ++i) {
        const QByteArray key =
            QStringLiteral("CHAPTER%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        const QString time = field(key.constData());
        if (time.isEmpty())
            break;
        tags.Marks.push_back(
            {field((key + "NAME").constData()), qint64(std::llround(ParseMarkTime(time) * 1000))});
    }
}

// The tags and chapter marks as TagLib reads them back.
ReadTags TagsOf(const QString &path, TAudioFormat format) {
    ReadTags tags;
    // A WAV file yields empty tags: no title, no track and no marks.
    switch (format) {
    case TAudioFormat::Wav:
        break;
    case TAudioFormat::Opus: {
        TagLib::Ogg::Opus::File f(Name(path));
        FromXiph(f.tag(), tags);
        break;
    }
    case TAudioFormat::OggVorbis: {
        TagLib::Ogg::Vorbis::File f(Name(path));
        FromXiph(f.tag(), tags);
        break;
    }
    case TAudioFormat::Flac: {
        TagLib::FLAC::File f(Name(path));
        FromXiph(f.xiphComment(), tags);
        break;
    }
    case TAudioFormat::Mp3: {
        TagLib::MPEG::File f(Name(path));
        TagLib::ID3v2::Tag *t = f.ID3v2Tag();
        if (!t)
            break;
        tags.Title = Q(t->title());
        tags.Artist = Q(t->artist());
        tags.Album = Q(t->album());
        // The track is the first TRCK frame's text, for example "1/3".
        if (!t->frameListMap()["TRCK"].isEmpty())
            tags.Track = Q(t->frameListMap()["TRCK"].front()->toString());
        // Marks come only from the first CTOC frame, and only when it is the top-level table. Its
        // children are followed in the order listed, each ID is looked up as a CHAP frame, and
        // that frame's start time is taken as milliseconds.
        const auto tocs = t->frameListMap()["CTOC"];
        if (tocs.isEmpty())
            break;
        const auto *toc = dynamic_cast<TagLib::ID3v2::TableOfContentsFrame *>(tocs.front());
        if (!toc || !toc->isTopLevel())
            break;
        for (const TagLib::ByteVector &id : toc->childElements()) {
            const auto *chap = TagLib::ID3v2::ChapterFrame::findByElementID(t, id);
            // If one listed child has no CHAP frame, everything read so far is dropped, title and
            // artist included. The caller then sees empty tags.
            if (!chap)
                return {};
            const auto titles = chap->embeddedFrameList("TIT2");
            tags.Marks.push_back({titles.isEmpty() ? QString() : Q(titles.front()->toString()),
                                  qint64(chap->startTime())});
        }
        break;
    }
    case TAudioFormat::M4b: {
        TagLib::MP4::File f(Name(path));
        TagLib::MP4::Tag *t = f.tag();
        if (!t)
            break;
        tags.Title = Q(t->title());
        tags.Artist = Q(t->artist());
        tags.Album = Q(t->album());
        // trkn is a pair, written "first/second", for example "2/3".
        if (t->contains("trkn")) {
            const TagLib::MP4::Item::IntPair track = t->item("trkn").toIntPair();
            tags.Track = QStringLiteral("%1/%2").arg(track.first).arg(track.second);
        }
        // The chapter marks as libavformat reads them.
        tags.Marks = ReadMedia(path).Marks;
        break;
    }
    }
    return tags;
}

// An independent reader's view of the tags: opusinfo for Opus, Python's mutagen for MP3 and M4B
// (with the Nero chapter list, one "chapter SECONDS TITLE" line each). Null when the reader is
// not installed.
QString IndependentTags(const QString &path, TAudioFormat format) {
    // Python is always run from /usr/bin/python3. The result is null when the program can't start,
    // runs past 30 s or exits with a non-zero status, such as when mutagen can't be imported.
    // Every format other than the three listed also gives null.
    QProcess p;
    if (format == TAudioFormat::Opus) {
        const QString opusinfo = QStandardPaths::findExecutable(QStringLiteral("opusinfo"));
        if (opusinfo.isEmpty())
            return QString();
        p.start(opusinfo, {path});
    } else if (format == TAudioFormat::Mp3) {
        // The MP3 script prints mutagen's text form of the ID3 frames, including the "CTOC=" and
        // "CHAP=" lines that oneFileHasChapterMarks looks for, and then the length.
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, mutagen.mp3\n"
                                "f = mutagen.mp3.MP3(sys.argv[1])\n"
                                "print(f.tags.pprint())\n"
                                "print('length=%.3f' % f.info.length)\n"),
                 path});
    } else if (format == TAudioFormat::M4b) {
        // "f.chapters or []" prints no chapter lines for a file without a Nero list, so
        // m4bAudiobook then finds a count of zero.
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, mutagen.mp4\n"
                                "f = mutagen.mp4.MP4(sys.argv[1])\n"
                                "print(f.tags.pprint())\n"
                                "for c in f.chapters or []:\n"
                                "    print('chapter %.3f %s' % (c.start, c.title))\n"
                                "print('length=%.3f' % f.info.length)\n"),
                 path});
    } else {
        return QString();
    }
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The processes the process pid started and that still run (as the kernel lists them).
QList<pid_t> ChildProcesses(pid_t pid) {
    // On Linux, /proc/PID/task/TID/children lists, space-separated, the children started by that
    // one thread. Reading every thread's file therefore also finds the speech programs started
    // from the export's worker threads in hungSpeechProcessIsReported. Files that can't be opened
    // are skipped.
    QList<pid_t> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task + QStringLiteral("/children")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &id : f.readAll().split(' '))
            if (!id.trimmed().isEmpty())
                children << pid_t(id.trimmed().toInt());
    }
    return children;
}

// The speech programs among them.
QList<pid_t> SpeechPrograms(pid_t pid) {
    // A child counts as a speech program when its executable link ends in "/lectavo-speech". A
    // child that has already ended has no such link and is left out.
    QList<pid_t> programs;
    for (pid_t child : ChildProcesses(pid))
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child))
                .symLinkTarget()
                .endsWith(QLatin1String("/lectavo-speech")))
            programs << child;
    return programs;
}

// The finished chapter files of a folder (no temporary files, no playlist, no record).
QStringList ChapterFiles(const QString &folder, const QString &extension) {
    // Lists only regular files with the extension, sorted by name. Hidden files are not listed
    // because QDir::Hidden is not asked for, so dot-named temporary files stay out.
    return QDir(folder).entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
}

// Every file under a final name in the folder reads whole.
bool OnlyWholeFiles(const QString &folder, QString *bad) {
    // Subtitle and playlist files are skipped because Seconds can't read them. Every other listed
    // file must read whole, and the first that doesn't is reported through bad, which must not be
    // null.
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(QLatin1String(".srt")) || name.endsWith(QLatin1String(".m3u8")))
            continue;
        bool whole = false;
        Seconds(QDir(folder).filePath(name), &whole);
        if (!whole) {
            *bad = name;
            return false;
        }
    }
    return true;
}

// Starts a chapter export of book into folder and kills it (SIGKILL) once its record lists at
// least `done` finished chapters. False when it ended first.
bool KillChapterExport(const QString &book, const QString &folder, int done,
                       const QStringList &more = {}) {
    // Used only by resumeKeepsWholeChapters. `more` is placed before the book, so callers pass
    // their format and subtitle settings there, and the resumed export must use the same ones.
    QProcess lectavo;
    lectavo.start(ProgramPath("lectavo"),
                  QStringList{QStringLiteral("--export"), folder, QStringLiteral("--chapters")} +
                      more + QStringList{book});
    if (!lectavo.waitForStarted())
        return false;
    QElapsedTimer timer;
    timer.start();
    const QString record = QDir(folder).filePath(QLatin1String(kBookManifestName));
    const auto recorded = [&] {
        TBookManifest manifest;
        return ReadBookManifest(record, manifest) ? int(manifest.Chapters.size()) : 0;
    };
    // Polls the record every 2 ms and gives up after 60 s. QTest::qWait keeps events running, so
    // QProcess can notice that the program has ended.
    while (recorded() < done && lectavo.state() == QProcess::Running && timer.elapsed() < 60000)
        QTest::qWait(2);
    // If the export ended before reaching `done`, there is nothing left to kill, and the caller's
    // QVERIFY fails.
    if (lectavo.state() != QProcess::Running)
        return false;
    ::kill(pid_t(lectavo.processId()), SIGKILL);
    lectavo.waitForFinished(10000);
    // Returns true only when fewer than ten chapter WAV files exist. With the ten-chapter book of
    // resumeKeepsWholeChapters, that means the export was stopped part-way. Only WAV files are
    // counted, so callers must export WAV.
    return ChapterFiles(folder, QStringLiteral("wav")).size() < 10;
}

// The audio file of the first chapter the folder's record lists as finished.
QString RecordedFile(const QString &folder) {
    // Returns empty when the record can't be read or lists no chapter. Otherwise it returns the
    // first recorded chapter's first file, whose inode the resume checks follow.
    TBookManifest manifest;
    if (!ReadBookManifest(QDir(folder).filePath(QLatin1String(kBookManifestName)), manifest) ||
        manifest.Chapters.empty())
        return QString();
    return QDir(folder).filePath(manifest.Chapters.front().Files.front().Name);
}

// The titles hold ':', '?', '*' and a non-ASCII letter, so the file names must be cleaned:
// "Morning: The Hills?" becomes "01 - Morning The Hills" and "Évening *" becomes "03 - Évening".
// The tags keep the titles as written.
const QStringList kTitles = {QStringLiteral("Morning: The Hills?"),
                             QStringLiteral("Noon in the Field"), QStringLiteral("Évening *")};

} // namespace

// Registers TAudioFormat with Qt's meta-type system, so it can be a data column that QFETCH reads.
Q_DECLARE_METATYPE(TAudioFormat)

class TestAudioBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test. A slot named X_data fills a table whose rows X
    // then runs one by one.
    void safeFileName_data();
    void safeFileName();
    void chapterFileName_data();
    void chapterFileName();
    void playlist();
    void progressLine_data();
    void progressLine();
    void bookTextMovesChapterPositions();
    void planChapters_data();
    void planChapters();
    void parseArguments_data();
    void parseArguments();
    void chaptersExport_data();
    void chaptersExport();
    void oneFileHasChapterMarks_data();
    void oneFileHasChapterMarks();
    void m4bAudiobook();
    void coverInTags_data();
    void coverInTags();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void killedChapterExportLeavesWholeFiles();
    void emptyBookWritesNothing();
    void jobsGiveTheSameSound_data();
    void jobsGiveTheSameSound();
    void crashedSpeechProcessNamesItsChapter();
    void killedSpeechProcessFailsTheExport();
    void hungSpeechProcessIsReported();
    void resumeKeepsWholeChapters();
};

void TestAudioBook::safeFileName_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "The Hills" << 180 << "The Hills";
    QTest::newRow("forbidden") << R"(a/b\c:d*e?f"g<h>i|j)" << 180 << "a b c d e f g h i j";
    QTest::newRow("controls and line breaks")
        << QStringLiteral("One\ttwo\r\nthree\u2028four") + QChar(0) + "five" << 180
        << "One two three four five";
    QTest::newRow("leading and trailing dots and blanks") << " ..Title.. " << 180 << "Title";
    QTest::newRow("only dots") << "..." << 180 << "";
    QTest::newRow("reserved CON") << "con" << 180 << "_con";
    QTest::newRow("reserved with extension") << "NUL.txt" << 180 << "_NUL.txt";
    QTest::newRow("reserved COM1") << "Com1" << 180 << "_Com1";
    QTest::newRow("not reserved") << "Console" << 180 << "Console";
    // A lone high surrogate is not a character, so it is dropped instead of being turned into a
    // blank.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << 180 << "x";
    // Three-byte characters: 4 of them fit in 13 bytes, never a part of the fifth.
    QTest::newRow("cut between characters")
        << QString(6, QChar(0x20AC)) << 13 << QString(4, QChar(0x20AC));
    // "a" and one emoji take 1 + 4 = 5 bytes. A second emoji would make 9, past the limit of 6,
    // and its two UTF-16 halves are never split.
    QTest::newRow("surrogate pair not split")
        << QString::fromUcs4(U"a\U0001F600\U0001F600") << 6 << QString::fromUcs4(U"a\U0001F600");
    // Cutting "abc. def" to 5 bytes gives "abc. ", and the trailing dot and blank are then
    // trimmed, which leaves "abc".
    QTest::newRow("cut then trimmed") << "abc. def" << 5 << "abc";
}

void TestAudioBook::safeFileName() {
    QFETCH(QString, title);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    const QString safe = SafeFileName(title, maxBytes);
    QCOMPARE(safe, expected);
    // Every result must also fit maxBytes as UTF-8. The "only dots" row meets this with an empty
    // string.
    QVERIFY(safe.toUtf8().size() <= maxBytes);
}

void TestAudioBook::chapterFileName_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // The width of the number follows the count: 12 chapters give two digits ("03") and 120 give
    // three ("007"). An empty title, or one with nothing safe left, becomes "Chapter NN" at the
    // same width.
    QTest::newRow("two digits") << 3 << 12 << "Noon"
                                << "03 - Noon.opus";
    QTest::newRow("three digits past 99") << 7 << 120 << "Noon"
                                          << "007 - Noon.opus";
    QTest::newRow("empty title") << 4 << 9 << ""
                                 << "04 - Chapter 04.opus";
    QTest::newRow("nothing safe left") << 5 << 9 << "?*/"
                                       << "05 - Chapter 05.opus";
    QTest::newRow("unsafe title") << 1 << 2 << "A: B?"
                                  << "01 - A B.opus";
}

void TestAudioBook::chapterFileName() {
    QFETCH(int, number);
    QFETCH(int, count);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(ChapterFileName(number, count, title, QStringLiteral("opus")), expected);
    // A very long title still gives a name a folder takes, with room for the temporary names.
    const QString longName = ChapterFileName(number, count, QString(300, QChar(0x4E2D)), "opus");
    QVERIFY(longName.toUtf8().size() <= 200);
}

void TestAudioBook::playlist() {
    QCOMPARE(PlaylistFileName(QStringLiteral("The: Hills")), QStringLiteral("The Hills.m3u8"));
    // A title with nothing safe left, such as "..", gives the fixed name "Playlist.m3u8".
    QCOMPARE(PlaylistFileName(QStringLiteral("..")), QStringLiteral("Playlist.m3u8"));
    // Lengths are rounded up to whole seconds: 7.2 gives 8 and 9.0 stays 9. A line break in a
    // title becomes a space, so each #EXTINF entry stays on one line.
    const QString text =
        FormatPlaylist({{QStringLiteral("01 - One.opus"), QStringLiteral("One"), 7.2},
                        {QStringLiteral("02 - Two.opus"), QStringLiteral("Two\nlines"), 9.0}});
    QCOMPARE(text, QStringLiteral("#EXTM3U\n#EXTINF:8,One\n01 - One.opus\n"
                                  "#EXTINF:9,Two lines\n02 - Two.opus\n"));
}

void TestAudioBook::progressLine_data() {
    QTest::addColumn<double>("done");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("expected");
    // At the start (SecondsLeft -1, speed 0) only the percentage shows. Under way, 0.416 shows as
    // 41%, so the percentage is cut and not rounded; 125.4 s shows as 2:05 and a speed of 30.54 as
    // 30.5x.
    QTest::newRow("at the start") << 0.0 << -1.0 << 0.0 << "Chapter 3 of 12, 0%";
    QTest::newRow("under way") << 0.416 << 125.4 << 30.54
                               << "Chapter 3 of 12, 41%, 2:05 left, 30.5x real time";
    QTest::newRow("done") << 1.0 << 0.0 << 12.0
                          << "Chapter 3 of 12, 100%, 0:00 left, 12.0x real time";
}

void TestAudioBook::progressLine() {
    QFETCH(double, done);
    QFETCH(double, left);
    QFETCH(double, speed);
    QFETCH(QString, expected);
    TBookProgress p;
    p.Chapter = 3;
    p.Chapters = 12;
    p.Done = done;
    p.SecondsLeft = left;
    p.Speed = speed;
    QCOMPARE(FormatBookProgress(p), expected);
}

void TestAudioBook::bookTextMovesChapterPositions() {
    // The document's LF text becomes the export's CR LF text; every chapter still starts at its
    // own title.
    const QString text = QStringLiteral("One\n\nFirst text.\n\nTwo\n\nSecond text.");
    QList<TBookChapterStart> chapters = {
        {QStringLiteral("One"), 0}, {QStringLiteral("Two"), text.indexOf(QLatin1String("Two"))}};
    // "Two" is at 18 in the LF text. Each of the four LFs before it becomes CR LF, which moves it
    // to 22. BookText updates the chapter list in place, as the check on chapters[1] shows.
    const QString out = BookText(text, chapters);
    QCOMPARE(out, QStringLiteral("One\r\n\r\nFirst text.\r\n\r\nTwo\r\n\r\nSecond text."));
    QCOMPARE(out.mid(int(chapters[1].Position), 3), QStringLiteral("Two"));
    QCOMPARE(chapters[0].Position, 0);
}

void TestAudioBook::planChapters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QStringList>("expected"); // "title:from-to"
    const QString t = QStringLiteral("Intro.\r\n\r\nOne\r\n\r\nA.\r\n\r\nTwo\r\n\r\nB.");
    const int one = int(t.indexOf(QLatin1String("One")));
    const int two = int(t.indexOf(QLatin1String("Two")));
    const QString end = QString::number(t.size());
    QTest::newRow("no chapters: the book is one")
        << t << QList<int>{} << QStringList{QStringLiteral("Book:0-") + end};
    // The first chapter is moved back to 0, so "Intro." belongs to it. Each chapter ends where the
    // next starts, and the last one ends at the end of the text.
    QTest::newRow("text before the first belongs to it")
        << t << QList<int>{one, two}
        << QStringList{QStringLiteral("c0:0-%1").arg(two), QStringLiteral("c1:%1-").arg(two) + end};
    // Positions are taken in order. Position 0 after "One" goes backwards and 5000 is past the
    // end, so c1 and c2 are dropped, while c0 and c3 keep their own names.
    QTest::newRow("out of order and past the end dropped")
        << t << QList<int>{one, 0, 5000, two}
        << QStringList{QStringLiteral("c0:0-%1").arg(two), QStringLiteral("c3:%1-").arg(two) + end};
    const QString silent = QStringLiteral("One\r\n\r\nA.\r\n\r\n<>\r\n\r\nTwo\r\n\r\nB.");
    const int gap = int(silent.indexOf(QLatin1String("<>")));
    const int two2 = int(silent.indexOf(QLatin1String("Two")));
    // "<>" is given to PlanBookChapters as its last argument. The chapter that starts at it holds
    // nothing else to read, so c1 is dropped and c0 runs on to "Two".
    QTest::newRow("a chapter with nothing to read joins the one before")
        << silent << QList<int>{0, gap, two2}
        << QStringList{QStringLiteral("c0:0-%1").arg(two2),
                       QStringLiteral("c2:%1-%2").arg(two2).arg(silent.size())};
    // With nothing to read, even the fallback chapter "Book" is left out, and the plan is empty.
    QTest::newRow("nothing to read at all")
        << QStringLiteral(" \r\n<> ") << QList<int>{0} << QStringList{};
}

void TestAudioBook::planChapters() {
    QFETCH(QString, text);
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, expected);
    QList<TBookChapterStart> chapters;
    for (int i = 0; i < positions.size(); ++i)
        chapters.push_back({QStringLiteral("c%1").arg(i), positions[i]});
    QStringList got;
    // Each planned chapter is written as "title:from-to", so one list comparison checks titles,
    // ranges and order together.
    for (const TBookChapter &c :
         PlanBookChapters(text, chapters, QStringLiteral("Book"), QStringLiteral("<>")))
        got << QStringLiteral("%1:%2-%3").arg(c.Title).arg(c.From).arg(c.To);
    QCOMPARE(got, expected);
}

void TestAudioBook::parseArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message"); // a part of the error
    QTest::newRow("chapters default opus")
        << QStringList{"--export", "out", "--chapters", "b.epub"} << true << "";
    QTest::newRow("chapters mp3 high")
        << QStringList{"--export", "out", "--chapters", "--format=mp3", "--quality", "high", "b"}
        << true << "";
    QTest::newRow("unknown format")
        << QStringList{"--export", "out", "--chapters", "--format", "aac", "b"} << false
        << "--format must be";
    QTest::newRow("unknown quality") << QStringList{"--export", "o.opus", "--quality", "best", "b"}
                                     << false << "--quality must be";
    QTest::newRow("format against the extension")
        << QStringList{"--export", "o.mp3", "--format", "opus", "b"} << false << "does not match";
    QTest::newRow("format agreeing")
        << QStringList{"--export", "o.mp3", "--format", "MP3", "b"} << true << "";
    QTest::newRow("chapters takes no value")
        << QStringList{"--export", "out", "--chapters=yes", "b"} << false << "takes no value";
    QTest::newRow("jobs") << QStringList{"--export", "o.wav", "--jobs", "3", "b"} << true << "";
    QTest::newRow("jobs after =") << QStringList{"--export", "out", "--chapters", "--jobs=1", "b"}
                                  << true << "";
    // The jobs rows bound --jobs: 0, "many" and 65 are refused, while 1 and 3 are taken.
    QTest::newRow("no jobs") << QStringList{"--export", "o.wav", "--jobs", "0", "b"} << false
                             << "--jobs must be";
    QTest::newRow("jobs not a number")
        << QStringList{"--export", "o.wav", "--jobs", "many", "b"} << false << "--jobs must be";
    QTest::newRow("too many jobs")
        << QStringList{"--export", "o.wav", "--jobs", "65", "b"} << false << "--jobs must be";
    QTest::newRow("resume") << QStringList{"--export", "out", "--chapters", "--resume", "b"} << true
                            << "";
    QTest::newRow("resume without chapters")
        << QStringList{"--export", "o.wav", "--resume", "b"} << false << "--resume goes with";
    QTest::newRow("resume takes no value")
        << QStringList{"--export", "out", "--chapters", "--resume=yes", "b"} << false
        << "takes no value";
    QTest::newRow("title and author")
        << QStringList{"--export", "o.ogg", "--title", "T", "--author=A", "b"} << true << "";
}

void TestAudioBook::parseArguments() {
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    TExportCommand command;
    QString error;
    QCOMPARE(ParseExportArguments(args, command, &error), ok);
    // An empty message is contained in any error, so rows that succeed check nothing about the
    // error here. Rows that fail must name the part given.
    QVERIFY2(error.contains(message), qPrintable(error));
    if (ok && args.contains(QLatin1String("--chapters")))
        QVERIFY(command.Chapters);
    if (ok)
        QCOMPARE(command.Resume, args.contains(QLatin1String("--resume")));
    // The count is checked only when "--jobs" is an argument on its own. "--jobs=1" doesn't equal
    // that entry, so that row only shows the argument parses.
    if (ok && args.contains(QLatin1String("--jobs")))
        QCOMPARE(command.Jobs, args[args.indexOf(QLatin1String("--jobs")) + 1].toInt());
}

void TestAudioBook::chaptersExport_data() {
    QTest::addColumn<TAudioFormat>("format");
    QTest::addColumn<bool>("override");
    QTest::newRow("opus") << TAudioFormat::Opus << false;
    QTest::newRow("mp3, title and author given") << TAudioFormat::Mp3 << true;
    QTest::newRow("flac") << TAudioFormat::Flac << false;
    QTest::newRow("m4b") << TAudioFormat::M4b << false;
}

// A generated book in chapters: the files, their names and tags, the playlist, the subtitles,
// and the lengths against the same book in one file.
void TestAudioBook::chaptersExport() {
    QFETCH(TAudioFormat, format);
    QFETCH(bool, override);
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QVERIFY(WriteBytes(book, MakeBook(kTitles, 2)));
    const QString ext = AudioFormatExtension(format);
    // Neither "out" nor "inner" exists before the export, so both levels must be created.
    const QString folder = dir.filePath(QStringLiteral("out/inner")); // made when missing
    QStringList args = {QStringLiteral("--export"), folder, QStringLiteral("--chapters"),
                        QStringLiteral("--format"), ext,    QStringLiteral("--subtitles"),
                        QStringLiteral("srt"),      book};
    if (override)
        args << QStringLiteral("--title") << QStringLiteral("Other Title")
             << QStringLiteral("--author") << QStringLiteral("Bo Reader");
    const Run run = Lectavo(args);
    QVERIFY2(run.Code == 0, run.Error.constData());
    QCOMPARE(run.Error, QByteArray()); // no progress: standard error is not a terminal

    const QString album =
        override ? QStringLiteral("Other Title") : QStringLiteral("The Quiet Hills");
    const QString artist = override ? QStringLiteral("Bo Reader") : QStringLiteral("Ann Writer");
    // The expected file names, with the unsafe characters of kTitles removed and numbered to two
    // digits for three chapters.
    const QStringList names = {QStringLiteral("01 - Morning The Hills.") + ext,
                               QStringLiteral("02 - Noon in the Field.") + ext,
                               QStringLiteral("03 - Évening.") + ext};
    QStringList expectedFiles = names;
    for (const QString &n : names)
        expectedFiles << QFileInfo(n).completeBaseName() + QStringLiteral(".srt");
    expectedFiles << album + QStringLiteral(".m3u8");
    expectedFiles.sort();
    // Hidden files are listed too, so a temporary file left behind, or a record kept after a
    // finished export, makes the comparison fail.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);

    double sum = 0;
    QString expectedPlaylist = QStringLiteral("#EXTM3U\n");
    for (int i = 0; i < names.size(); ++i) {
        const QString path = QDir(folder).filePath(names[i]);
        bool whole = false;
        const double seconds = Seconds(path, &whole);
        QVERIFY2(whole && seconds > 1, qPrintable(names[i]));
        sum += seconds;
        const ReadTags tags = TagsOf(path, format);
        // Each title is the chapter's own, unchanged by the file-name cleaning. Album and artist
        // follow --title and --author when given.
        QCOMPARE(tags.Title, kTitles[i]);
        QCOMPARE(tags.Artist, artist);
        QCOMPARE(tags.Album, album);
        QCOMPARE(tags.Track, QStringLiteral("%1/3").arg(i + 1));
        // Files of a chapter export carry no chapter marks of their own.
        QVERIFY(tags.Marks.empty());
        // 30 ms are taken off before rounding up, so a file read as 7.02 s gives 7 and not 8.
        expectedPlaylist += QStringLiteral("#EXTINF:%1,%2\n%3\n")
                                .arg(qint64(std::ceil(seconds - 0.03)))
                                .arg(kTitles[i], names[i]);
        const QString independent = IndependentTags(path, format);
        if (!independent.isNull()) {
            QVERIFY2(independent.contains(kTitles[i]), qPrintable(independent));
            QVERIFY2(independent.contains(artist), qPrintable(independent));
        }
        // Each chapter's subtitles speak its own text, from near its start.
        QFile srt(QDir(folder).filePath(QFileInfo(names[i]).completeBaseName() + ".srt"));
        QVERIFY(srt.open(QIODevice::ReadOnly));
        const QString subtitles = QString::fromUtf8(srt.readAll());
        QVERIFY2(subtitles.startsWith(QLatin1String("1\n00:00:00,")), qPrintable(subtitles));
        QVERIFY2(subtitles.contains(QStringLiteral("in part %1.").arg(i + 1)) &&
                     !subtitles.contains(QStringLiteral("in part %1.").arg(i + 2)),
                 qPrintable(subtitles));
    }
    // The playlist: its lengths are the files' (rounded up; a lossy decoder may read a few
    // milliseconds more or less than was written).
    QFile m3u(QDir(folder).filePath(album + QStringLiteral(".m3u8")));
    QVERIFY(m3u.open(QIODevice::ReadOnly));
    const QString playlist = QString::fromUtf8(m3u.readAll());
    QVERIFY2(playlist.startsWith(QLatin1String("#EXTM3U\n#EXTINF:")), qPrintable(playlist));
    QCOMPARE(playlist.count(QStringLiteral("#EXTINF:")), 3);
    // Both texts drop their first two lines (the header and the first entry's line), then every
    // length is removed. What is compared is the file names and the later titles, in order.
    QCOMPARE(playlist.split(u'\n').mid(2).join(u'\n').remove(QRegularExpression("#EXTINF:\\d+")),
             expectedPlaylist.split(u'\n').mid(2).join(u'\n').remove(
                 QRegularExpression("#EXTINF:\\d+")));

    // The same book in one file lasts as long as the chapters together.
    const QString one = dir.filePath(QStringLiteral("one.") + ext);
    const Run single = Lectavo({QStringLiteral("--export"), one, book});
    QVERIFY2(single.Code == 0, single.Error.constData());
    const double oneSeconds = Seconds(one);
    // The chapters together must be within 1% of the single file: for a 60 s file, within 0.6 s.
    QVERIFY2(
        std::abs(sum - oneSeconds) <= 0.01 * oneSeconds,
        qPrintable(QStringLiteral("%1 s in chapters, %2 s in one file").arg(sum).arg(oneSeconds)));
    if (format == TAudioFormat::Opus) {
        // Made for speech: about 32 kbit/s at the normal quality, not the ~100 of music.
        const double kbits = QFileInfo(one).size() * 8.0 / oneSeconds / 1000.0;
        QVERIFY2(kbits > 20 && kbits < 40, qPrintable(QString::number(kbits)));
    }
}

void TestAudioBook::oneFileHasChapterMarks_data() {
    QTest::addColumn<TAudioFormat>("format");
    QTest::newRow("ogg") << TAudioFormat::OggVorbis;
    QTest::newRow("opus") << TAudioFormat::Opus;
    QTest::newRow("flac") << TAudioFormat::Flac;
    QTest::newRow("mp3") << TAudioFormat::Mp3;
}

// Without --chapters the marks go into the one file, each at its chapter's first sound: quiet
// (the paragraph pause) just before it, speech within a moment after it.
void TestAudioBook::oneFileHasChapterMarks() {
    QFETCH(TAudioFormat, format);
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QVERIFY(WriteBytes(book, MakeBook(kTitles)));
    const QString out = dir.filePath(QStringLiteral("book.") + AudioFormatExtension(format));
    const Run run = Lectavo({QStringLiteral("--export"), out, QStringLiteral("--quality"),
                             QStringLiteral("low"), book});
    QVERIFY2(run.Code == 0, run.Error.constData());
    const ReadTags tags = TagsOf(out, format);
    QCOMPARE(tags.Title, QStringLiteral("The Quiet Hills"));
    QCOMPARE(tags.Album, QStringLiteral("The Quiet Hills"));
    QCOMPARE(tags.Artist, QStringLiteral("Ann Writer"));
    QCOMPARE(tags.Track, QString());
    // One mark per chapter, in the book's order, checked below title by title.
    QCOMPARE(qsizetype(tags.Marks.size()), kTitles.size());
    const double length = Seconds(out);
    const Sound sound = ReadSound(out);
    for (size_t i = 0; i < tags.Marks.size(); ++i) {
        QCOMPARE(tags.Marks[i].Title, kTitles[int(i)]);
        const double at = tags.Marks[i].StartMs / 1000.0;
        QVERIFY(at < length);
        // The first chapter's mark is always at 0 ms, with no pause before it to check.
        if (i == 0) {
            QCOMPARE(tags.Marks[i].StartMs, 0);
            continue;
        }
        QVERIFY(tags.Marks[i].StartMs > tags.Marks[i - 1].StartMs);
        // The 300 ms paragraph pause ends at the mark; speech follows within 150 ms.
        QVERIFY2(Loudness(sound, at - 0.25, at - 0.05) < 150,
                 qPrintable(QStringLiteral("sound before the mark at %1 s").arg(at)));
        double loudest = 0;
        // This is twenty 10 ms windows across the 200 ms after the mark. Any single window louder
        // than 300 counts as speech.
        for (double t = at; t < at + 0.2; t += 0.01)
            loudest = std::max(loudest, Loudness(sound, t, t + 0.01));
        QVERIFY2(loudest > 300,
                 qPrintable(QStringLiteral("no speech after the mark at %1 s").arg(at)));
    }
    const QString independent = IndependentTags(out, format);
    if (!independent.isNull()) {
        // opusinfo prints the Vorbis comments, so Opus marks show as CHAPTERnn lines. mutagen
        // shows MP3 marks as a CTOC with its flags and child IDs, and as CHAP frames whose start
        // must equal the millisecond time TagLib read.
        if (format == TAudioFormat::Opus) {
            QVERIFY2(independent.contains(QStringLiteral("CHAPTER01=00:00:00.000")),
                     qPrintable(independent));
            QVERIFY2(independent.contains(QStringLiteral("CHAPTER03NAME=") + kTitles[2]),
                     qPrintable(independent));
        } else {
            QVERIFY2(independent.contains(QStringLiteral("CTOC=toc flags=3 "
                                                         "child_element_ids=chp0,chp1,chp2")),
                     qPrintable(independent));
            QVERIFY2(independent.contains(
                         QStringLiteral("CHAP=chp2 time=%1..").arg(tags.Marks[2].StartMs)),
                     qPrintable(independent));
        }
    }
}

// A book in one M4B file, read back by libavformat and mutagen: AAC, mono, as long as the WAV
// export of the same book, a chapter mark at each chapter's first sound (as the FLAC export's
// marks, exact to the sample, say), in the chapter track and the Nero list, the tags, the
// audiobook brand, and bit rates made for speech at each quality.
void TestAudioBook::m4bAudiobook() {
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QVERIFY(WriteBytes(book, MakeBook(kTitles, 2)));
    QMap<QString, QString> outs;
    // Three exports of one book: WAV gives the length and the samples, FLAC gives exact marks, and
    // M4B is the file under test.
    for (const char *ext : {"wav", "flac", "m4b"}) {
        const QString out = dir.filePath(QStringLiteral("book.") + QLatin1String(ext));
        const Run run = Lectavo({QStringLiteral("--export"), out, book});
        QVERIFY2(run.Code == 0, run.Error.constData());
        outs.insert(QLatin1String(ext), out);
    }
    const double wavSeconds = Seconds(outs[QStringLiteral("wav")]);
    const Media media = ReadMedia(outs[QStringLiteral("m4b")]);
    QVERIFY(media.Ok);
    QCOMPARE(media.Codec, QStringLiteral("aac"));
    QCOMPARE(media.Channels, 1);
    QVERIFY2(std::abs(media.Seconds - wavSeconds) <= 0.01 * wavSeconds,
             qPrintable(QStringLiteral("M4B %1 s, WAV %2 s").arg(media.Seconds).arg(wavSeconds)));
    // The sound is the WAV export's, in step with it: the encoder's delay is not heard.
    const Sound decoded = DecodeM4b(outs[QStringLiteral("m4b")]);
    const Sound wav = ReadSound(outs[QStringLiteral("wav")]);
    QCOMPARE(decoded.Rate, wav.Rate);
    QVERIFY2(std::abs(decoded.Seconds() - wav.Seconds()) <= 0.01 * wav.Seconds(),
             qPrintable(QString::number(decoded.Seconds())));
    const double inStep = EnvelopeCorrelation(wav, decoded);
    // The copy shifted by one frame is only logged. Its correlation shows how far the number drops
    // when the sound is out of step, and no check rests on it.
    Sound late = decoded; // the same sound 1024 samples (one AAC frame) late
    late.Samples.insert(late.Samples.begin(), 1024, 0);
    qInfo("envelope correlation with the WAV: %.3f; one frame late: %.3f", inStep,
          EnvelopeCorrelation(wav, late));
    QVERIFY2(inStep > 0.95, qPrintable(QString::number(inStep)));
    QCOMPARE(media.Tags.value(QStringLiteral("major_brand")), QStringLiteral("M4B "));
    QCOMPARE(media.Tags.value(QStringLiteral("title")), QStringLiteral("The Quiet Hills"));
    QCOMPARE(media.Tags.value(QStringLiteral("album")), QStringLiteral("The Quiet Hills"));
    QCOMPARE(media.Tags.value(QStringLiteral("artist")), QStringLiteral("Ann Writer"));

    const std::vector<TChapterMark> exact =
        TagsOf(outs[QStringLiteral("flac")], TAudioFormat::Flac).Marks;
    QCOMPARE(qsizetype(exact.size()), kTitles.size());
    QCOMPARE(media.Marks.size(), exact.size());
    for (size_t i = 0; i < exact.size(); ++i) {
        QCOMPARE(media.Marks[i].Title, kTitles[int(i)]);
        // Each M4B chapter must start within 50 ms of where the FLAC export put that chapter's
        // first sound.
        QVERIFY2(std::abs(media.Marks[i].StartMs - exact[i].StartMs) <= 50,
                 qPrintable(QStringLiteral("chapter %1 at %2 ms, its sound at %3 ms")
                                .arg(i + 1)
                                .arg(media.Marks[i].StartMs)
                                .arg(exact[i].StartMs)));
    }
    // The Nero chapter list, which many players read instead of the chapter track.
    const QString independent = IndependentTags(outs[QStringLiteral("m4b")], TAudioFormat::M4b);
    if (!independent.isNull()) {
        static const QRegularExpression line(QStringLiteral("^chapter ([0-9.]+) (.*)$"),
                                             QRegularExpression::MultilineOption);
        std::vector<std::pair<double, QString>> listed;
        // Collects each "chapter SECONDS TITLE" line that the M4B script prints, in order, as its
        // start in seconds and its title.
        for (auto it = line.globalMatch(independent); it.hasNext();) {
            const auto m = it.next();
            listed.push_back({m.captured(1).toDouble(), m.captured(2)});
        }
        QCOMPARE(listed.size(), exact.size());
        for (size_t i = 0; i < exact.size(); ++i) {
            QCOMPARE(listed[i].second, kTitles[int(i)]);
            QVERIFY(std::abs(listed[i].first * 1000 - double(exact[i].StartMs)) <= 50);
        }
        QVERIFY2(independent.contains(QStringLiteral("\u00a9ART=Ann Writer")) ||
                     independent.contains(QStringLiteral("©ART=Ann Writer")),
                 qPrintable(independent));
    }

    // The bit rate of the whole file, index included, follows the quality: about 50, 65 and 88
    // kbit/s (the encoder set to 40, 56 and 80).
    QList<double> kbits;
    for (const char *quality : {"low", "normal", "high"}) {
        const QString out = dir.filePath(QStringLiteral("q-%1.m4b").arg(QLatin1String(quality)));
        const Run run = Lectavo({QStringLiteral("--export"), out, QStringLiteral("--quality"),
                                 QLatin1String(quality), book});
        QVERIFY2(run.Code == 0, run.Error.constData());
        // Each rate counts the whole file, index and tags included, over its decoded length. Rates
        // must rise with quality, and normal must fall between 50 and 80 kbit/s.
        kbits << QFileInfo(out).size() * 8.0 / Seconds(out) / 1000.0;
        qInfo("M4B at %s quality: %.1f kbit/s, %lld bytes for %.2f s", quality, kbits.back(),
              qint64(QFileInfo(out).size()), Seconds(out));
    }
    QVERIFY2(kbits[0] < kbits[1] && kbits[1] < kbits[2], qPrintable(QString::number(kbits[1])));
    QVERIFY2(kbits[1] > 50 && kbits[1] < 80, qPrintable(QString::number(kbits[1])));
}

void TestAudioBook::coverInTags_data() {
    QTest::addColumn<TAudioFormat>("format");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("cover");
    QTest::addColumn<QString>("expected"); // "MIME TYPE HEX" as mutagen reads it, or empty
    // Each expected line is "MIME TYPE HEX" as the script prints it. Picture type 3 is the front
    // cover in the ID3v2 and FLAC picture types; for MP4 the script prints 3 itself, since covr
    // has no type.
    const QString png = QStringLiteral("image/png 3 ") + QString::fromLatin1(kCoverPng.toHex());
    QTest::newRow("opus") << TAudioFormat::Opus << "image/png" << kCoverPng << png;
    QTest::newRow("ogg") << TAudioFormat::OggVorbis << "image/png" << kCoverPng << png;
    QTest::newRow("flac") << TAudioFormat::Flac << "image/png" << kCoverPng << png;
    QTest::newRow("mp3") << TAudioFormat::Mp3 << "image/png" << kCoverPng << png;
    QTest::newRow("m4b") << TAudioFormat::M4b << "image/png" << kCoverPng << png;
    // The picture's own bytes tell its type, whatever the book says.
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");
    // Bytes given to the book as "image/png" must come back as image/jpeg, with the same bytes.
    QTest::newRow("jpeg called png")
        << TAudioFormat::M4b << "image/png" << jpeg
        << QStringLiteral("image/jpeg 3 ") + QString::fromLatin1(jpeg.toHex());
    // Players show only JPEG and PNG covers; another picture is left out.
    QTest::newRow("gif left out") << TAudioFormat::Mp3 << "image/gif"
                                  << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)
                                  << QString();
}

// The book's cover goes into the tags of every format that holds one, read back by mutagen.
void TestAudioBook::coverInTags() {
    QFETCH(TAudioFormat, format);
    QFETCH(QString, type);
    QFETCH(QByteArray, cover);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QVERIFY(WriteBytes(book,
                       MakeBook(kTitles.mid(0, 1), 1, QStringLiteral("Ann Writer"), type, cover)));
    const QString out = dir.filePath(QStringLiteral("book.") + AudioFormatExtension(format));
    const Run run = Lectavo({QStringLiteral("--export"), out, book});
    QVERIFY2(run.Code == 0, run.Error.constData());
    QProcess p;
    // The script reads pictures by file type: FLAC picture blocks, MP3 APIC frames and MP4 covr
    // items (PNG, or else JPEG). For the Ogg formats it reads base64 METADATA_BLOCK_PICTURE
    // comments, decoded as FLAC picture blocks.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import sys, base64, mutagen, mutagen.flac, mutagen.mp3, mutagen.mp4\n"
                 "f = mutagen.File(sys.argv[1])\n"
                 "out = []\n"
                 "if isinstance(f, mutagen.flac.FLAC):\n"
                 "    out = [(p.mime, p.type, p.data) for p in f.pictures]\n"
                 "elif isinstance(f, mutagen.mp3.MP3):\n"
                 "    out = [(p.mime, int(p.type), p.data) for p in f.tags.getall('APIC')]\n"
                 "elif isinstance(f, mutagen.mp4.MP4):\n"
                 "    out = [('image/png' if c.imageformat == c.FORMAT_PNG else 'image/jpeg', 3,\n"
                 "            bytes(c)) for c in f.tags.get('covr', [])]\n"
                 "else:\n"
                 "    for b in f.tags.get('metadata_block_picture', []):\n"
                 "        p = mutagen.flac.Picture(base64.b64decode(b))\n"
                 "        out.append((p.mime, p.type, p.data))\n"
                 "for m, t, d in out:\n"
                 "    print(m, t, d.hex())\n"),
             out});
    QVERIFY(p.waitForFinished(30000));
    // The test is skipped only when the error names a missing module. Any other failure fails on
    // the exit code that follows.
    if (p.exitCode() != 0 && p.readAllStandardError().contains("No module named"))
        QSKIP("Python's mutagen is not installed");
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), expected);
    // The other tags are still there beside the picture.
    QCOMPARE(TagsOf(out, format).Artist, QStringLiteral("Ann Writer"));
}

void TestAudioBook::fullDiskKeepsTheOldFile_data() {
    QTest::addColumn<TAudioFormat>("format");
    QTest::newRow("m4b") << TAudioFormat::M4b;
    QTest::newRow("mp3") << TAudioFormat::Mp3;
    QTest::newRow("opus") << TAudioFormat::Opus;
    QTest::newRow("flac") << TAudioFormat::Flac;
}

// The disk fills up in the middle of the sound: the export says so and fails, the old file of
// that name is left as it was and no temporary file stays behind.
void TestAudioBook::fullDiskKeepsTheOldFile() {
    QFETCH(TAudioFormat, format);
    FullDisk disk;
    QString why;
    // The second argument gives the mounted file system's room: 64 here, which the book comment
    // below puts at less than its speech. Without the mount, the test is skipped with the reason.
    if (!disk.Mount(&why, 64))
        QSKIP(qPrintable(why));
    const QString name = QStringLiteral("book.") + AudioFormatExtension(format);
    QVERIFY(WriteBytes(disk.File(name), "the old recording"));
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QVERIFY(WriteBytes(book, MakeBook(kTitles, 12))); // about 70 s of speech, more than 64 KiB
    const Run run = Lectavo({QStringLiteral("--export"), disk.File(name), book});
    // Exit status 1 marks a failed export, as opposed to 2 for bad arguments.
    QCOMPARE(run.Code, 1);
    QVERIFY2(run.Error.contains("the disk is full"), run.Error.constData());
    // Only the old name remains, so no temporary file stays behind on the full disk.
    QCOMPARE(disk.Entries(), QStringList{name});
    QCOMPARE(disk.Bytes(name), QByteArray("the old recording"));
}

// A chapter export killed in the middle: every file under its final name is whole, and the
// next export into the folder clears what the killed one left.
void TestAudioBook::killedChapterExportLeavesWholeFiles() {
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QStringList titles;
    for (int i = 1; i <= 12; ++i)
        titles << QStringLiteral("Part %1").arg(i);
    // Twelve chapters of six sentences each, so the export is still running when a chapter is done
    // and the next one is being written.
    QVERIFY(WriteBytes(book, MakeBook(titles, 6)));
    const QString folder = dir.filePath(QStringLiteral("out"));
    QProcess lectavo;
    lectavo.start(ProgramPath("lectavo"),
                  {QStringLiteral("--export"), folder, QStringLiteral("--chapters"), book});
    QVERIFY(lectavo.waitForStarted());
    // Killed while writing: a chapter or more is done and the next one's temporary file grows.
    const auto underWay = [&] {
        const QFileInfoList files =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        bool temporary = false;
        int done = 0;
        for (const QFileInfo &f : files) {
            // A dot-named file over 4000 bytes is taken as a temporary file that is growing. Any
            // other file counts as finished.
            if (f.fileName().startsWith(u'.') && f.size() > 4000)
                temporary = true;
            else if (!f.fileName().startsWith(u'.'))
                ++done;
        }
        return done >= 1 && temporary;
    };
    // Waits up to 60 s for a finished chapter and a growing temporary file at the same moment, so
    // the kill lands in the middle of writing.
    QTRY_VERIFY_WITH_TIMEOUT(underWay(), 60000);
    QCOMPARE(::kill(pid_t(lectavo.processId()), SIGKILL), 0);
    QVERIFY(lectavo.waitForFinished(10000));
    const QStringList finished = QDir(folder).entryList(QDir::Files, QDir::Name);
    QVERIFY(!finished.isEmpty());
    QVERIFY(finished.size() < 12);
    for (const QString &name : finished) {
        QVERIFY2(name.endsWith(QLatin1String(".opus")), qPrintable(name)); // no playlist yet
        bool whole = false;
        Seconds(QDir(folder).filePath(name), &whole);
        QVERIFY2(whole, qPrintable(name));
        // The total after "/" is 12 in every file finished before the kill, so each chapter file
        // knows the book's full count as soon as it is written.
        QCOMPARE(TagsOf(QDir(folder).filePath(name), TAudioFormat::Opus).Track.section(u'/', 1),
                 QStringLiteral("12"));
    }
    // The next export into the folder leaves only whole files and the playlist.
    const Run again =
        Lectavo({QStringLiteral("--export"), folder, QStringLiteral("--chapters"), book});
    QVERIFY2(again.Code == 0, again.Error.constData());
    const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // 13 files: twelve chapter files and the playlist. Hidden files are listed too, so any
    // temporary file left by the killed export must be gone.
    QCOMPARE(all.size(), 13);
    QVERIFY(all.contains(QStringLiteral("The Quiet Hills.m3u8")));
}

void TestAudioBook::emptyBookWritesNothing() {
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    QVERIFY(WriteBytes(empty, " \n\n "));
    const QString folder = dir.filePath(QStringLiteral("out"));
    Run run = Lectavo({QStringLiteral("--export"), folder, QStringLiteral("--chapters"), empty});
    QCOMPARE(run.Code, 1);
    QVERIFY2(run.Error.contains("There is nothing to read"), run.Error.constData());
    // Failing for lack of text must not create the folder it was given.
    QVERIFY(!QFileInfo::exists(folder));
    // An existing file given as the folder is an argument error, and is left as it was.
    const QString file = dir.filePath(QStringLiteral("taken"));
    QVERIFY(WriteBytes(file, "mine"));
    run = Lectavo({QStringLiteral("--export"), file, QStringLiteral("--chapters"), empty});
    // An existing file given as the folder is refused with status 2, the argument error, before
    // any reading.
    QCOMPARE(run.Code, 2);
    QVERIFY2(run.Error.contains("must be a folder"), run.Error.constData());
    QCOMPARE(FolderFiles(dir.path()).value(QStringLiteral("taken")), QByteArray("mine"));
}

void TestAudioBook::jobsGiveTheSameSound_data() {
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("sentences");
    QTest::addColumn<bool>("chapters");
    // Long enough that a chapter is cut into blocks spoken by different processes.
    QTest::newRow("one chapter") << QStringList{"Alone"} << QList<int>{330} << true;
    QTest::newRow("chapters of very different lengths")
        << QStringList{"Short", "Long", "Tiny", "Middle", "One more"}
        << QList<int>{1, 300, 2, 40, 1} << true;
    QTest::newRow("one file, chapters marked")
        << QStringList{"First", "Second", "Third"} << QList<int>{160, 3, 200} << false;
}

// The same text exported by one speech process and by several gives the same samples, the same
// pauses and the same subtitle times.
void TestAudioBook::jobsGiveTheSameSound() {
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, sentences);
    QFETCH(bool, chapters);
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QStringList bodies;
    for (int i = 0; i < titles.size(); ++i)
        bodies << Body(i, sentences[i]);
    QVERIFY(WriteBytes(book, MakeBookOf(titles, bodies)));
    QList<QMap<QString, QByteArray>> results;
    // Exports with one job, with three and with the default, into folders "jobs1", "jobs3" and
    // "jobs". Each later result is compared with the single-job one.
    for (const QString &jobs : {QStringLiteral("1"), QStringLiteral("3"), QString()}) {
        const QString folder = dir.filePath(QStringLiteral("jobs") + jobs);
        QStringList args = {QStringLiteral("--export")};
        if (chapters)
            args << folder << QStringLiteral("--chapters") << QStringLiteral("--format")
                 << QStringLiteral("wav");
        else
            args << folder + QStringLiteral("/book.wav");
        args << QStringLiteral("--subtitles") << QStringLiteral("srt");
        if (!jobs.isEmpty()) // else one per core
            args << QStringLiteral("--jobs") << jobs;
        QVERIFY(QDir().mkpath(folder));
        const Run run = Lectavo(args << book);
        QVERIFY2(run.Code == 0, run.Error.constData());
        results << FolderFiles(folder);
    }
    const QMap<QString, QByteArray> &one = results.front();
    // For chapters: one WAV and one subtitle file per chapter, plus the playlist. For one file:
    // the WAV and its subtitles.
    QCOMPARE(one.size(), chapters ? 2 * titles.size() + 1 : 2);
    for (int r = 1; r < results.size(); ++r) {
        QCOMPARE(results[r].keys(), one.keys());
        for (auto it = one.begin(); it != one.end(); ++it) {
            // Files other than WAV, such as subtitles and the playlist, must match byte for byte.
            if (!it.key().endsWith(QLatin1String(".wav"))) {
                QCOMPARE(results[r].value(it.key()), it.value());
                continue;
            }
            // The bytes are written back to files because ReadSound reads from a path. Both copies
            // are rewritten for each comparison.
            const QString a = dir.filePath(QStringLiteral("a.wav"));
            const QString b = dir.filePath(QStringLiteral("b.wav"));
            QVERIFY(WriteBytes(a, it.value()) && WriteBytes(b, results[r].value(it.key())));
            const Sound single = ReadSound(a);
            const Sound several = ReadSound(b);
            QVERIFY2(single.Seconds() > 0.5, qPrintable(it.key()));
            // std::mismatch finds the first differing sample. The message shows it together with
            // both lengths, which says more than a byte comparison alone.
            const auto differ = std::mismatch(single.Samples.begin(), single.Samples.end(),
                                              several.Samples.begin(), several.Samples.end());
            QVERIFY2(differ.first == single.Samples.end() && differ.second == several.Samples.end(),
                     qPrintable(QStringLiteral("%1: %2 and %3 samples, first difference at %4")
                                    .arg(it.key())
                                    .arg(single.Samples.size())
                                    .arg(several.Samples.size())
                                    .arg(differ.first - single.Samples.begin())));
            QCOMPARE(results[r].value(it.key()), it.value()); // the header and tags too
        }
    }
}

// A speech process that crashes fails the export with exit status 1, naming the chapter it was
// speaking; nothing of that chapter reaches a file.
void TestAudioBook::crashedSpeechProcessNamesItsChapter() {
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    const QStringList titles = {QStringLiteral("First"), QStringLiteral("Second"),
                                QStringLiteral("Third Part"), QStringLiteral("Fourth")};
    // Only the third chapter ends with the sentence holding "quagga", so only the process speaking
    // that chapter's text aborts.
    QVERIFY(WriteBytes(
        book, MakeBookOf(titles, {Body(0, 20), Body(1, 20),
                                  Body(2, 20, QStringLiteral("A quagga ran by.")), Body(3, 20)})));
    const QString folder = dir.filePath(QStringLiteral("out"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The speech program is told by this variable to abort on the word, which the program passes
    // on to its speech programs through the environment given here.
    environment.insert(QStringLiteral("LECTAVO_SPEECH_HELPER_ABORT_ON"), QStringLiteral("quagga"));
    const Run run = Lectavo({QStringLiteral("--export"), folder, QStringLiteral("--chapters"),
                             QStringLiteral("--format"), QStringLiteral("wav"),
                             QStringLiteral("--jobs"), QStringLiteral("2"), book},
                            120000, environment);
    QCOMPARE(run.Code, 1);
    const QString error = QString::fromLocal8Bit(run.Error);
    // The message names the chapter in the form "chapter N of M, “Title”", with curly quotes, and
    // quotes the text that failed.
    QVERIFY2(error.contains(QStringLiteral("chapter 3 of 4, \u201CThird Part\u201D")),
             qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("A quagga ran by.")), qPrintable(error));
    const QStringList written = ChapterFiles(folder, QStringLiteral("wav"));
    // The other chapters are spoken by other processes and may be whole; never the third.
    QVERIFY2(!written.contains(QStringLiteral("03 - Third Part.wav")),
             qPrintable(written.join(u',')));
    QString bad;
    QVERIFY2(OnlyWholeFiles(folder, &bad), qPrintable(bad));
    // No temporary file is left, and no playlist is made.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(name.endsWith(QLatin1String(".wav")) || name == QLatin1String(kBookManifestName),
                 qPrintable(name));
}

// Speech processes killed in the middle of a book: exit status 1, a message naming the chapter,
// only whole files.
void TestAudioBook::killedSpeechProcessFailsTheExport() {
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QStringList titles, bodies;
    for (int i = 0; i < 10; ++i) {
        titles << QStringLiteral("Part %1").arg(i + 1);
        bodies << Body(i, 100);
    }
    // Ten chapters of 100 sentences each, long enough that speech programs are still running when
    // the first chapter file appears.
    QVERIFY(WriteBytes(book, MakeBookOf(titles, bodies)));
    const QString folder = dir.filePath(QStringLiteral("out"));
    QProcess lectavo;
    lectavo.start(ProgramPath("lectavo"),
                  {QStringLiteral("--export"), folder, QStringLiteral("--chapters"),
                   QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--jobs"),
                   QStringLiteral("2"), book});
    QVERIFY(lectavo.waitForStarted());
    // Waits for a finished chapter. If the export ends first, no speech programs are left, and the
    // next check fails.
    QTRY_VERIFY_WITH_TIMEOUT(!ChapterFiles(folder, QStringLiteral("wav")).isEmpty() ||
                                 lectavo.state() != QProcess::Running,
                             60000);
    // The speech programs are children of the lectavo process started here and are all killed at
    // the same moment.
    const QList<pid_t> programs = SpeechPrograms(pid_t(lectavo.processId()));
    QVERIFY(!programs.isEmpty());
    for (pid_t program : programs)
        ::kill(program, SIGKILL);
    QVERIFY(lectavo.waitForFinished(60000));
    QCOMPARE(lectavo.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(lectavo.readAllStandardError());
    // The message must name which of the 2 speech processes failed, and the chapter out of 10 it
    // was speaking.
    QVERIFY2(error.contains(QRegularExpression(
                 QStringLiteral("speech process \\d of 2 .*while speaking chapter \\d+ of 10"))),
             qPrintable(error));
    QVERIFY(ChapterFiles(folder, QStringLiteral("wav")).size() < 10);
    QString bad;
    QVERIFY2(OnlyWholeFiles(folder, &bad), qPrintable(bad));
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("The Quiet Hills.m3u8"))));
}

// A speech process that stops giving anything is given up on after the time set, and the
// export fails naming its chapter.
void TestAudioBook::hungSpeechProcessIsReported() {
    qputenv("LECTAVO_SPEECH_HELPER", LECTAVO_BINARY_DIR "/lectavo-speech");
    const auto unset = qScopeGuard([] { qunsetenv("LECTAVO_SPEECH_HELPER"); });
    QTemporaryDir dir;
    TBookExportRequest request;
    QString text;
    for (int c = 0; c < 6; ++c) {
        // Each chapter starts at the text's length before its title is appended, so it begins at
        // its own "Part N" line.
        request.Chapters.push_back({QStringLiteral("Part %1").arg(c + 1), text.size()});
        text += QStringLiteral("Part %1\r\n").arg(c + 1);
        for (int s = 0; s < 300; ++s)
            text += QStringLiteral("The river ran past the old stones number %1. ").arg(s);
        text += QStringLiteral("\r\n");
    }
    request.Base.Text = text;
    request.Base.Jobs = 2;
    // After 1.5 s without output, a speech process is given up on, which keeps the wait after the
    // SIGSTOP short.
    request.Base.HangTimeoutMs = 1500;
    request.Folder = dir.filePath(QStringLiteral("out"));
    request.Format = TAudioFormat::Wav;
    request.Title = QStringLiteral("Stones");
    TBookExportResult result;
    std::atomic<bool> over{false};
    // The export runs on a thread of this process, so its speech programs are this test's children
    // and are found through ::getpid(). `result` is read only after join, and `over` is atomic
    // because the main thread polls it.
    std::thread exporter([&] {
        result = RunBookExport(request);
        over = true;
    });
    // Once sound is being written, every speech process is stopped (SIGSTOP), and so is every
    // one started after: they hang.
    const auto writing = [&] {
        for (const QFileInfo &f : QDir(request.Folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.fileName().contains(QLatin1String(".wav.lectavo-")) && f.size() > 0)
                return true;
        return !ChapterFiles(request.Folder, QStringLiteral("wav")).isEmpty();
    };
    while (!writing() && !over)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QList<pid_t> stopped;
    // Every 5 ms, any speech program not seen before is stopped, including those started to
    // replace others, until the export returns.
    while (!over) {
        for (pid_t program : SpeechPrograms(::getpid())) {
            if (!stopped.contains(program)) {
                ::kill(program, SIGSTOP);
                stopped << program;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    exporter.join();
    for (pid_t program : stopped) // those the export did not end itself
        ::kill(program, SIGCONT);
    QVERIFY(!stopped.isEmpty());
    QVERIFY(!result.Ok);
    QVERIFY2(result.Error.contains(QStringLiteral("stopped responding")), qPrintable(result.Error));
    QVERIFY2(result.Error.contains(QRegularExpression(QStringLiteral("chapter \\d of 6"))),
             qPrintable(result.Error));
    // Every speech program must be gone after the export reports the hang.
    QVERIFY(SpeechPrograms(::getpid()).isEmpty()); // none is left running
    QString bad;
    QVERIFY2(OnlyWholeFiles(request.Folder, &bad), qPrintable(bad));
}

// An interrupted chapter export goes on with --resume: the chapters it finished are kept (the
// same files, not written again) and the result is the same, byte for byte, as an uninterrupted
// export. A changed setting, or a kept file that changed, is not taken over.
void TestAudioBook::resumeKeepsWholeChapters() {
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QStringList titles, bodies;
    for (int i = 0; i < 10; ++i) {
        titles << QStringLiteral("Part %1").arg(i + 1);
        // Even-numbered chapters get 90 sentences and odd-numbered ones 20, so chapters finish at
        // uneven times.
        bodies << Body(i, i % 2 ? 20 : 90);
    }
    QVERIFY(WriteBytes(book, MakeBookOf(titles, bodies)));
    const QStringList settings = {QStringLiteral("--format"), QStringLiteral("wav"),
                                  QStringLiteral("--subtitles"), QStringLiteral("srt")};
    const auto exportInto = [&](const QString &folder, const QStringList &more) {
        return Lectavo(
            QStringList{QStringLiteral("--export"), folder, QStringLiteral("--chapters")} +
            settings + more + QStringList{book});
    };
    const QString whole = dir.filePath(QStringLiteral("whole"));
    Run run = exportInto(whole, {});
    QVERIFY2(run.Code == 0, run.Error.constData());
    const QMap<QString, QByteArray> expected = FolderFiles(whole);
    QCOMPARE(expected.size(), 21); // no record is left once the book is whole

    const QString folder = dir.filePath(QStringLiteral("out"));
    // The export is killed once its record lists at least two finished chapters.
    QVERIFY(KillChapterExport(book, folder, 2, settings));
    const QString first = RecordedFile(folder);
    const ino_t firstInode = Inode(first);
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(QLatin1String(kBookManifestName))));
    run = exportInto(folder, {QStringLiteral("--resume")});
    QVERIFY2(run.Code == 0, run.Error.constData());
    // The resumed folder must equal the uninterrupted one byte for byte, subtitles and playlist
    // included.
    QCOMPARE(FolderFiles(folder), expected);
    QCOMPARE(Inode(first), firstInode); // kept, not written again

    // Another speed: nothing is kept.
    const QString other = dir.filePath(QStringLiteral("other"));
    QVERIFY(KillChapterExport(book, other, 2, settings));
    const QString otherFirst = RecordedFile(other);
    const ino_t otherInode = Inode(otherFirst);
    // Speed 200 differs from the interrupted export's setting, so the kept file must be replaced
    // (a new inode) and its sound must differ from the normal-speed file.
    run = exportInto(
        other, {QStringLiteral("--resume"), QStringLiteral("--speed"), QStringLiteral("200")});
    QVERIFY2(run.Code == 0, run.Error.constData());
    QVERIFY(Inode(otherFirst) != otherInode);
    QVERIFY(FolderFiles(other).value(QFileInfo(otherFirst).fileName()) !=
            expected.value(QFileInfo(otherFirst).fileName()));

    // A kept file changed since (same size): written again.
    const QString changed = dir.filePath(QStringLiteral("changed"));
    QVERIFY(KillChapterExport(book, changed, 2, settings));
    const QString changedFirst = RecordedFile(changed);
    // Four bytes are overwritten in the middle, so the size stays the same and only the content
    // shows the change.
    QFile f(changedFirst);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(f.size() / 2));
    QVERIFY(f.write("\x7f\x7f\x7f\x7f") == 4);
    f.close();
    run = exportInto(changed, {QStringLiteral("--resume")});
    QVERIFY2(run.Code == 0, run.Error.constData());
    QCOMPARE(FolderFiles(changed), expected);

    // Without --resume an interrupted export starts again from the first chapter.
    const QString again = dir.filePath(QStringLiteral("again"));
    QVERIFY(KillChapterExport(book, again, 2, settings));
    const QString againFirst = RecordedFile(again);
    const ino_t againInode = Inode(againFirst);
    run = exportInto(again, {});
    QVERIFY2(run.Code == 0, run.Error.constData());
    QVERIFY(Inode(againFirst) != againInode);
    QCOMPARE(FolderFiles(again), expected);
}

// QTEST_GUILESS_MAIN builds main with a QCoreApplication, so the tests need no display. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAudioBook)
#include "test_audiobook.moc"
