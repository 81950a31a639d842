// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/DocumentFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <zip.h>

namespace lectavo::testing {

QByteArray MakeZip(const TArchiveEntries &entries) {
    // zip_open works on a path, so the archive is written to a temporary file, read back, and
    // deleted with dir. On a failed open or close the result is an empty QByteArray.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return {};
    for (const auto &[name, data] : entries) {
        // The source points into data without copying, and the final 0 tells libzip not to free
        // it. libzip reads it at zip_close, while entries is still alive.
        zip_source_t *source =
            zip_source_buffer(zip, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        const zip_int64_t index =
            zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // After a failed add the source still belongs to the caller and is freed here; that entry
        // is then left out of the archive without notice.
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        // "mimetype" is stored uncompressed, as EPUB and ODF readers expect. The entry order is
        // kept, so it comes first only when the caller puts it first.
        if (name == u"mimetype")
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0) {
        // After a failed close the handle is still open; zip_discard frees it without writing.
        zip_discard(zip);
        return {};
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The order is mimetype first, then the default container unless the caller gives one, then the
// caller's entries in their own order.
QByteArray MakeEpub(const TArchiveEntries &entries) {
    TArchiveEntries all;
    all.append({QStringLiteral("mimetype"), QByteArray("application/epub+zip")});
    bool ownContainer = false;
    for (const auto &e : entries)
        ownContainer = ownContainer || e.first == u"META-INF/container.xml";
    if (!ownContainer)
        all.append({QStringLiteral("META-INF/container.xml"),
                    QByteArray("<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
                               "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                               "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                               "media-type=\"application/oebps-package+xml\"/></rootfiles>"
                               "</container>")});
    all += entries;
    return MakeZip(all);
}

// This multi-argument arg() fills %1 to %4 in one pass, so a "%2" inside the metadata is not
// replaced. spineAttributes goes inside the spine start tag and must begin with a space, such as "
// toc=\"ncx\""; when empty, the tag is just <spine>.
QByteArray EpubPackage(const QString &metadata, const QString &manifest, const QString &spine,
                       const QString &spineAttributes) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                          "unique-identifier=\"id\"><metadata "
                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">%1</metadata>"
                          "<manifest>%2</manifest><spine%4>%3</spine></package>")
        .arg(metadata, manifest, spine, spineAttributes)
        .toUtf8();
}

// body fills %1 and head fills %2, after the fixed title, in one arg() pass.
QByteArray Xhtml(const QString &body, const QString &head) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                          "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>t</title>%2"
                          "</head><body>%1</body></html>")
        .arg(body, head)
        .toUtf8();
}

// The content types declare only word/document.xml, and the one relationship points to it. The
// styles and core parts are added only when non-empty, with no declaration or relationship of
// their own.
QByteArray MakeDocx(const QString &body, const QString &styles, const QString &core) {
    const QString w =
        QStringLiteral("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    TArchiveEntries entries;
    entries.append(
        {QStringLiteral("[Content_Types].xml"),
         QByteArray("<?xml version=\"1.0\"?><Types "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                    "</Types>")});
    entries.append(
        {QStringLiteral("_rels/.rels"),
         QByteArray("<?xml version=\"1.0\"?><Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                    "officeDocument/2006/relationships/officeDocument\" "
                    "Target=\"word/document.xml\"/></Relationships>")});
    entries.append({QStringLiteral("word/document.xml"),
                    QStringLiteral("<?xml version=\"1.0\"?><w:document %1><w:body>%2</w:body>"
                                   "</w:document>")
                        .arg(w, body)
                        .toUtf8()});
    if (!styles.isEmpty())
        entries.append({QStringLiteral("word/styles.xml"),
                        QStringLiteral("<?xml version=\"1.0\"?><w:styles %1>%2</w:styles>")
                            .arg(w, styles)
                            .toUtf8()});
    if (!core.isEmpty())
        entries.append({QStringLiteral("docProps/core.xml"),
                        QStringLiteral("<?xml version=\"1.0\"?><cp:coreProperties "
                                       "xmlns:cp=\"http://schemas.openxmlformats.org/package/"
                                       "2006/metadata/core-properties\" "
                                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">%1"
                                       "</cp:coreProperties>")
                            .arg(core)
                            .toUtf8()});
    return MakeZip(entries);
}

// The archive holds the mimetype first, then content.xml, then meta.xml only when meta is not
// empty.
QByteArray MakeOdt(const QString &body, const QString &meta) {
    TArchiveEntries entries;
    entries.append(
        {QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.text")});
    entries.append(
        {QStringLiteral("content.xml"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\">"
                        "<office:body><office:text>%1</office:text></office:body>"
                        "</office:document-content>")
             .arg(body)
             .toUtf8()});
    if (!meta.isEmpty())
        entries.append(
            {QStringLiteral("meta.xml"),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta "
                            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                            "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
                            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta>%1"
                            "</office:meta></office:document-meta>")
                 .arg(meta)
                 .toUtf8()});
    return MakeZip(entries);
}

QByteArray MakePdf(const QList<TPdfText> &texts, int pages, const QImage &picture) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one device unit is one point, so TPdfText coordinates and the picture
    // rectangle are in points on the 595 x 842 A4 page with zero margins.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Lectavo tests"));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer starts on its first page, so a new page is needed only before the second and
        // later ones.
        if (page > 0)
            writer.newPage();
        if (!picture.isNull())
            painter.drawImage(QRectF(40, 40, 515, 760), picture);
        for (const TPdfText &t : texts) {
            if (t.Page != page)
                continue;
            // The font is set for each text from its Size; Qt substitutes another family when
            // DejaVu Sans is not installed.
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSizeF(t.Size);
            painter.setFont(font);
            painter.drawText(QPointF(t.X, t.Y), t.Text);
        }
    }
    // Ending the painter finishes the PDF in the buffer; before that, its data is incomplete.
    painter.end();
    return buffer.data();
}

} // namespace lectavo::testing
