// SPDX-License-Identifier: GPL-3.0-or-later
// A user's round through the real window on a real X display: type a text, save it through the
// File menu, start anew, open it again, and find a word through the Edit menu's keys.

#include "components/dialogs/FindDialogs.h"
#include "testsupport/AppFixture.h"
#include "testsupport/ModalAnswers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace lectavo;
using namespace lectavo::testing;

class TestDocumentsXvfb : public QObject {
    Q_OBJECT
private:
    // Without a window manager nobody hands the focus back when a dialog closes: ask for it.
    static bool Activate(QWidget *window) {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
    // Opens a top menu with its Alt key and picks an item by its access key.
    static bool MenuKey(QWidget *window, Qt::Key menuKey, Qt::Key itemKey) {
        QTest::keyClick(window, menuKey, Qt::AltModifier);
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
            return false;
        QTest::keyClick(QApplication::activePopupWidget(), itemKey);
        return true;
    }

private Q_SLOTS:
    // A name typed in Open or Insert File and taken with Enter while its completion list is
    // open: the list closes with the dialog, and the next key goes to the text.
    void typedNameTakenWithEnterClosesTheCompletionList_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Open") << "open";
        QTest::newRow("Insert File") << "insert";
    }
    void typedNameTakenWithEnterClosesTheCompletionList() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
        QFETCH(QString, command);
        ProgramFolder dir;
        for (const char *name : {"alpha.txt", "alpine.txt", "beta.txt"})
            dir.Write(QStringLiteral("MyReadings/") + QLatin1String(name),
                      QStringLiteral("Text of ") + QLatin1String(name));
        auto form = dir.Start();
        form->FPromptSave = false;
        form->ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(Activate(form.get()));

        QPointer<QAbstractItemView> list;
        bool listShown = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit && edit->completer());
            list = edit->completer()->popup();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("al"));
            // Keys sent by the test reach the name box but not always its completion, which the
            // folder's background reading delays: the list is opened as the box opens it.
            if (!QTest::qWaitFor([&] { return list->isVisible(); }, 1000))
                edit->completer()->complete();
            listShown = list->isVisible() && edit->completer()->completionCount() == 2;
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pha.txt"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // A list that still stands has the keyboard; the dialog must not wait for it.
            if (dialog->isVisible())
                dialog->reject();
        });
        if (command == u"open")
            form->Open1->trigger();
        else
            form->InsertFile1->trigger();
        QVERIFY(listShown);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY2(form->PlusMemo1->Lines().Text().contains(QStringLiteral("Text of alpha.txt")),
                 qPrintable(form->PlusMemo1->Lines().Text()));
        // However long the folder takes, the list stays closed and holds no key.
        QTest::qWait(300);
        QVERIFY(!list || !list->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    void saveOpenFindThroughTheMenus() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
        ProgramFolder dir;
        auto form = dir.Start();
        form->ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(Activate(form.get()));
        TPlusMemoU *memo = form->PlusMemo1;
        memo->setFocus();
        const QString readings = dir.File(QStringLiteral("MyReadings/"));

        QTest::keyClicks(memo, QStringLiteral("Hello there, world"));
        {
            ModalAnswers modals({QStringLiteral("file:story")}, readings);
            QVERIFY(MenuKey(form.get(), Qt::Key_F, Qt::Key_A)); // File > Save As...
            QCOMPARE(modals.Left(), QStringList());
            QVERIFY2(modals.Errors.isEmpty(), qPrintable(modals.Errors.join(u'\n')));
        }
        QCOMPARE(dir.Read(QStringLiteral("MyReadings/story.lvps")),
                 QStringLiteral("Hello there, world"));
        QCOMPARE(form->windowTitle(),
                 TApplication::Title() + QStringLiteral(": ") + readings + "story.lvps");

        QVERIFY(Activate(form.get()));
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_N, Qt::ControlModifier); // File > New
        QCOMPARE(memo->CharCount(), 0);
        {
            ModalAnswers modals({QStringLiteral("file:story.lvps")}, readings);
            QVERIFY(MenuKey(form.get(), Qt::Key_F, Qt::Key_O)); // File > Open...
            QCOMPARE(modals.Left(), QStringList());
        }
        QCOMPARE(memo->Lines().Text(), QStringLiteral("Hello there, world"));
        QVERIFY(!memo->Modified());
        // Back where the caret was when the document was left; Ctrl+Home goes to its start.
        QCOMPARE(memo->SelStart(), 18);
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);

        // Edit > Find... opens the dialog with the word at the caret; Find Next finds "world".
        QVERIFY(Activate(form.get()));
        memo->setFocus();
        QVERIFY(MenuKey(form.get(), Qt::Key_E, Qt::Key_F));
        TFindDialog *find = form->FindDialog1;
        QVERIFY(QTest::qWaitForWindowExposed(find));
        QCOMPARE(find->FindText(), QStringLiteral("Hello"));
        QVERIFY(Activate(find));
        QTest::keyClicks(find->FindEdit(), QStringLiteral("world"));
        QTest::keyClick(find->FindEdit(), Qt::Key_Return);
        QCOMPARE(memo->SelText(), QStringLiteral("world"));
        // F3 repeats it: nothing more to find.
        ModalAnswers modals({QStringLiteral("ok")}, readings);
        QVERIFY(Activate(form.get()));
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_F3);
        QCOMPARE(modals.Texts, QStringList{QStringLiteral("Search string not found")});
        QVERIFY(!find->isVisible());
    }
};

LECTAVO_APP_TEST_MAIN(TestDocumentsXvfb)
#include "test_documents_xvfb.moc"
