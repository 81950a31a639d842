// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The help window: the help collection's contents, index and full-text search beside a page
// viewer. One window per owner; asking again brings it to the front.

#include <QTextBrowser>
#include <QWidget>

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

class THelpWindow : public QWidget {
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

private:
    QHelpEngine *m_engine = nullptr;
    THelpBrowser *m_browser = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_indexFilter = nullptr;
    bool m_ready = false;
    QString m_error;
};

// Opens the help of the program in programDir in a window owned by owner, or brings the owner's
// help window to the front. When the help cannot be read it returns nullptr and says why in
// error, for the caller to tell the user.
THelpWindow *ShowHelp(QWidget *owner, const QString &programDir, QString *error = nullptr);

} // namespace lectavo
