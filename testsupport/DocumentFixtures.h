// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small documents made in memory for the document readers' tests, benchmarks and seed corpora:
// zip archives written with libzip (EPUB, DOCX, ODT) and PDF pages drawn with QPdfWriter.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <utility>

namespace lectavo::testing {

using TArchiveEntries = QList<std::pair<QString, QByteArray>>;

// A zip archive of the entries in their order; an entry named "mimetype" is stored uncompressed.
QByteArray MakeZip(const TArchiveEntries &entries);

// An EPUB: the mimetype, a container naming OEBPS/content.opf (unless the entries hold their
// own META-INF/container.xml) and the entries.
QByteArray MakeEpub(const TArchiveEntries &entries);
// An EPUB package document with the given metadata, manifest items and spine item ids.
QByteArray EpubPackage(const QString &metadata, const QString &manifest, const QString &spine,
                       const QString &spineAttributes = QString());
// An XHTML content document with the given body.
QByteArray Xhtml(const QString &body, const QString &head = QString());

// A DOCX whose document body is `body` (w:p elements), with the given styles and core
// properties parts (left out when empty).
QByteArray MakeDocx(const QString &body, const QString &styles = QString(),
                    const QString &core = QString());
// An ODT whose office:text holds `body`, with a meta part (left out when empty).
QByteArray MakeOdt(const QString &body, const QString &meta = QString());

// Text drawn on a PDF page at (X, Y) in points from the page's top-left corner (the baseline).
struct TPdfText {
    int Page = 0;
    double X = 0, Y = 0;
    QString Text;
    double Size = 10;
};
// An A4 PDF (595 x 842 points) with the texts drawn, `pages` pages in all, in DejaVu Sans; the
// picture, if given, is drawn over each page (a scan).
QByteArray MakePdf(const QList<TPdfText> &texts, int pages, const QImage &picture = QImage());

} // namespace lectavo::testing
