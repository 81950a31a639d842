// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu through the real main window: F1 opens the help with contents and index, every
// menu command can be found in the index, the samples load and read, and the About box shows
// its lines, closes with Enter or Esc and shows the credits for its hidden word typed with Alt.

#include "testsupport/AppFixture.h"

#include "components/core/PlusMemoText.h"
#include "components/widgets/TSpeedButton.h"
#include "help/HelpCore.h"
#include "help/HelpWindow.h"
#include "help/NewAbout.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

using namespace lectavo;
using namespace lectavo::testing;

namespace {
// The built collection, index and printable manual come from the build folder; the samples and
// other shipped help files come from the source tree's data folder.
const QString kBuiltHelp = QStringLiteral(LECTAVO_BINARY_DIR "/Help/");
const QString kShippedHelp = QStringLiteral(LECTAVO_SOURCE_DIR "/data/Help/");

// A menu caption as a person would look it up: no accelerator marks, no key names in brackets
// or parentheses, no trailing dots, single blanks.
QString LookupWord(QString caption) {
    // "&Open..." loses the & and then the three dots, giving "Open". "Play [F5]" loses the bracket
    // and, through simplified, its trailing blank, giving "Play".
    caption.remove(u'&');
    // Removes every bracketed or parenthesised part, wherever it stands in the caption.
    caption.remove(QRegularExpression(QStringLiteral("\\[[^]]*\\]|\\([^)]*\\)")));
    caption.remove(QRegularExpression(QStringLiteral("\\.\\.\\.$")));
    return caption.simplified();
}

// Appends the lookup word of each action and then of each action in its submenu, depth first.
// Separators and actions without text are skipped; duplicates stay.
void CollectCommands(QMenu *menu, QStringList &commands) {
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || a->text().isEmpty())
            continue;
        commands << LookupWord(a->text());
        if (a->menu())
            CollectCommands(a->menu(), commands);
    }
}
} // namespace

class TestHelpMenu : public WindowTest {
    Q_OBJECT
private:
    // A program folder with the built help and the shipped samples; the scripted engine speaks
    // only when told.
    void Open(const QString &text = QString()) {
        // A fresh program folder for each call, replacing the previous one.
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        QDir(m_dir->Path()).mkpath(QStringLiteral("Help"));
        // Every shipped help file, such as the samples, is copied first, then the three built
        // files. QFile::copy does not overwrite, so any clash fails the check.
        for (const QString &f : QDir(kShippedHelp).entryList(QDir::Files))
            QVERIFY(QFile::copy(kShippedHelp + f, m_dir->File(QStringLiteral("Help/") + f)));
        for (const char *f : {"lvplus.qhc", "lvplus.qch", "lvplus.htm"})
            QVERIFY(QFile::copy(kBuiltHelp + QLatin1String(f),
                                m_dir->File(QStringLiteral("Help/") + QLatin1String(f))));
        m_form = m_dir->Start();
        // The starting text is marked unmodified, so a check sees only changes it causes itself.
        Memo().Lines().SetText(text);
        Memo().SetModified(false);
    }
    QString SampleText(int tag) {
        QString text;
        // The shipped original goes through TPlusMemoText so it compares with the editor's text in
        // the same form.
        ReadTextFile(kShippedHelp + SampleFileName(tag), text);
        TPlusMemoText model; // the text as the editor holds it
        model.SetText(text);
        return model.Text();
    }
    THelpWindow *HelpWindow() {
        const auto windows = F().findChildren<THelpWindow *>();
        // Null when there is no help window or more than one, so a second window opening also
        // fails.
        return windows.size() == 1 ? windows.first() : nullptr;
    }

    // Runs the About box; inside runs while it is shown, and must close it. Returns the box's
    // state as inside left it, and whether it closed by itself (not by the safety bound).
    struct AboutRun {
        QString Caption, Version;
        bool CreditsShown = false, NoticeShown = false, ClosedByKeys = false, Freed = false;
    };
    AboutRun RunAbout(const std::function<void(TfrmAbout &)> &inside) {
        AboutRun run;
        QPointer<TfrmAbout> box;
        bool safetyFired = false;
        // Runs once the event loop turns, which is the box's own modal loop while About1Click
        // shows it. activeModalWidget is then the box, and its caption and version are read before
        // inside runs.
        QTimer::singleShot(0, this, [&] {
            box = qobject_cast<TfrmAbout *>(QApplication::activeModalWidget());
            if (!box)
                return;
            run.Caption = box->windowTitle();
            run.Version = box->lblVersion->text();
            inside(*box);
            // inside may already have closed and freed the box; the QPointer is then null and both
            // visibility flags stay false.
            if (box) {
                run.CreditsShown = box->memCredits->isVisibleTo(box);
                run.NoticeShown = box->memCopyright->isVisibleTo(box);
            }
        });
        QTimer safety;
        safety.setSingleShot(true);
        // If inside never closes the box, this closes whatever modal window is up after kWait, so
        // About1Click returns and the check fails instead of hanging.
        connect(&safety, &QTimer::timeout, this, [&] {
            safetyFired = true;
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        safety.start(kWait);
        F().About1Click();
        // Counts as closed by keys only when the safety timer never fired and the box was deleted
        // by the time About1Click returned.
        run.ClosedByKeys = !safetyFired && box.isNull();
        run.Freed = box.isNull();
        return run;
    }
    static void Key(TfrmAbout &box, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to the widget with focus, as real typing would, so the default button and the
        // hidden-word filter see them as from a keyboard. The box itself gets them when nothing
        // has focus.
        QWidget *target = box.focusWidget() ? box.focusWidget() : &box;
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

private Q_SLOTS:
    // Each check opens its own main window, and it is closed after each one, pass or fail.
    void cleanup() { CloseWindow(); }

    void f1OpensHelpWithContentsAndIndex() {
        Open();
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        Memo().setFocus();
        // F1 is pressed in the editor rather than called, so the key binding itself is exercised.
        QTest::keyClick(&Memo(), Qt::Key_F1);
        THelpWindow *help = HelpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->parentWidget(), m_form.get());
        QVERIFY(m_dir->Errors.isEmpty());
        QHelpContentModel *contents = help->Engine()->contentModel();
        // Contents and index are built in the background; each wait ends once building stops and
        // rows exist.
        QVERIFY(QTest::qWaitFor(
            [&] { return !contents->isCreatingContents() && contents->rowCount() > 0; }, kWait));
        QHelpIndexModel *index = help->Engine()->indexModel();
        QVERIFY(QTest::qWaitFor([&] { return !index->isCreatingIndex() && index->rowCount() > 0; },
                                kWait));
        QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("Welcome to Lectavo")));
        // Three tabs; the checks below use 1 for the index and 2 for the search page.
        QCOMPARE(help->Tabs()->count(), 3);

        // Looking a command up in the index opens its page.
        QTest::keyClicks(help->IndexFilter(), QStringLiteral("Repeat Find"));
        // Return in the filter opens the page of the matching keyword.
        QTest::keyClick(help->IndexFilter(), Qt::Key_Return);
        QCOMPARE(help->Browser()->source().fileName(), QStringLiteral("editing.html"));
        QVERIFY(help->Browser()->toPlainText().contains(
            QStringLiteral("Looks for the same text again")));

        // F1 again brings the same window back rather than opening a second one.
        help->hide();
        // The window is hidden, not closed, so the same object should come back. HelpWindow()
        // returns it only while exactly one exists.
        Memo().activateWindow();
        // Content1Click reaches the same window as F1.
        F().Content1Click();
        QCOMPARE(HelpWindow(), help);
        QVERIFY(help->isVisible());
    }

    // A screen reader meets the help as a window with its title, not as a part of another.
    void helpWindowIsAWindow() {
        Open();
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        F().Content1Click();
        THelpWindow *help = HelpWindow();
        QVERIFY(help);
        QVERIFY(help->isWindow());
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(help);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Window);
        // The accessible name matches the title.
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Lectavo Help"));
        QCOMPARE(help->windowTitle(), QStringLiteral("Lectavo Help"));
    }

    // A single click on a topic of the contents shows its page.
    void singleClickOnATopicShowsIt() {
        Open();
        F().Content1Click();
        THelpWindow *help = HelpWindow();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QHelpContentModel *model = help->Engine()->contentModel();
        QVERIFY(QTest::qWaitFor(
            [&] { return !model->isCreatingContents() && model->rowCount() > 0; }, kWait));
        QHelpContentWidget *contents = help->Engine()->contentWidget();
        const QModelIndex manual = model->index(0, 0);
        QModelIndex voices;
        // The top entry expands without any action here; waiting for it makes its topic rows
        // visible so they have a rectangle to click.
        QTRY_VERIFY_WITH_TIMEOUT(contents->isExpanded(manual), kWait);
        // Finds the row by its display text among the manual's children; if the text occurs twice,
        // the last match wins.
        for (int row = 0; row < model->rowCount(manual); ++row)
            if (model->data(model->index(row, 0, manual), Qt::DisplayRole).toString() ==
                QLatin1String("Voices and faces"))
                voices = model->index(row, 0, manual);
        QVERIFY(voices.isValid());
        // The first page shows before the click, so a change to voices.html can only come from the
        // click.
        QCOMPARE(help->Browser()->source().fileName(), QStringLiteral("index.html"));
        const QRect rect = contents->visualRect(voices);
        QVERIFY(!rect.isEmpty());
        // One press and release at the row's centre, not a double-click.
        QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(help->Browser()->source().fileName(), QStringLiteral("voices.html"));
    }

    // Esc and Ctrl+W close the help window wherever the focus is in it.
    void keysCloseTheHelp_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Esc in the contents") << QKeyCombination(Qt::Key_Escape) << "contents";
        QTest::newRow("Esc in the page") << QKeyCombination(Qt::Key_Escape) << "page";
        QTest::newRow("Ctrl+W in the contents")
            << QKeyCombination(Qt::ControlModifier, Qt::Key_W) << "contents";
        QTest::newRow("Ctrl+W in the index filter")
            << QKeyCombination(Qt::ControlModifier, Qt::Key_W) << "index";
    }
    void keysCloseTheHelp() {
        QFETCH(QKeyCombination, keys);
        QFETCH(QString, focus);
        Open();
        F().Content1Click();
        // A QPointer, since closing may delete the window; the wait passes whether it is deleted
        // or only hidden.
        QPointer<THelpWindow> help = HelpWindow();
        QVERIFY(help);
        // The window is made active first, so the keys land in the help window rather than the
        // main one.
        QVERIFY(QTest::qWaitForWindowActive(help));
        QWidget *target = help->Browser();
        if (focus == QLatin1String("contents")) {
            target = help->Engine()->contentWidget();
        } else if (focus == QLatin1String("index")) {
            // Tab 1 is the index; its filter takes focus only while that tab shows.
            help->Tabs()->setCurrentIndex(1);
            target = help->IndexFilter();
        }
        target->setFocus();
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
        QTRY_VERIFY_WITH_TIMEOUT(!help || !help->isVisible(), kWait);
    }

    // The help window opens on the owner's screen, not at its top-left corner, and comes back in
    // the size and place the user gave it.
    void helpWindowIsPlacedAndRemembered() {
        Open();
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        F().Content1Click();
        QPointer<THelpWindow> help = HelpWindow();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // The free area of the main window's screen, without panels or docks.
        const QRect area = F().screen()->availableGeometry();
        const QRect first = help->frameGeometry();
        QVERIFY2(area.contains(first), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                      .arg(first.x())
                                                      .arg(first.y())
                                                      .arg(first.width())
                                                      .arg(first.height())));
        // The first place equals what HelpWindowPlace gives for the main window's frame, this area
        // and the window's size.
        QCOMPARE(first, HelpWindowPlace(F().frameGeometry(), area, first.size()));
        // Not at the area's top-left corner, where an unplaced window would land.
        QVERIFY(first.topLeft() != area.topLeft());
        // The user moves it and makes it smaller; closed and opened again, it comes back so.
        const QPoint movedTo = help->pos() + QPoint(10, 20);
        const QSize smaller = help->size() - QSize(100, 60);
        help->resize(smaller);
        help->move(movedTo);
        // The window system may apply a move later, so the wait lasts until the position reads
        // back.
        QTRY_COMPARE_WITH_TIMEOUT(help->pos(), movedTo, kWait);
        help->close();
        // Closing deletes the window, which nulls the QPointer. The reopened window is a new
        // object that takes the last one's position and size.
        QTRY_VERIFY_WITH_TIMEOUT(!help, kWait);
        F().Content1Click();
        help = HelpWindow();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QCOMPARE(help->pos(), movedTo);
        QCOMPARE(help->size(), smaller);
    }

    // Every button of the search page has a name and a description of its own.
    void searchButtonsAreNamed() {
        Open();
        F().Content1Click();
        THelpWindow *help = HelpWindow();
        QVERIFY(help);
        // Tab 2 is the search page; every button under it is checked, including those Qt Help
        // makes.
        help->Tabs()->setCurrentIndex(2);
        QWidget *page = help->Tabs()->currentWidget();
        const QList<QAbstractButton *> buttons = page->findChildren<QAbstractButton *>();
        QVERIFY(!buttons.isEmpty());
        QStringList names;
        for (QAbstractButton *button : buttons) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button);
            QVERIFY(a);
            const QString name = a->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(button->objectName() + u' ' +
                                                 QLatin1String(button->metaObject()->className())));
            QVERIFY2(!a->text(QAccessible::Description).isEmpty(), qPrintable(name));
            // Names must also differ from one another, so no two buttons sound the same.
            QVERIFY2(!names.contains(name), qPrintable(name));
            names << name;
        }
    }

    void everyMenuCommandIsInTheIndex() {
        Open();
        F().Content1Click();
        THelpWindow *help = HelpWindow();
        QVERIFY(help);
        QHelpIndexModel *index = help->Engine()->indexModel();
        QVERIFY(QTest::qWaitFor([&] { return !index->isCreatingIndex() && index->rowCount() > 0; },
                                kWait));
        QSet<QString> keywords;
        for (int row = 0; row < index->rowCount(); ++row)
            keywords << LookupWord(index->data(index->index(row, 0)).toString()).toLower();
        QStringList commands;
        for (QAction *top : F().menuBar()->actions())
            if (top->menu()) {
                // Each top-level menu is looked up as its caption plus " menu": "&File" becomes
                // "File menu".
                commands << LookupWord(top->text()) + QStringLiteral(" menu");
                CollectCommands(top->menu(), commands);
            }
        // The context menus, which the menu bar does not reach, are checked too.
        for (QMenu *menu : {F().PopupMenu1, F().mnuPastePlayOptions, F().mnuTaskBarPopup})
            CollectCommands(menu, commands);
        QVERIFY(commands.size() > 50);
        QStringList missing;
        // std::as_const keeps the range loop from detaching the list.
        for (const QString &c : std::as_const(commands))
            if (!keywords.contains(c.toLower()))
                missing << c;
        // All missing commands are reported at once, separated by " | ".
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(" | "))));
    }

    void missingHelpIsReported() {
        Open();
        // Without the collection file the help cannot open: no window appears, and one error names
        // the file.
        QVERIFY(QFile::remove(m_dir->File(QStringLiteral("Help/lvplus.qhc"))));
        F().Content1Click();
        QVERIFY(!HelpWindow());
        QCOMPARE(m_dir->Errors.size(), 1);
        QVERIFY(m_dir->Errors[0].contains(QStringLiteral("lvplus.qhc")));
    }

    void sampleLoadsAndReadsFromItsFirstSentence_data() {
        QTest::addColumn<int>("tag");
        // One row per sample tag from 0 to kSampleCount - 1, named by its file.
        for (int tag = 0; tag < kSampleCount; ++tag)
            QTest::newRow(qPrintable(SampleFileName(tag))) << tag;
    }
    void sampleLoadsAndReadsFromItsFirstSentence() {
        QFETCH(int, tag);
        Open(QStringLiteral("My own unsaved words."));
        // Unsaved text with a file name and caption, to be replaced. Afterwards there is no file
        // name, the title is the program's own, and nothing is marked modified.
        Memo().SetModified(true);
        F().FDocumentFile = m_dir->File(QStringLiteral("MyReadings/mine.txt"));
        F().SetDocumentCaption(F().FDocumentFile);
        QVERIFY(F().windowTitle() != TApplication::Title());
        QAction *item = F().SampleItems.at(tag);
        QCOMPARE(item->data().toInt(), tag);
        item->trigger();

        const QString sample = SampleText(tag);
        QVERIFY(!sample.isEmpty());
        QCOMPARE(Memo().Lines().Text(), sample);
        QVERIFY(F().FDocumentFile.isEmpty());
        QCOMPARE(F().windowTitle(), TApplication::Title());
        QVERIFY(!Memo().Modified());
        QVERIFY(F().FReading);
        QVERIFY(F().sbtnVCRPlay->Down());
        const QString spoken = Current().trimmed();
        QVERIFY(!spoken.isEmpty());
        // Reading starts at the sample's first sentence: the text being spoken is the start of the
        // sample.
        QVERIFY2(sample.startsWith(spoken), qPrintable(spoken));
        // Exactly one text has gone to the engine.
        QCOMPARE(Engine().Texts().size(), 1);
        QVERIFY(m_dir->Errors.isEmpty());
        // Each sample fits in one document: a paragraph break counts two positions.
        QVERIFY(Memo().CharCount() < 16384);
    }

    void sampleDuringReadingStopsItFirst() {
        Open(QStringLiteral("First sentence here. Second sentence here."));
        // A click on Play reads the first sentence and leaves the reading running.
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QCOMPARE(Current(), QStringLiteral("First sentence here."));
        F().SampleItems.at(5)->trigger();
        // The old reading ended where it was; the new one starts at the sample's beginning.
        const QStringList texts = Engine().Texts();
        // Two texts: the sentence that was being read, then the sample's first.
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], QStringLiteral("First sentence here."));
        QVERIFY(SampleText(5).startsWith(texts[1].trimmed()));
        QVERIFY(F().FReading);
        QCOMPARE(Memo().Lines().Text(), SampleText(5));
        QVERIFY(!Memo().Lines().Text().contains(QStringLiteral("Second sentence")));
    }

    void missingSampleKeepsTheText_data() {
        QTest::addColumn<bool>("reading");
        QTest::newRow("idle") << false;
        QTest::newRow("while reading") << true;
    }
    void missingSampleKeepsTheText() {
        QFETCH(bool, reading);
        Open(QStringLiteral("Keep me. Please."));
        Memo().SetModified(true);
        F().FDocumentFile = QStringLiteral("/somewhere/keep.txt");
        // With this file gone, item 5's load fails and reports one error.
        QVERIFY(QFile::remove(m_dir->File(QStringLiteral("Help/lvQuiz.txt"))));
        if (reading) {
            QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
            QCOMPARE(Current(), QStringLiteral("Keep me."));
        }
        F().SampleItems.at(5)->trigger();
        QCOMPARE(m_dir->Errors.size(), 1);
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("Keep me. Please."));
        QVERIFY(Memo().Modified());
        QCOMPARE(F().FDocumentFile, QStringLiteral("/somewhere/keep.txt"));
        QVERIFY(!F().FReading); // a reading that ran was stopped before the load failed
        // When reading, the one text is the sentence spoken before the sample was asked for; when
        // idle, nothing is spoken.
        QCOMPARE(Engine().Texts().size(), reading ? 1 : 0);
    }

    void itemWithoutSampleDoesNothing() {
        Open(QStringLiteral("Unchanged."));
        QAction stray(QStringLiteral("stray"));
        // kSampleCount is one past the last tag, so no sample belongs to it.
        stray.setData(kSampleCount);
        F().mnuSamplesClick(&stray);
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("Unchanged."));
        QVERIFY(!F().FReading);
        QVERIFY(m_dir->Errors.isEmpty());
    }

    void aboutShowsTitleAndVersionAndClosesWithKeys_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        // Enter is the keypad key and Return the main one; both press the default OK button, and
        // Escape rejects.
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void aboutShowsTitleAndVersionAndClosesWithKeys() {
        QFETCH(int, key);
        Open();
        const AboutRun run = RunAbout([key](TfrmAbout &box) { Key(box, key); });
        // The caption and version come from the program title, as the next check shows with a
        // title of its own.
        QCOMPARE(run.Caption, QStringLiteral("About -Lectavo 2002"));
        QCOMPARE(run.Version, QStringLiteral("Lectavo 2002 v1.10.06"));
        QVERIFY(run.ClosedByKeys);
        QVERIFY(run.Freed);
    }

    void aboutUsesTheProgramTitle() {
        // No Open(): the About box needs no help files, only the ini that sets the title.
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->Write(QStringLiteral("lvPlus.ini"),
                     QStringLiteral("[Program]\nProgramTitle=My Reader\n"));
        m_form = m_dir->Start();
        const AboutRun run = RunAbout([](TfrmAbout &box) { Key(box, Qt::Key_Escape); });
        QCOMPARE(run.Caption, QStringLiteral("About -My Reader"));
        QCOMPARE(run.Version, QStringLiteral("My Reader v1.10.06"));
    }

    void hiddenWordWithAltShowsCredits_data() {
        // Upper-case letters are typed with Alt held, lower-case ones without.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("credits");
        const QString word = TfrmAbout::HiddenWord();
        // Each typed character is one key: upper case with Alt, lower case without. The word has
        // four letters.
        QTest::newRow("the word with Alt") << word << true;
        // The filter keeps only the last four letters typed with Alt, so X and Y followed by the
        // word still end in a match.
        QTest::newRow("after other letters") << QStringLiteral("XY") + word << true;
        QTest::newRow("without Alt") << word.toLower() << false;
        // The third letter, typed without Alt, clears what was typed; only the last letter follows
        // it, so there is no match.
        QTest::newRow("one letter without Alt")
            << word.left(2) + word.mid(2, 1).toLower() + word.mid(3) << false;
        QTest::newRow("a letter in between")
            << word.left(2) + QStringLiteral("Q") + word.mid(2) << false;
        // Three letters of four never complete the word.
        QTest::newRow("first three letters") << word.left(3) << false;
    }
    void hiddenWordWithAltShowsCredits() {
        QFETCH(QString, typed);
        QFETCH(bool, credits);
        Open();
        bool shownBeforeKeys = true;
        const AboutRun run = RunAbout([&](TfrmAbout &box) {
            // The credits must be hidden before any key, so credits shown afterwards come from the
            // keys.
            shownBeforeKeys = box.memCredits->isVisibleTo(&box);
            for (QChar c : typed)
                Key(box, Qt::Key_A + (c.toUpper().unicode() - u'A'),
                    c.isUpper() ? Qt::AltModifier : Qt::NoModifier);
            // Escape is posted rather than sent, so RunAbout records which panel shows before the
            // box closes.
            QTimer::singleShot(0, &box, [&box] { Key(box, Qt::Key_Escape); });
        });
        QVERIFY(!shownBeforeKeys);
        QCOMPARE(run.CreditsShown, credits);
        QCOMPARE(run.NoticeShown, !credits);
        QVERIFY(run.ClosedByKeys);
    }

    // Names as a screen reader gets them, through the accessibility interface.
    void aboutControlsHaveDistinctNames() {
        Open();
        QStringList names;
        QStringList unnamed;
        RunAbout([&](TfrmAbout &box) {
            // Only the box's direct children: the controls the constructor places, the hidden
            // credits included. The hidden-word watcher is no widget.
            for (QWidget *w : box.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
                const QString name = a ? a->text(QAccessible::Name) : QString();
                if (name.isEmpty() || w->accessibleDescription().isEmpty())
                    unnamed << w->objectName();
                names << name;
            }
            Key(box, Qt::Key_Escape);
        });
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
        // At least seven: the logo, two dividers, the version line, the notice, the credits and
        // OK.
        QVERIFY(names.size() >= 7);
        // No two names alike.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    // A screen reader reads the version line itself, not a name in its place; no label of the
    // box has a name other than the text it shows.
    void aboutVersionIsRead() {
        Open();
        QString versionName;
        QStringList hidden;
        RunAbout([&](TfrmAbout &box) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box.lblVersion);
            versionName = a ? a->text(QAccessible::Name) : QString();
            for (QLabel *label : box.findChildren<QLabel *>()) {
                if (label->text().isEmpty())
                    continue; // a picture, named for what it shows
                QAccessibleInterface *l = QAccessible::queryAccessibleInterface(label);
                // A label with text must be named by exactly that text; a name of its own would be
                // read in its place.
                if (!l || l->text(QAccessible::Name) != label->text())
                    hidden << label->objectName();
            }
            Key(box, Qt::Key_Escape);
        });
        // The version line's accessible name is its text, the program title and version.
        QCOMPARE(versionName, QStringLiteral("Lectavo 2002 v1.10.06"));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u' ')));
    }
};

LECTAVO_APP_TEST_MAIN(TestHelpMenu)
#include "test_helpmenu.moc"
