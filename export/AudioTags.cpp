// SPDX-License-Identifier: GPL-3.0-or-later
// Tags and chapter marks through TagLib, written into the finished temporary file.
#include "export/AudioTags.h"

#include <QDir>
#include <QFile>

#include <taglib/chapterframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace lectavo {

namespace {

TagLib::String Str(const QString &text) {
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

void FillXiph(TagLib::Ogg::XiphComment &comment, const TAudioTags &tags) {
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
    const int width = ChapterNumberWidth(int(tags.Chapters.size()));
    for (size_t i = 0; i < tags.Chapters.size(); ++i) {
        const QString key =
            QStringLiteral("CHAPTER%1").arg(qulonglong(i + 1), width, 10, QLatin1Char('0'));
        set(key.toLatin1().constData(), ChapterMarkTime(tags.Chapters[i].StartMs));
        comment.addField(Str(key + QStringLiteral("NAME")), Str(tags.Chapters[i].Title), true);
    }
}

void FillId3v2(TagLib::ID3v2::Tag &tag, const TAudioTags &tags, qint64 lengthMs) {
    tag.setTitle(Str(tags.Title));
    tag.setArtist(Str(tags.Artist));
    tag.setAlbum(Str(tags.Album));
    tag.removeFrames("TRCK");
    if (tags.Track > 0) {
        auto *track = new TagLib::ID3v2::TextIdentificationFrame("TRCK", TagLib::String::UTF8);
        track->setText(Str(tags.TrackTotal > 0
                               ? QStringLiteral("%1/%2").arg(tags.Track).arg(tags.TrackTotal)
                               : QString::number(tags.Track)));
        tag.addFrame(track);
    }
    tag.removeFrames("CHAP");
    tag.removeFrames("CTOC");
    if (tags.Chapters.empty())
        return;
    TagLib::ByteVectorList children;
    for (size_t i = 0; i < tags.Chapters.size(); ++i) {
        const TagLib::ByteVector id(QStringLiteral("chp%1").arg(i).toLatin1().constData());
        children.append(id);
        const qint64 start = tags.Chapters[i].StartMs;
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
    auto *toc = new TagLib::ID3v2::TableOfContentsFrame("toc", children);
    toc->setIsTopLevel(true);
    toc->setIsOrdered(true);
    tag.addFrame(toc);
}

} // namespace

bool WriteAudioTags(const QString &path, TAudioFormat format, const TAudioTags &tags,
                    qint64 lengthMs, QString *error) {
    if (format == TAudioFormat::Wav || tags.IsEmpty())
        return true;
    const QByteArray name = QFile::encodeName(path);
    bool saved = false;
    bool opened = false;
    switch (format) {
    case TAudioFormat::Wav:
        return true;
    case TAudioFormat::Opus: {
        TagLib::Ogg::Opus::File file(name.constData(), false);
        if ((opened = file.isValid() && file.tag())) {
            FillXiph(*file.tag(), tags);
            saved = file.save();
        }
        break;
    }
    case TAudioFormat::OggVorbis: {
        TagLib::Ogg::Vorbis::File file(name.constData(), false);
        if ((opened = file.isValid() && file.tag())) {
            FillXiph(*file.tag(), tags);
            saved = file.save();
        }
        break;
    }
    case TAudioFormat::Flac: {
        TagLib::FLAC::File file(name.constData(), false);
        if ((opened = file.isValid())) {
            FillXiph(*file.xiphComment(true), tags);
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
    }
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
