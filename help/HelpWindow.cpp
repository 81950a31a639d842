// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/HelpWindow.h"

#include "components/widgets/AccessibleDecor.h"
#include "help/HelpCore.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lectavo {

namespace {

// The full-text search keeps its index in a folder beside the collection. When the program's
// folder cannot be written (an installed program), the collection and its documentation are
// used from a copy in the user's cache folder instead.
QString UsableCollection(const QString &collectionFile) {
    const QFileInfo info(collectionFile);
    if (!info.exists() || QFileInfo(info.absolutePath()).isWritable())
        return collectionFile;
    const QString cache =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/help/");
    if (!QDir().mkpath(cache))
        return collectionFile;
    const QDir source = info.absoluteDir();
    for (const QString &name :
         source.entryList({QStringLiteral("*.qhc"), QStringLiteral("*.qch")}, QDir::Files)) {
        const QString from = source.filePath(name);
        const QString to = cache + name;
        if (QFileInfo(to).lastModified() != QFileInfo(from).lastModified()) {
            QFile::remove(to);
            if (!QFile::copy(from, to))
                return collectionFile;
            QFile copy(to);
            copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner);
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
        }
    }
    return cache + info.fileName();
}

} // namespace

THelpBrowser::THelpBrowser(QHelpEngine *engine, QWidget *parent)
    : QTextBrowser(parent), m_engine(engine) {
    // Web addresses open in the desktop's browser; pages of the collection open here.
    setOpenExternalLinks(true);
}

QVariant THelpBrowser::loadResource(int type, const QUrl &name) {
    if (name.scheme() == QLatin1String("qthelp"))
        return m_engine->fileData(name);
    return QTextBrowser::loadResource(type, name);
}

THelpWindow::THelpWindow(const QString &collectionFile, QWidget *owner)
    : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Lectavo Help"));
    setAccessibleName(QStringLiteral("Lectavo Help"));
    setAccessibleDescription(QStringLiteral("Help topics with contents, index and search"));
    resize(820, 560);

    if (!QFileInfo::exists(collectionFile)) {
        m_error = QStringLiteral("The help file %1 was not found.")
                      .arg(QDir::toNativeSeparators(collectionFile));
        return;
    }
    m_engine = new QHelpEngine(UsableCollection(collectionFile), this);
    if (!m_engine->setupData() || m_engine->registeredDocumentations().isEmpty()) {
        m_error = QStringLiteral("The help file %1 could not be read. %2")
                      .arg(QDir::toNativeSeparators(collectionFile), m_engine->error());
        return;
    }

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("HelpSplitter"));
    m_tabs = new QTabWidget(splitter);
    NameControl(m_tabs, "HelpTabs", QStringLiteral("Help navigation"),
                QStringLiteral("Contents, index and search of the help"));

    QHelpContentWidget *contents = m_engine->contentWidget();
    NameControl(contents, "HelpContents", QStringLiteral("Contents"),
                QStringLiteral("The help topics in the order of the manual; Enter opens a topic"));
    m_tabs->addTab(contents, QStringLiteral("&Contents"));
    // The topics show at once, one level below the manual's title.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, contents,
            [contents] { contents->expandToDepth(0); });

    auto *indexPage = new QWidget(m_tabs);
    indexPage->setObjectName(QStringLiteral("HelpIndexPage"));
    auto *indexLayout = new QVBoxLayout(indexPage);
    auto *lookFor = new QLabel(QStringLiteral("&Look for:"), indexPage);
    m_indexFilter = new QLineEdit(indexPage);
    NameControl(
        m_indexFilter, "HelpIndexFilter", QStringLiteral("Look for"),
        QStringLiteral("Type the first letters of a word to find it in the index; Enter opens it"));
    lookFor->setBuddy(m_indexFilter);
    QHelpIndexWidget *index = m_engine->indexWidget();
    NameControl(index, "HelpIndex", QStringLiteral("Index"),
                QStringLiteral("Every command and subject of the help in alphabetical order"));
    indexLayout->addWidget(lookFor);
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(index);
    m_tabs->addTab(indexPage, QStringLiteral("&Index"));
    connect(m_indexFilter, &QLineEdit::textChanged, index,
            [index](const QString &text) { index->filterIndices(text); });
    connect(m_indexFilter, &QLineEdit::returnPressed, index,
            &QHelpIndexWidget::activateCurrentItem);

    QHelpSearchEngine *search = m_engine->searchEngine();
    auto *searchPage = new QWidget(m_tabs);
    searchPage->setObjectName(QStringLiteral("HelpSearchPage"));
    auto *searchLayout = new QVBoxLayout(searchPage);
    QHelpSearchQueryWidget *query = search->queryWidget();
    NameControl(query, "HelpSearchQuery", QStringLiteral("Search words"),
                QStringLiteral("Words to look for in the text of every help page"));
    QHelpSearchResultWidget *results = search->resultWidget();
    NameControl(results, "HelpSearchResults", QStringLiteral("Search results"),
                QStringLiteral("The help pages that hold the words searched for"));
    searchLayout->addWidget(query);
    searchLayout->addWidget(results);
    m_tabs->addTab(searchPage, QStringLiteral("&Search"));
    connect(query, &QHelpSearchQueryWidget::search, search,
            [search, query] { search->search(query->searchInput()); });
    search->scheduleIndexDocumentation();

    m_browser = new THelpBrowser(m_engine, splitter);
    NameControl(m_browser, "HelpPage", QStringLiteral("Help page"),
                QStringLiteral("The text of the chosen help topic"));
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 570});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    connect(contents, &QHelpContentWidget::linkActivated, this, &THelpWindow::ShowPage);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink &link, const QString &) { ShowPage(link.url); });
    connect(index, &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink> &links, const QString &) {
                if (!links.isEmpty())
                    ShowPage(links.first().url);
            });
    connect(results, &QHelpSearchResultWidget::requestShowLink, this, &THelpWindow::ShowPage);

    // The first page of the manual opens with the window.
    const QString ns = m_engine->registeredDocumentations().constFirst();
    ShowPage(QUrl(QStringLiteral("qthelp://%1/doc/index.html").arg(ns)));
    m_ready = true;
}

void THelpWindow::ShowPage(const QUrl &url) {
    if (m_browser)
        m_browser->setSource(url);
}

THelpWindow *ShowHelp(QWidget *owner, const QString &programDir, QString *error) {
    const auto windows = owner ? owner->findChildren<THelpWindow *>(Qt::FindDirectChildrenOnly)
                               : QList<THelpWindow *>();
    THelpWindow *window = windows.isEmpty() ? nullptr : windows.first();
    if (!window) {
        window = new THelpWindow(HelpCollectionFile(programDir), owner);
        if (!window->Ready()) {
            if (error)
                *error = window->Error();
            delete window;
            return nullptr;
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace lectavo
