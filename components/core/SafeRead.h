// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace lectavo {

// The one way the program opens a file for reading. Only a regular file is read (a FIFO, a
// device or a folder is refused at once: opening never waits for a writer) and never more than
// maxBytes of it, so a mistaken name can neither hold the program up nor fill the memory.
enum class TReadBound {
    Refuse, // a file larger than the bound is refused with "It is larger than N MB."
    Cut,    // only the first maxBytes bytes are read
};

// Reads the file's bytes. Returns false and sets *error (if given) to "Cannot open file ...",
// "Cannot read file ..." with the reason, when the file cannot be read as the rules above say.
bool ReadFileBytes(const QString &path, qint64 maxBytes, QByteArray &bytes,
                   QString *error = nullptr, TReadBound bound = TReadBound::Refuse);

// The most bytes a picture (a face, a preview) may have.
inline constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;

} // namespace lectavo
