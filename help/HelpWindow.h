// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The help window: the help collection's contents, index and full-text search beside a page
// viewer. One window per owner; asking again brings it to the front.

#include <QMainWindow>
#include <QTextBrowser>

class QHelpEngine;
class QLineEdit;
class QTabWidget;

namespace lectavo {

// Shows pages of the help collection; links to other pages stay inside it, web addresses go to
// the desktop's browser.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    THelpBrowser(QHelpEngine *engine, QWidget *parent);
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QHelpEngine *m_engine;
};

// A top-level window of its own (a screen reader announces it as a window, with its title),
// beside the owner or centred on its screen, in the size and place it had when last closed in
// this run. Esc and Ctrl+W close it.
class THelpWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens the collection file; Ready() says whether it could be read.
    THelpWindow(const QString &collectionFile, QWidget *owner);

    bool Ready() const { return m_ready; }
    QString Error() const { return m_error; }
    QHelpEngine *Engine() const { return m_engine; }
    THelpBrowser *Browser() const { return m_browser; }
    QTabWidget *Tabs() const { return m_tabs; }
    QLineEdit *IndexFilter() const { return m_indexFilter; }
    // Shows a page of the collection (a qthelp: address).
    void ShowPage(const QUrl &url);
    // Shows a page of the collection by its file name ("options.html"); the first page of the
    // manual for an empty name.
    void ShowTopic(const QString &topic);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Gives the search page's own buttons, which Qt Help leaves unnamed, a name and description.
    static void NameSearchButtons(QWidget *searchPart);
    bool m_placed = false;
    QHelpEngine *m_engine = nullptr;
    THelpBrowser *m_browser = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_indexFilter = nullptr;
    bool m_ready = false;
    QString m_error;
};

// Opens the help of the program in programDir in a window owned by owner, or brings the owner's
// help window to the front, showing the page of topic (a page file such as "options.html"; the
// first page of the manual when empty, or the page already shown when the window was open).
// When the help cannot be read it returns nullptr and says why in error, for the caller to tell
// the user.
THelpWindow *ShowHelp(QWidget *owner, const QString &programDir, QString *error = nullptr,
                      const QString &topic = QString());

} // namespace lectavo
