// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the listener stopped in each document: the part and the caret, remembered when a
// document with a file name is closed and found again when the same file is opened. A small
// JSON file in the user's data folder holds the most recent documents, newest first, each keyed
// by the file's path and size (a file that changed size is taken for another document).

#include <QString>

#include <optional>

namespace lectavo {

struct TReadingPlace {
    int Part = 0;  // the part on screen (0 for a document of one part)
    int Caret = 0; // the caret's position in that part
};

class TReadingPlaces {
public:
    // How many documents are remembered; the oldest go first.
    static constexpr int kMaxDocuments = 200;

    explicit TReadingPlaces(QString file) : m_file(std::move(file)) {}

    // The place remembered for the file at `path` of `size` bytes, if any. A missing or damaged
    // store remembers nothing.
    std::optional<TReadingPlace> Find(const QString &path, qint64 size) const;
    // Remembers the place for the file, as the newest entry, and writes the store whole (never
    // half-written). False with *error set when it cannot be written.
    bool Remember(const QString &path, qint64 size, const TReadingPlace &place,
                  QString *error = nullptr) const;

private:
    QString m_file;
};

} // namespace lectavo
