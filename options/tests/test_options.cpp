// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog through the real main window with the scripted engine: the voice page's
// try-out, Save, Reset and rename; the Startup page with the user's autostart entry and the home
// text; the Appearance page with the low-vision scheme; and what every way of closing applies.

#include "testsupport/AppFixture.h"
#include "testsupport/ModalAnswers.h"

#include "help/HelpCore.h"
#include "help/HelpWindow.h"

#include "app/SettingsFile.h"
#include "components/speech/ui/LexiconDialog.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TSpeedButton.h"
#include "display/DisplayRules.h"
#include "options/OptionsAppearancePage.h"
#include "options/OptionsRules.h"
#include "options/OptionsStartupPage.h"
#include "options/OptionsVoicePage.h"
#include "options/frmOptionsU.h"
#include "reading/LVUXLang.h"
#include "reading/pmUSentences.h"
#include "testsupport/TestFiles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// One language of two voices, each with its own speeds and pitches.
const char *const kTwoVoices = "[Pair]\nExclude=<>\nNoVoices=2\n"
                               "SAPIName1=en-us\nScreenName1=Ann\nDefSpeed1=170\n"
                               "MinSpeed1=100\nMaxSpeed1=300\nCurrentSpeed1=200\nDefPitch1=40\n"
                               "MinPitch1=0\nMaxPitch1=100\nCurrentPitch1=60\n"
                               "SAPIName2=en-us+f3\nScreenName2=Bea\nDefSpeed2=150\n"
                               "MinSpeed2=90\nMaxSpeed2=280\nCurrentSpeed2=220\nDefPitch2=30\n"
                               "MinPitch2=0\nMaxPitch2=90\nCurrentPitch2=70\n";

} // namespace

// Each slot starts the real main window from a fresh program folder, works the options dialog the
// way a user would, and checks what reaches the window, the scripted engine and the files written
// at exit. init and cleanup give every slot its own configuration folder. m_dir and m_form come
// from WindowTest, and the slots' data tables pick the cases.
class TestOptions : public WindowTest {
    Q_OBJECT
private:
    // The temporary folder that XDG_CONFIG_HOME points at during one slot; the autostart entry is
    // written and read under it. It is made anew in init and dropped in cleanup.
    std::unique_ptr<QTemporaryDir> m_config;

    // With twoVoices, the two-voice catalogue is written into the program folder before Start, so
    // the window loads it as its language at start-up. Without it, the folder's own catalogue is
    // used.
    void Open(bool twoVoices = false) {
        m_dir = std::make_unique<ProgramFolder>();
        // Turned off before Start.
        m_dir->AutoSpeak = false;
        if (twoVoices)
            m_dir->Write(QStringLiteral("Language/lvplusLanguage.ini"),
                         QString::fromLatin1(kTwoVoices));
        // Start runs the program from the folder and hands back the window; every accessor below
        // reaches the dialog through it.
        m_form = m_dir->Start();
        // A window without a loaded language would make every later voice and exclude check
        // meaningless, so the slot stops here.
        QVERIFY(F().FLanguage);
    }
    // D reaches the dialog through the window's OptionsDialog(); V, S and A are its three pages,
    // held by the dialog's fields.
    TfrmOptions &D() { return *F().OptionsDialog(); }
    TOptionsVoicePage &V() { return *D().tabVoiceSettings; }
    TOptionsStartupPage &S() { return *D().tabStartUp; }
    TOptionsAppearancePage &A() { return *D().tabAppearance; }
    // Shows the dialog (not modally, so the test goes on) on the given page.
    void Show(QWidget *page = nullptr) {
        // Every showing begins on the Voice page, and only then moves to the page asked for. A
        // call without a page therefore never shows Startup or Appearance, which is what the "not
        // visited" and "never shown" cases rely on.
        D().pagControlOptions->setCurrentIndex(0);
        D().show();
        if (page)
            D().pagControlOptions->setCurrentWidget(page);
    }
    // The entry's path under this slot's configuration folder; WriteEntry plants it and Entry
    // reads it back.
    QString AutostartPath() const {
        return m_config->filePath(QStringLiteral("autostart/") + QLatin1String(kAutostartFileName));
    }
    void WriteEntry(const QString &text) {
        // The autostart folder may not exist yet in a fresh configuration folder; mkpath makes it,
        // or leaves an existing one as it is.
        QVERIFY(QDir(m_config->path()).mkpath(QStringLiteral("autostart")));
        QVERIFY(WriteTextFile(AutostartPath(), text));
    }
    QString Entry() const {
        QString text;
        return ReadTextFile(AutostartPath(), text) ? text : QStringLiteral("<none>");
    }
    // The main window's engine speaks the test text (the scripted engine holds it).
    void WaitForTestText() {
        // The try-out may start after the triggering call returns, so this polls for up to kWait
        // until the engine's current text equals the dialog's test text.
        QTRY_COMPARE_WITH_TIMEOUT(m_dir->Engine->CurrentText(), V().memOptionsTest->toPlainText(),
                                  kWait);
    }

private Q_SLOTS:
    void init() {
        // Every slot gets an empty configuration folder, so an autostart entry left by one case
        // cannot tick the box in the next.
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    }
    void cleanup() {
        // The window is closed while XDG_CONFIG_HOME still names the folder, so anything written
        // at exit still lands in the temporary folder. Only then are the variable and the folder
        // dropped.
        CloseWindow();
        qunsetenv("XDG_CONFIG_HOME");
        m_config.reset();
    }

    // "Ask to save changes before closing" shows Files/PromptSave and sets it at the close; the
    // setting is written at exit, and the close question then follows it.
    void promptSaveBox_data() {
        // stored is the value the window holds before the dialog opens; ticked is the state the
        // box is left in at the close.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("off, ticked") << false << true;
        QTest::newRow("on, unticked") << true << false;
        // Neither row starts and ends unticked; "on, left" changes nothing, so the value read at
        // exit must still be 1.
        QTest::newRow("on, left") << true << true;
    }
    void promptSaveBox() {
        QFETCH(bool, stored);
        QFETCH(bool, ticked);
        Open();
        // Set straight on the window before the first showing, so the box has to read it from
        // there.
        F().FPromptSave = stored;
        Show(&S());
        QCOMPARE(S().cbPromptSave->isChecked(), stored);
        QCOMPARE(S().cbPromptSave->text(), QStringLiteral("Ask to save changes before closing"));
        QVERIFY(!S().cbPromptSave->accessibleName().isEmpty());
        QVERIFY(!S().cbPromptSave->accessibleDescription().isEmpty());
        // A click only when the box differs from the wanted state, so the "left" row goes through
        // the close with no click at all.
        if (S().cbPromptSave->isChecked() != ticked)
            S().cbPromptSave->click();
        // close() here and not the Ok button, so the value must reach the window through the close
        // path alone.
        D().close();
        QCOMPARE(F().FPromptSave, ticked);
        // Destroying the window is the exit the comment above speaks of; the settings file is read
        // only after it.
        m_form.reset();
        QCOMPARE(IniValue(m_dir->Read(QStringLiteral("lvPlus.ini")), QStringLiteral("PromptSave")),
                 ticked ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void dialogIsMadeOnceAndShownModallyFromTheToolsMenu() {
        Open();
        // Before the menu is used the window holds no dialog.
        QVERIFY(!F().frmOptions);
        QList<TfrmOptions *> seen;
        for (int i = 0; i < 2; ++i) {
            // Queued before trigger and run inside the modal loop that trigger enters. It records
            // the active modal widget and clicks Ok, and with that click trigger returns. A dialog
            // shown without a modal loop would leave nullptr in seen.
            QTimer::singleShot(0, this, [&] {
                auto *d = qobject_cast<TfrmOptions *>(QApplication::activeModalWidget());
                seen << d;
                if (d)
                    d->btnOptionsOK->click();
            });
            F().Options1->trigger();
        }
        // Two triggers, two records; equal pointers prove the second trigger reused the dialog
        // made by the first.
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen[0]);
        QCOMPARE(seen[0], seen[1]);
        QCOMPARE(seen[0]->windowTitle(), QStringLiteral("Options - ") + TApplication::Title());
        // The leading space of the first tab's caption is part of the expected text.
        QCOMPARE(D().pagControlOptions->tabText(0), QStringLiteral(" Voice Settings"));
        QCOMPARE(D().pagControlOptions->tabText(1), QStringLiteral("Startup"));
        QCOMPARE(D().pagControlOptions->tabText(2), QStringLiteral("Appearance"));
        // isVisibleTo is checked against the dialog, so it holds even though the dialog is closed
        // by now: these controls would stay hidden whenever the dialog shows.
        QVERIFY(!V().grpOptionsVoiceSettings->isVisibleTo(&D()));
        QVERIFY(!A().cbFSTop->isVisibleTo(&D()));
        QVERIFY(!A().clrEmail->isVisibleTo(&D()));
    }

    // Every control the user can reach has a name and a description of its own.
    void everyVisibleControlIsNamed() {
        Open();
        // Each page in turn is shown, checked and closed again.
        for (QWidget *page : {static_cast<QWidget *>(&V()), static_cast<QWidget *>(&S()),
                              static_cast<QWidget *>(&A())}) {
            Show(page);
            QStringList names;
            for (QWidget *w : D().findChildren<QWidget *>()) {
                // Only controls a user can reach count: visible, enabled and able to take focus.
                if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
                    continue;
                // The tab widget's own direct children (its tab bar and page stack) and any tab
                // bar are skipped; they are not controls of a page.
                if (qobject_cast<QTabWidget *>(w->parentWidget()) || w->inherits("QTabBar"))
                    continue;
                // A control without an accessible name is named by its text property with the
                // shortcut marks stripped, so "&Help" counts as "Help".
                const QString name = w->accessibleName().isEmpty()
                                         ? w->property("text").toString().remove(u'&')
                                         : w->accessibleName();
                QVERIFY2(!name.isEmpty(), qPrintable(w->objectName() + u' ' +
                                                     QLatin1String(w->metaObject()->className())));
                // Names must be unique within a page, not only present.
                QVERIFY2(!names.contains(name), qPrintable(name));
                names << name;
                // Ok and Help are the only controls excused from having a description.
                if (w != D().btnOptionsOK && w != D().btnHelp)
                    QVERIFY2(!w->accessibleDescription().isEmpty(), qPrintable(name));
            }
            D().close();
        }
    }

    // The buttons that choose the font, the low-vision colours and a voice's name and face are
    // drawn as buttons of the desktop's style, with a frame a flat label does not have, and keep
    // their names.
    void buttonsLookLikeButtons_data() {
        // which is the object name looked up in the dialog; name is the accessible name the button
        // must carry.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("name");
        QTest::newRow("Change font...") << "btnFullFont"
                                        << "Change font";
        QTest::newRow("Set to Low Vision colors") << "btnLowVision"
                                                  << "Set to Low Vision colors";
        // The voice buttons exist only with the two-voice catalogue, so the slot opens with it for
        // every row.
        QTest::newRow("first voice's name") << "btnMary"
                                            << "Name and face of voice 1, Ann";
        QTest::newRow("second voice's name") << "btnMike"
                                             << "Name and face of voice 2, Bea";
    }
    void buttonsLookLikeButtons() {
        QFETCH(QString, which);
        QFETCH(QString, name);
        Open(true);
        auto *button = D().findChild<QPushButton *>(which);
        QVERIFY(button);
        // The dialog is shown on the widget that directly holds the button.
        Show(button->parentWidget());
        QVERIFY(button->isVisible());
        QVERIFY(!button->isFlat());
        QCOMPARE(button->accessibleName(), name);
        QVERIFY(!button->accessibleDescription().isEmpty());
        // The frame: the button's outer pixels are not all the colour behind it.
        const QImage image = button->grab().toImage();
        const QRgb behind = button->parentWidget()->palette().color(QPalette::Window).rgb();
        int framed = 0;
        // Two columns at each side give 4 × height sampled pixels. More than height of them must
        // differ, that is more than a quarter. With height 30, 120 pixels are sampled and at least
        // 31 must differ.
        for (int y = 0; y < image.height(); ++y)
            for (int x : {0, 1, image.width() - 2, image.width() - 1})
                framed += image.pixel(x, y) != behind ? 1 : 0;
        QVERIFY2(framed > image.height(), qPrintable(QString::number(framed)));
    }

    // A label's text is what a screen reader reads: no page has a label whose accessible name
    // differs from the text it shows.
    void labelsAreReadAsShown_data() {
        // The indices are the tab order the menu test checks: 0 Voice Settings, 1 Startup, 2
        // Appearance.
        QTest::addColumn<int>("page");
        QTest::newRow("Voice Settings") << 0;
        QTest::newRow("Startup") << 1;
        QTest::newRow("Appearance") << 2;
    }
    void labelsAreReadAsShown() {
        QFETCH(int, page);
        Open(true);
        // A path is put on the window first, so the Startup page has a home file to show and 321
        // has a value to compare.
        F().FHomeFile = QStringLiteral("/home/ann/essay.txt");
        Show(D().pagControlOptions->widget(page));
        QWidget *shown = D().pagControlOptions->widget(page);
        int labels = 0;
        for (QLabel *label : shown->findChildren<QLabel *>()) {
            // A label with no text holds a picture and is named for it, so it is left out of the
            // comparison.
            if (label->text().isEmpty())
                continue; // a picture, named for what it shows
            ++labels;
            QString plain = label->text();
            // Strips shortcut marks as Qt shows them: "&&" is a literal ampersand and any other
            // "&" disappears. The pair is parked as \x01 while single marks are removed, then put
            // back as one "&". "Save && &Load" becomes "Save & Load".
            plain.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&');
            plain.replace(QStringLiteral("\x01"), QStringLiteral("&"));
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), plain);
        }
        // A page with no text labels would pass the loop without checking anything.
        QVERIFY(labels > 0);
        // The home file is a field of its own name, read with the path as its value.
        if (page == 1) {
            // lblHomeFile is read as a field: "Home file" as its name and the path from 300 as its
            // value, not the path as its name.
            QAccessibleInterface *file = QAccessible::queryAccessibleInterface(S().lblHomeFile);
            QVERIFY(file);
            QCOMPARE(file->text(QAccessible::Name), QStringLiteral("Home file"));
            QCOMPARE(file->text(QAccessible::Value), F().FHomeFile);
        }
    }

    // The Help button opens the help in a window of the dialog, or says why it cannot.
    void helpButton_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("help installed") << true;
        QTest::newRow("help missing") << false;
    }
    void helpButton() {
        QFETCH(bool, installed);
        Open();
        if (installed) {
            // In the installed case the help collection files built with the program are copied
            // into the folder HelpFolder gives for this program folder. The missing case leaves
            // that folder absent.
            QVERIFY(QDir().mkpath(HelpFolder(F().FProgramDir)));
            for (const char *name : {"lvplus.qhc", "lvplus.qch"})
                QVERIFY(
                    QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/Help/") + QLatin1String(name),
                                HelpFolder(F().FProgramDir) + QLatin1String(name)));
        }
        Show();
        D().btnHelp->click();
        // Only direct children of the dialog count, so the help window must belong to the dialog
        // itself.
        const auto windows = D().findChildren<THelpWindow *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(windows.size(), installed ? 1 : 0);
        // The help opens on the page about the options.
        if (installed)
            QCOMPARE(windows[0]->Browser()->source().fileName(), QStringLiteral("options.html"));
        // A missing help gives exactly one error message and no window; an installed one gives
        // none.
        QCOMPARE(m_dir->Errors.size(), installed ? 0 : 1);
        // In both cases the dialog stays open after Help.
        QVERIFY(D().isVisible());
    }

    // Each row is one way the Startup and Appearance pages must behave.
    void startupAndAppearance_data() {
        // Each row's name is its scenario; startupAndAppearance picks its branch by comparing that
        // string.
        QTest::addColumn<QString>("scenario");
        for (const char *s :
             {"autostart entry present ticks the box without writing",
              "hidden autostart entry leaves the box unticked",
              "unticking removes the entry at once, even closed with the close box",
              "ticking writes an entry that starts this program",
              "ticked from outside the page, as a screen reader's toggle does, writes the entry",
              "unticked from outside the page removes the entry",
              "the accessible toggle action writes the entry",
              "the box speaks of logging in",
              "a failed write says so and the box stays ticked",
              "browsing fills the path but does not select the file kind",
              "an edited home text is written even when another kind is selected",
              "an unedited home text is not written",
              "closing without visiting Startup changes no start-up setting",
              "the low-vision scheme reaches the editor at close, links untouched",
              "appearance is re-applied after the page was once shown",
              "appearance never shown leaves the editor alone",
              "minimize to the tray",
              "a custom colour reaches the preview and the editor at close",
              "a cancelled custom colour keeps the colour",
              "a chosen font reaches the editor at close"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void startupAndAppearance() {
        QFETCH(QString, scenario);
        Open();
        // Matches the row's name exactly, so a branch whose text differs from its row ends in
        // QFAIL.
        const auto is = [&](const char *s) { return scenario == QLatin1String(s); };
        // An entry text for a program at another path; it is planted as if a user had written it
        // and compared byte for byte after the close.
        const QString entry = AutostartEntryText(QStringLiteral("/some/where/lectavo"));
        if (is("autostart entry present ticks the box without writing")) {
            WriteEntry(entry);
            // The modification time taken before showing proves later that neither showing nor
            // closing rewrote the entry.
            const QDateTime before = QFileInfo(AutostartPath()).lastModified();
            Show(&S());
            QVERIFY(S().cbAutoRun->isChecked());
            D().close();
            QCOMPARE(Entry(), entry);
            QCOMPARE(QFileInfo(AutostartPath()).lastModified(), before);
        } else if (is("hidden autostart entry leaves the box unticked")) {
            // A Hidden=true line makes the same entry one that leaves the box unticked, and the
            // close leaves its text untouched.
            WriteEntry(entry + QStringLiteral("Hidden=true\n"));
            Show(&S());
            QVERIFY(!S().cbAutoRun->isChecked());
            D().close();
            QCOMPARE(Entry(), entry + QStringLiteral("Hidden=true\n"));
        } else if (is("unticking removes the entry at once, even closed with the close box")) {
            WriteEntry(entry);
            Show(&S());
            S().cbAutoRun->click();
            // The entry is gone right after the click, before any close.
            QCOMPARE(Entry(), QStringLiteral("<none>"));
            D().close();
            QCOMPARE(Entry(), QStringLiteral("<none>"));
        } else if (is("ticking writes an entry that starts this program")) {
            Show(&S());
            QVERIFY(!S().cbAutoRun->isChecked());
            S().cbAutoRun->click();
            const QString written = Entry();
            // The written entry must be one that counts as in force, and its Exec line must be
            // exactly this executable's path in the quoting DesktopExecArgument gives.
            QVERIFY2(AutostartEntryInForce(written), qPrintable(written));
            QVERIFY(written.contains(QStringLiteral("\nExec=") +
                                     DesktopExecArgument(QCoreApplication::applicationFilePath()) +
                                     u'\n'));
            QVERIFY(m_dir->Errors.isEmpty());
        } else if (is("ticked from outside the page, as a screen reader's toggle does, writes the "
                      "entry")) {
            Show(&S());
            QVERIFY(!S().cbAutoRun->isChecked());
            // setChecked, unlike click, changes the box without a user's click; the entry must be
            // written all the same.
            S().cbAutoRun->setChecked(true);
            QVERIFY2(AutostartEntryInForce(Entry()), qPrintable(Entry()));
            // Showing the page again reads the entry and writes nothing.
            const QDateTime before = QFileInfo(AutostartPath()).lastModified();
            D().close();
            Show(&S());
            QVERIFY(S().cbAutoRun->isChecked());
            QCOMPARE(QFileInfo(AutostartPath()).lastModified(), before);
        } else if (is("unticked from outside the page removes the entry")) {
            WriteEntry(entry);
            Show(&S());
            QVERIFY(S().cbAutoRun->isChecked());
            // As at 418, but unticking: the entry goes without a click.
            S().cbAutoRun->setChecked(false);
            QCOMPARE(Entry(), QStringLiteral("<none>"));
        } else if (is("the accessible toggle action writes the entry")) {
            Show(&S());
            QAccessibleInterface *box = QAccessible::queryAccessibleInterface(S().cbAutoRun);
            QVERIFY(box && box->actionInterface());
            const QStringList actions = box->actionInterface()->actionNames();
            QVERIFY2(actions.contains(QAccessibleActionInterface::toggleAction()),
                     qPrintable(actions.join(u',')));
            // Toggled through the accessibility action interface, as assistive software would; the
            // box's state is polled for up to kWait.
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QTRY_VERIFY_WITH_TIMEOUT(S().cbAutoRun->isChecked(), kWait);
            QVERIFY2(AutostartEntryInForce(Entry()), qPrintable(Entry()));
        } else if (is("the box speaks of logging in")) {
            Show(&S());
            const QString caption = QStringLiteral("Automatically run Lectavo when you log in");
            // Label9 carries the caption and the box's accessible name is that same text; the
            // description must not mention Windows.
            QCOMPARE(S().Label9->text(), caption);
            QAccessibleInterface *box = QAccessible::queryAccessibleInterface(S().cbAutoRun);
            QVERIFY(box);
            QCOMPARE(box->text(QAccessible::Name), caption);
            QVERIFY(!box->text(QAccessible::Description).contains(QStringLiteral("Windows")));
        } else if (is("a failed write says so and the box stays ticked")) {
            // A file where the folder should be: the entry cannot be written.
            QVERIFY(WriteTextFile(m_config->filePath(QStringLiteral("autostart")), "x"));
            Show(&S());
            S().cbAutoRun->click();
            // Exactly one error, mentioning "log in", and the box stays ticked as the user left
            // it.
            QCOMPARE(m_dir->Errors.size(), 1);
            QVERIFY(m_dir->Errors[0].contains(QStringLiteral("log in")));
            QVERIFY(S().cbAutoRun->isChecked());
        } else if (is("browsing fills the path but does not select the file kind")) {
            // The home kind starts as blank, and the browse must leave it so.
            F().FHomeKind = hkBlank;
            m_dir->Write(QStringLiteral("chosen.txt"), QStringLiteral("text"));
            Show(&S());
            // ModalAnswers answers the file dialog that Browse opens with chosen.txt, resolved
            // against the program folder; its Errors list stays empty when the dialog was answered
            // as scripted.
            ModalAnswers answers({QStringLiteral("file:chosen.txt")}, m_dir->Path());
            S().btnFileBrowse->click();
            QVERIFY(answers.Errors.isEmpty());
            QCOMPARE(S().lblHomeFile->text(), m_dir->File(QStringLiteral("chosen.txt")));
            QVERIFY(S().rbHomeBlank->isChecked());
            D().close();
            QCOMPARE(F().FHomeFile, m_dir->File(QStringLiteral("chosen.txt")));
            // The close stores the browsed path but keeps the blank kind.
            QCOMPARE(F().FHomeKind, int(hkBlank));
        } else if (is("an edited home text is written even when another kind is selected")) {
            F().FHomeKind = hkFile;
            Show(&S());
            // A no-break space, an emoji outside the BMP, a U+2028 line separator, an empty line
            // and no final newline. Each "\n" is written as CRLF and a final CRLF is added, while
            // U+2028 is written as it stands.
            const QString text = QStringLiteral("Zoë\u00A0😀\u2028x\nsecond\n\nlast");
            S().memoHomeText->setPlainText(text);
            D().close();
            QCOMPARE(m_dir->Read(QStringLiteral("MyReadings/HomeStart.txt")),
                     QStringLiteral("Zoë\u00A0😀\u2028x\r\nsecond\r\n\r\nlast\r\n"));
            // The home text was written although the kind stays hkFile.
            QCOMPARE(F().FHomeKind, int(hkFile));
        } else if (is("an unedited home text is not written")) {
            // Written with bare LF and no final newline; a rewrite would have added CRLFs, so
            // identical bytes after the close prove the page did not rewrite it.
            m_dir->Write(QStringLiteral("MyReadings/HomeStart.txt"), QStringLiteral("a\nb"));
            Show(&S());
            QCOMPARE(S().memoHomeText->toPlainText(), QStringLiteral("a\nb"));
            D().close();
            QCOMPARE(m_dir->Read(QStringLiteral("MyReadings/HomeStart.txt")),
                     QStringLiteral("a\nb"));
        } else if (is("closing without visiting Startup changes no start-up setting")) {
            // Seen once, then changed outside: a later showing without the page keeps them.
            Show(&S());
            D().close();
            F().FHomeKind = hkFile;
            F().FHomeFile = QStringLiteral("/x/y.txt");
            F().FStartupState = stCentered;
            F().FReadOnStartup = true;
            // Shown on the Voice page only, so Startup is not shown in this showing and the
            // window's values must survive its close.
            Show();
            D().close();
            QCOMPARE(F().FHomeKind, int(hkFile));
            QCOMPARE(F().FHomeFile, QStringLiteral("/x/y.txt"));
            QCOMPARE(F().FStartupState, int(stCentered));
            QCOMPARE(F().FReadOnStartup, true);
            // HomeStart.txt was never created, not even by the first showing.
            QVERIFY(!m_dir->Exists(QStringLiteral("MyReadings/HomeStart.txt")));
        } else if (is("the low-vision scheme reaches the editor at close, links untouched")) {
            // The link colours are kept to prove the scheme leaves them as they were.
            const int url = F().FDisplayScheme.UrlColor;
            const int email = F().FDisplayScheme.EmailColor;
            Show(&A());
            A().btnLowVision->click();
            // Nothing reaches the main window before the close.
            QVERIFY(F().FDisplayScheme.Background != 0);
            D().close();
            const TDisplayScheme &s = F().FDisplayScheme;
            QCOMPARE(s.Background, 0);
            QCOMPARE(s.TextFont.Name, QStringLiteral("Arial"));
            QCOMPARE(s.TextFont.Size, 36);
            // The main window's scheme and editor now carry the low-vision values: black
            // background, white Arial 36 text.
            QCOMPARE(s.TextFont.Color, 0xFFFFFF);
            QCOMPARE(s.SpokenWordColor, 0x0000FF);
            QCOMPARE(s.UrlColor, url);
            QCOMPARE(s.EmailColor, email);
            QCOMPARE(Memo().Color(), QColor(Qt::black));
            QCOMPARE(Memo().FontColor(), QColor(Qt::white));
            QCOMPARE(Memo().Font().pointSize(), 36);
            // The settings are written at exit, so the window is destroyed first. 16777215 and 255
            // are the decimal forms of 0xFFFFFF and 0x0000FF.
            m_form.reset();
            const QString ini = m_dir->Read(QStringLiteral("lvPlus.ini"));
            QCOMPARE(IniValue(ini, QStringLiteral("HomeSize")), QStringLiteral("36"));
            QCOMPARE(IniValue(ini, QStringLiteral("HomeFont")), QStringLiteral("Arial"));
            QCOMPARE(IniValue(ini, QStringLiteral("HomeText")), QStringLiteral("16777215"));
            QCOMPARE(IniValue(ini, QStringLiteral("HomeBackground")), QStringLiteral("0"));
            QCOMPARE(IniValue(ini, QStringLiteral("SpokenWord")), QStringLiteral("255"));
        } else if (is("appearance is re-applied after the page was once shown")) {
            // Shown once, FAppearanceShown stays set for the life of the dialog.
            Show(&A());
            D().close();
            const int size = Memo().Font().pointSize();
            // Changed through the main window's slider after the close, so the editor differs from
            // the dialog's scheme.
            F().SliderFontSize->SetValue(size + 8);
            QCOMPARE(Memo().Font().pointSize(), size + 8);
            Show();
            D().close();
            // The later close applies the Appearance page again, without that page being shown,
            // and undoes the slider change. A size of 12 goes to 20 with the slider and back to
            // 12.
            QCOMPARE(Memo().Font().pointSize(), size);
            QCOMPARE(F().FDisplayScheme.TextFont.Size, size);
        } else if (is("appearance never shown leaves the editor alone")) {
            const int size = Memo().Font().pointSize();
            // With Appearance never shown, the close applies nothing to the editor and the
            // slider's size stays.
            F().SliderFontSize->SetValue(size + 8);
            Show();
            D().close();
            QCOMPARE(Memo().Font().pointSize(), size + 8);
        } else if (is("minimize to the tray")) {
            QVERIFY(!F().FTrayIcon);
            Show(&A());
            // Picks the group's button with id 1; the window has a tray icon only after the close.
            A().MinTypeItems->button(1)->click();
            D().close();
            QVERIFY(F().FTrayIcon);
        } else if (is("a custom colour reaches the preview and the editor at close")) {
            Show(&A());
            TColorPickerButton *picker = A().clrFullBackColor;
            // AskCustom stands in for the colour prompt. The signal is emitted for the picker's
            // last entry, which the check at 555 shows is its "Custom" item.
            picker->AskCustom = [](const QColor &) { return QColor(1, 2, 3); };
            Q_EMIT picker->activated(picker->count() - 1);
            // pmuFullScreen, the page's preview, takes the colour at once; the window gets it only
            // at the close.
            QCOMPARE(A().pmuFullScreen->Color(), QColor(1, 2, 3));
            QCOMPARE(picker->currentText(), QStringLiteral("Custom"));
            D().close();
            // The scheme stores the colour as the number ValueFromColor gives, and the editor
            // shows the same QColor.
            QCOMPARE(F().FDisplayScheme.Background, ValueFromColor(QColor(1, 2, 3)));
            QCOMPARE(Memo().Color(), QColor(1, 2, 3));
        } else if (is("a cancelled custom colour keeps the colour")) {
            Show(&A());
            TColorPickerButton *picker = A().clrFullTextColor;
            const QColor before = A().pmuFullScreen->FontColor();
            // An invalid QColor from the prompt counts as cancelled; picker and preview keep the
            // colour they had.
            picker->AskCustom = [](const QColor &) { return QColor(); };
            Q_EMIT picker->activated(picker->count() - 1);
            QCOMPARE(picker->SelectedColor(), before);
            QCOMPARE(A().pmuFullScreen->FontColor(), before);
        } else if (is("a chosen font reaches the editor at close")) {
            Show(&A());
            // AskFont stands in for the font dialog and returns the current font changed to DejaVu
            // Serif, 21 points, italic.
            A().AskFont = [](const QFont &current) -> std::optional<QFont> {
                QFont f = current;
                f.setFamily(QStringLiteral("DejaVu Serif"));
                f.setPointSize(21);
                f.setItalic(true);
                return f;
            };
            A().btnFullFont->click();
            QCOMPARE(A().pmuFullScreen->Font().pointSize(), 21);
            D().close();
            QCOMPARE(F().FDisplayScheme.TextFont.Name, QStringLiteral("DejaVu Serif"));
            QCOMPARE(F().FDisplayScheme.TextFont.Size, 21);
            // The italic shows up in the scheme as the fsItalic style.
            QCOMPARE(F().FDisplayScheme.TextFont.Style, int(fsItalic));
            QCOMPARE(Memo().Font().pointSize(), 21);
        } else {
            // A data row whose name matches no branch fails here rather than passing unchecked.
            QFAIL("unknown scenario");
        }
    }

    // "Allow a large window" on the Appearance page: off by default, the window then keeps to
    // 640 x 480; ticked (or by the low-vision colours), the window grows and is maximisable, the
    // editor grows with it, and the choice is kept in its own key of the settings file.
    void largeWindow_data() {
        // The data table's columns are: what the settings file allows at start, the action on the
        // box, the result expected, and the exact key line expected at exit (empty for none).
        QTest::addColumn<bool>("stored"); // the file allows it at start
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("key"); // the key as written at exit
        QTest::newRow("left off: no key") << false << "none" << false << "";
        QTest::newRow("ticked") << false << "tick" << true << "AllowLarge=1";
        QTest::newRow("the low-vision colours tick it")
            << false << "low vision" << true << "AllowLarge=1";
        // The box starts off and ends off in one run, so nothing is written, unlike the
        // stored-and-unticked row, which must write AllowLarge=0.
        QTest::newRow("ticked, then unticked in one run: no key")
            << false << "tick, untick" << false << "";
        QTest::newRow("stored, left on") << true << "none" << true << "AllowLarge=1";
        QTest::newRow("stored, unticked: the key says so")
            << true << "untick" << false << "AllowLarge=0";
    }
    void largeWindow() {
        QFETCH(bool, stored);
        QFETCH(QString, how);
        QFETCH(bool, allowed);
        QFETCH(QString, key);
        // Not Open: the settings file must be written before Start when the row begins from a
        // stored allowance.
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        if (stored)
            m_dir->Write(QStringLiteral("lvPlus.ini"), QStringLiteral("[Window]\nAllowLarge=1\n"));
        m_form = m_dir->Start();
        QCOMPARE(F().FAllowLargeWindow, stored);
        F().show();
        // The window must be shown and exposed before its size can be checked later.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        Show(&A());
        QVERIFY(A().cbLargeWindow->isVisible());
        QCOMPARE(A().cbLargeWindow->isChecked(), stored);
        QCOMPARE(A().cbLargeWindow->accessibleName(), QStringLiteral("Allow a large window"));
        QVERIFY(!A().cbLargeWindow->accessibleDescription().isEmpty());
        // "tick" and "tick, untick" both click once here; "untick" clicks a box that started
        // ticked.
        if (how.startsWith(QLatin1String("tick")) || how == QLatin1String("untick"))
            A().cbLargeWindow->click();
        else if (how == QLatin1String("low vision"))
            A().btnLowVision->click();
        D().close();
        // The second half of "tick, untick": the window is first grown while allowed, so unticking
        // must shrink it again to the bound checked below.
        if (how == QLatin1String("tick, untick")) {
            F().resize(900, 700);
            Show(&A());
            QVERIFY(A().cbLargeWindow->isChecked());
            A().cbLargeWindow->click();
            D().close();
        }
        QCOMPARE(F().FAllowLargeWindow, allowed);
        QCOMPARE(F().DisplayOptions().AllowLargeWindow, allowed);
        // The editor's width at the allowed or bounded size, compared once the window has been
        // resized.
        const int editorWidth = Memo().width();
        F().resize(900, 700);
        if (allowed) {
            // Allowed: the window takes the full 900 × 700, the editor widens and the maximize
            // button is offered.
            QTRY_COMPARE_WITH_TIMEOUT(F().size(), QSize(900, 700), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(Memo().width() > editorWidth, kWait);
            QVERIFY(F().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        } else {
            // Short wait so a resize that wrongly went through would have been applied before the
            // bounds are checked.
            QTest::qWait(20);
            QVERIFY(F().OuterSize().width() <= 640);
            QVERIFY(F().OuterSize().height() <= 480);
            QVERIFY(!F().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        }
        // Kept at exit, in a section of its own, and read back at the next start.
        m_form.reset();
        const QString ini = m_dir->Read(QStringLiteral("lvPlus.ini"));
        // With an empty key column, "AllowLarge" must not appear anywhere in the file; otherwise
        // the exact line must follow the [Window] header directly.
        if (key.isEmpty())
            QVERIFY2(!ini.contains(QStringLiteral("AllowLarge")), qPrintable(ini));
        else
            QVERIFY2(ini.contains(QStringLiteral("[Window]\n") + key + u'\n'), qPrintable(ini));
        // A second start from the same folder must read the choice back.
        m_form = m_dir->Start();
        QCOMPARE(F().FAllowLargeWindow, allowed);
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        F().resize(900, 700);
        if (allowed)
            QTRY_COMPARE_WITH_TIMEOUT(F().size(), QSize(900, 700), kWait);
        else
            QTRY_VERIFY_WITH_TIMEOUT(F().OuterSize().width() <= 640, kWait);
    }

    // Ok, the close box and Escape apply the same: the exclude text, the start-up page and
    // the appearance page.
    void everyCloseAppliesTheSame_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ok") << "ok";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
    }
    void everyCloseAppliesTheSame() {
        QFETCH(QString, how);
        Open();
        Show(&S());
        // A change on Startup, one on Appearance and one on the Voice page, so a single close
        // checks all three.
        S().rbHomeText->click();
        D().pagControlOptions->setCurrentWidget(&A());
        A().btnLowVision->click();
        V().edtOptionsExcludeCharacters->setText(QStringLiteral("#*"));
        // QLineEdit::setText clears the modified flag, so it is set by hand to look like a user's
        // edit.
        V().edtOptionsExcludeCharacters->setModified(true);
        if (how == QLatin1String("ok"))
            D().btnOptionsOK->click();
        else if (how == QLatin1String("close"))
            D().close();
        else
            QTest::keyClick(&D(), Qt::Key_Escape);
        QVERIFY(!D().isVisible());
        // done() turns every close into Accepted, so the close box and Escape report the same
        // result as Ok.
        QCOMPARE(D().result(), int(QDialog::Accepted));
        QCOMPARE(F().FHomeKind, int(hkHomeText));
        QCOMPARE(F().FDisplayScheme.Background, 0);
        QCOMPARE(F().FSentences->FExcluded, QStringLiteral("#*"));
        QCOMPARE(F().FLanguage->Exclude(), QStringLiteral("#*"));
        // The exclude text reaches the sentence splitter, the language and its catalogue file.
        QCOMPARE(IniValue(m_dir->Read(QStringLiteral("Language/lvplusLanguage.ini")),
                          QStringLiteral("Exclude")),
                 QStringLiteral("#*"));
        // The close cleared the Startup flag although Startup was shown in this showing.
        QVERIFY(!D().FStartupShown);
    }

    // Each row is one way the voice page must behave.
    void voicePage_data() {
        // As in startupAndAppearance, each row's name is its scenario.
        QTest::addColumn<QString>("scenario");
        for (const char *s :
             {"a two-voice language shows two rows",
              "showing puts the voices on the sliders and speaks nothing",
              "a slider moved by the user's key tries the voice",
              "the try-out Play speaks row 0 whichever voice is current",
              "moving a slider speaks at once and stops the main reading",
              "Reset then close keeps the stored values", "Reset then Save stores the defaults",
              "Save on another row makes it the current voice", "Stop ends the try-out",
              "a cancelled name prompt keeps the name",
              "an entered name is stored as the catalogue can keep it",
              "closing after a try-out sets the engine back to the current voice",
              "the engine voices are listed grouped by engine",
              "a chosen engine voice is tried, and kept by Save",
              "the lexicon dialog's Listen voice is chosen from every engine's",
              "the paragraph-delay slider sets the timer"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void voicePage() {
        QFETCH(QString, scenario);
        // Every case uses the two-voice catalogue.
        Open(true);
        const auto is = [&](const char *s) { return scenario == QLatin1String(s); };
        // Ann and Bea are the language's first and second voices.
        TLVUXVoice *ann = F().FLanguage->Voices(0);
        TLVUXVoice *bea = F().FLanguage->Voices(1);
        // The row references are taken before any showing and then used through showings and
        // closes.
        const TVoiceRow &row0 = V().FVoiceRows[0];
        const TVoiceRow &row1 = V().FVoiceRows[1];
        if (is("a two-voice language shows two rows")) {
            Show();
            QCOMPARE(row0.NameButton->text(), QStringLiteral("Ann"));
            QCOMPARE(row1.NameButton->text(), QStringLiteral("Bea"));
            // The page has four rows; only the two that have voices show a name button and an
            // image and have their controls enabled. All four face panels are visible.
            for (int r = 0; r < 4; ++r) {
                const TVoiceRow &row = V().FVoiceRows[r];
                const bool has = r < 2;
                QCOMPARE(row.NameButton->isVisible(), has);
                QCOMPARE(row.Image->isVisible(), has);
                QVERIFY(V().FacePanels[r]->isVisible());
                for (QWidget *w : std::initializer_list<QWidget *>{row.PlayButton, row.SpeedSlider,
                                                                   row.PitchSlider, row.SaveButton,
                                                                   row.ResetButton})
                    QCOMPARE(w->isEnabled(), has);
            }
            // Row 1 takes Bea's values from the catalogue: speed 90..280 at 220, pitch up to 90 at
            // 70.
            QCOMPARE(row1.SpeedSlider->Min(), 90);
            QCOMPARE(row1.SpeedSlider->Max(), 280);
            QCOMPARE(row1.SpeedSlider->Position(), 220);
            QCOMPARE(row1.PitchSlider->Max(), 90);
            QCOMPARE(row1.PitchSlider->Position(), 70);
        } else if (is("showing puts the voices on the sliders and speaks nothing")) {
            // Shown twice, the second time with other values to put on the sliders.
            Show();
            QCOMPARE(row1.SpeedSlider->Position(), 220);
            QCOMPARE(row1.PitchSlider->Position(), 70);
            D().close();
            // Changed while the dialog is closed; the next showing must put 180 on the slider.
            bea->SetCurrentSpeed(180);
            Show();
            QCOMPARE(row1.SpeedSlider->Position(), 180);
            // A wait long enough for any stray try-out to begin; none must, and nothing may be
            // spoken, tried out or reported.
            QTest::qWait(50);
            QCOMPARE(m_dir->Engine->Texts(), QStringList());
            QVERIFY(!F().FAsideSpeaking);
            QVERIFY(!V().TriedOut());
            QVERIFY(m_dir->Errors.isEmpty());
        } else if (is("a slider moved by the user's key tries the voice")) {
            Show();
            row1.SpeedSlider->setFocus();
            // A key press moves the slider as a user would, and the engine must then speak once
            // with Bea's voice at the new rate, pitch left at 70.
            QTest::keyClick(row1.SpeedSlider, Qt::Key_Up);
            WaitForTestText();
            QCOMPARE(m_dir->Engine->Texts().size(), 1);
            QCOMPARE(m_dir->Engine->CurrentSettings().Voice, QStringLiteral("en-us+f3"));
            QCOMPARE(m_dir->Engine->CurrentSettings().Rate, row1.SpeedSlider->Value());
            QVERIFY(row1.SpeedSlider->Value() != 220);
            QCOMPARE(m_dir->Engine->CurrentSettings().Pitch, 70);
            QVERIFY(F().FAsideSpeaking);
        } else if (is("the try-out Play speaks row 0 whichever voice is current")) {
            // Bea is made current, so Play proves it ignores the current voice and uses row 0.
            F().FVoiceIndex = 1;
            F().ChangeVoice();
            Show();
            row0.SpeedSlider->SetValue(123);
            row0.PitchSlider->SetValue(45);
            V().sbtnOptionsPlay->click();
            WaitForTestText();
            QCOMPARE(m_dir->Engine->CurrentSettings().Voice, QStringLiteral("en-us"));
            QCOMPARE(m_dir->Engine->CurrentSettings().Rate, 123);
            QCOMPARE(m_dir->Engine->CurrentSettings().Pitch, 45);
            // The stored values are not touched by a try-out.
            QCOMPARE(ann->CurrentSpeed(), 200);
            QVERIFY(!ann->Modified());
        } else if (is("moving a slider speaks at once and stops the main reading")) {
            Show();
            // A main reading is started and confirmed busy, so the slider move below must end it.
            Memo().Lines().SetText(QStringLiteral("One sentence here. Another one there."));
            Memo().SetSelStart(0);
            F().sbtnVCRPlay->click();
            QTRY_VERIFY_WITH_TIMEOUT(m_dir->Engine->Busy(), kWait);
            QVERIFY(F().FReading);
            // SetValue, not a key, is enough to start the try-out: the reading stops, the VCR Play
            // button comes up and an aside starts.
            row1.PitchSlider->SetValue(33);
            QVERIFY(!F().FReading);
            QVERIFY(!F().sbtnVCRPlay->Down());
            QVERIFY(F().FAsideSpeaking);
            WaitForTestText();
            QCOMPARE(m_dir->Engine->CurrentSettings().Pitch, 33);
            QCOMPARE(m_dir->Engine->CurrentSettings().Voice, QStringLiteral("en-us+f3"));
        } else if (is("Reset then close keeps the stored values")) {
            Show();
            row0.SpeedSlider->SetValue(250);
            // Reset puts row 0 back on Ann's defaults, 170 and 40, and tries them at rate 170.
            row0.ResetButton->click();
            QCOMPARE(row0.SpeedSlider->Position(), 170);
            QCOMPARE(row0.PitchSlider->Position(), 40);
            WaitForTestText();
            QCOMPARE(m_dir->Engine->CurrentSettings().Rate, 170);
            // Without Save the close keeps Ann's stored 200 and 60.
            D().close();
            QCOMPARE(ann->CurrentSpeed(), 200);
            QCOMPARE(ann->CurrentPitch(), 60);
            QVERIFY(!ann->Modified());
        } else if (is("Reset then Save stores the defaults")) {
            Show();
            row1.ResetButton->click();
            // Save right after Reset stores Bea's defaults, 150 and 30, and marks her as modified.
            row1.SaveButton->click();
            QCOMPARE(bea->CurrentSpeed(), 150);
            QCOMPARE(bea->CurrentPitch(), 30);
            QVERIFY(bea->Modified());
        } else if (is("the engine voices are listed grouped by engine")) {
            // The engine lists two plain names and two flite ones.
            m_dir->Engine->SetVoices({QStringLiteral("en-us"), QStringLiteral("fr"),
                                      QStringLiteral("flite:slt"), QStringLiteral("flite:kal")});
            Show();
            QStringList shown;
            QStringList data;
            for (int i = 0; i < row1.EngineVoice->count(); ++i) {
                shown << row1.EngineVoice->itemText(i).trimmed();
                data << row1.EngineVoice->itemData(i).toString();
            }
            // en-us+f3 is no name the engine lists (a variant): it is shown all the same.
            QCOMPARE(shown, (QStringList{"espeak-ng voices", "en-us+f3", "en-us", "fr",
                                         "flite voices", "flite:slt", "flite:kal"}));
            QCOMPARE(data,
                     (QStringList{"", "en-us+f3", "en-us", "fr", "", "flite:slt", "flite:kal"}));
            QCOMPARE(row1.EngineVoice->currentData().toString(), QStringLiteral("en-us+f3"));
            QCOMPARE(row0.EngineVoice->currentData().toString(), QStringLiteral("en-us"));
            QVERIFY(row1.EngineVoice->isVisible());
            // The combo of row 2, which has no voice, is hidden.
            QVERIFY(!V().FVoiceRows[2].EngineVoice->isVisible());
            QCOMPARE(row1.EngineVoice->accessibleName(),
                     QStringLiteral("Engine voice of voice 2, Bea"));
            QVERIFY(!row1.EngineVoice->accessibleDescription().isEmpty());
            // The headings cannot be chosen.
            const auto *model = qobject_cast<const QStandardItemModel *>(row1.EngineVoice->model());
            QVERIFY(model);
            // Item 4 is the flite heading, disabled so it cannot be chosen; item 5, flite:slt
            // under it, stays enabled.
            QVERIFY(!(model->item(4)->flags() & Qt::ItemIsEnabled));
            QVERIFY(model->item(5)->flags() & Qt::ItemIsEnabled);
            // Filling the lists must not speak.
            QTest::qWait(50);
            QCOMPARE(m_dir->Engine->Texts(), QStringList());
        } else if (is("a chosen engine voice is tried, and kept by Save")) {
            m_dir->Engine->SetVoices(
                {QStringLiteral("en-us"), QStringLiteral("en-us+f3"), QStringLiteral("flite:slt")});
            Show();
            const int slt = row1.EngineVoice->findData(QStringLiteral("flite:slt"));
            // Index 0 is a heading, so a real entry lies above it.
            QVERIFY(slt > 0);
            row1.EngineVoice->setCurrentIndex(slt);
            // setCurrentIndex does not emit activated, so the signal is emitted as a user's choice
            // would be.
            Q_EMIT row1.EngineVoice->activated(slt);
            WaitForTestText();
            QCOMPARE(m_dir->Engine->CurrentSettings().Voice, QStringLiteral("flite:slt"));
            // The try-out speaks with flite:slt while Bea's stored name stays en-us+f3.
            QCOMPARE(bea->SAPIName(), QStringLiteral("en-us+f3")); // a try-out keeps nothing
            row1.SaveButton->click();
            // Save stores the new name and the engine mode follows it.
            QCOMPARE(bea->SAPIName(), QStringLiteral("flite:slt"));
            QCOMPARE(F().TTS1->ModeName(), QStringLiteral("flite:slt"));
            D().close();
            // The catalogue is written at exit, so it is read after the window is gone; only Bea's
            // entry changed.
            m_form.reset();
            const QString catalogue = m_dir->Read(QStringLiteral("Language/lvplusLanguage.ini"));
            QCOMPARE(IniValue(catalogue, QStringLiteral("SAPIName2")), QStringLiteral("flite:slt"));
            QCOMPARE(IniValue(catalogue, QStringLiteral("SAPIName1")), QStringLiteral("en-us"));
        } else if (is("the lexicon dialog's Listen voice is chosen from every engine's")) {
            m_dir->Engine->SetVoices(
                {QStringLiteral("en-us"), QStringLiteral("en-us+f3"), QStringLiteral("flite:slt")});
            // Bea is current, so the lexicon dialog's Listen list must start on her voice.
            F().FVoiceIndex = 1;
            F().ChangeVoice();
            TLexiconDialog dialog(&D(), QString(), *F().TTS1);
            auto *voices = dialog.findChild<QComboBox *>(QStringLiteral("cbListenVoice"));
            QVERIFY(voices);
            QStringList shown;
            for (int i = 0; i < voices->count(); ++i)
                shown << voices->itemText(i).trimmed();
            // The list holds every engine's voices under their headings, like the voice page's,
            // with the headings' text trimmed.
            QCOMPARE(shown, (QStringList{"espeak-ng voices", "en-us", "en-us+f3", "flite voices",
                                         "flite:slt"}));
            QCOMPARE(voices->currentData().toString(), QStringLiteral("en-us+f3"));
            QCOMPARE(voices->accessibleName(), QStringLiteral("Listen with"));
            QVERIFY(!voices->accessibleDescription().isEmpty());
            // Every control of the dialog has its own name and a description (the dialog's
            // standard OK and Cancel buttons aside).
            QStringList names;
            for (QWidget *w : dialog.findChildren<QWidget *>()) {
                // Only buttons, line edits, combos and tree widgets are checked, and the standard
                // buttons of a button box are skipped.
                if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w) &&
                    !qobject_cast<QComboBox *>(w) && !qobject_cast<QTreeWidget *>(w))
                    continue;
                if (qobject_cast<QDialogButtonBox *>(w->parentWidget()))
                    continue;
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
                QVERIFY2(!w->accessibleDescription().isEmpty(), qPrintable(w->objectName()));
                QVERIFY2(!names.contains(w->accessibleName()), qPrintable(w->accessibleName()));
                names << w->accessibleName();
            }
            // Exactly seven controls are named in the lexicon dialog.
            QCOMPARE(names.size(), 7);
        } else if (is("Save on another row makes it the current voice")) {
            QCOMPARE(F().FVoiceIndex, 0);
            Show();
            // Row 1 is changed and saved while Ann is current.
            row1.SpeedSlider->SetValue(250);
            row1.SaveButton->click();
            // Saving row 1 makes Bea the current voice: index, voice, main speed slider, engine
            // mode and face name all follow.
            QCOMPARE(F().FVoiceIndex, 1);
            QCOMPARE(F().FVoice, bea);
            QCOMPARE(bea->CurrentSpeed(), 250);
            QCOMPARE(F().AbVSlider1->Position(), 250);
            QCOMPARE(F().TTS1->ModeName(), QStringLiteral("en-us+f3"));
            QCOMPARE(F().imgFace->accessibleName(), QStringLiteral("Bea"));
            // The try-out the slider started is over; the face buttons work again.
            QVERIFY(!F().FAsideSpeaking);
            D().close();
            m_form.reset();
            // Both files are written at exit: the window setting Voice=1 and Bea's new speed in
            // the catalogue.
            QCOMPARE(IniValue(m_dir->Read(QStringLiteral("lvPlus.ini")), QStringLiteral("Voice")),
                     QStringLiteral("1"));
            QCOMPARE(IniValue(m_dir->Read(QStringLiteral("Language/lvplusLanguage.ini")),
                              QStringLiteral("CurrentSpeed2")),
                     QStringLiteral("250"));
        } else if (is("Stop ends the try-out")) {
            Show();
            V().sbtnOptionsPlay->click();
            WaitForTestText();
            V().sbtnOptionsStop->click();
            // Stop ends the aside and leaves the engine inactive.
            QVERIFY(!F().FAsideSpeaking);
            QVERIFY(!F().TTS1->Active());
            // The reading works afterwards: its end reports are not taken for the try-out's.
            D().close();
            // The engine is scripted to speak on its own, so the reading below can finish.
            m_dir->Engine->SetAutoSpeak(true, 1);
            Memo().Lines().SetText(QStringLiteral("Short."));
            Memo().SetSelStart(0);
            F().sbtnVCRPlay->click();
            // The reading completes and the VCR Play button comes up again, with "Short." spoken
            // last.
            QTRY_VERIFY_WITH_TIMEOUT(!F().sbtnVCRPlay->Down(), kWait);
            QCOMPARE(m_dir->Engine->Texts().constLast(), QStringLiteral("Short."));
        } else if (is("a cancelled name prompt keeps the name")) {
            QStringList calls;
            // The face prompt declines and the name prompt is cancelled; calls records their order
            // and the name offered.
            V().ChooseFace = [&](TLVUXVoice &) {
                calls << QStringLiteral("face");
                return false;
            };
            V().AskName = [&](const QString &current) -> std::optional<QString> {
                calls << QStringLiteral("name:") + current;
                return std::nullopt;
            };
            Show();
            row1.NameButton->click();
            // The face is asked first, then the name, offered the current name.
            QCOMPARE(calls, (QStringList{"face", "name:Bea"}));
            QCOMPARE(bea->ScreenName(), QStringLiteral("Bea"));
            QCOMPARE(row1.NameButton->text(), QStringLiteral("Bea"));
        } else if (is("an entered name is stored as the catalogue can keep it")) {
            V().ChooseFace = [](TLVUXVoice &) { return false; };
            V().AskName = [](const QString &) -> std::optional<QString> {
                // A name holding an ampersand and a newline; the newline reaches the voice as a
                // space.
                return QStringLiteral("Zoë &\nCo 😀");
            };
            Show();
            row0.NameButton->click();
            QCOMPARE(ann->ScreenName(), QStringLiteral("Zoë & Co 😀"));
            // The caption shows the ampersand rather than taking it as a shortcut mark.
            QCOMPARE(row0.NameButton->text(), QStringLiteral("Zoë && Co 😀"));
            QVERIFY(row0.PlayButton->accessibleName().contains(QStringLiteral("Zoë & Co 😀")));
            QCOMPARE(F().imgFace->accessibleName(), QStringLiteral("Zoë & Co 😀"));
        } else if (is("closing after a try-out sets the engine back to the current voice")) {
            Show();
            // Play on row 1 switches the engine to Bea's voice for the try-out.
            row1.PlayButton->click();
            WaitForTestText();
            QCOMPARE(F().TTS1->ModeName(), QStringLiteral("en-us+f3"));
            // The close puts the engine back on Ann, the current voice, and ends the aside.
            D().close();
            QCOMPARE(F().TTS1->ModeName(), QStringLiteral("en-us"));
            QVERIFY(!F().FAsideSpeaking);
            // The engine is let go idle first, so the reading below starts fresh.
            QTRY_VERIFY_WITH_TIMEOUT(!m_dir->Engine->Busy(), kWait);
            // The next reading speaks in the current voice.
            Memo().Lines().SetText(QStringLiteral("Read me."));
            Memo().SetSelStart(0);
            F().sbtnVCRPlay->click();
            QTRY_COMPARE_WITH_TIMEOUT(m_dir->Engine->CurrentText(), QStringLiteral("Read me."),
                                      kWait);
            // The next reading speaks with Ann's voice, not the one last tried.
            QCOMPARE(m_dir->Engine->CurrentSettings().Voice, QStringLiteral("en-us"));
        } else if (is("the paragraph-delay slider sets the timer")) {
            Show();
            // The slider starts at the timer's interval, and a new value reaches the timer at
            // once.
            QCOMPARE(V().slbParaDelay->Position(), F().TimerParDelay->interval());
            V().slbParaDelay->SetValue(200);
            QCOMPARE(F().TimerParDelay->interval(), 200);
        } else {
            QFAIL("unknown scenario");
        }
    }
};

LECTAVO_APP_TEST_MAIN(TestOptions)
#include "test_options.moc"
