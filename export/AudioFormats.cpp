// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/AudioFormats.h"

#include <QFileInfo>

namespace lectavo {

namespace {

struct FormatName {
    TAudioFormat Format;
    const char *Extension;
};
// Order matters: AudioFormatForFile takes the first entry whose extension matches, and
// AudioFormatExtension returns the first entry for a format. So OggVorbis maps back to "ogg",
// never "oga", which is only accepted when reading a name.
constexpr FormatName kFormats[] = {
    {TAudioFormat::Wav, "wav"},       {TAudioFormat::Flac, "flac"},
    {TAudioFormat::OggVorbis, "ogg"}, {TAudioFormat::OggVorbis, "oga"},
    {TAudioFormat::Opus, "opus"},     {TAudioFormat::Mp3, "mp3"},
    {TAudioFormat::M4b, "m4b"},
};

} // namespace

bool AudioFormatForFile(const QString &path, TAudioFormat &format) {
    // suffix() is the text after the last dot, so "book.tar.MP3" gives "mp3". A name with no dot
    // gives an empty suffix, which matches no entry, and format is left untouched.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const FormatName &f : kFormats) {
        if (suffix == QLatin1String(f.Extension)) {
            format = f.Format;
            return true;
        }
    }
    return false;
}

QString AudioFormatExtension(TAudioFormat format) {
    for (const FormatName &f : kFormats)
        if (f.Format == format)
            return QString::fromLatin1(f.Extension);
    return QString();
}

// Unlike kFormats, this list leaves out "oga", so it holds one extension per format.
QStringList AudioFormatExtensions() {
    return {QStringLiteral("wav"),  QStringLiteral("flac"), QStringLiteral("ogg"),
            QStringLiteral("opus"), QStringLiteral("mp3"),  QStringLiteral("m4b")};
}

QString ExtensionList() {
    QStringList list = AudioFormatExtensions();
    const QString last = list.takeLast();
    // With the six names, takeLast removes "m4b" and the rest are joined: ".wav, .flac, .ogg,
    // .opus, .mp3" + " or ." + "m4b".
    return u'.' + list.join(QStringLiteral(", .")) + QStringLiteral(" or .") + last;
}

} // namespace lectavo

#include "export/AudioTags.h"

namespace lectavo {

bool AudioFormatFromName(const QString &name, TAudioFormat &format) {
    // Prefixing "x." reuses the extension lookup, so " MP3 " becomes "x.MP3" and gives Mp3, and
    // "oga" is accepted too. A name with a dot in it counts only by its last part: "a.wav" becomes
    // "x.a.wav" and gives Wav.
    return AudioFormatForFile(QStringLiteral("x.") + name.trimmed(), format);
}

bool AudioQualityFromName(const QString &name, TAudioQuality &quality) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("low"))
        quality = TAudioQuality::Low;
    else if (n == QLatin1String("normal"))
        quality = TAudioQuality::Normal;
    else if (n == QLatin1String("high"))
        quality = TAudioQuality::High;
    else
        return false;
    return true;
}

QString ChapterMarkTime(qint64 ms) {
    ms = std::max<qint64>(0, ms);
    // Hours are not wrapped, so 100 hours or more take three digits. Example: 3723004 ms gives 1
    // hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms, which is "01:02:03.004".
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

int ChapterNumberWidth(int count) {
    // A count of 0 or less is treated as 1. So 9 chapters give width 2, 99 give 2 and 150 give 3.
    return std::max(2, int(QString::number(std::max(count, 1)).size()));
}

} // namespace lectavo
