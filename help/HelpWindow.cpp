// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/HelpWindow.h"

#include "components/widgets/AccessibleDecor.h"
#include "help/HelpCore.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectavo {

namespace {

// The full-text search keeps its index in a folder beside the collection. When the program's
// folder cannot be written (an installed program), the collection and its documentation are
// used from a copy in the user's cache folder instead.
QString UsableCollection(const QString &collectionFile) {
    // Returns the given path unchanged when the file is missing, so the constructor can report it,
    // or when its folder can be written. Otherwise every .qhc and .qch file of that folder is
    // copied to the cache, and the cache path with the collection's file name is returned. Any
    // failure to make the folder or to copy a file falls back to the original path.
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
        // Comparing modification times copies a file only when it changed; this works because each
        // copy is stamped below with its source's time, so unchanged files are skipped on the next
        // run.
        if (QFileInfo(to).lastModified() != QFileInfo(from).lastModified()) {
            // QFile::copy does not overwrite an existing file, so the stale copy is removed first.
            QFile::remove(to);
            if (!QFile::copy(from, to))
                return collectionFile;
            QFile copy(to);
            // The copy may keep a read-only source's permissions; owner write access lets it be
            // opened read-write, which setFileTime needs, and removed when a newer source comes.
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
    // Pages, pictures and style sheets of the collection are read from the help engine; any other
    // address goes to the default loading.
    if (name.scheme() == QLatin1String("qthelp"))
        return m_engine->fileData(name);
    return QTextBrowser::loadResource(type, name);
}

// Each early return leaves m_error set and skips the setting of m_ready at the end, which ShowHelp
// checks through Ready() before it shows the window.
THelpWindow::THelpWindow(const QString &collectionFile, QWidget *owner) : QMainWindow(owner) {
    // The window stays a child of the owner, which lets ShowHelp find it again, yet is a separate
    // top-level window.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing destroys the window, so the next ShowHelp builds a new one; its place survives only
    // through the property hideEvent stores on the owner.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Lectavo Help"));
    setAccessibleName(QStringLiteral("Lectavo Help"));
    setAccessibleDescription(QStringLiteral("Help topics with contents, index and search"));
    resize(820, 560);
    // Esc and Ctrl+W close the window, wherever the focus is in it.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }

    if (!QFileInfo::exists(collectionFile)) {
        m_error = QStringLiteral("The help file %1 was not found.")
                      .arg(QDir::toNativeSeparators(collectionFile));
        return;
    }
    m_engine = new QHelpEngine(UsableCollection(collectionFile), this);
    // At least one registered documentation is required, because ShowTopic takes the first
    // namespace with constFirst.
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
    // A single click on a topic shows it, as Enter and a double click do.
    connect(contents, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (QHelpContentItem *item = m_engine->contentModel()->contentItemAt(index))
            ShowPage(item->url());
    });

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
    // The index list narrows with each keystroke; Enter then opens the entry currently selected.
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
    NameSearchButtons(query);
    NameSearchButtons(results);
    searchLayout->addWidget(query);
    searchLayout->addWidget(results);
    m_tabs->addTab(searchPage, QStringLiteral("&Search"));
    connect(query, &QHelpSearchQueryWidget::search, search,
            [search, query] { search->search(query->searchInput()); });
    // Starts building the full-text index that the search needs; the index is written beside the
    // collection, the reason for UsableCollection.
    search->scheduleIndexDocumentation();

    m_browser = new THelpBrowser(m_engine, splitter);
    NameControl(m_browser, "HelpPage", QStringLiteral("Help page"),
                QStringLiteral("The text of the chosen help topic"));
    // Only the page grows when the window is resized; the initial 250 and 570 add up to the
    // window's width of 820.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 570});

    splitter->setContentsMargins(4, 4, 4, 4);
    setCentralWidget(splitter);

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
    m_ready = true;
    // m_ready must already be true here, because ShowTopic does nothing while it is false.
    ShowTopic(QString());
}

void THelpWindow::ShowPage(const QUrl &url) {
    // m_browser is only made after a successful setup, so a failed window ignores requests.
    if (m_browser)
        m_browser->setSource(url);
}

void THelpWindow::ShowTopic(const QString &topic) {
    if (!m_ready)
        return;
    // Builds the page address from the first registered namespace; the topic is a file name within
    // it, or empty for the first page.
    ShowPage(QUrl(HelpPageAddress(m_engine->registeredDocumentations().constFirst(), topic)));
}

namespace {

// The tool buttons a layout holds, in the order they are laid out (left to right).
void ToolButtonsInOrder(QLayout *layout, QList<QToolButton *> &buttons) {
    // Walks nested layouts depth first, appending each tool button in layout order and descending
    // into sub-layouts; a null layout adds nothing.
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (auto *button = qobject_cast<QToolButton *>(item->widget()))
            buttons << button;
        else if (item->layout())
            ToolButtonsInOrder(item->layout(), buttons);
    }
}

void Name(QAbstractButton *button, const QString &name, const QString &description) {
    button->setAccessibleName(name);
    button->setAccessibleDescription(description);
    // A tooltip the widget already has is kept; only a missing one becomes the name.
    if (button->toolTip().isEmpty())
        button->setToolTip(name);
}

} // namespace

void THelpWindow::NameSearchButtons(QWidget *searchPart) {
    // Qt Help's search widgets make their buttons without names. The words field's clear
    // button, the previous and next query, and the four buttons that page through the results
    // (picture buttons, laid out first, previous, next, last) get a name and a description.
    for (QLineEdit *edit : searchPart->findChildren<QLineEdit *>()) {
        if (edit->accessibleName().isEmpty()) {
            edit->setAccessibleName(QStringLiteral("Search words"));
            edit->setAccessibleDescription(
                QStringLiteral("Words to look for in the text of every help page; Enter searches"));
        }
        for (QAbstractButton *clear : edit->findChildren<QAbstractButton *>())
            Name(clear, QStringLiteral("Clear the search words"),
                 QStringLiteral("Empties the field of words to search for"));
    }
    QList<QToolButton *> pages;
    ToolButtonsInOrder(searchPart->layout(), pages);
    static const char *const pageNames[][2] = {
        {"First page of results", "Shows the first page of the pages found"},
        {"Previous page of results", "Shows the previous page of the pages found"},
        {"Next page of results", "Shows the next page of the pages found"},
        {"Last page of results", "Shows the last page of the pages found"},
    };
    int unnamedPage = 0;
    for (QToolButton *button : std::as_const(pages)) {
        // A tool button with a tooltip or text is not a picture button of the paging row, so it
        // neither takes a name nor counts.
        if (!button->toolTip().isEmpty() || !button->text().isEmpty())
            continue;
        // The first four such buttons get first, previous, next and last in that order; a fifth or
        // later is counted but left for the last pass.
        if (unnamedPage < 4)
            Name(button, QLatin1String(pageNames[unnamedPage][0]),
                 QLatin1String(pageNames[unnamedPage][1]));
        ++unnamedPage;
    }
    for (QAbstractButton *button : searchPart->findChildren<QAbstractButton *>()) {
        if (!button->accessibleName().isEmpty())
            continue;
        const QString tip = button->toolTip();
        // Mnemonic ampersands are dropped and blanks trimmed, so a caption "&Search" compares
        // equal to "Search".
        const QString caption = QString(button->text()).remove(u'&').trimmed();
        if (tip == QLatin1String("Previous search"))
            Name(button, tip, QStringLiteral("Puts the words of the previous search back"));
        else if (tip == QLatin1String("Next search"))
            Name(button, tip, QStringLiteral("Puts the words of the next search back"));
        else if (caption == QLatin1String("Search"))
            Name(button, caption, QStringLiteral("Searches every help page for the words typed"));
        else if (!tip.isEmpty() || !caption.isEmpty())
            Name(button, tip.isEmpty() ? caption : tip,
                 QStringLiteral("A button of the help's search"));
    }
}

namespace {
// The owner keeps the help window's size and place from its last closing, for as long as the
// owner lives (the main window: the whole run).
constexpr char kPlaceProperty[] = "lectavoHelpWindowPlace";
} // namespace

void THelpWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The placing happens once in the window's life and never on a show the window system sends,
    // such as a restore from minimised.
    if (m_placed || event->spontaneous())
        return;
    m_placed = true;
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Places are of the outer window, frame included, as far as the frame is known yet.
    const QSize frame = frameGeometry().size() - size();
    const QRect last = parentWidget() ? parentWidget()->property(kPlaceProperty).toRect() : QRect();
    QRect place;
    // A saved place is used only while it still overlaps the free area, so a place on a screen
    // since removed falls back to the placing beside the owner.
    if (last.isValid() && area.intersects(last)) {
        // Where it was, in its size, brought wholly onto the screen's free area should that
        // have shrunk.
        const QSize outer = (last.size() + frame).boundedTo(area.size());
        place =
            QRect(QPoint(std::clamp(last.left(), area.left(), area.right() + 1 - outer.width()),
                         std::clamp(last.top(), area.top(), area.bottom() + 1 - outer.height())),
                  outer);
    } else {
        // With no visible owner an invalid rectangle is passed, which centres the window on the
        // free area.
        place = HelpWindowPlace(owner && owner->isVisible() ? owner->frameGeometry() : QRect(),
                                area, size() + frame);
    }
    // resize takes the inner size, so the frame is taken off the outer place again.
    resize(place.size() - frame);
    move(place.topLeft());
}

void THelpWindow::hideEvent(QHideEvent *event) {
    QMainWindow::hideEvent(event);
    // The outer window's place and the inner size: the frame may differ at the next showing.
    if (!event->spontaneous() && !isMinimized() && parentWidget())
        parentWidget()->setProperty(kPlaceProperty, QRect(pos(), size()));
}

THelpWindow *ShowHelp(QWidget *owner, const QString &programDir, QString *error,
                      const QString &topic) {
    // An existing help window, a direct child of the owner, is reused; without an owner a new one
    // is built each time.
    const auto windows = owner ? owner->findChildren<THelpWindow *>(Qt::FindDirectChildrenOnly)
                               : QList<THelpWindow *>();
    THelpWindow *window = windows.isEmpty() ? nullptr : windows.first();
    if (!window) {
        window = new THelpWindow(HelpCollectionFile(programDir), owner);
        // A window that could not be set up is deleted at once, and only its message reaches the
        // caller.
        if (!window->Ready()) {
            if (error)
                *error = window->Error();
            delete window;
            return nullptr;
        }
    }
    // An empty topic leaves the shown page alone; a new window already opened the manual's first
    // page.
    if (!topic.isEmpty())
        window->ShowTopic(topic);
    // Show, raise and activate bring a reused window to the front even when it lay behind others.
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace lectavo
