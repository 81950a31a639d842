// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/AudioFormats.h"

#include <QFileInfo>

namespace lectavo {

namespace {

struct FormatName {
    TAudioFormat Format;
    const char *Extension;
};
constexpr FormatName kFormats[] = {
    {TAudioFormat::Wav, "wav"},       {TAudioFormat::Flac, "flac"},
    {TAudioFormat::OggVorbis, "ogg"}, {TAudioFormat::OggVorbis, "oga"},
    {TAudioFormat::Opus, "opus"},     {TAudioFormat::Mp3, "mp3"},
};

} // namespace

bool AudioFormatForFile(const QString &path, TAudioFormat &format) {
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

QStringList AudioFormatExtensions() {
    return {QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("ogg"),
            QStringLiteral("opus"), QStringLiteral("mp3")};
}

QString ExtensionList() {
    QStringList list = AudioFormatExtensions();
    const QString last = list.takeLast();
    return u'.' + list.join(QStringLiteral(", .")) + QStringLiteral(" or .") + last;
}

} // namespace lectavo
