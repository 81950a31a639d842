// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF reader on pages drawn here: reading order over two columns, words hyphenated at a line
// end joined, running headers, footers and page numbers left out, paragraphs found from the
// layout; a scan without text and an encrypted file get clear messages.

#include "documents/formats/DocumentFormats.h"
#include "testsupport/DocumentFixtures.h"
#include "testsupport/PdfTools.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

constexpr double kLeft = 50, kRight = 310, kPitch = 14;

// Lines of a column drawn from `top`, a paragraph gap before each paragraph but the first;
// a paragraph's lines are separated by "\n" and paragraphs by "\n\n"; a line starting with
// blanks is drawn indented by that many points times three.
void DrawColumn(QList<TPdfText> &texts, int page, double x, double top, const QString &column) {
    double y = top;
    bool first = true;
    for (const QString &paragraph : column.split(QStringLiteral("\n\n"))) {
        if (!first && !paragraph.startsWith(u' '))
            y += 10;
        first = false;
        for (const QString &line : paragraph.split(u'\n')) {
            const qsizetype indent = line.size() - QStringView(line).trimmed().size();
            texts.append({page, x + 3.0 * indent, y, line.trimmed()});
            y += kPitch;
        }
    }
}

// Three pages in two columns with a running header, a running footer with the page number, a
// spanning title on the first page.
QList<TPdfText> TwoColumnPages() {
    QList<TPdfText> t;
    for (int page = 0; page < 3; ++page) {
        t.append({page, 50, 40, QStringLiteral("Proceedings of Testing, Volume 4")});
        t.append({page, 290, 815, QString::number(page + 1)});
        const QString n = QString::number(page + 1);
        DrawColumn(t, page, kLeft, 130,
                   QStringLiteral("Left %1 opens with a line that\nruns on in an extrac-\ntion "
                                  "of words.\n\nA second left paragraph\nis short.")
                       .arg(n));
        DrawColumn(t, page, kRight, 130,
                   QStringLiteral("Right %1 begins the column\nand ends here.\n     Indented "
                                  "start of more\ntext on the right.")
                       .arg(n));
    }
    t.append({0, 50, 95, QStringLiteral("A Study of Order"), 16});
    return t;
}

QString ExpectedTwoColumnText() {
    QStringList paragraphs{QStringLiteral("A Study of Order")};
    for (int page = 1; page <= 3; ++page) {
        paragraphs << QStringLiteral("Left %1 opens with a line that runs on in an extraction of "
                                     "words.")
                          .arg(page)
                   << QStringLiteral("A second left paragraph is short.")
                   << QStringLiteral("Right %1 begins the column and ends here.").arg(page)
                   << QStringLiteral("Indented start of more text on the right.");
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

// A PDF written by hand, for what QPdfWriter cannot make: an outline. Each page's content is
// lines of Helvetica at (72, y), y in PDF units from the bottom; the outline's entries point at
// a page (from 0) and a height.
QByteArray PdfWithOutline(const QList<QList<std::pair<int, QByteArray>>> &pages,
                          const QList<std::tuple<QByteArray, int, int>> &outline) {
    const int pageCount = static_cast<int>(pages.size());
    const int font = 3 + 2 * pageCount, outlines = font + 1, firstItem = outlines + 1;
    const int itemCount = static_cast<int>(outline.size());
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R /Outlines " + QByteArray::number(outlines) +
                   " 0 R >>";
    QByteArray kids;
    for (int p = 0; p < pageCount; ++p)
        kids += QByteArray::number(3 + 2 * p) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) +
                   " >>";
    for (int p = 0; p < pageCount; ++p) {
        QByteArray content;
        for (const auto &[y, text] : pages[p])
            content += "BT /F1 12 Tf 72 " + QByteArray::number(y) + " Td (" + text + ") Tj ET\n";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font "
                   "<< /F1 " +
                       QByteArray::number(font) + " 0 R >> >> /Contents " +
                       QByteArray::number(4 + 2 * p) + " 0 R >>";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "endstream";
    }
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objects << "<< /Type /Outlines /First " + QByteArray::number(firstItem) + " 0 R /Last " +
                   QByteArray::number(firstItem + itemCount - 1) + " 0 R /Count " +
                   QByteArray::number(itemCount) + " >>";
    for (int i = 0; i < itemCount; ++i) {
        const auto &[title, page, y] = outline[i];
        QByteArray item = "<< /Title (" + title + ") /Parent " + QByteArray::number(outlines) +
                          " 0 R /Dest [" + QByteArray::number(3 + 2 * page) + " 0 R /XYZ 0 " +
                          QByteArray::number(y) + " 0]";
        if (i > 0)
            item += " /Prev " + QByteArray::number(firstItem + i - 1) + " 0 R";
        if (i + 1 < itemCount)
            item += " /Next " + QByteArray::number(firstItem + i + 1) + " 0 R";
        objects << item + " >>";
    }
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

class TestFormatsPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two columns read one after the other, the title first; the header and the page numbers
    // that repeat on every page left out; "extrac-" "tion" joined; paragraphs by the gap and by
    // the indent.
    void twoColumnsInReadingOrder() {
        const QByteArray pdf = MakePdf(TwoColumnPages(), 3);
        // poppler's own text, read by physical layout, runs across the columns.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("two.pdf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        f.close();
        QVERIFY(WordsOf(PdfText(file)).contains(QStringLiteral("Proceedings")));

        const TReadDocumentResult r = ReadDocumentBytes(pdf, TDocumentFormat::Pdf);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Text, ExpectedTwoColumnText());
        QVERIFY(r.Chapters.isEmpty());
    }

    // A paragraph that runs over a page (and over a column) end goes on; one that ended before
    // it does not.
    void paragraphAcrossPages() {
        QList<TPdfText> t;
        const QString fill = QStringLiteral("words words words words words words words words");
        // Page 1: a paragraph whose last line runs to the column's end, without a full stop.
        const QString last = QStringLiteral("words words words words words words words and it");
        DrawColumn(t, 0, 50, 100, fill + u'\n' + fill + u'\n' + last);
        DrawColumn(t, 1, 50, 100, QStringLiteral("goes on here.\n\nA new paragraph."));
        const TReadDocumentResult r = ReadDocumentBytes(MakePdf(t, 2), TDocumentFormat::Pdf);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Text, fill + u' ' + fill + u' ' + last +
                             QStringLiteral(" goes on here.\n\nA new paragraph."));
    }

    // Line-end hyphens: a word split is joined, a compound with a capital keeps its hyphen.
    void hyphenation_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        QTest::newRow("split word") << "the extrac-"
                                    << "tion goes"
                                    << "the extraction goes";
        QTest::newRow("compound name") << "the Anglo-"
                                       << "Saxon way"
                                       << "the Anglo-Saxon way";
        QTest::newRow("dash after a blank") << "this -"
                                            << "that"
                                            << "this - that";
        QTest::newRow("number range") << "pages 10-"
                                      << "20 here"
                                      << "pages 10-20 here";
    }
    void hyphenation() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        QList<TPdfText> t;
        DrawColumn(t, 0, 50, 100, first + u'\n' + second);
        const TReadDocumentResult r = ReadDocumentBytes(MakePdf(t, 1), TDocumentFormat::Pdf);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Text, expected);
    }

    // Margins: a lone page's number goes, a line at the top that does not repeat stays; on
    // several pages, footers of the "Page N of M" kind go.
    void margins() {
        const QStringList names{QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                QStringLiteral("Gamma"), QStringLiteral("Delta")};
        QList<TPdfText> t;
        QStringList expected;
        for (int page = 0; page < 4; ++page) {
            t.append({page, 50, 30, names[page] + QStringLiteral(" opens this page")});
            t.append({page, 50, 100, QStringLiteral("The body about %1.").arg(names[page])});
            t.append({page, 250, 820, QStringLiteral("Page %1 of 4").arg(page + 1)});
            t.append({page, 450, 820, QStringLiteral("- %1 -").arg(page + 1)});
            expected << names[page] + QStringLiteral(" opens this page")
                     << QStringLiteral("The body about %1.").arg(names[page]);
        }
        // A single page: its number goes, its first line stays.
        t.append({4, 50, 30, QStringLiteral("Lone page heading")});
        t.append({4, 300, 820, QStringLiteral("17")});
        const TReadDocumentResult r = ReadDocumentBytes(MakePdf(t, 4), TDocumentFormat::Pdf);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Text, expected.join(QStringLiteral("\n\n")));
        QList<TPdfText> lone;
        for (const TPdfText &x : std::as_const(t))
            if (x.Page == 4)
                lone.append({0, x.X, x.Y, x.Text});
        const TReadDocumentResult one = ReadDocumentBytes(MakePdf(lone, 1), TDocumentFormat::Pdf);
        QVERIFY2(one.Ok, qPrintable(one.Error));
        QCOMPARE(one.Text, QStringLiteral("Lone page heading"));
    }

    // The outline's entries are the chapters, each at the first paragraph at or below the
    // place it points to.
    void outlineChapters() {
        const QByteArray pdf =
            PdfWithOutline({{{750, "First page text."}},
                            {{700, "Upper text on page two."}, {400, "Lower part starts here."}}},
                           {{"Opening", 0, 842}, {"Second Part", 1, 500}});
        const TReadDocumentResult r = ReadDocumentBytes(pdf, TDocumentFormat::Pdf);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Text, QStringLiteral("First page text.\n\nUpper text on page two.\n\n"
                                        "Lower part starts here."));
        QCOMPARE(r.Chapters.size(), 2);
        QCOMPARE(r.Chapters[0].Title, QStringLiteral("Opening"));
        QCOMPARE(r.Chapters[0].Position, 0);
        QCOMPARE(r.Chapters[1].Title, QStringLiteral("Second Part"));
        QCOMPARE(r.Chapters[1].Position, r.Text.indexOf(QLatin1String("Lower part")));
    }

    // A scan: pictures and no text.
    void scannedPdf() {
        QImage scan(200, 300, QImage::Format_RGB32);
        scan.fill(Qt::white);
        for (int y = 20; y < 280; y += 12)
            for (int x = 20; x < 180; ++x)
                scan.setPixel(x, y, qRgb(0, 0, 0));
        const TReadDocumentResult r = ReadDocumentBytes(MakePdf({}, 2, scan), TDocumentFormat::Pdf);
        QVERIFY(!r.Ok);
        QVERIFY(!r.NeedsPassword);
        QVERIFY2(r.Error.contains(QLatin1String("no text layer")), qPrintable(r.Error));
    }

    // Not a PDF, or a PDF cut short.
    void damagedPdf_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("junk") << QByteArray("%PDF-1.4\nnothing else");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("first 300 bytes")
            << MakePdf({{0, 50, 100, QStringLiteral("Hello")}}, 1).left(300);
    }
    void damagedPdf() {
        QFETCH(QByteArray, bytes);
        const TReadDocumentResult r = ReadDocumentBytes(bytes, TDocumentFormat::Pdf);
        QVERIFY(!r.Ok);
        QVERIFY(!r.Error.isEmpty());
    }

    // An encrypted PDF (made with qpdf): without a password the reader asks for one, a wrong one
    // is named as wrong, the right one opens it.
    void encryptedPdf() {
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        if (qpdf.isEmpty())
            QSKIP("qpdf is not installed");
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
        const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(MakePdf({{0, 50, 100, QStringLiteral("Secret words.")}}, 1));
        f.close();
        QCOMPARE(QProcess::execute(qpdf, {QStringLiteral("--encrypt"), QStringLiteral("s3cret"),
                                          QStringLiteral("owner"), QStringLiteral("256"),
                                          QStringLiteral("--"), plain, locked}),
                 0);
        QFile g(locked);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray bytes = g.readAll();

        TReadDocumentResult r = ReadDocumentBytes(bytes, TDocumentFormat::Pdf);
        QVERIFY(!r.Ok);
        QVERIFY(r.NeedsPassword);
        QVERIFY2(r.Error.contains(QLatin1String("protected by a password")), qPrintable(r.Error));

        TReadDocumentOptions options;
        options.Password = QStringLiteral("wrong");
        r = ReadDocumentBytes(bytes, TDocumentFormat::Pdf, options);
        QVERIFY(!r.Ok);
        QVERIFY(r.NeedsPassword);
        QVERIFY2(r.Error.contains(QLatin1String("not correct")), qPrintable(r.Error));

        options.Password = QStringLiteral("s3cret");
        r = ReadDocumentBytes(bytes, TDocumentFormat::Pdf, options);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Text, QStringLiteral("Secret words."));
        QVERIFY(!r.NeedsPassword);
    }

    // A reading told to stop (from another thread, as the window does when the user gives it
    // up) ends at its next page with a failure; without the flag set the same PDF reads whole.
    void cancelledReadingStops() {
        const QStringList words{QStringLiteral("Alpha begins here."),
                                QStringLiteral("Bravo follows on."),
                                QStringLiteral("Charlie is third."), QStringLiteral("Delta waits."),
                                QStringLiteral("Echo ends it all.")};
        QList<TPdfText> t;
        for (int p = 0; p < 5; ++p)
            t.push_back({p, 50, 300, words[p]});
        const QByteArray pdf = MakePdf(t, 5);
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        TReadDocumentOptions options;
        options.Cancel = cancel;
        TReadDocumentResult r = ReadDocumentBytes(pdf, TDocumentFormat::Pdf, options);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QVERIFY2(r.Text.contains(QStringLiteral("Echo ends it all.")), qPrintable(r.Text));
        cancel->store(true);
        r = ReadDocumentBytes(pdf, TDocumentFormat::Pdf, options);
        QVERIFY(!r.Ok);
        QVERIFY(r.Text.isEmpty());
        QCOMPARE(r.Error, QString::fromLatin1(kReadCancelledMessage));
    }

    // The document information dictionary gives title and author.
    void metadata() {
        QList<TPdfText> t{{0, 50, 100, QStringLiteral("Body.")}};
        QByteArray pdf = MakePdf(t, 1);
        // QPdfWriter writes its title into the info dictionary; set one through a rewrite.
        pdf.replace("/Creator", "/Title (Paper Title) /Author (Ada) /Creator");
        const TReadDocumentResult r = ReadDocumentBytes(pdf, TDocumentFormat::Pdf);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Info.Title, QStringLiteral("Paper Title"));
        QCOMPARE(r.Info.Author, QStringLiteral("Ada"));
    }
};

QTEST_MAIN(TestFormatsPdf)
#include "test_formats_pdf.moc"
