// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers for the files the tests write and read back.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <cstddef>
#include <sys/types.h>

namespace lectavo::testing {

// The text of a file as the program reads it (its encoding found as the program finds it);
// empty when it cannot be read.
QString ReadText(const QString &path);

// Writes bytes as the whole of a file; false when it cannot be written.
bool WriteBytes(const QString &path, const QByteArray &bytes);

// Every file of a folder (hidden ones included, subfolders not) with its bytes, to see that
// nothing in it was added, removed or changed.
QMap<QString, QByteArray> FolderFiles(const QString &folder);

// The objects of a file of JSON lines, one object a line; none when it cannot be read.
QList<QJsonObject> JsonLines(const QString &path);

// The value of key= in the text of a settings file (the first such line, trimmed), or
// "<missing>".
QString IniValue(const QString &ini, const QString &key);

// The inode number of a file (0 when there is none), to see whether it was replaced.
ino_t Inode(const QString &path);

// A string literal's bytes, NULs included.
template <std::size_t N> QByteArray Bytes(const char (&s)[N]) {
    return QByteArray(s, qsizetype(N - 1));
}

} // namespace lectavo::testing
