// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace lectavo {

// Every text file the program reads or writes goes through this pair.
//
// Files are written as UTF-8 without a byte-order mark. On reading, a file that starts with a
// UTF-16 or UTF-32 byte-order mark (little or big endian) is decoded in that encoding; otherwise
// a leading UTF-8 byte-order mark is skipped, valid UTF-8 sequences are decoded, and every byte
// that is not part of a valid sequence is taken as its Windows-1252 character, so an older 8-bit
// file still opens readable.
QString DecodeText(const QByteArray &bytes);
QByteArray EncodeText(const QString &text);

// The most bytes ReadTextFile() takes from one file: far more than any document the program
// keeps, small enough that a mistaken name cannot fill the memory.
inline constexpr qint64 kMaxTextFileBytes = 8 * 1024 * 1024;

// Reads a whole file and decodes it. Only a regular file of at most kMaxTextFileBytes is read;
// opening never waits (a FIFO without a writer is refused at once). Returns false and sets
// *error (if given) when the file cannot be opened or read, is not a regular file or is too large.
bool ReadTextFile(const QString &path, QString &text, QString *error = nullptr);

// Encodes and writes a whole file atomically: the bytes go to a temporary file in the same folder
// which then replaces the old file, so a crash or a full disk never leaves a half-written file.
// Returns false and sets *error (if given) on failure; the old file is then untouched.
bool WriteTextFile(const QString &path, const QString &text, QString *error = nullptr);

} // namespace lectavo
