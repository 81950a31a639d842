// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace lectavo {

// The audio formats, chosen by the file name's extension.
enum class TAudioFormat { Wav, Flac, OggVorbis, Opus, Mp3, M4b };

// The format for a file name's extension (any letter case: .wav, .flac, .ogg/.oga, .opus,
// .mp3, .m4b); false when the extension is none of them.
bool AudioFormatForFile(const QString &path, TAudioFormat &format);
// The format --format names: "wav", "flac", "ogg", "opus", "mp3" or "m4b" (any letter case).
bool AudioFormatFromName(const QString &name, TAudioFormat &format);
// "wav", "flac", ... as written after the dot.
QString AudioFormatExtension(TAudioFormat format);
// The extensions the save dialog offers and the error messages list.
QStringList AudioFormatExtensions();
// They as a message says them: ".wav, .flac, .ogg, .opus, .mp3 or .m4b".
QString ExtensionList();

} // namespace lectavo
