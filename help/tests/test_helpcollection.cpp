// SPDX-License-Identifier: GPL-3.0-or-later
// The help collection and printable manual that the build makes from the help pages: the engine
// opens a copy of them in a fresh folder, and every page, link, contents entry and index keyword
// must lead to a page that exists and to an anchor that is in it.

#include "help/HelpCore.h"

#include <QFile>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lectavo;

namespace {
constexpr int kWait = 20000; // ms for the engine's background work (contents, index, search)
// The build's Help output folder: the built collection and printable manual are read or copied
// from here and never written.
const QString kBuiltHelp = QStringLiteral(LECTAVO_BINARY_DIR "/Help/");

// Collects capture group 1 of every non-overlapping match, in order. Each pattern here captures
// one attribute value or title, and a text with no match gives an empty list.
QStringList Matches(const QString &text, const QString &pattern) {
    QStringList found;
    const QRegularExpression re(pattern);
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    return found;
}
} // namespace

class TestHelpCollection : public QObject {
    Q_OBJECT
private:
    // Declared before m_engine, so it is destroyed after the engine and its copied files outlive
    // the engine that opened them.
    QTemporaryDir m_dir;
    std::unique_ptr<QHelpEngine> m_engine;
    // The one documentation namespace registered in the collection; initTestCase reads it and the
    // page listings use it.
    QString m_namespace;

    // The page of a collection address, empty when there is none; the anchor must be in it.
    QString Resolve(const QUrl &url, QString *why) {
        // The page is looked up without its #anchor; an empty result counts as no page.
        const QByteArray data = m_engine->fileData(url.adjusted(QUrl::RemoveFragment));
        if (data.isEmpty()) {
            *why = QStringLiteral("no page at ") + url.toString();
            return QString();
        }
        const QString page = QString::fromUtf8(data);
        // An anchor counts only as the literal text id="name" in double quotes; an anchor written
        // with name= or single quotes is reported missing.
        if (url.hasFragment() && !page.contains(QStringLiteral("id=\"%1\"").arg(url.fragment()))) {
            *why = QStringLiteral("no anchor at ") + url.toString();
            return QString();
        }
        return page;
    }
    QUrl Page(const QString &name) const {
        return QUrl(QStringLiteral("qthelp://%1/doc/%2").arg(m_namespace, name));
    }

private Q_SLOTS:
    void initTestCase() {
        // A copy in a folder of its own: the collection must work wherever the program lies.
        for (const char *name : {"lvplus.qhc", "lvplus.qch"})
            QVERIFY2(
                QFile::copy(kBuiltHelp + QLatin1String(name), m_dir.filePath(QLatin1String(name))),
                name);
        // The engine opens the copied collection; setupData reads it, and on failure error() gives
        // the reason that QVERIFY2 prints.
        m_engine = std::make_unique<QHelpEngine>(m_dir.filePath(QStringLiteral("lvplus.qhc")));
        QVERIFY2(m_engine->setupData(), qPrintable(m_engine->error()));
        // Exactly one documentation set must be registered, the one whose namespace the other
        // checks use.
        QCOMPARE(m_engine->registeredDocumentations().size(), 1);
        m_namespace = m_engine->registeredDocumentations().constFirst();
    }

    void everyPageHasATitleAndItsLinksResolve() {
        // Every file of the namespace with the html extension, with no filter attributes.
        const QList<QUrl> pages =
            m_engine->files(m_namespace, QStringList(), QStringLiteral("html"));
        QVERIFY(pages.size() >= 14);
        for (const QUrl &url : pages) {
            QString why;
            const QString page = Resolve(url, &why);
            QVERIFY2(!page.isEmpty(), qPrintable(why));
            QVERIFY2(!Matches(page, QStringLiteral("<title>([^<]+)</title>")).isEmpty(),
                     qPrintable(url.toString()));
            // No src= anywhere: a page loads no image, script or frame from a file of its own.
            QVERIFY2(!page.contains(QStringLiteral("src=")), qPrintable(url.toString()));
            for (const QString &href : Matches(page, QStringLiteral("href=\"([^\"]*)\""))) {
                // A colon would mark a scheme such as http: or qthelp:, so every link must be
                // relative. url.resolved then turns options.html beside a page into the qthelp
                // address of that file in the same folder.
                QVERIFY2(!href.contains(u':'), qPrintable(url.toString() + u' ' + href));
                QVERIFY2(Resolve(url.resolved(QUrl(href)), &why).size() > 0, qPrintable(why));
            }
        }
    }

    void contentsEntriesResolve() {
        QHelpContentModel *contents = m_engine->contentModel();
        QSignalSpy created(contents, &QHelpContentModel::contentsCreated);
        contents->createContents(QString());
        QVERIFY(created.wait(kWait));
        // One top row, the manual's root entry, with everything else under it.
        QCOMPARE(contents->rowCount(), 1);
        int entries = 0;
        // A std::function so the lambda can call itself for each child. It visits depth first and
        // counts every entry, the root included.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < contents->rowCount(parent); ++row) {
                const QModelIndex index = contents->index(row, 0, parent);
                QString why;
                QVERIFY2(!Resolve(contents->contentItemAt(index)->url(), &why).isEmpty(),
                         qPrintable(why));
                ++entries;
                walk(index);
            }
        };
        walk(QModelIndex());
        // The top entry, a topic for each page and its sections.
        QVERIFY(entries > 14 * 2);
    }

    void everyIndexKeywordResolves() {
        QHelpIndexModel *index = m_engine->indexModel();
        QSignalSpy created(index, &QHelpIndexModel::indexCreated);
        // Built in the background like the contents; indexCreated ends the wait.
        index->createIndex(QString());
        QVERIFY(created.wait(kWait));
        // More than 50 keywords must exist before each one is checked.
        QVERIFY(index->rowCount() > 50);
        for (int row = 0; row < index->rowCount(); ++row) {
            const QString keyword = index->data(index->index(row, 0), Qt::DisplayRole).toString();
            // Each keyword must lead somewhere, and every page it lists must exist with its
            // anchor.
            const QList<QHelpLink> links = m_engine->documentsForKeyword(keyword);
            QVERIFY2(!links.isEmpty(), qPrintable(keyword));
            for (const QHelpLink &link : links) {
                QString why;
                QVERIFY2(!Resolve(link.url, &why).isEmpty(), qPrintable(keyword + u' ' + why));
            }
        }
    }

    void searchFindsPagesByTheirWords_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("page");
        QTest::newRow("tray") << QStringLiteral("notification") << QStringLiteral("tray.html");
        QTest::newRow("shortcut file")
            << QStringLiteral("Terminal") << QStringLiteral("clipboard.html");
        // Three words at once; the page must still be among the results.
        QTest::newRow("two words")
            << QStringLiteral("voice data installed") << QStringLiteral("troubleshooting.html");
    }
    void searchFindsPagesByTheirWords() {
        QFETCH(QString, words);
        QFETCH(QString, page);
        QHelpSearchEngine *search = m_engine->searchEngine();
        // Static, so the documentation is indexed only for the first data row and the later rows
        // reuse that index.
        static bool indexed = false;
        if (!indexed) {
            QSignalSpy done(search, &QHelpSearchEngine::indexingFinished);
            search->reindexDocumentation();
            QVERIFY(done.wait(kWait));
            indexed = true;
        }
        QSignalSpy found(search, &QHelpSearchEngine::searchingFinished);
        search->search(words);
        QVERIFY(found.wait(kWait));
        QStringList pages;
        // All results, from 0 to the count, reduced to their file names so the row's page name
        // compares directly.
        for (const QHelpSearchResult &r : search->searchResults(0, search->searchResultCount()))
            pages << r.url().fileName();
        QVERIFY2(pages.contains(page), qPrintable(pages.join(u' ')));
    }

    void printableManualIsOneSelfContainedPage() {
        QFile file(kBuiltHelp + QStringLiteral("lvplus.htm"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString manual = QString::fromUtf8(file.readAll());
        QVERIFY(!manual.contains(QStringLiteral("src=")));
        // Every id on the one page. Turning the list into a set and comparing sizes finds any id
        // used twice: 40 ids with 39 distinct values fail.
        const QStringList idList = Matches(manual, QStringLiteral("id=\"([^\"]+)\""));
        const QSet<QString> ids(idList.begin(), idList.end());
        QCOMPARE(ids.size(), idList.size()); // anchors are unique on the one page
        const QStringList hrefs = Matches(manual, QStringLiteral("href=\"([^\"]*)\""));
        QVERIFY(!hrefs.isEmpty());
        for (const QString &href : hrefs) {
            // Only in-page links: each href is # followed by an id the manual has.
            QVERIFY2(href.startsWith(u'#'), qPrintable(href));
            QVERIFY2(ids.contains(href.mid(1)), qPrintable(href));
        }
        // Every page of the collection is in it, with its whole text.
        for (const QUrl &url :
             m_engine->files(m_namespace, QStringList(), QStringLiteral("html"))) {
            // Each collection page's title must appear as the text of a link that closes a list
            // item. Each of the page's ids must also be an id of the manual, so anchors keep their
            // names when pages are joined.
            const QString page = QString::fromUtf8(m_engine->fileData(url));
            const QString title = Matches(page, QStringLiteral("<title>([^<]+)</title>")).value(0);
            QVERIFY2(manual.contains(QStringLiteral(">%1</a></li>").arg(title)), qPrintable(title));
            for (const QString &id : Matches(page, QStringLiteral("id=\"([^\"]+)\"")))
                QVERIFY2(ids.contains(id), qPrintable(id));
        }
    }

    void helpFilesLieInTheHelpFolder() {
        // The collection lies in the program folder's Help subfolder. With or without a trailing
        // slash on the folder, one separator results, as the second case shows.
        QCOMPARE(HelpCollectionFile(QStringLiteral("/opt/lectavo")),
                 QStringLiteral("/opt/lectavo/Help/lvplus.qhc"));
        QCOMPARE(PrintableManualFile(QStringLiteral("/opt/lectavo/")),
                 QStringLiteral("/opt/lectavo/Help/lvplus.htm"));
        // Tag 7 names a sample file; 8 and -1 lie outside the samples and give an empty string.
        QCOMPARE(SampleFile(QStringLiteral("/p/"), 7),
                 QStringLiteral("/p/Help/lvHowSmartIsLectavo.txt"));
        QCOMPARE(SampleFile(QStringLiteral("/p/"), 8), QString());
        QCOMPARE(SampleFile(QStringLiteral("/p/"), -1), QString());
    }
};

QTEST_MAIN(TestHelpCollection)
#include "test_helpcollection.moc"
