// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/ReadingPlaces.h"

#include "components/core/SafeRead.h"
#include "components/core/TextCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lectavo {

namespace {

// The store never grows past this: 200 entries of long paths are far less.
constexpr qint64 kMaxStoreBytes = 4 * 1024 * 1024;

QJsonArray ReadEntries(const QString &file) {
    QByteArray bytes;
    // A store that is missing, unreadable or larger than kMaxStoreBytes reads as no entries.
    if (!ReadFileBytes(file, kMaxStoreBytes, bytes))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Bytes that are not a JSON object give an empty object, so the result is an empty array.
    return doc.object().value(QStringLiteral("documents")).toArray();
}

bool Matches(const QJsonObject &entry, const QString &path, qint64 size) {
    // A missing or non-integer size reads as -1.
    return entry.value(QStringLiteral("path")).toString() == path &&
           entry.value(QStringLiteral("size")).toInteger(-1) == size;
}

} // namespace

std::optional<TReadingPlace> TReadingPlaces::Find(const QString &path, qint64 size) const {
    for (const QJsonValue &value : ReadEntries(m_file)) {
        const QJsonObject entry = value.toObject();
        if (!Matches(entry, path, size))
            continue;
        const qint64 part = entry.value(QStringLiteral("part")).toInteger(-1);
        const qint64 caret = entry.value(QStringLiteral("caret")).toInteger(-1);
        // Only the first entry with the same path and size counts. A negative value or one past
        // int in it means no place, and later entries are not tried.
        if (part < 0 || caret < 0 || part > INT_MAX || caret > INT_MAX)
            return std::nullopt;
        return TReadingPlace{static_cast<int>(part), static_cast<int>(caret)};
    }
    return std::nullopt;
}

bool TReadingPlaces::Remember(const QString &path, qint64 size, const TReadingPlace &place,
                              QString *error) const {
    QJsonArray entries;
    // The new entry goes first, so the store stays newest first.
    entries.append(QJsonObject{{QStringLiteral("path"), path},
                               {QStringLiteral("size"), size},
                               {QStringLiteral("part"), place.Part},
                               {QStringLiteral("caret"), place.Caret}});
    for (const QJsonValue &value : ReadEntries(m_file)) {
        // The new entry counts toward kMaxDocuments, so at most 199 older entries are copied and
        // the oldest beyond that are dropped.
        if (entries.size() >= kMaxDocuments)
            break;
        const QJsonObject entry = value.toObject();
        // Every older entry for this path is dropped, whatever its size. So is any entry whose
        // path is not a string.
        if (!entry.value(QStringLiteral("path")).isString() ||
            entry.value(QStringLiteral("path")).toString() == path)
            continue;
        entries.append(entry);
    }
    const QJsonDocument doc(QJsonObject{{QStringLiteral("documents"), entries}});
    return WriteTextFile(m_file, QString::fromUtf8(doc.toJson(QJsonDocument::Indented)), error);
}

} // namespace lectavo
