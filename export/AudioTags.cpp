// SPDX-License-Identifier: GPL-3.0-or-later
// Tags and chapter marks through TagLib, written into the finished temporary file.
#include "export/AudioTags.h"

#include <QDir>
#include <QFile>

#include <taglib/attachedpictureframe.h>
#include <taglib/chapterframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace lectavo {

namespace {

TagLib::String Str(const QString &text) {
    // toStdString yields UTF-8 bytes, and the TagLib string is told to decode them as UTF-8, so
    // non-Latin titles survive.
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

TagLib::ByteVector Bytes(const QByteArray &bytes) {
    return TagLib::ByteVector(bytes.constData(), TagLib::uint(bytes.size()));
}

// The cover as a FLAC picture block, the form Ogg comments carry too; nullptr without one.
TagLib::FLAC::Picture *FlacCover(const TAudioTags &tags) {
    const QString mime = CoverMimeType(tags.Cover);
    if (mime.isEmpty())
        return nullptr;
    // The picture is returned as a raw pointer for the addPicture calls in FillXiphCover and
    // WriteAudioTags.
    auto *picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(Str(mime));
    picture->setData(Bytes(tags.Cover));
    return picture;
}

void FillXiph(TagLib::Ogg::XiphComment &comment, const TAudioTags &tags) {
    // An empty value removes the key, so a field left in the file from earlier does not survive. A
    // non-empty one is added with replace set to true, so the key ends up with this single value.
    const auto set = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            comment.removeFields(key);
        else
            comment.addField(key, Str(value), true);
    };
    set("TITLE", tags.Title);
    set("ARTIST", tags.Artist);
    set("ALBUM", tags.Album);
    set("TRACKNUMBER", tags.Track > 0 ? QString::number(tags.Track) : QString());
    set("TRACKTOTAL",
        tags.Track > 0 && tags.TrackTotal > 0 ? QString::number(tags.TrackTotal) : QString());
    // The width comes from the chapter count: 12 chapters give CHAPTER01 to CHAPTER12, and 120
    // give CHAPTER001 to CHAPTER120.
    const int width = ChapterNumberWidth(int(tags.Chapters.size()));
    for (size_t i = 0; i < tags.Chapters.size(); ++i) {
        const QString key =
            QStringLiteral("CHAPTER%1").arg(qulonglong(i + 1), width, 10, QLatin1Char('0'));
        set(key.toLatin1().constData(), ChapterMarkTime(tags.Chapters[i].StartMs));
        // The NAME field is added directly rather than through set, so an empty chapter title is
        // written as an empty value instead of removing the key.
        comment.addField(Str(key + QStringLiteral("NAME")), Str(tags.Chapters[i].Title), true);
    }
}

void FillXiphCover(TagLib::Ogg::XiphComment &comment, const TAudioTags &tags) {
    // Any earlier pictures are removed first, so the comment holds at most the one cover.
    comment.removeAllPictures();
    if (TagLib::FLAC::Picture *picture = FlacCover(tags))
        comment.addPicture(picture); // METADATA_BLOCK_PICTURE
}

void FillMp4(TagLib::MP4::Tag &tag, const TAudioTags &tags) {
    tag.setTitle(Str(tags.Title));
    tag.setArtist(Str(tags.Artist));
    tag.setAlbum(Str(tags.Album));
    // A negative TrackTotal is clamped to 0 in the track/total pair. A Track of 0 or less drops
    // the item.
    if (tags.Track > 0)
        tag.setItem("trkn", TagLib::MP4::Item(tags.Track, std::max(0, tags.TrackTotal)));
    else
        tag.removeItem("trkn");
    const QString mime = CoverMimeType(tags.Cover);
    if (mime.isEmpty()) {
        tag.removeItem("covr");
        return;
    }
    TagLib::MP4::CoverArtList covers;
    // CoverMimeType returns only PNG, JPEG or empty, and empty has already returned above, so
    // anything that is not PNG here is JPEG.
    covers.append(TagLib::MP4::CoverArt(mime == QLatin1String("image/png")
                                            ? TagLib::MP4::CoverArt::PNG
                                            : TagLib::MP4::CoverArt::JPEG,
                                        Bytes(tags.Cover)));
    tag.setItem("covr", covers);
}

void FillId3v2(TagLib::ID3v2::Tag &tag, const TAudioTags &tags, qint64 lengthMs) {
    tag.setTitle(Str(tags.Title));
    tag.setArtist(Str(tags.Artist));
    tag.setAlbum(Str(tags.Album));
    // Each kind of frame is removed before it is added again, so tagging the same file twice
    // leaves one TRCK, APIC, CHAP set and CTOC rather than duplicates.
    tag.removeFrames("TRCK");
    if (tags.Track > 0) {
        auto *track = new TagLib::ID3v2::TextIdentificationFrame("TRCK", TagLib::String::UTF8);
        // The text is "3/12" when a total is known, and "3" otherwise.
        track->setText(Str(tags.TrackTotal > 0
                               ? QStringLiteral("%1/%2").arg(tags.Track).arg(tags.TrackTotal)
                               : QString::number(tags.Track)));
        tag.addFrame(track);
    }
    tag.removeFrames("APIC");
    if (const QString mime = CoverMimeType(tags.Cover); !mime.isEmpty()) {
        auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
        picture->setTextEncoding(TagLib::String::UTF8);
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        picture->setMimeType(Str(mime));
        picture->setPicture(Bytes(tags.Cover));
        tag.addFrame(picture);
    }
    tag.removeFrames("CHAP");
    tag.removeFrames("CTOC");
    if (tags.Chapters.empty())
        return;
    TagLib::ByteVectorList children;
    for (size_t i = 0; i < tags.Chapters.size(); ++i) {
        // Element ids are zero-based ("chp0", "chp1", ...), and each is collected into children so
        // the table of contents lists every chapter in order.
        const TagLib::ByteVector id(QStringLiteral("chp%1").arg(i).toLatin1().constData());
        children.append(id);
        const qint64 start = tags.Chapters[i].StartMs;
        // Each chapter ends where the next one starts, and the last ends at lengthMs, or at its
        // own start if lengthMs is smaller, so an end never precedes its start. Example: starts 0
        // and 60000 with lengthMs 90000 give 0–60000 and 60000–90000.
        const qint64 end =
            i + 1 < tags.Chapters.size() ? tags.Chapters[i + 1].StartMs : std::max(start, lengthMs);
        auto *title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
        title->setText(Str(tags.Chapters[i].Title));
        // No byte offsets: players go by the times.
        auto *chapter = new TagLib::ID3v2::ChapterFrame(id, TagLib::uint(start), TagLib::uint(end),
                                                        0xFFFFFFFFu, 0xFFFFFFFFu);
        chapter->addEmbeddedFrame(title);
        tag.addFrame(chapter);
    }
    // One top-level, ordered table named "toc" holds the chapter ids, which is what players walk
    // to list the chapters.
    auto *toc = new TagLib::ID3v2::TableOfContentsFrame("toc", children);
    toc->setIsTopLevel(true);
    toc->setIsOrdered(true);
    tag.addFrame(toc);
}

} // namespace

QString CoverMimeType(const QByteArray &picture) {
    // The picture type is known only from its leading bytes, the JPEG and PNG file signatures.
    if (picture.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (picture.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    return QString();
}

bool WriteAudioTags(const QString &path, TAudioFormat format, const TAudioTags &tags,
                    qint64 lengthMs, QString *error) {
    // A WAV file, or tags with nothing to write, returns success without opening the file at all.
    if (format == TAudioFormat::Wav || tags.IsEmpty())
        return true;
    // encodeName gives the path in the file system's 8-bit encoding, which the char-path TagLib
    // constructors need.
    const QByteArray name = QFile::encodeName(path);
    bool saved = false;
    bool opened = false;
    switch (format) {
    // This case is not reached because of the early return above; it keeps the switch covering
    // every format.
    case TAudioFormat::Wav:
        return true;
    case TAudioFormat::Opus: {
        // The false argument asks TagLib not to read audio properties; only the tags are needed.
        TagLib::Ogg::Opus::File file(name.constData(), false);
        // opened records whether the file could be parsed at all. The failure message below
        // depends on it, telling a file that could not be read back from a save that failed.
        if ((opened = file.isValid() && file.tag())) {
            FillXiph(*file.tag(), tags);
            FillXiphCover(*file.tag(), tags);
            saved = file.save();
        }
        break;
    }
    case TAudioFormat::OggVorbis: {
        TagLib::Ogg::Vorbis::File file(name.constData(), false);
        if ((opened = file.isValid() && file.tag())) {
            FillXiph(*file.tag(), tags);
            FillXiphCover(*file.tag(), tags);
            saved = file.save();
        }
        break;
    }
    case TAudioFormat::Flac: {
        TagLib::FLAC::File file(name.constData(), false);
        if ((opened = file.isValid())) {
            // xiphComment(true) creates the comment block when the file has none.
            FillXiph(*file.xiphComment(true), tags);
            // FLAC keeps the picture in a block of its own rather than in the comment.
            file.removePictures();
            if (TagLib::FLAC::Picture *picture = FlacCover(tags))
                file.addPicture(picture);
            saved = file.save();
        }
        break;
    }
    case TAudioFormat::Mp3: {
        TagLib::MPEG::File file(name.constData(), false);
        if ((opened = file.isValid())) {
            FillId3v2(*file.ID3v2Tag(true), tags, lengthMs);
            saved =
                file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
        }
        break;
    }
    case TAudioFormat::M4b: {
        TagLib::MP4::File file(name.constData(), false);
        if ((opened = file.isValid() && file.tag())) {
            FillMp4(*file.tag(), tags);
            saved = file.save();
        }
        break;
    }
    }
    // saved is set only by a successful save() in each case, so a parse failure or a write failure
    // both land here.
    if (!saved) {
        *error = opened ? QStringLiteral("Could not write the tags into %1.")
                              .arg(QDir::toNativeSeparators(path))
                        : QStringLiteral("Could not read back %1 to write its tags.")
                              .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace lectavo
