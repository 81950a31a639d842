// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/TestFiles.h"

#include "components/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStringList>
#include <sys/stat.h>

namespace lectavo::testing {

QString ReadText(const QString &path) {
    QString text;
    // The result of ReadTextFile is not checked; text stays as ReadTextFile left it.
    ReadTextFile(path, text);
    return text;
}

bool WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // Truncate drops any longer old content; a short write or failed flush counts as failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.flush();
}

QMap<QString, QByteArray> FolderFiles(const QString &folder) {
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    // Keys are file names relative to folder; a file that cannot be opened still appears, with
    // placeholder bytes, so it still shows in a comparison.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        files.insert(name,
                     f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<unreadable>"));
    }
    return files;
}

QList<QJsonObject> JsonLines(const QString &path) {
    QFile f(path);
    QList<QJsonObject> out;
    // Lines are split on '\n' and empty ones skipped; a line that is not a JSON object still adds
    // an empty object, so the count of lines is kept.
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object();
    return out;
}

QString IniValue(const QString &ini, const QString &key) {
    // The '=' is part of the prefix, so key "Speed" does not match "SpeedUp=1"; trimmed() also
    // removes a trailing '\r'.
    for (const QString &line : ini.split(u'\n'))
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1).trimmed();
    return QStringLiteral("<missing>");
}

ino_t Inode(const QString &path) {
    // stat follows symbolic links; any failure, such as a missing file, returns 0.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_ino;
}

} // namespace lectavo::testing
