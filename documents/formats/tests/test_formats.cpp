// SPDX-License-Identifier: GPL-3.0-or-later
// The document readers other than PDF: EPUB, DOCX, ODT, FB2, HTML, Markdown and plain text, on
// small documents made here, and hostile archives and XML refused with a clear message.

#include "documents/formats/DocumentFormats.h"
#include "documents/formats/FormatReaders.h"
#include "testsupport/DocumentFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

// Checks each document reader against small books and pages built in memory by the fixture
// helpers. Each data slot fills a table of rows, and QTest then runs the slot of the same name
// once per row, pulling the columns back out with QFETCH. The test slots pass the bytes to
// ReadDocumentBytes, or pass a file path to ReadDocument, with optional TReadDocumentOptions
// limits. They then compare the result's Text, its Chapters (flattened by ChapterList), its Info
// metadata, or the Error message on refusal. The metatype declarations let TDocumentFormat travel
// in QTest table columns and QVariant.
Q_DECLARE_METATYPE(lectavo::TDocumentFormat)
Q_DECLARE_METATYPE(lectavo::TReadDocumentOptions)

namespace {

// Chapters written "title@paragraph" where paragraph is the index of the paragraph the chapter
// begins at (paragraphs separated by an empty line), so a table can name them plainly.
QString ChapterList(const TReadDocumentResult &r) {
    QStringList out;
    for (const TDocumentChapter &c : r.Chapters) {
        // Everything before the chapter's start offset; both the atStart test and the paragraph
        // count are taken from this prefix.
        const QString before = r.Text.left(c.Position);
        // A chapter counts as starting a paragraph only at offset 0 or right after a blank-line
        // separator; anywhere else it is tagged "(mid-paragraph)" so a wrong offset shows up in
        // the compared string.
        const bool atStart = c.Position == 0 || before.endsWith(QLatin1String("\n\n"));
        // The paragraph index is the number of "\n\n" separators before the chapter. In the EPUB 3
        // test, "The Second" points at a section preceded by First, One two three., Softhyphen,
        // the pre block, Second part and Before the section., so six separators give "The
        // Second@6".
        out << QStringLiteral("%1@%2%3")
                   .arg(c.Title)
                   .arg(before.count(QLatin1String("\n\n")))
                   .arg(atStart ? QString() : QStringLiteral("(mid-paragraph)"));
    }
    // A result with no chapters yields an empty string, so a row expecting none would compare
    // against "".
    return out.join(u'|');
}

// A zip whose entry declares a small size while it inflates to a large one: the sizes in the
// local header and the central directory are overwritten.
QByteArray LyingZip(const QByteArray &zip, const QByteArray &entryName, quint32 claimed) {
    // Works on a copy, so the well-formed archive passed in can still be used by other rows.
    QByteArray out = zip;
    // Writes claimed as a 4-byte little-endian integer, the byte order zip headers use. For
    // example, 100 becomes the bytes 0x64, 0, 0, 0.
    auto patch = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
    };
    // Local file headers start with PK\3\4, hold the file name from offset 30 and the uncompressed
    // size at offset 22. Searching again from at + 4 moves past the signature just found.
    for (qsizetype at = out.indexOf("PK\x03\x04"); at >= 0; at = out.indexOf("PK\x03\x04", at + 4))
        if (out.mid(at + 30, entryName.size()) == entryName)
            patch(at + 22);
    // Central directory headers start with PK\1\2, hold the name from offset 46 and the
    // uncompressed size at offset 24. Both copies are patched so that neither place reveals the
    // true size.
    for (qsizetype at = out.indexOf("PK\x01\x02"); at >= 0; at = out.indexOf("PK\x01\x02", at + 4))
        if (out.mid(at + 46, entryName.size()) == entryName)
            patch(at + 24);
    return out;
}

// A one-page EPUB whose page has the given body.
QByteArray OnePageEpub(const QString &body) {
    // The manifest href "a.xhtml" resolves against the package's folder OEBPS, which is why the
    // page is stored as OEBPS/a.xhtml. The single itemref makes it the whole spine.
    return MakeEpub({{QStringLiteral("OEBPS/content.opf"),
                      EpubPackage(QStringLiteral("<dc:title>T</dc:title>"),
                                  QStringLiteral("<item id=\"a\" href=\"a.xhtml\" "
                                                 "media-type=\"application/xhtml+xml\"/>"),
                                  QStringLiteral("<itemref idref=\"a\"/>"))},
                     {QStringLiteral("OEBPS/a.xhtml"), Xhtml(body)}});
}

// Only an XML prolog whose internal subset defines three entities, each ten times the one before:
// a is 10 characters, b is 100 and c is 1000. Callers append a body that uses &c;, and the rows
// expect a message naming entities.
const QString kEntityBomb = QStringLiteral(
    "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
    "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>");

// Builds depth opening tags, the inner text, then depth closing tags. For example, Nested("<div>",
// "</div>", 2, "x") gives "<div><div>x</div></div>".
QString Nested(const QString &open, const QString &close, int depth, const QString &inner) {
    return open.repeated(depth) + inner + close.repeated(depth);
}

} // namespace

// Every private slot is a test case. A slot ending in _data supplies the table for the slot of the
// same name without the suffix.
class TestFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The format by content first, then by name; a text file stays text whatever it begins with.
    void detectFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<TDocumentFormat>("expected");
        // Real archives, not just a signature, so content detection sees the parts it looks for
        // inside the zip.
        const QByteArray epub = OnePageEpub(QStringLiteral("<p>x</p>"));
        const QByteArray odt = MakeOdt(QStringLiteral("<text:p>x</text:p>"));
        const QByteArray docx = MakeDocx(QStringLiteral("<w:p/>"));
        // The .txt name loses to the PDF signature at the start, showing that content is checked
        // before the name.
        QTest::newRow("pdf by content")
            << "a.txt" << QByteArray("%PDF-1.7\n") << TDocumentFormat::Pdf;
        // A .zip name over EPUB content still gives EPUB, so detection must look inside the
        // archive rather than stop at "it is a zip".
        QTest::newRow("epub by content") << "book.zip" << epub << TDocumentFormat::Epub;
        QTest::newRow("odt by content") << "letter" << odt << TDocumentFormat::Odt;
        QTest::newRow("docx by content") << "report.bin" << docx << TDocumentFormat::Docx;
        QTest::newRow("fb2 by content")
            << "book.xml" << QByteArray("<?xml version=\"1.0\"?><FictionBook xmlns=\"x\">")
            << TDocumentFormat::Fb2;
        // Leading spaces and a mixed-case doctype are still recognised as HTML when the name
        // carries no extension.
        QTest::newRow("html without extension")
            << "page" << QByteArray("  <!doctype HTML><p>x") << TDocumentFormat::Html;
        // The markup rule applies only without a telling name: a .txt file beginning with <html>
        // stays plain text.
        QTest::newRow("markup in a text file stays text")
            << "notes.txt" << QByteArray("<html>") << TDocumentFormat::PlainText;
        // Extensions are matched without regard to case.
        QTest::newRow("html by name") << "a.HTM" << QByteArray("x") << TDocumentFormat::Html;
        QTest::newRow("markdown by name")
            << "read.md" << QByteArray("# x") << TDocumentFormat::Markdown;
        // The program's own file extension reads as plain text.
        QTest::newRow("lectavo file") << "a.lvps" << QByteArray("x") << TDocumentFormat::PlainText;
        // Anything unrecognised falls back to plain text rather than to an error.
        QTest::newRow("unknown") << "a.xyz" << QByteArray("x") << TDocumentFormat::PlainText;
    }
    void detectFormat() {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(TDocumentFormat, expected);
        QCOMPARE(DetectDocumentFormat(name, head), expected);
    }

    // The same text, with characters outside the BMP and combining marks, comes out exactly in
    // every format.
    void unicodeKept_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TDocumentFormat>("format");
        // Combining marks and four-byte UTF-8 sequences. The latter become surrogate pairs in
        // QString, so a reader that splits UTF-16 units, or normalises the combining marks, would
        // fail the exact comparison.
        const QString s = QString::fromUtf8("Cafe\xCC\x81 \xF0\x9D\x84\x9E clef \xF0\x9F\x98\x80 "
                                            "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 n\xCC\x83");
        // Plain text and Markdown take the raw string; the string holds no Markdown syntax, so the
        // Markdown reader must hand it back unchanged.
        QTest::newRow("plain") << s.toUtf8() << TDocumentFormat::PlainText;
        QTest::newRow("epub") << OnePageEpub(QStringLiteral("<p>%1</p>").arg(s))
                              << TDocumentFormat::Epub;
        QTest::newRow("docx") << MakeDocx(
                                     QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(s))
                              << TDocumentFormat::Docx;
        QTest::newRow("odt") << MakeOdt(QStringLiteral("<text:p>%1</text:p>").arg(s))
                             << TDocumentFormat::Odt;
        QTest::newRow("fb2") << QStringLiteral("<FictionBook><body><section><p>%1</p></section>"
                                               "</body></FictionBook>")
                                    .arg(s)
                                    .toUtf8()
                             << TDocumentFormat::Fb2;
        QTest::newRow("html")
            << QStringLiteral("<html><body><p>%1</p></body></html>").arg(s).toUtf8()
            << TDocumentFormat::Html;
        QTest::newRow("markdown") << s.toUtf8() << TDocumentFormat::Markdown;
    }
    void unicodeKept() {
        QFETCH(QByteArray, bytes);
        QFETCH(TDocumentFormat, format);
        const TReadDocumentResult r = ReadDocumentBytes(bytes, format);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        // An exact comparison with the same string. Besides the characters, it proves that no
        // reader adds leading or trailing separators to a single paragraph.
        QCOMPARE(r.Text, QString::fromUtf8("Cafe\xCC\x81 \xF0\x9D\x84\x9E clef \xF0\x9F\x98\x80 "
                                           "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 n\xCC\x83"));
    }

    // Plain text keeps going through the program's decoder: byte-order marks, the Windows-1252
    // fallback, and its line ends and separators untouched.
    void plainText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // FF FE marks UTF-16 little-endian, so each following character takes two bytes. The
        // explicit length 8 keeps the embedded NUL bytes, which the const char* constructor would
        // otherwise stop at.
        QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFEh\0i\0\n\0", 8) << "hi\n";
        // The UTF-32 big-endian mark is followed by one code point, U+1F600, and the expected
        // value is that same character written in UTF-8.
        QTest::newRow("utf-32be bom")
            << QByteArray("\0\0\xFE\xFF\0\x01\xF6\0", 8) << QString::fromUtf8("\xF0\x9F\x98\x80");
        // The lone 0xE9 byte is not valid UTF-8, so the decoder falls back to Windows-1252, where
        // it is é. The CRLF stays as it is.
        QTest::newRow("windows-1252 byte")
            << QByteArray("caf\xE9\r\nx") << QString::fromUtf8("caf\xC3\xA9\r\nx");
        // A UTF-8 line separator (U+2028) and an embedded NUL. Both the input and the expected
        // value pass length 7 so the NUL is not cut off, and the reader must keep both characters.
        QTest::newRow("separators and NUL") << QByteArray("a\xE2\x80\xA8"
                                                          "b\0c",
                                                          7)
                                            << QString::fromUtf8("a\xE2\x80\xA8"
                                                                 "b\0c",
                                                                 7);
    }
    void plainText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const TReadDocumentResult r = ReadDocumentBytes(bytes, TDocumentFormat::PlainText);
        QVERIFY(r.Ok);
        QCOMPARE(r.Text, expected);
    }

    // An EPUB 3 book: its pages in spine order (not the manifest's or the names'), the titles of
    // its navigation document at the pages and fragments they point to, notes and note
    // references left out, script and style never read, its metadata and cover.
    void epub3SpineNavNotes() {
        // The landmarks nav comes first in the page and the toc nav second; only toc entries may
        // become chapters. The hrefs resolve against nav.xhtml's folder, OEBPS.
        const QString nav = QStringLiteral(
            "<nav epub:type=\"landmarks\"><ol><li><a href=\"b.xhtml\">Landmark</a></li></ol></nav>"
            "<nav epub:type=\"toc\"><ol><li><a href=\"Text/b.xhtml\">The First</a></li>"
            "<li><a href=\"Text/a.xhtml#second\">The <em>Second</em></a></li>"
            "<li><a href=\"Text/missing.xhtml\">Nowhere</a></li></ol></nav>");
        // The manifest lists a before b, but the spine lists b then a; the text must follow the
        // spine. The notes page is linear="no". The title carries extra spaces that must collapse.
        // The cover href has a percent-encoded space that must decode to the stored entry "c
        // over.png".
        const QByteArray book = MakeEpub({
            {QStringLiteral("OEBPS/content.opf"),
             EpubPackage(
                 QStringLiteral("<dc:title> A  Book </dc:title><dc:creator>Ann "
                                "Writer</dc:creator><dc:language>en</dc:language>"),
                 QStringLiteral(
                     "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" "
                     "media-type=\"application/xhtml+xml\"/>"
                     "<item id=\"a\" href=\"Text/a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                     "<item id=\"b\" href=\"Text/b.xhtml\" media-type=\"application/xhtml+xml\"/>"
                     "<item id=\"n\" href=\"Text/notes.xhtml\" "
                     "media-type=\"application/xhtml+xml\"/>"
                     "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>"
                     "<item id=\"cov\" href=\"Images/c%20over.png\" media-type=\"image/png\" "
                     "properties=\"cover-image\"/>"),
                 QStringLiteral("<itemref idref=\"b\"/><itemref idref=\"a\"/>"
                                "<itemref idref=\"n\" linear=\"no\"/>"))},
            {QStringLiteral("OEBPS/nav.xhtml"), Xhtml(nav)},
            {QStringLiteral("OEBPS/Text/a.xhtml"),
             Xhtml(QStringLiteral(
                       "<h1>Second part</h1><p>Before the section.</p>"
                       "<section id=\"second\"><p>Fragment text<a epub:type=\"noteref\" "
                       "href=\"notes.xhtml#n1\">1</a> goes on.</p>"
                       "<aside epub:type=\"footnote\" id=\"n1\"><p>A footnote body.</p></aside>"
                       "<p>Last &amp; <span role=\"doc-noteref\">[2]</span>line<br/>broken."
                       "</p><aside role=\"note\"><p>An aside.</p></aside></section><script>var "
                       "hidden = 'script text';</script>"),
                   QStringLiteral("<style>p { color: red } .x:before { content: 'style text' }"
                                  "</style>"))},
            {QStringLiteral("OEBPS/Text/b.xhtml"),
             Xhtml(QStringLiteral("<h1>First</h1><p>One\n   two\tthree.</p>"
                                  "<div><p>Soft\u00ADhyphen</p><pre>  kept   spaces</pre></div>"))},
            {QStringLiteral("OEBPS/Text/notes.xhtml"),
             Xhtml(QStringLiteral("<p id=\"n2\">Endnote text.</p>"))},
            {QStringLiteral("OEBPS/Images/c over.png"), QByteArray("\x89PNG fake")},
        });
        const TReadDocumentResult r = ReadDocumentBytes(book, TDocumentFormat::Epub);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        // From b: runs of white space collapse to one space, the soft hyphen is dropped and the
        // pre block keeps its spaces. From a: both note references and the footnote aside vanish
        // without leaving a double space, br becomes a single newline, the role="note" aside
        // stays, and the script and style text never appears. The non-linear notes page adds
        // nothing.
        QCOMPARE(r.Text, QStringLiteral("First\n\nOne two three.\n\nSofthyphen\n\n  kept   spaces"
                                        "\n\nSecond part\n\nBefore the section.\n\nFragment text "
                                        "goes on.\n\nLast & line\nbroken.\n\nAn aside."));
        // Two chapters only: no entry from the landmarks list and no link to the missing page
        // gives one. "The Second" lands at the fragment's section, not at the top of a.xhtml, and
        // its em markup is flattened into the title.
        QCOMPARE(ChapterList(r), QStringLiteral("The First@0|The Second@6"));
        QCOMPARE(r.Info.Title, QStringLiteral("A Book"));
        QCOMPARE(r.Info.Author, QStringLiteral("Ann Writer"));
        QCOMPARE(r.Info.Language, QStringLiteral("en"));
        QCOMPARE(r.Info.Cover, QByteArray("\x89PNG fake"));
        QCOMPARE(r.Info.CoverMimeType, QStringLiteral("image/png"));
    }

    // An EPUB 2 book: the container names a package elsewhere, the NCX gives the titles, the
    // cover is named by its meta element.
    void epub2Ncx() {
        // The docTitle must not become a chapter. The nested navPoint "Inner" points at a fragment
        // inside the same page as its parent.
        const QByteArray ncx(
            "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\">"
            "<docTitle><text>Not a chapter</text></docTitle><navMap>"
            "<navPoint id=\"p1\"><navLabel><text>Chapter One</text></navLabel>"
            "<content src=\"one.html\"/>"
            "<navPoint id=\"p2\"><navLabel><text>Inner</text></navLabel>"
            "<content src=\"one.html#inner\"/></navPoint></navPoint>"
            "<navPoint id=\"p3\"><navLabel><text>Chapter Two</text></navLabel>"
            "<content src=\"two.html\"/></navPoint></navMap></ncx>");
        // container.xml points to a package outside OEBPS, so the hrefs resolve against book/. The
        // extra EpubPackage argument carries the toc="ncx" attribute that names the NCX item.
        const QByteArray book = MakeEpub({
            {QStringLiteral("META-INF/container.xml"),
             QByteArray("<?xml version=\"1.0\"?><container xmlns=\"urn:oasis:names:tc:"
                        "opendocument:xmlns:container\"><rootfiles><rootfile full-path=\"book/"
                        "pkg.opf\"/></rootfiles></container>")},
            {QStringLiteral("book/pkg.opf"),
             EpubPackage(
                 QStringLiteral("<dc:title>Old</dc:title><meta name=\"cover\" "
                                "content=\"pic\"/>"),
                 QStringLiteral("<item id=\"ncx\" href=\"toc.ncx\" "
                                "media-type=\"application/x-dtbncx+xml\"/>"
                                "<item id=\"one\" href=\"one.html\" "
                                "media-type=\"application/xhtml+xml\"/>"
                                "<item id=\"two\" href=\"two.html\" "
                                "media-type=\"application/xhtml+xml\"/>"
                                "<item id=\"pic\" href=\"pic.jpg\" media-type=\"image/jpeg\"/>"),
                 QStringLiteral("<itemref idref=\"one\"/><itemref idref=\"two\"/>"),
                 QStringLiteral(" toc=\"ncx\""))},
            {QStringLiteral("book/toc.ncx"), ncx},
            {QStringLiteral("book/one.html"),
             Xhtml(QStringLiteral("<p>Alpha.</p><p id=\"inner\">Beta.</p>"))},
            // Not well-formed XML (an HTML entity, an unclosed element): read as HTML.
            {QStringLiteral("book/two.html"),
             QByteArray("<html><body><p>Gamma&nbsp;delta.<p>Epsilon<br>zeta.</body></html>")},
            {QStringLiteral("book/pic.jpg"), QByteArray("JPEG")},
        });
        const TReadDocumentResult r = ReadDocumentBytes(book, TDocumentFormat::Epub);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        // &nbsp; survives as U+00A0 instead of collapsing into a plain space. The unclosed second
        // <p> still opens a new paragraph, and <br> gives a single newline.
        QCOMPARE(r.Text, QString::fromUtf8("Alpha.\n\nBeta.\n\nGamma\xC2\xA0"
                                           "delta.\n\n"
                                           "Epsilon\nzeta."));
        // Inner@1 is the paragraph with id "inner" (Beta.), and Chapter Two@2 is where two.html
        // begins (Gamma), so navPoints nested at any depth all count.
        QCOMPARE(ChapterList(r), QStringLiteral("Chapter One@0|Inner@1|Chapter Two@2"));
        // The cover is found through meta name="cover", whose content names the manifest id "pic",
        // whose href is pic.jpg.
        QCOMPARE(r.Info.Cover, QByteArray("JPEG"));
    }

    // Hostile or damaged files are refused with a message that says why, whatever the format.
    void hostileInput_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TDocumentFormat>("format");
        QTest::addColumn<qint64>("maxUnpacked");
        QTest::addColumn<QString>("message");
        // The default limit is used wherever the row checks something other than size, so size
        // cannot be the reason for the refusal.
        const qint64 big = kDefaultMaxUnpackedBytes;
        // Four MiB of zeros compress to very little but unpack past the 1 MiB limit these rows
        // set.
        const QByteArray zeros(4 * 1024 * 1024, '\0');
        const QByteArray bombPage = Xhtml(QStringLiteral("<p>x</p>")) + zeros;
        const QByteArray bomb =
            MakeEpub({{QStringLiteral("OEBPS/content.opf"),
                       EpubPackage({},
                                   QStringLiteral("<item id=\"a\" href=\"a.xhtml\" "
                                                  "media-type=\"application/xhtml+xml\"/>"),
                                   QStringLiteral("<itemref idref=\"a\"/>"))},
                      {QStringLiteral("OEBPS/a.xhtml"), bombPage}});
        // Here the headers give the true inflated size, so the refusal can come from the declared
        // sizes alone.
        QTest::newRow("epub bomb, declared")
            << bomb << TDocumentFormat::Epub << qint64(1024 * 1024) << "zip bomb";
        // The headers claim 100 bytes, yet the row still expects a refusal, so the limit has to be
        // enforced on the bytes actually inflated and not only on the header fields.
        QTest::newRow("epub bomb, size in the headers a lie")
            << LyingZip(bomb, "OEBPS/a.xhtml", 100) << TDocumentFormat::Epub << qint64(1024 * 1024)
            << "zip bomb";
        // Two Mi 'a' characters in the text part exceed the 1 MiB limit set for the row.
        QTest::newRow("docx bomb") << MakeDocx(QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>")
                                                   .arg(QString(2 * 1024 * 1024, u'a')))
                                   << TDocumentFormat::Docx << qint64(1024 * 1024) << "zip bomb";
        QTest::newRow("odt bomb")
            << MakeOdt(QStringLiteral("<text:p>%1</text:p>").arg(QString(2 * 1024 * 1024, u'a')))
            << TDocumentFormat::Odt << qint64(1024 * 1024) << "zip bomb";

        // Builds an EPUB whose only spine item carries the given href, so every row below differs
        // only in where that href points.
        auto spineTo = [](const QString &href) {
            return MakeEpub({{QStringLiteral("OEBPS/content.opf"),
                              EpubPackage({},
                                          QStringLiteral("<item id=\"a\" href=\"%1\" media-type="
                                                         "\"application/xhtml+xml\"/>")
                                              .arg(href),
                                          QStringLiteral("<itemref idref=\"a\"/>"))},
                             {QStringLiteral("secret.xhtml"), Xhtml(QStringLiteral("<p>s</p>"))}});
        };
        // Climbs above the archive root with "..".
        QTest::newRow("path climbing out") << spineTo(QStringLiteral("../../../etc/passwd"))
                                           << TDocumentFormat::Epub << big << "outside itself";
        // The percent-encoded dots decode to "../", so the containment check must run after
        // decoding.
        QTest::newRow("encoded climb") << spineTo(QStringLiteral("%2E%2E/%2E%2E/x.xhtml"))
                                       << TDocumentFormat::Epub << big << "outside itself";
        // A leading slash points at the filesystem root rather than into the archive.
        QTest::newRow("absolute path") << spineTo(QStringLiteral("/etc/passwd"))
                                       << TDocumentFormat::Epub << big << "outside itself";
        QTest::newRow("file URL") << spineTo(QStringLiteral("file:///etc/passwd"))
                                  << TDocumentFormat::Epub << big << "outside itself";
        // The archive holds nothing but a container whose rootfile climbs out. The expected
        // message shows the escape is reported before any missing package could be.
        QTest::newRow("container pointing out")
            << MakeEpub({{QStringLiteral("META-INF/container.xml"),
                          QByteArray("<container><rootfiles><rootfile full-path=\"../x.opf\"/>"
                                     "</rootfiles></container>")}})
            << TDocumentFormat::Epub << big << "outside itself";

        QTest::newRow("epub entity expansion")
            << MakeEpub({{QStringLiteral("OEBPS/content.opf"),
                          EpubPackage({},
                                      QStringLiteral("<item id=\"a\" href=\"a.xhtml\" "
                                                     "media-type=\"application/xhtml+xml\"/>"),
                                      QStringLiteral("<itemref idref=\"a\"/>"))},
                         {QStringLiteral("OEBPS/a.xhtml"),
                          (kEntityBomb + QStringLiteral("<html><body><p>&c;&c;</p></body></html>"))
                              .toUtf8()}})
            << TDocumentFormat::Epub << big << "entities";
        // A bare zip holding only word/document.xml is enough for the reader to reach the XML and
        // refuse the entity declarations.
        QTest::newRow("docx entity expansion")
            << MakeZip({{QStringLiteral("word/document.xml"),
                         (kEntityBomb + QStringLiteral("<w:document><w:body><w:p><w:r><w:t>&c;"
                                                       "</w:t></w:r></w:p></w:body></w:document>"))
                             .toUtf8()}})
            << TDocumentFormat::Docx << big << "entities";
        QTest::newRow("fb2 entity expansion")
            << (kEntityBomb + QStringLiteral("<FictionBook><body><p>&c;</p></body></FictionBook>"))
                   .toUtf8()
            << TDocumentFormat::Fb2 << big << "entities";
        // 5000 nested sections around one paragraph; the refusal message names the nesting.
        QTest::newRow("fb2 deep nesting")
            << (QStringLiteral("<FictionBook><body>") +
                Nested(QStringLiteral("<section>"), QStringLiteral("</section>"), 5000,
                       QStringLiteral("<p>x</p>")) +
                QStringLiteral("</body></FictionBook>"))
                   .toUtf8()
            << TDocumentFormat::Fb2 << big << "nested";
        QTest::newRow("epub deep nesting")
            << OnePageEpub(Nested(QStringLiteral("<div>"), QStringLiteral("</div>"), 5000,
                                  QStringLiteral("x")))
            << TDocumentFormat::Epub << big << "nested";
        QTest::newRow("odt deep nesting")
            << MakeOdt(Nested(QStringLiteral("<text:span>"), QStringLiteral("</text:span>"), 5000,
                              QStringLiteral("x")))
            << TDocumentFormat::Odt << big << "nested";

        // Cutting at half loses the central directory at the end of the archive.
        const QByteArray whole = OnePageEpub(QStringLiteral("<p>whole</p>"));
        QTest::newRow("truncated epub")
            << whole.left(whole.size() / 2) << TDocumentFormat::Epub << big << "truncated";
        const QByteArray docx = MakeDocx(QStringLiteral("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
        // Taking off the last 30 bytes removes the end of the archive, where the zip's
        // end-of-central-directory record sits.
        QTest::newRow("truncated docx")
            << docx.left(docx.size() - 30) << TDocumentFormat::Docx << big << "truncated";
        // The XML stops inside open elements, which the reader reports as truncated rather than as
        // damaged.
        QTest::newRow("truncated fb2") << QByteArray("<FictionBook><body><section><p>cut")
                                       << TDocumentFormat::Fb2 << big << "truncated";
        TArchiveEntries many{{QStringLiteral("mimetype"), QByteArray("application/epub+zip")}};
        // i runs from 0 through 20000 inclusive, adding 20001 empty entries, so with mimetype the
        // archive holds 20002, just over the limit the message names.
        for (int i = 0; i <= 20000; ++i)
            many.append({QString::number(i), QByteArray()});
        QTest::newRow("too many files")
            << MakeZip(many) << TDocumentFormat::Epub << big << "more than 20000 files";
        QTest::newRow("not a zip")
            << QByteArray("plain words") << TDocumentFormat::Odt << big << "not a zip archive";
        // A valid zip with the ODT mimetype but no content.xml, so the message names the missing
        // part.
        QTest::newRow("odt without content")
            << MakeZip({{QStringLiteral("mimetype"),
                         QByteArray("application/vnd.oasis.opendocument.text")}})
            << TDocumentFormat::Odt << big << "lacks its part \"content.xml\"";
        QTest::newRow("fb2 of another kind") << QByteArray("<html><body/></html>")
                                             << TDocumentFormat::Fb2 << big << "not a FictionBook";
        // The end tag does not match its start tag, so the XML is not well formed.
        QTest::newRow("damaged xml") << MakeOdt(QStringLiteral("<text:p>a</text:h>"))
                                     << TDocumentFormat::Odt << big << "damaged";
    }
    void hostileInput() {
        QFETCH(QByteArray, bytes);
        QFETCH(TDocumentFormat, format);
        QFETCH(qint64, maxUnpacked);
        QFETCH(QString, message);
        TReadDocumentOptions options;
        // Only the unpack limit varies between rows; every other option keeps its default.
        options.MaxUnpackedBytes = maxUnpacked;
        const TReadDocumentResult r = ReadDocumentBytes(bytes, format, options);
        QVERIFY(!r.Ok);
        // A refusal must not hand back partial text.
        QVERIFY(r.Text.isEmpty());
        // The row's phrase needs only to appear in the error; QVERIFY2 prints the whole message
        // when it does not.
        QVERIFY2(r.Error.contains(message), qPrintable(r.Error));
    }

    // The text cap holds in every reader, with the message naming the size.
    void textCap_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TDocumentFormat>("format");
        // 400 copies of "word " make 2000 characters, over the first cap and under the second,
        // whether or not a reader trims the trailing space.
        const QString words = QStringLiteral("word ").repeated(400);
        QTest::newRow("plain") << words.toUtf8() << TDocumentFormat::PlainText;
        QTest::newRow("epub") << OnePageEpub(QStringLiteral("<p>%1</p>").arg(words))
                              << TDocumentFormat::Epub;
        QTest::newRow("odt") << MakeOdt(QStringLiteral("<text:p>%1</text:p>").arg(words))
                             << TDocumentFormat::Odt;
        QTest::newRow("html") << QStringLiteral("<p>%1</p>").arg(words).toUtf8()
                              << TDocumentFormat::Html;
    }
    void textCap() {
        QFETCH(QByteArray, bytes);
        QFETCH(TDocumentFormat, format);
        TReadDocumentOptions options;
        // 2000 characters against a cap of 1000 must be refused with a message containing "larger
        // than".
        options.MaxTextChars = 1000;
        const TReadDocumentResult r = ReadDocumentBytes(bytes, format, options);
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.contains(QLatin1String("larger than")), qPrintable(r.Error));
        // Raising the cap to 4000 on the same bytes must succeed, proving the first refusal came
        // from the cap and not from the content.
        options.MaxTextChars = 4000;
        QVERIFY2(ReadDocumentBytes(bytes, format, options).Ok, qPrintable(r.Error));
    }

    // DOCX: deleted and moved-away text, field codes and comments left out; a field's shown
    // result, inserted text, tabs and breaks kept; headings from styles (through basedOn) and
    // outline levels; the core properties.
    void docxContent() {
        // Heading1 is a heading through its name "heading 1". MyHead is named "Fancy" and is a
        // heading only through basedOn Heading1. Normal is given a tab stop that must not change
        // the text.
        const QString styles = QStringLiteral(
            "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
            "</w:style><w:style w:type=\"paragraph\" w:styleId=\"MyHead\"><w:name "
            "w:val=\"Fancy\"/><w:basedOn w:val=\"Heading1\"/></w:style>"
            "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
            "<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr></w:style>");
        const QString body = QStringLiteral(
            "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Opening</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:tabs><w:tab w:pos=\"1\"/></w:tabs></w:pPr>"
            "<w:r><w:t xml:space=\"preserve\">Kept </w:t></w:r>"
            "<w:del w:id=\"1\"><w:r><w:delText>deleted words </w:delText></w:r></w:del>"
            "<w:ins w:id=\"2\"><w:r><w:t>inserted</w:t></w:r></w:ins>"
            "<w:r><w:tab/><w:t>after tab</w:t><w:br/><w:t>next line</w:t></w:r></w:p>"
            "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>Page </w:t></w:r>"
            "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
            "<w:r><w:instrText> PAGE \\* MERGEFORMAT </w:instrText></w:r>"
            "<w:r><w:t>code text</w:t></w:r>"
            "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:commentRangeEnd w:id=\"0\"/>"
            "<w:r><w:commentReference w:id=\"0\"/></w:r>"
            "<w:r><w:t xml:space=\"preserve\"> of ten</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"MyHead\"/></w:pPr><w:r><w:t>Styled heading</w:t>"
            "</w:r></w:p>"
            "<w:p><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr><w:r><w:t>Outline heading</w:t>"
            "</w:r></w:p>"
            "<w:p><w:moveFrom><w:r><w:t>moved away</w:t></w:r></w:moveFrom><w:r><w:t>Closing"
            "<w:noBreakHyphen/>line.</w:t></w:r></w:p><w:p/>"
            "<w:sectPr><w:headerReference w:type=\"default\"/></w:sectPr>");
        // The third argument supplies the core properties part that Info is read from.
        const QByteArray docx =
            MakeDocx(body, styles,
                     QStringLiteral("<dc:title>Report</dc:title><dc:creator>Bo</dc:creator>"
                                    "<dc:language>de-DE</dc:language>"));
        const TReadDocumentResult r = ReadDocumentBytes(docx, TDocumentFormat::Docx);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        // delText goes and inserted text stays. <w:tab/> becomes \t and <w:br/> becomes \n. The
        // instruction, plus the "code text" run between begin and separate, goes, while the result
        // "7" stays. The comment markers, the moveFrom run, the empty last paragraph and the
        // sectPr add nothing, and noBreakHyphen becomes "-".
        QCOMPARE(r.Text, QStringLiteral("Opening\n\nKept inserted\tafter tab\nnext line\n\n"
                                        "Page 7 of ten\n\nStyled heading\n\nOutline heading\n\n"
                                        "Closing-line."));
        // Paragraph 3 is the MyHead paragraph, a heading only through basedOn. Paragraph 4 is a
        // heading through outlineLvl alone, with no style.
        QCOMPARE(ChapterList(r), QStringLiteral("Opening@0|Styled heading@3|Outline heading@4"));
        QCOMPARE(r.Info.Title, QStringLiteral("Report"));
        QCOMPARE(r.Info.Author, QStringLiteral("Bo"));
        QCOMPARE(r.Info.Language, QStringLiteral("de-DE"));
    }

    // ODT: text:s expanded (text:c spaces), tabs and line breaks, headings, notes, comments and
    // the tracked deletions left out; white space collapsed as the format says; the meta part.
    void odtContent() {
        // The tracked deletion "gone" sits before the first heading and must leave no text or
        // empty paragraph.
        const QString body = QStringLiteral(
            "<text:tracked-changes><text:changed-region><text:deletion><text:p>gone</text:p>"
            "</text:deletion></text:changed-region></text:tracked-changes>"
            "<text:h text:outline-level=\"1\">Part <text:span>One</text:span></text:h>"
            "<text:p>a<text:s text:c=\"3\"/>b<text:s/>c<text:tab/>d\n   e<text:line-break/>f"
            "</text:p>"
            "<text:p>Noted<text:note text:note-class=\"footnote\"><text:note-citation>1"
            "</text:note-citation><text:note-body><text:p>note body</text:p></text:note-body>"
            "</text:note> text<office:annotation><text:p>a comment</text:p></office:annotation>"
            ".</text:p><text:list><text:list-item><text:p>Item</text:p></text:list-item>"
            "</text:list><text:p/><text:h text:outline-level=\"2\">Two</text:h>");
        // The meta part holds both an initial creator and a creator; the test expects the initial
        // creator as the Author.
        const QByteArray odt =
            MakeOdt(body, QStringLiteral("<dc:title>Minutes</dc:title><meta:initial-creator>Cy"
                                         "</meta:initial-creator><dc:creator>Dee</dc:creator>"
                                         "<dc:language>fr</dc:language>"));
        const TReadDocumentResult r = ReadDocumentBytes(odt, TDocumentFormat::Odt);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        // text:s with c="3" gives three spaces and without c one space. The literal newline and
        // spaces inside the paragraph collapse to one space, giving "d e". text:line-break gives
        // \n. The note citation and body, the annotation and the empty paragraph all vanish, and
        // the list item is its own paragraph.
        QCOMPARE(r.Text,
                 QStringLiteral("Part One\n\na   b c\td e\nf\n\nNoted text.\n\nItem\n\nTwo"));
        // Paragraphs are Part One (0), the a b c line (1), Noted text. (2), Item (3) and Two (4),
        // so the level-2 heading sits at 4.
        QCOMPARE(ChapterList(r), QStringLiteral("Part One@0|Two@4"));
        QCOMPARE(r.Info.Title, QStringLiteral("Minutes"));
        QCOMPARE(r.Info.Author, QStringLiteral("Cy"));
        QCOMPARE(r.Info.Language, QStringLiteral("fr"));
    }

    // FB2: section titles are chapters (a title of several lines as one), notes and note
    // references left out, poems line by line, the description's metadata and cover.
    void fb2Content() {
        // Two authors appear, but only the title-info one is expected; the document-info nickname
        // is not. The coverpage image points at the binary element by id, and that element's
        // base64 body is decoded and compared with the bytes checked below.
        const QByteArray fb2(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook "
            "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
            "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
            "<author><first-name>Lev</first-name><last-name>Pen</last-name></author>"
            "<book-title>Tales</book-title><lang>ru</lang><coverpage><image "
            "l:href=\"#cover.jpg\"/></coverpage></title-info><document-info><author>"
            "<nickname>maker</nickname></author></document-info></description>"
            "<body><title><p>Tales</p></title><section><title><p>Chapter 1</p><p>The Start</p>"
            "</title><p>First<a l:href=\"#n1\" type=\"note\">[1]</a> words.</p><empty-line/>"
            "<poem><stanza><v>Line one</v><v>Line two</v></stanza></poem>"
            "<section><title><p>Inner</p></title><p>Deep.</p></section></section></body>"
            "<body name=\"notes\"><section id=\"n1\"><p>The note.</p></section></body>"
            "<binary id=\"cover.jpg\" content-type=\"image/jpeg\">SlBFRw==</binary>"
            "</FictionBook>");
        const TReadDocumentResult r = ReadDocumentBytes(fb2, TDocumentFormat::Fb2);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        // Each title paragraph is its own text paragraph, but the section's two title paragraphs
        // join with a space into one chapter name. The note link and the notes body are dropped,
        // empty-line adds no extra gap, and the verses of a stanza join with single newlines.
        QCOMPARE(r.Text, QStringLiteral("Tales\n\nChapter 1\n\nThe Start\n\nFirst words.\n\n"
                                        "Line one\nLine two\n\nInner\n\nDeep."));
        // Paragraphs: Tales (0), Chapter 1 (1), The Start (2), First words. (3), the stanza (4),
        // Inner (5). The body title also counts as a chapter.
        QCOMPARE(ChapterList(r), QStringLiteral("Tales@0|Chapter 1 The Start@1|Inner@5"));
        QCOMPARE(r.Info.Title, QStringLiteral("Tales"));
        QCOMPARE(r.Info.Author, QStringLiteral("Lev Pen"));
        QCOMPARE(r.Info.Language, QStringLiteral("ru"));
        QCOMPARE(r.Info.Cover, QByteArray("JPEG"));
        QCOMPARE(r.Info.CoverMimeType, QStringLiteral("image/jpeg"));
    }

    // HTML: script and style never read, the title, headings as chapters, line breaks.
    void htmlContent() {
        const QByteArray html(
            "<!DOCTYPE html><html><head><title>Page  Title</title>"
            "<style>body { color: red }</style><link rel=\"stylesheet\" href=\"x.css\">"
            "<script>document.write('script text')</script></head><body>"
            "<h1>Welcome</h1><p>Hello <b>bold</b>\n world.<br>Second line.</p>"
            "<SCRIPT type=\"text/javascript\">alert('loud')</SCRIPT>"
            "<img src=\"picture.png\" alt=\"pic\"><h2>More</h2><ul><li>one</li><li>two</li></ul>"
            "</body></html>");
        const TReadDocumentResult r = ReadDocumentBytes(html, TDocumentFormat::Html);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        // Neither style nor either script block, the uppercase one included, gives text, and the
        // image gives none either. The newline and space around "world." collapse to one space, br
        // gives \n, and each list item is its own paragraph.
        QCOMPARE(r.Text, QStringLiteral("Welcome\n\nHello bold world.\nSecond line.\n\nMore\n\n"
                                        "one\n\ntwo"));
        QCOMPARE(ChapterList(r), QStringLiteral("Welcome@0|More@2"));
        // Extra spaces in the title element collapse to one.
        QCOMPARE(r.Info.Title, QStringLiteral("Page Title"));
    }

    // A page nested far deeper than any real one is read with its text whole: the tags below
    // the nesting limit are taken off before Qt's parser, whose time grows steeply with the
    // depth, sees the page.
    void htmlDeepNestingKeepsItsText() {
        // Far past kMaxDocumentNesting, so most of the div tags fall below the limit.
        constexpr int levels = 20000;
        QByteArray html("<html><body><p>Before.</p>");
        for (int i = 0; i < levels; ++i)
            html += "<div class=\"x\">";
        html += "<p>Deep <b>text</b>.</p>";
        for (int i = 0; i < levels; ++i)
            html += "</div>";
        html += "<p>After.</p></body></html>";
        // The preparation step is called directly, so the trimming can be checked apart from the
        // full reader.
        const QString prepared = formats::HtmlForReading(QString::fromLatin1(html));
        // Fewer opening div tags remain than the nesting limit.
        QVERIFY(prepared.count(QStringLiteral("<div")) < kMaxDocumentNesting);
        // The p and b tags inside sit below the limit too and are taken off, leaving the words
        // "Deep text." next to each other in the prepared page.
        QVERIFY(prepared.contains(QStringLiteral("Deep text.")));
        const TReadDocumentResult r = ReadDocumentBytes(html, TDocumentFormat::Html);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        // simplified() folds whatever line breaks the trimming leaves, so only the words and their
        // order are compared.
        QCOMPARE(r.Text.simplified(), QStringLiteral("Before. Deep text. After."));
    }

    // Markdown through QTextDocument's reader: headings as chapters, paragraphs and lists.
    void markdownContent() {
        // The single newline inside the first paragraph is a soft break that must join the lines
        // with a space. The trailing image must add no text.
        const QByteArray md("# Top\n\nA paragraph\nwrapped here.\n\n## Sub\n\n- item one\n- item "
                            "two\n\n![image](http://example.invalid/x.png)\n");
        const TReadDocumentResult r = ReadDocumentBytes(md, TDocumentFormat::Markdown);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Text, QStringLiteral("Top\n\nA paragraph wrapped here.\n\nSub\n\nitem one\n\n"
                                        "item two"));
        // Top is paragraph 0 and Sub paragraph 2, after the joined paragraph.
        QCOMPARE(ChapterList(r), QStringLiteral("Top@0|Sub@2"));
    }

    // Reading a file: the format found from its bytes, and a file that cannot be read named in
    // the message.
    void readFile() {
        // The temporary directory and the files in it are removed when dir goes out of scope.
        QTemporaryDir dir;
        // The .bin name tells nothing, so ReadDocument must find EPUB from the file's bytes, and
        // Format reports what it found.
        const QString book = dir.filePath(QStringLiteral("book.bin"));
        QFile f(book);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(OnePageEpub(QStringLiteral("<p>From a file.</p>")));
        f.close();
        TReadDocumentResult r = ReadDocument(book);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Format, TDocumentFormat::Epub);
        QCOMPARE(r.Text, QStringLiteral("From a file."));

        // A path that does not exist must fail with the file name in the message.
        r = ReadDocument(dir.filePath(QStringLiteral("missing.epub")));
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.contains(QLatin1String("missing.epub")), qPrintable(r.Error));

        const QString broken = dir.filePath(QStringLiteral("broken.odt"));
        QFile g(broken);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // The bytes start with a zip signature but are no archive, so opening fails inside the ODT
        // reader.
        g.write("PK\x03\x04 not really");
        g.close();
        r = ReadDocument(broken);
        QVERIFY(!r.Ok);
        // The message names the file without its directory and the format it tried, followed by
        // the reader's own reason.
        QVERIFY2(r.Error.startsWith(QLatin1String("Cannot open broken.odt as ODT: ")),
                 qPrintable(r.Error));
    }

    // A text file too large for the cap is refused before it is decoded; one within it is read
    // whole, however long.
    void largeTextFile() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("long.txt"));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 5000 single-byte characters, so the byte count and the decoded length are the same.
        f.write(QByteArray(5000, 'a'));
        f.close();
        TReadDocumentOptions options;
        options.MaxTextChars = 1000;
        TReadDocumentResult r = ReadDocument(name, options);
        // Over a cap of 1000 the read is refused, and the message names both the file and the size
        // rule.
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.contains(QLatin1String("long.txt")) &&
                     r.Error.contains(QLatin1String("larger than")),
                 qPrintable(r.Error));
        // A cap equal to the length, 5000, is accepted, so the limit is inclusive.
        options.MaxTextChars = 5000;
        r = ReadDocument(name, options);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Text.size(), 5000);
    }

    // The open dialogs' filters: all documents first, one per format, then all files.
    void openFilters() {
        const QStringList filters = DocumentOpenFilters();
        // The combined filter begins with the program's own extensions, then PDF, EPUB, DOCX and
        // ODT in that order.
        QVERIFY(filters.first().startsWith(QLatin1String("All documents (*.lvux *.lvps *.txt "
                                                         "*.pdf *.epub *.docx *.odt")));
        QCOMPARE(filters.last(), QStringLiteral("All files (*)"));
        QVERIFY(filters.contains(QStringLiteral("PDF documents (*.pdf)")));
        QVERIFY(filters.contains(QStringLiteral("Lectavo files (*.lvux *.lvps *.txt)")));
        // The single-string form alternates labels and patterns separated by '|', two items for
        // each filter in the list form. Within a pattern, the extensions are separated by ';'.
        const QStringList pairs = DocumentOpenFilter().split(u'|');
        QCOMPARE(pairs.size(), 2 * filters.size());
        // The second-to-last item is the label of the final catch-all filter.
        QCOMPARE(pairs[pairs.size() - 2], QStringLiteral("All files"));
        QVERIFY(pairs.contains(QStringLiteral("*.html;*.htm;*.xhtml")));
        // Plain text can be written and DOCX cannot.
        QVERIFY(CanWriteFormat(TDocumentFormat::PlainText));
        QVERIFY(!CanWriteFormat(TDocumentFormat::Docx));
    }
};

// Generates main, which sets up the application and runs every slot of TestFormats. The moc
// include below is needed because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFormats)
#include "test_formats.moc"
