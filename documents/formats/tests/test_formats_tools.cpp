// SPDX-License-Identifier: GPL-3.0-or-later
// The readers on documents made by other programs (pandoc, groff with Ghostscript, LibreOffice),
// kept small in data/ (data/README.md says how each was made): they write notes, headers and
// paragraph spacing their own way, which documents drawn here do not show. Each is read in
// order, whole, with no note, note number, header, page number or deleted text.

#include "documents/formats/DocumentFormats.h"

#include <QFile>
#include <QTest>

using namespace lectavo;

namespace {

QString DataPath(const QString &name) {
    return QStringLiteral(LECTAVO_SOURCE_DIR "/documents/formats/tests/data/") + name;
}

QStringList Paragraphs(const QString &text) {
    return text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
}

QStringList Titles(const QList<TDocumentChapter> &chapters) {
    QStringList out;
    for (const TDocumentChapter &c : chapters)
        out << c.Title;
    return out;
}

// The short book of data/notes.md: a title, two chapters of two paragraphs, a note in each.
const QStringList kBook = {
    QStringLiteral("The First Night"),
    QStringLiteral(
        "The keeper climbed the stairs at dusk. Each step was worn by a hundred years of boots."),
    QStringLiteral("He lit the lamp and watched the sea. Nothing moved on the water."),
    QStringLiteral("The Storm"),
    QStringLiteral("Wind came from the north before midnight. The glass shook in its frame."),
    QStringLiteral("By morning the storm had passed, and the boats came out again."),
};
const QStringList kBookWithTitle =
    QStringList{QStringLiteral("The Lighthouse Keeper"), QStringLiteral("Anna Weld")} + kBook;

// The paper of data/two-column.ms: three sections repeated seven times, numbered on.
QStringList TwoColumnPaper() {
    const QStringList titles = {QStringLiteral("Introduction"), QStringLiteral("The Lamps"),
                                QStringLiteral("Conclusion")};
    const QList<QStringList> sections = {
        {QStringLiteral("The lighthouse keepers of the northern coast maintained their lamps "
                        "through extraordinary circumstances, and their administrative "
                        "correspondence survives in considerable quantity. Lighthouse "
                        "administration required meticulous documentation, systematic "
                        "maintenance and uninterrupted vigilance throughout the year."),
         QStringLiteral("Correspondence between keepers and the harbour authorities demonstrates "
                        "remarkable consistency. Notwithstanding considerable difficulties, the "
                        "keepers communicated comprehensively about their responsibilities, their "
                        "provisions and the unpredictable weather.")},
        {QStringLiteral("Every lamp consumed extraordinary quantities of paraffin during the "
                        "winter months. Replacement wicks arrived irregularly, and the keepers "
                        "improvised substitutes from whatever materials remained available on "
                        "the island."),
         QStringLiteral("Measurements recorded by the keepers demonstrate extraordinarily "
                        "consistent illumination, notwithstanding the uncomfortable conditions "
                        "and the unpredictable deliveries of provisions."),
         QStringLiteral("The second keeper documented his observations meticulously. "
                        "Nevertheless, several notebooks disappeared, presumably destroyed during "
                        "the catastrophic storms of the following decade.")},
        {QStringLiteral("Lighthouse keeping demanded perseverance, resourcefulness and "
                        "attentiveness. Contemporary historians increasingly acknowledge the "
                        "contributions of these unacknowledged administrators of maritime "
                        "safety."),
         QStringLiteral("Further investigation of the surviving correspondence will illuminate "
                        "the everyday circumstances of their extraordinary working lives.")},
    };
    QStringList out = {QStringLiteral("On the Keeping of Lighthouses"),
                       QStringLiteral("Anna Weld")};
    for (int n = 0; n < 21; ++n) {
        out << QStringLiteral("%1. %2").arg(n + 1).arg(titles[n % 3]);
        out << sections[n % 3];
    }
    return out;
}

// The paragraphs of data/two-columns.fodt.
QStringList JustifiedColumns() {
    const QStringList texts = {
        QStringLiteral("The lighthouse keepers of the northern coast maintained their lamps "
                       "through extraordinary circumstances, and their administrative "
                       "correspondence survives in considerable quantity."),
        QStringLiteral("Correspondence between keepers and the harbour authorities demonstrates "
                       "remarkable consistency, notwithstanding considerable difficulties and the "
                       "unpredictable weather."),
        QStringLiteral("Every lamp consumed extraordinary quantities of paraffin during the winter "
                       "months, and replacement wicks arrived irregularly from the mainland."),
    };
    QStringList out;
    for (int n = 1; n <= 14; ++n)
        out << QStringLiteral("Paragraph %1. %2").arg(n).arg(texts[n % 3]);
    return out;
}

} // namespace

class TestFormatsTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each document read paragraph for paragraph, and its chapters.
    void readWhole_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::addColumn<QStringList>("chapters");
        const QStringList both = {QStringLiteral("The First Night"), QStringLiteral("The Storm")};
        const QStringList withTitle = QStringList{QStringLiteral("The Lighthouse Keeper")} + both;
        // Notes linked both ways (reference to note, note back to reference), without epub:type.
        QTest::newRow("pandoc EPUB 2 with notes")
            << QStringLiteral("pandoc-epub2-notes.epub") << kBookWithTitle << withTitle;
        // Notes marked by their digital-publishing roles.
        QTest::newRow("pandoc HTML with notes")
            << QStringLiteral("pandoc-notes.html") << kBookWithTitle << withTitle;
        // Notes linked both ways by anchors' names.
        QTest::newRow("LibreOffice HTML with notes")
            << QStringLiteral("libreoffice-notes.html") << kBookWithTitle << both;
        // A metadata block on top and notes in Markdown's footnote form.
        QTest::newRow("Markdown with metadata and notes")
            << QStringLiteral("notes.md") << kBook << both;
        // Two columns, a running header from the second page on, page numbers, hyphenation.
        QTest::newRow("groff two-column paper")
            << QStringLiteral("groff-two-column.pdf") << TwoColumnPaper() << QStringList();
        // Justified text in two columns: poppler gives the words of a line as several pieces where
        // the spaces are wide. A running header and page numbers.
        QTest::newRow("LibreOffice two justified columns")
            << QStringLiteral("libreoffice-two-columns.pdf") << JustifiedColumns() << QStringList();
        // Spaced paragraphs of one line each: the spacing between them is not the line spacing.
        QTest::newRow("LibreOffice spaced paragraphs")
            << QStringLiteral("libreoffice-spaced.pdf")
            << QStringList{QStringLiteral("The keeper climbed the stairs at dusk. Each step was "
                                          "worn by a hundred years of boots, and the rail was "
                                          "cold under his hand."),
                           QStringLiteral("He lit the lamp and watched the sea."),
                           QStringLiteral("Nothing moved on the water."),
                           QStringLiteral("A gull sat on the rail."),
                           QStringLiteral("By morning the storm had passed."),
                           QStringLiteral("The boats came out again.")}
            << QStringList();
        // Notes at the foot of the page, their references set small and raised.
        QTest::newRow("groff notes at the foot")
            << QStringLiteral("groff-notes.pdf")
            << QStringList{QStringLiteral("Notes on the Lamp"), QStringLiteral("Anna Weld"),
                           QStringLiteral("1. The Lamp"),
                           QStringLiteral("The keeper lit the lamp at dusk. Each step of the "
                                          "stairs was worn by a hundred years of boots, and the "
                                          "rail was cold under his hand."),
                           QStringLiteral("He watched the sea until the morning came. Nothing "
                                          "moved on the water.")}
            << QStringList();
        QTest::newRow("LibreOffice notes at the foot")
            << QStringLiteral("libreoffice-notes.pdf")
            << QStringList{QStringLiteral("The keeper climbed the stairs at dusk. Each step was "
                                          "worn by a hundred years of boots."),
                           QStringLiteral("He lit the lamp and watched the sea. Nothing moved on "
                                          "the water."),
                           QStringLiteral("Wind came from the north before midnight. The glass "
                                          "shook in its frame.")}
            << QStringList();
        // Tracked changes: a deleted phrase, a deleted paragraph, an insertion, a note.
        QTest::newRow("pandoc DOCX with tracked changes")
            << QStringLiteral("pandoc-tracked.docx")
            << QStringList{QStringLiteral("Minutes of the Harbour Board"),
                           QStringLiteral("The board met on Tuesday morning. The keeper reported "
                                          "that the lamp was sound."),
                           QStringLiteral("The board thanked the keeper and closed the meeting.")}
            << QStringList{QStringLiteral("Minutes of the Harbour Board")};
    }
    void readWhole() {
        QFETCH(QString, file);
        QFETCH(QStringList, paragraphs);
        QFETCH(QStringList, chapters);
        const TReadDocumentResult r = ReadDocument(DataPath(file));
        QVERIFY2(r.Ok, qPrintable(r.Error));
        const QStringList got = Paragraphs(r.Text);
        for (qsizetype i = 0; i < std::min(got.size(), paragraphs.size()); ++i)
            QCOMPARE(got[i], paragraphs[i]);
        QCOMPARE(got.size(), paragraphs.size());
        QCOMPARE(Titles(r.Chapters), chapters);
        // Every chapter begins at its title's paragraph.
        for (const TDocumentChapter &c : r.Chapters)
            QVERIFY2(QStringView(r.Text).mid(c.Position).startsWith(c.Title), qPrintable(c.Title));
    }

    // A Markdown file's metadata block gives the document's title, author and language.
    void markdownMetadata() {
        const TReadDocumentResult r = ReadDocument(DataPath(QStringLiteral("notes.md")));
        QVERIFY(r.Ok);
        QCOMPARE(r.Info.Title, QStringLiteral("The Lighthouse Keeper"));
        QCOMPARE(r.Info.Author, QStringLiteral("Anna Weld"));
        QCOMPARE(r.Info.Language, QStringLiteral("en"));
    }

    // What looks like notes but is not: a table of contents whose entries the headings link
    // back to, and a rule at the top that begins the text.
    void notNotes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("contents linked both ways")
            << QByteArray("<html><body><p><a id=\"c1\" href=\"#h1\">I</a></p>"
                          "<h1 id=\"h1\"><a href=\"#c1\">I</a></h1><p>The text of one.</p>"
                          "</body></html>")
            << int(TDocumentFormat::Html)
            << QStringList{QStringLiteral("I"), QStringLiteral("I"),
                           QStringLiteral("The text of one.")};
        QTest::newRow("a link to a later paragraph")
            << QByteArray("<html><body><p>See <a id=\"r\" href=\"#p\">3</a>.</p>"
                          "<p id=\"p\">The third rule.</p></body></html>")
            << int(TDocumentFormat::Html)
            << QStringList{QStringLiteral("See 3."), QStringLiteral("The third rule.")};
        QTest::newRow("rule on top, no metadata")
            << QByteArray("---\nJust text: with a colon\n---\n\nMore text.\n")
            << int(TDocumentFormat::Markdown)
            << QStringList{QStringLiteral("Just text: with a colon"), QStringLiteral("More text.")};
        QTest::newRow("note mark in code")
            << QByteArray("Text.\n\n```\nx[^1]\n```\n") << int(TDocumentFormat::Markdown)
            << QStringList{QStringLiteral("Text."), QStringLiteral("x[^1]")};
    }
    void notNotes() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QFETCH(QStringList, paragraphs);
        const TReadDocumentResult r =
            ReadDocumentBytes(bytes, static_cast<TDocumentFormat>(format));
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(Paragraphs(r.Text), paragraphs);
    }
};

QTEST_MAIN(TestFormatsTools)
#include "test_formats_tools.moc"
