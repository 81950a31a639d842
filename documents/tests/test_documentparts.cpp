// SPDX-License-Identifier: GPL-3.0-or-later
// A long document kept in parts: where a text is cut, that joining the parts gives it back
// exactly, edits kept per part, the chapter list and status line, and the store of where the
// listener stopped.

#include "components/core/TextCodec.h"
#include "documents/DocumentParts.h"
#include "documents/ReadingPlaces.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace lectavo;

namespace {

// The text in the form the parts give back: every break a CR LF.
QString WithCrLf(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            const QChar pair = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < text.size() && text[i + 1] == pair)
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QStringList Texts(const QList<TDocumentPart> &parts) {
    QStringList out;
    for (const TDocumentPart &p : parts)
        out << p.Text;
    return out;
}

} // namespace

const QString kBook = QStringLiteral("One\r\n\r\nFirst text.\r\n\r\nTwo\r\n\r\nMiddle text.\r\n\r\n"
                                     "Three\r\n\r\nLast text.");

using ChapterList = QList<TChapterStart>;
Q_DECLARE_METATYPE(ChapterList)

class TestDocumentParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Where parts end: at paragraph breaks while whole paragraphs fit, at a sentence end (else a
    // blank, else the limit) inside a paragraph longer than a part, and before every chapter.
    void cut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ChapterList>("chapters");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("continued"); // per part: 'c' continues a paragraph, '-' not
        const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
        const QString acute = QString::fromUtf8("\xCC\x81");
        QTest::newRow("fits") << "one\r\ntwo" << ChapterList{} << 10 << QStringList{"one\r\ntwo"}
                              << "-";
        QTest::newRow("empty") << "" << ChapterList{} << 10 << QStringList{""} << "-";
        QTest::newRow("break counts two") << "aaaa\r\nbbbb\r\ncccc" << ChapterList{} << 10
                                          << QStringList{"aaaa\r\nbbbb", "cccc"} << "--";
        QTest::newRow("one position short of two paragraphs")
            << "aaaa\r\nbbbb\r\ncccc" << ChapterList{} << 9 << QStringList{"aaaa", "bbbb", "cccc"}
            << "---";
        QTest::newRow("every kind of break") << "aa\rbb\ncc\n\rdd" << ChapterList{} << 6
                                             << QStringList{"aa\r\nbb", "cc\r\ndd"} << "--";
        QTest::newRow("empty paragraphs are kept")
            << "aa\r\n\r\n\r\nbb\r\n"
            << ChapterList{} << 6 << QStringList{"aa\r\n\r\n", "bb\r\n"} << "--";
        QTest::newRow("long paragraph at a sentence end")
            << "One two. Three four. Five six" << ChapterList{} << 22
            << QStringList{"One two. Three four. ", "Five six"} << "-c";
        QTest::newRow("sentence end inside quotes")
            << "He said \"stop.\" Then more words" << ChapterList{} << 20
            << QStringList{"He said \"stop.\" ", "Then more words"} << "-c";
        QTest::newRow("no sentence end: at a blank")
            << "alpha beta gamma delta" << ChapterList{} << 12
            << QStringList{"alpha beta ", "gamma delta"} << "-c";
        QTest::newRow("no blank: at the limit")
            << "abcdefghij" << ChapterList{} << 4 << QStringList{"abcd", "efgh", "ij"} << "-cc";
        QTest::newRow("a pair is never split") << "abc" + pair + "def" << ChapterList{} << 4
                                               << QStringList{"abc", pair + "de", "f"} << "-cc";
        QTest::newRow("a combining mark stays with its letter")
            << "abce" + acute + "fg" << ChapterList{} << 5 << QStringList{"abce" + acute, "fg"}
            << "-c";
        QTest::newRow("combining mark on the limit")
            << "abcde" + acute + "g" << ChapterList{} << 5 << QStringList{"abcd", "e" + acute + "g"}
            << "-c";
        QTest::newRow("long paragraph after short ones")
            << "aa\r\nOne two. Three four.\r\nbb" << ChapterList{} << 12
            << QStringList{"aa", "One two. ", "Three four.", "bb"} << "--c-";
        QTest::newRow("a long paragraph fills the room left up to a sentence end")
            << "aa\r\nOne. Two three four five six." << ChapterList{} << 12
            << QStringList{"aa\r\nOne. ", "Two three ", "four five ", "six."} << "-ccc";
        QTest::newRow("chapters start parts")
            << "Title\r\ntext one\r\nNext\r\ntext two" << ChapterList{{0, "First"}, {17, "Second"}}
            << 100 << QStringList{"Title\r\ntext one", "Next\r\ntext two"} << "--";
        QTest::newRow("chapter inside a paragraph starts at that paragraph")
            << "aa\r\nbbbb\r\ncc" << ChapterList{{6, "B"}} << 100 << QStringList{"aa", "bbbb\r\ncc"}
            << "--";
        QTest::newRow("two chapters in one paragraph: one part")
            << "aa\r\nbb" << ChapterList{{4, "X"}, {5, "Y"}} << 100 << QStringList{"aa", "bb"}
            << "--";
    }
    void cut() {
        QFETCH(QString, text);
        QFETCH(ChapterList, chapters);
        QFETCH(int, limit);
        QFETCH(QStringList, parts);
        QFETCH(QString, continued);
        const QList<TDocumentPart> got = CutIntoParts(text, chapters, limit);
        QCOMPARE(Texts(got), parts);
        for (qsizetype i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].ContinuesParagraph, continued[i] == u'c');
        QCOMPARE(JoinParts(got), WithCrLf(text));
    }

    // Any text, cut at any limit, comes back exactly, with no part over the limit: characters
    // outside the Basic Multilingual Plane, combining marks, separators, NUL and every break.
    void anyTextComesBackWhole() {
        const QStringList pieces{QStringLiteral("word"),
                                 QStringLiteral(" "),
                                 QStringLiteral(". "),
                                 QStringLiteral("\r\n"),
                                 QStringLiteral("\n"),
                                 QStringLiteral("\r"),
                                 QString::fromUtf8("\xF0\x9F\x98\x80"),
                                 QString::fromUtf8("e\xCC\x81"),
                                 QString::fromUtf8("\xE2\x80\xA8\xE2\x80\xA9"),
                                 QString(QChar(u'\0')),
                                 QStringLiteral("? \""),
                                 QStringLiteral("longwordwithoutanyblank")};
        QRandomGenerator random(20261214);
        for (int round = 0; round < 300; ++round) {
            QString text;
            const int n = random.bounded(1, 80);
            for (int i = 0; i < n; ++i)
                text += pieces[random.bounded(static_cast<int>(pieces.size()))];
            const int limit = random.bounded(3, 60);
            ChapterList chapters;
            if (random.bounded(2))
                chapters.push_back({random.bounded(static_cast<int>(text.size()) + 1), "C"});
            const QList<TDocumentPart> parts = CutIntoParts(text, chapters, limit);
            QCOMPARE(JoinParts(parts), WithCrLf(text));
            for (const TDocumentPart &part : parts) {
                QVERIFY2(part.Text.size() <= limit, qPrintable(part.Text));
                // A part never starts with the second half of a pair.
                QVERIFY(part.Text.isEmpty() || !part.Text.front().isLowSurrogate());
            }
        }
    }

    // A plain text far longer than the editor holds: parts of at most the limit, each ending
    // at a paragraph break, nothing lost.
    void longPlainText() {
        QString text;
        for (int i = 0; text.size() < 100000; ++i)
            text += QStringLiteral("Paragraph %1 has a few words to read.\n").arg(i);
        const QList<TDocumentPart> parts = CutIntoParts(text);
        QVERIFY(parts.size() >= 7);
        for (const TDocumentPart &part : parts) {
            QVERIFY(part.Text.size() <= MaxDocumentChars);
            QVERIFY(!part.ContinuesParagraph);
        }
        QVERIFY(parts.front().Text.size() > MaxDocumentChars - 60);
        QCOMPARE(JoinParts(parts), WithCrLf(text));
    }

    // Edits of a part are kept while another is shown; the whole text holds them all; the
    // modified state counts every part.
    void editsKeptAcrossParts() {
        TDocumentParts doc;
        doc.Load(QStringLiteral("aaaa\r\nbbbb\r\ncccc"), {}, 4);
        QCOMPARE(doc.Count(), 3);
        QVERIFY(doc.IsLong());
        QVERIFY(!doc.AnyModified());
        doc.Keep(QStringLiteral("AAAA"), true);
        doc.SetCurrent(2);
        QCOMPARE(doc.Current(), 2);
        QCOMPARE(doc.Part(2).Text, QStringLiteral("cccc"));
        doc.Keep(QStringLiteral("cc"), false);
        QVERIFY(doc.AnyModified());
        QVERIFY(doc.OthersModified());
        QCOMPARE(doc.WholeText(), QStringLiteral("AAAA\r\nbbbb\r\ncc"));
        QCOMPARE(doc.WholeTextWith(QStringLiteral("x")), QStringLiteral("AAAA\r\nbbbb\r\nx"));
        doc.SetAllSaved();
        QVERIFY(!doc.AnyModified());
        doc.SetCurrent(7);
        QCOMPARE(doc.Current(), 2);
        doc.LoadSingle(QStringLiteral("new"));
        QCOMPARE(doc.Count(), 1);
        QVERIFY(!doc.IsLong());
        QCOMPARE(doc.WholeText(), QStringLiteral("new"));
    }

    // The Chapters menu's entries and the status line.
    void chaptersAndStatus() {
        TDocumentParts doc;
        doc.Load(QStringLiteral("Intro\r\nOne one one\r\nTwo\r\ntwo two two two"),
                 {{7, QStringLiteral("One")}, {20, QStringLiteral("Two")}}, 9);
        QCOMPARE(Texts(QList<TDocumentPart>{doc.Part(0), doc.Part(1), doc.Part(2), doc.Part(3),
                                            doc.Part(4)}),
                 (QStringList{"Intro", "One one ", "one", "Two", "two two "}));
        QCOMPARE(doc.StatusText(), QStringLiteral("Part 1 of 6"));
        doc.SetCurrent(2);
        QCOMPARE(doc.StatusText(), QStringLiteral("Part 3 of 6 - One"));
        const QList<TChapterEntry> chapters = doc.Chapters();
        QCOMPARE(chapters.size(), 2);
        QCOMPARE(chapters[0].Title, QStringLiteral("One"));
        QCOMPARE(chapters[0].Part, 1);
        QCOMPARE(chapters[1].Title, QStringLiteral("Two"));
        QCOMPARE(chapters[1].Part, 3);
    }

    // Places are found by path and size, the newest first, at most 200 documents; a damaged
    // store remembers nothing and is replaced whole by the next write.
    void readingPlaces() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("places.json"));
        const TReadingPlaces places(file);
        QVERIFY(!places.Find(QStringLiteral("/a"), 10));
        QVERIFY(places.Remember(QStringLiteral("/a"), 10, {2, 300}));
        QVERIFY(places.Remember(QString::fromUtf8("/b \xF0\x9F\x98\x80"), 5, {0, 4}));
        QCOMPARE(places.Find(QStringLiteral("/a"), 10)->Part, 2);
        QCOMPARE(places.Find(QStringLiteral("/a"), 10)->Caret, 300);
        QCOMPARE(places.Find(QString::fromUtf8("/b \xF0\x9F\x98\x80"), 5)->Caret, 4);
        // The file changed size: another document.
        QVERIFY(!places.Find(QStringLiteral("/a"), 11));
        // Remembering again replaces the entry.
        QVERIFY(places.Remember(QStringLiteral("/a"), 10, {1, 7}));
        QCOMPARE(places.Find(QStringLiteral("/a"), 10)->Caret, 7);
        // The oldest go once there are more than 200.
        for (int i = 0; i < TReadingPlaces::kMaxDocuments; ++i)
            QVERIFY(places.Remember(QStringLiteral("/doc%1").arg(i), i, {0, i}));
        QVERIFY(!places.Find(QStringLiteral("/a"), 10));
        QVERIFY(places.Find(QStringLiteral("/doc0"), 0));
        QCOMPARE(places.Find(QStringLiteral("/doc199"), 199)->Caret, 199);
        // Damaged.
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("{\"documents\": [ {\"path\": 3}, tru");
        damaged.close();
        QVERIFY(!places.Find(QStringLiteral("/doc0"), 0));
        QVERIFY(places.Remember(QStringLiteral("/c"), 1, {0, 1}));
        QCOMPARE(places.Find(QStringLiteral("/c"), 1)->Caret, 1);
    }

    // A document's chapter starts follow the user's edits: each still starts at its own heading.
    void moveChapterStarts_data() {
        QTest::addColumn<QString>("after");
        QTest::addColumn<QList<int>>("expected"); // -1: where the heading now is
        QTest::newRow("unchanged") << kBook << QList<int>{-1, -1, -1};
        QTest::newRow("typed before the first chapter")
            << QStringLiteral("Hello. ") + kBook << QList<int>{0, -1, -1};
        QTest::newRow("typed inside the second chapter")
            << QString(kBook).replace(QStringLiteral("Middle text."),
                                      QStringLiteral("Middle text, longer now."))
            << QList<int>{-1, -1, -1};
        QTest::newRow("edits far apart")
            << QString(kBook)
                   .replace(QStringLiteral("First text."), QStringLiteral("1st."))
                   .replace(QStringLiteral("Last text."), QStringLiteral("The very last text."))
            << QList<int>{-1, -1, -1};
        QTest::newRow("heading removed: starts where the change ends")
            << QString(kBook).remove(QStringLiteral("Two\r\n\r\nMiddle text.\r\n\r\n"))
            << QList<int>{-1, int(QString(kBook).indexOf(QStringLiteral("Two"))), -1};
    }
    void moveChapterStarts() {
        QFETCH(QString, after);
        QFETCH(QList<int>, expected);
        const QStringList headings = {QStringLiteral("One"), QStringLiteral("Two"),
                                      QStringLiteral("Three")};
        QList<TChapterStart> chapters;
        for (const QString &h : headings)
            chapters.push_back({kBook.indexOf(h + QStringLiteral("\r\n")), h});
        const QList<TChapterStart> moved = MoveChapterStarts(kBook, after, chapters);
        QCOMPARE(moved.size(), chapters.size());
        for (int i = 0; i < moved.size(); ++i) {
            const qsizetype want = expected[i] >= 0
                                       ? expected[i]
                                       : after.indexOf(headings[i] + QStringLiteral("\r\n"));
            QCOMPARE(moved[i].Position, want);
            QCOMPARE(moved[i].Title, headings[i]);
        }
    }

    // A store that cannot be written says why and leaves the old one as it was.
    void readingPlacesUnwritable() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("missing/places.json"));
        QString error;
        QVERIFY(!TReadingPlaces(file).Remember(QStringLiteral("/a"), 1, {0, 0}, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDocumentParts)
#include "test_documentparts.moc"
