// SPDX-License-Identifier: GPL-3.0-or-later
// Which format a file is, the formats' names and the open dialogs' filters: Qt Core only, so the
// window can tell a document from plain text without loading the readers and their libraries.
#include "documents/formats/DocumentFormats.h"

#include "components/core/SafeRead.h"
#include "components/core/TextCodec.h"
#include "documents/formats/FormatReaders.h"
#include "documents/formats/FormatsModule.h"

#include <QFileInfo>

namespace lectavo {

namespace formats {

namespace {

quint32 Le16(const QByteArray &b, qsizetype at) {
    return static_cast<quint8>(b[at]) | static_cast<quint32>(static_cast<quint8>(b[at + 1])) << 8;
}
quint32 Le32(const QByteArray &b, qsizetype at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

} // namespace

bool LooksLikeZip(const QByteArray &head) {
    return head.startsWith("PK\x03\x04");
}

QByteArray ZipMimetype(const QByteArray &head) {
    // The local header of the first entry: a stored entry named "mimetype" holds the type.
    if (!LooksLikeZip(head) || head.size() < 30)
        return {};
    const quint32 method = Le16(head, 8);
    const quint32 size = Le32(head, 18);
    const quint32 nameLength = Le16(head, 26);
    const quint32 extraLength = Le16(head, 28);
    if (method != 0 || head.mid(30, nameLength) != "mimetype" || size > 200)
        return {};
    return head.mid(30 + nameLength + extraLength, size);
}

} // namespace formats

using namespace formats;

namespace {

bool StartsWithMarkup(const QByteArray &head, const char *tag) {
    // After a byte-order mark and white space, case-insensitively.
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() &&
           (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    const QByteArray t(tag);
    return head.mid(i, t.size()).compare(t, Qt::CaseInsensitive) == 0;
}

struct TFormatRow {
    TDocumentFormat Format;
    const char *Name;
    const char *Description;
    const char *Extensions; // the first is the usual one
};

constexpr TFormatRow kFormats[] = {
    {TDocumentFormat::Pdf, "PDF", "PDF documents", "pdf"},
    {TDocumentFormat::Epub, "EPUB", "EPUB books", "epub"},
    {TDocumentFormat::Docx, "DOCX", "Word documents", "docx"},
    {TDocumentFormat::Odt, "ODT", "OpenDocument texts", "odt"},
    {TDocumentFormat::Html, "HTML", "Web pages", "html htm xhtml"},
    {TDocumentFormat::Markdown, "Markdown", "Markdown texts", "md markdown"},
    {TDocumentFormat::Fb2, "FB2", "FictionBook books", "fb2"},
    {TDocumentFormat::PlainText, "plain text", "Lectavo files", "lvux lvps txt"},
};

TDocumentFormat FormatByExtensionImpl(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return TDocumentFormat::PlainText;
    for (const TFormatRow &row : kFormats)
        if (QString::fromLatin1(row.Extensions).split(u' ').contains(suffix))
            return row.Format;
    return TDocumentFormat::PlainText;
}

} // namespace

TDocumentFormat DetectDocumentFormat(const QString &path, const QByteArray &head) {
    // A PDF may have a few bytes of junk before its header.
    if (head.left(1024).contains("%PDF-"))
        return TDocumentFormat::Pdf;
    const TDocumentFormat byName = FormatByExtensionImpl(path);
    if (LooksLikeZip(head)) {
        const QByteArray mime = ZipMimetype(head).trimmed();
        if (mime == "application/epub+zip")
            return TDocumentFormat::Epub;
        if (mime == "application/vnd.oasis.opendocument.text")
            return TDocumentFormat::Odt;
        if (head.contains("[Content_Types].xml") && head.contains("word/"))
            return TDocumentFormat::Docx;
        return byName;
    }
    if (head.left(4096).contains("<FictionBook"))
        return TDocumentFormat::Fb2;
    // A file named as text stays text, whatever markup it begins with.
    if (byName == TDocumentFormat::PlainText && QFileInfo(path).suffix().isEmpty() &&
        (StartsWithMarkup(head, "<!DOCTYPE html") || StartsWithMarkup(head, "<html")))
        return TDocumentFormat::Html;
    return byName;
}

namespace formats {
TDocumentFormat FormatByExtension(const QString &path) {
    return FormatByExtensionImpl(path);
}
} // namespace formats

bool CanWriteFormat(TDocumentFormat format) {
    return format == TDocumentFormat::PlainText;
}

QString DocumentFormatName(TDocumentFormat format) {
    for (const TFormatRow &row : kFormats)
        if (row.Format == format)
            return QString::fromLatin1(row.Name);
    return {};
}

namespace {

// Each filter as its description and its patterns.
QList<std::pair<QString, QStringList>> FilterRows() {
    QList<std::pair<QString, QStringList>> rows;
    QStringList all;
    for (const TFormatRow &row : kFormats) {
        QStringList patterns;
        for (const QString &ext : QString::fromLatin1(row.Extensions).split(u' '))
            patterns.append(QStringLiteral("*.") + ext);
        rows.append({QString::fromLatin1(row.Description), patterns});
    }
    // Plain text first among "All documents", as it was the only kind before.
    all = rows.back().second;
    for (qsizetype i = 0; i + 1 < rows.size(); ++i)
        all += rows[i].second;
    rows.prepend({QStringLiteral("All documents"), all});
    rows.append({QStringLiteral("All files"), {QStringLiteral("*.*")}});
    return rows;
}

} // namespace

QString DocumentOpenFilter() {
    QStringList parts;
    for (const auto &[description, patterns] : FilterRows()) {
        const bool allFiles = patterns == QStringList{QStringLiteral("*.*")};
        parts.append(allFiles ? description
                              : QStringLiteral("%1 (%2)").arg(description, patterns.join(u", ")));
        parts.append(patterns.join(u';'));
    }
    return parts.join(u'|');
}

QStringList DocumentOpenFilters() {
    QStringList out;
    for (const auto &[description, patterns] : FilterRows())
        out.append(QStringLiteral("%1 (%2)").arg(
            description, patterns == QStringList{QStringLiteral("*.*")} ? QStringLiteral("*")
                                                                        : patterns.join(u' ')));
    return out;
}

std::optional<TReadDocumentResult> ReadPlainTextDocument(const QString &path) {
    TReadDocumentResult result;
    QByteArray head;
    if (!ReadFileBytes(path, 64 * 1024, head, &result.Error, TReadBound::Cut))
        return result;
    if (DetectDocumentFormat(path, head) != TDocumentFormat::PlainText)
        return std::nullopt;
    result.Ok = ReadTextFile(path, result.Text, &result.Error);
    return result;
}

} // namespace lectavo
