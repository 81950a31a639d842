// SPDX-License-Identifier: GPL-3.0-or-later
// Document files through the real window: the File menu's commands with their dialogs answered
// as a user would, the close question, the size limit on loading and editing, and line ends.

#include "components/core/TextCodec.h"
#include "components/dialogs/PBOpenPreviewDialog.h"
#include "components/dialogs/SaveDialog.h"
#include "components/printing/PlusMemoUPrinter.h"
#include "components/widgets/TSpeedButton.h"
#include "documents/DocumentRules.h"
#include "testsupport/AppFixture.h"
#include "testsupport/ModalAnswers.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// The least size a file dialog opens at (the screen allowing): room for the folder's path, the
// list's columns and the type list.
constexpr QSize kLeastDialogSize(800, 500);

QString Repeat(QChar c, int n) {
    return QString(n, c);
}

// A text of n positions: numbered words, so that a wrong cut shows where it happened.
QString Words(int n) {
    QString s;
    for (int i = 0; s.size() < n; ++i)
        s += QStringLiteral("w%1 ").arg(i);
    return s.left(n);
}

} // namespace

class TestDocuments : public WindowTest {
    Q_OBJECT
private:
    QString Readings() { return m_dir->File(QStringLiteral("MyReadings/")); }
    QString Title() { return TApplication::Title(); }

    // Runs one command as the menu would; false when a command named in the script is unknown.
    bool Run(const QString &command) {
        const QString arg = command.section(u':', 1);
        if (command == u"new")
            F().New1->trigger();
        else if (command == u"open")
            F().Open1->trigger();
        else if (command == u"insert")
            F().InsertFile1->trigger();
        else if (command == u"close")
            F().Close1->trigger();
        else if (command == u"save")
            F().Save1->trigger();
        else if (command == u"saveas")
            F().SaveAs1->trigger();
        else if (command == u"closewindow")
            F().close();
        else if (command == u"undo")
            F().Undo1->trigger();
        else if (command == u"focus") {
            F().activateWindow();
            Memo().setFocus();
            if (!QTest::qWaitForWindowActive(&F()) || !Memo().Focused())
                return false;
        } else if (command == u"blur") {
            Memo().clearFocus();
            if (Memo().Focused() || F().focusWidget() == &Memo())
                return false;
        } else if (command.startsWith(u"caret:"))
            Memo().SetSelStart(arg.toInt());
        else if (command.startsWith(u"type:"))
            QTest::keyClicks(&Memo(), arg);
        else if (command.startsWith(u"paste:")) {
            QApplication::clipboard()->setText(arg);
            F().Paste1->trigger();
        } else
            return false;
        return true;
    }

    // Runs a command that opens a file dialog; look sees the dialog as it is shown, and the
    // dialog is then cancelled.
    void WithFileDialogOf(const QString &command, const std::function<void(QFileDialog &)> &look) {
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || seen)
                return;
            seen = true;
            look(*dialog);
            dialog->reject();
        });
        poll.start(10);
        QVERIFY(Run(command));
        QVERIFY(seen);
    }

private Q_SLOTS:
    void init() { QVERIFY(StartShownWindow()); }
    void cleanup() { CloseWindow(); }

    // Each row: the document before, files in the readings folder, the commands with the
    // dialogs' answers, and what must hold afterwards.
    void fileCommands_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<QStringList>("files"); // name, content ... ("<folder>": a folder)
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("expText");
        QTest::addColumn<bool>("expModified");
        QTest::addColumn<QString>("expDocFile");   // in the readings folder; empty for none
        QTest::addColumn<QString>("expCaption");   // "" unchecked, "-" the title alone, or a name
        QTest::addColumn<QStringList>("expFiles"); // name, exact content ... ("" = must not exist)
        QTest::addColumn<QString>("expNote");      // start of the last message box or status text

        const QString question = QStringLiteral("Save current content before closing?");
        const QString text20000 = Words(20000);
        // Position 16384 is the LF of a break: the part ends before the break.
        const QString breakAtLimit = Repeat(u'x', 16383) + QStringLiteral("\r\n") + Words(500);

        QTest::newRow("save as adds .lvps to a bare name")
            << "hello" << true << false << QStringList{} << QStringList{"saveas"}
            << QStringList{"file:notes"} << "hello" << false << "notes.lvps"
            << "notes.lvps" << QStringList{"notes.lvps", "hello", "notes", ""} << "";
        QTest::newRow("save as keeps a name ending in a dot")
            << "hello" << true << false << QStringList{} << QStringList{"saveas"}
            << QStringList{"file:notes."} << "hello" << false << "notes."
            << "notes." << QStringList{"notes.", "hello"} << "";
        QTest::newRow("save as keeps an extension")
            << "a\r\nb" << true << false << QStringList{} << QStringList{"saveas"}
            << QStringList{"file:notes.txt"} << "a\r\nb" << false << "notes.txt"
            << "notes.txt" << QStringList{"notes.txt", "a\r\nb", "notes.txt.lvps", ""} << "";
        QTest::newRow("save as never replaces the extended name without asking")
            << "new" << true << false << QStringList{"notes.lvps", "old"} << QStringList{"saveas"}
            << QStringList{"file:notes", "no"} << "new" << true << ""
            << "-" << QStringList{"notes.lvps", "old"} << "";
        QTest::newRow("failed save as drops the name and keeps the text modified")
            << "keep me" << true << false << QStringList{"notes.lvps", "<folder>"}
            << QStringList{"saveas"} << QStringList{"file:notes", "yes"} << "keep me" << true << ""
            << "-" << QStringList{} << "Cannot create file";
        QTest::newRow("save after save as writes to the same file without asking")
            << "first" << true << false << QStringList{}
            << QStringList{"saveas", "new", "type:second", "save"} << QStringList{"file:a.lvps"}
            << "second" << false << "a.lvps"
            << "a.lvps" << QStringList{"a.lvps", "second"} << "";
        QTest::newRow("cancelled save as changes nothing")
            << "text" << true << false << QStringList{} << QStringList{"saveas"}
            << QStringList{"dismiss"} << "text" << true << ""
            << "-" << QStringList{} << "";

        // A long file is kept in parts, bound to no file; the first part of one long paragraph
        // ends at the last blank within the limit, never inside a word.
        QTest::newRow("open a 20000-character file shows its first part and no name")
            << "" << false << false << QStringList{"long.txt", text20000} << QStringList{"open"}
            << QStringList{"file:long.txt"}
            << text20000.left(text20000.lastIndexOf(u' ', 16383) + 1) << false << ""
            << "-" << QStringList{"long.txt", text20000} << "Part 1 of 2";
        QTest::newRow("a part ends at the paragraph break on the limit")
            << "" << false << false << QStringList{"brk.txt", breakAtLimit} << QStringList{"open"}
            << QStringList{"file:brk.txt"} << Repeat(u'x', 16383) << false << ""
            << "-" << QStringList{} << "Part 1 of 2";
        QTest::newRow("open then save a file of lone LF ends")
            << "" << false << false << QStringList{"lf.txt", "one\ntwo\n\nthree"}
            << QStringList{"open", "save"} << QStringList{"file:lf.txt"}
            << "one\r\ntwo\r\n\r\nthree" << false << "lf.txt"
            << "lf.txt" << QStringList{"lf.txt", "one\r\ntwo\r\n\r\nthree"} << "";
        QTest::newRow("open a file of lone CR and LF CR ends")
            << "" << false << false << QStringList{"cr.txt", "one\rtwo\n\rthree\r"}
            << QStringList{"open"} << QStringList{"file:cr.txt"} << "one\r\ntwo\r\nthree\r\n"
            << false << "cr.txt"
            << "cr.txt" << QStringList{} << "";
        QTest::newRow("open with every plane and marks")
            << "" << false << false
            << QStringList{"u.txt", QString::fromUtf8("e\xCC\x81 \xF0\x9F\x98\x80 \xE2\x80\xA8z")}
            << QStringList{"open"} << QStringList{"file:u.txt"}
            << QString::fromUtf8("e\xCC\x81 \xF0\x9F\x98\x80 \xE2\x80\xA8z") << false << "u.txt"
            << "u.txt" << QStringList{} << "";
        QTest::newRow("cancelled open keeps the text")
            << "keep" << true << false << QStringList{} << QStringList{"open"}
            << QStringList{"dismiss"} << "keep" << true << ""
            << "" << QStringList{} << "";

        QTest::newRow("insert into an empty document leaves it unmodified")
            << "" << false << false << QStringList{"ins.txt", "l1\nl2"} << QStringList{"insert"}
            << QStringList{"file:ins.txt"} << "l1\r\nl2\r\n"
            << false << ""
            << "" << QStringList{} << "";
        QTest::newRow("insert appends to a non-empty document")
            << "old" << false << false << QStringList{"ins.txt", "l1\rl2\r\n"}
            << QStringList{"blur", "insert"} << QStringList{"file:ins.txt"} << "old\r\nl1\r\nl2\r\n"
            << true << ""
            << "" << QStringList{} << "";
        QTest::newRow("insert at the caret of the focused editor")
            << "old" << false << false << QStringList{"ins.txt", "l1\nl2"}
            << QStringList{"focus", "caret:1", "insert"} << QStringList{"file:ins.txt"}
            << "ol1\r\nl2\r\nld" << true << ""
            << "" << QStringList{} << "";

        QTest::newRow("question cancel keeps the text")
            << "draft" << true << true << QStringList{} << QStringList{"new"}
            << QStringList{"cancel"} << "draft" << true << ""
            << "" << QStringList{} << question;
        QTest::newRow("question no throws the text away")
            << "draft" << true << true << QStringList{} << QStringList{"close"} << QStringList{"no"}
            << "" << false << ""
            << "" << QStringList{} << question;
        QTest::newRow("question yes saves to exactly the chosen name")
            << "draft" << true << true << QStringList{} << QStringList{"new"}
            << QStringList{"yes", "file:kept"} << "" << true << ""
            << "-" << QStringList{"kept", "draft", "kept.lvps", ""} << question;
        QTest::newRow("question yes then cancelled save dialog abandons the open")
            << "draft" << true << true << QStringList{} << QStringList{"open"}
            << QStringList{"yes", "dismiss"} << "draft" << true << ""
            << "" << QStringList{} << question;
        QTest::newRow("no question without prompt save")
            << "draft" << true << false << QStringList{} << QStringList{"new"} << QStringList{}
            << "" << true << ""
            << "" << QStringList{} << "";
        QTest::newRow("no question for an unmodified document")
            << "draft" << false << true << QStringList{} << QStringList{"close"} << QStringList{}
            << "" << false << ""
            << "" << QStringList{} << "";
        QTest::newRow("no question for a modified empty document")
            << "" << true << true << QStringList{} << QStringList{"close"} << QStringList{} << ""
            << false << ""
            << "" << QStringList{} << "";
        QTest::newRow("closing the window asks; cancel keeps it open")
            << "draft" << true << true << QStringList{} << QStringList{"closewindow"}
            << QStringList{"cancel"} << "draft" << true << ""
            << "" << QStringList{} << question;

        const QString full = Words(MaxDocumentChars);
        QTest::newRow("typing in the middle at the limit cuts the end")
            << full << false << false << QStringList{}
            << QStringList{"focus", "caret:100", "type:XY"} << QStringList{}
            << full.left(100) + "XY" + full.mid(100, MaxDocumentChars - 102) << true << ""
            << "" << QStringList{} << "1 character at the end was removed";
        QTest::newRow("undo brings the cut end back")
            << full << false << false << QStringList{}
            << QStringList{"focus", "caret:100", "type:X", "undo", "undo"} << QStringList{} << full
            << true << ""
            << "" << QStringList{} << "";
        QTest::newRow("pasting at the limit keeps the pasted text, cuts the end")
            << full << false << false << QStringList{} << QStringList{"caret:10", "paste:line\none"}
            << QStringList{} << full.left(10) + "line\r\none" + full.mid(10, MaxDocumentChars - 19)
            << true << ""
            << "" << QStringList{} << "9 characters at the end were removed";
        QTest::newRow("insert file at the end of a nearly full document")
            << Words(MaxDocumentChars - 4) << false << false << QStringList{"ins.txt", "l1\nl2\n"}
            << QStringList{"blur", "insert"} << QStringList{"file:ins.txt"}
            << Words(MaxDocumentChars - 4) + "\r\nl1" << true << ""
            << "" << QStringList{} << "6 characters at the end were removed";
        QTest::newRow("a paste far beyond the limit")
            << "ab" << false << false << QStringList{}
            << QStringList{"caret:1", "paste:" + Words(100000)} << QStringList{}
            << "a" + Words(MaxDocumentChars - 1) << true << ""
            << "" << QStringList{} << "83618 characters at the end were removed";
    }

    void fileCommands() {
        QFETCH(QString, initial);
        QFETCH(bool, modified);
        QFETCH(bool, prompt);
        QFETCH(QStringList, files);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, answers);
        QFETCH(QString, expText);
        QFETCH(bool, expModified);
        QFETCH(QString, expDocFile);
        QFETCH(QString, expCaption);
        QFETCH(QStringList, expFiles);
        QFETCH(QString, expNote);

        for (qsizetype i = 0; i + 1 < files.size(); i += 2) {
            if (files[i + 1] == u"<folder>") {
                QVERIFY(QDir().mkpath(Readings() + files[i]));
                continue;
            }
            QFile f(Readings() + files[i]);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(files[i + 1].toUtf8());
        }
        Memo().Lines().SetText(initial);
        Memo().SetModified(modified);
        F().FPromptSave = prompt;
        const QString captionBefore = F().windowTitle();

        ModalAnswers modals(answers, Readings());
        for (const QString &c : commands)
            QVERIFY2(Run(c), qPrintable(c));

        QVERIFY2(modals.Errors.isEmpty(), qPrintable(modals.Errors.join(u'\n')));
        QCOMPARE(modals.Left(), QStringList());
        QCOMPARE(Memo().Lines().Text(), expText);
        QCOMPARE(Memo().Modified(), expModified);
        QCOMPARE(F().FDocumentFile, expDocFile.isEmpty() ? QString() : Readings() + expDocFile);
        if (expCaption == u"-")
            QCOMPARE(F().windowTitle(), Title());
        else if (!expCaption.isEmpty())
            QCOMPARE(F().windowTitle(), Title() + ": " + Readings() + expCaption);
        else
            QCOMPARE(F().windowTitle(), captionBefore);
        for (qsizetype i = 0; i + 1 < expFiles.size(); i += 2) {
            QFile f(Readings() + expFiles[i]);
            if (expFiles[i + 1].isEmpty()) {
                QVERIFY2(!f.exists(), qPrintable(expFiles[i]));
                continue;
            }
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(expFiles[i]));
            QCOMPARE(QString::fromUtf8(f.readAll()), expFiles[i + 1]);
        }
        if (!expNote.isEmpty()) {
            const QString last = modals.Texts.isEmpty() ? QString() : modals.Texts.last();
            const QString error = m_dir->Errors.isEmpty() ? QString() : m_dir->Errors.last();
            QVERIFY2(last.startsWith(expNote) || F().StatusPanel0->text().startsWith(expNote) ||
                         error.startsWith(expNote),
                     qPrintable(last + " | " + F().StatusPanel0->text() + " | " + error));
        }
        QVERIFY(Memo().CharCount() <= MaxDocumentChars + 1);
        QVERIFY(F().isVisible());
    }

    // A failed write of Save reports the error; the document stays modified.
    void failedSaveIsReported() {
        Memo().Lines().SetText(QStringLiteral("text"));
        F().FDocumentFile = QStringLiteral("/proc/lectavo-no-such-dir/x.txt");
        F().Save1->trigger();
        QCOMPARE(m_dir->Errors.size(), 1);
        QVERIFY2(m_dir->Errors.first().startsWith(QStringLiteral("Cannot create file")),
                 qPrintable(m_dir->Errors.first()));
        QVERIFY(Memo().Modified());
    }

    // A large file never reaches the editor's view whole, whatever its size.
    void hugeFileIsCutBeforeTheView() {
        const QString name = m_dir->File(QStringLiteral("MyReadings/huge.txt"));
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray line = QByteArray(70, 'z') + "\r\n";
            // As large as a text file may be: everything past the limit is cut before the view.
            for (qint64 i = 0; i < kMaxTextFileBytes / line.size(); ++i)
                f.write(line);
        }
        int largest = 0;
        connect(&Memo().Model(), &TPlusMemoText::Changed, this,
                [&largest](int, int, int inserted) { largest = std::max(largest, inserted); });
        const TLoadResult r = Memo().Lines().LoadFromFile(name);
        QVERIFY(largest <= MaxDocumentChars + 1);
        QVERIFY(r.Clipped());
        QCOMPARE(r.Kept, qint64(Memo().CharCount()));
        QVERIFY(Memo().CharCount() <= MaxDocumentChars + 1);
        QVERIFY(Memo().document()->characterCount() <= MaxDocumentChars + 1);
    }

    // Open while a reading runs: the question allows, so the reading stops, even though the
    // open dialog is then cancelled.
    void openDuringReadingStopsIt() {
        CloseWindow();
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false; // the first sentence stays in the engine until stopped
        m_form = m_dir->Start();
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(&F()));
        Memo().Lines().SetText(QStringLiteral("One sentence. Another sentence."));
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return m_dir->Engine->Busy(); }, kWait));
        QVERIFY(F().FReading);
        ModalAnswers modals({QStringLiteral("dismiss")}, Readings());
        F().Open1->trigger();
        QCOMPARE(modals.Left(), QStringList());
        QVERIFY(!F().FReading);
        QVERIFY(!F().sbtnVCRPlay->Down());
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("One sentence. Another sentence."));
    }

    // The file and find dialogs and the printer are not made while the window starts (they are
    // slow to make); made on first use, the file dialogs start in the readings folder.
    void fileDialogsAreMadeOnFirstUse() {
        QVERIFY(!F().PBOpenPreviewDialog1.IsMade());
        QVERIFY(!F().SaveDialog1.IsMade());
        QVERIFY(!F().FindDialog1.IsMade());
        QVERIFY(!F().ReplaceDialog1.IsMade());
        QVERIFY(!F().PlusMemoUPrinter1.IsMade());
        QVERIFY(!F().FReadingsDir.isEmpty());
        {
            ModalAnswers modals({QStringLiteral("dismiss")}, Readings());
            F().Open1->trigger();
            QCOMPARE(modals.Left(), QStringList());
        }
        QVERIFY(F().PBOpenPreviewDialog1.IsMade());
        QCOMPARE(F().PBOpenPreviewDialog1->InitialDir(), F().FReadingsDir);
        QCOMPARE(F().PBOpenPreviewDialog1->accessibleName(), QStringLiteral("Open document"));
        QVERIFY(!F().SaveDialog1.IsMade());
        Memo().Lines().SetText(QStringLiteral("draft"));
        {
            ModalAnswers modals({QStringLiteral("dismiss")}, Readings());
            F().SaveAs1->trigger();
            QCOMPARE(modals.Left(), QStringList());
        }
        QVERIFY(F().SaveDialog1.IsMade());
        QCOMPARE(F().SaveDialog1->InitialDir(), F().FReadingsDir);
    }

    // A message in the status bar is shown whole when the bar has room for it, and stays only
    // as long as the document it is about: a new document shows the program title again.
    void statusMessageWholeAndGoneWithTheDocument_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("New") << "new" << QStringList();
        QTest::newRow("Open") << "open" << QStringList{QStringLiteral("file:other.txt")};
        QTest::newRow("Close") << "close" << QStringList();
    }
    void statusMessageWholeAndGoneWithTheDocument() {
        QFETCH(QString, command);
        QFETCH(QStringList, answers);
        {
            QFile f(Readings() + QStringLiteral("other.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Other text.");
        }
        F().FPromptSave = false;
        // A character typed at the limit is cut again: the status bar says so.
        Memo().Lines().SetText(Words(MaxDocumentChars));
        Memo().SetSelStart(MaxDocumentChars);
        QTest::keyClicks(&Memo(), QStringLiteral("z"));
        const QString note = LimitCutNote(1);
        QLabel *panel = F().StatusPanel0;
        QCOMPARE(panel->text(), note);
        QTRY_VERIFY2(panel->contentsRect().width() >=
                         panel->fontMetrics().horizontalAdvance(note) + 2 * panel->margin(),
                     qPrintable(QStringLiteral("%1 pixels for a message of %2")
                                    .arg(panel->contentsRect().width())
                                    .arg(panel->fontMetrics().horizontalAdvance(note))));
        QVERIFY(panel->toolTip().isEmpty());

        ModalAnswers modals(answers, Readings());
        QVERIFY(Run(command));
        QVERIFY2(modals.Errors.isEmpty(), qPrintable(modals.Errors.join(u'\n')));
        QCOMPARE(modals.Left(), QStringList());
        QCOMPARE(panel->text(), Title());
        QVERIFY(panel->toolTip().isEmpty());
    }

    // A message longer than the window is wide is cut, with the whole message as its tooltip
    // and as what a screen reader reads.
    void statusMessageTooLongForTheWindow() {
        // A long document whose chapter has a long title: the status line names it.
        const QString name = QStringLiteral("A chapter with a long title, ") + Repeat(u'n', 80);
        F().LoadDocumentText(Words(MaxDocumentChars + 100), {{0, name}});
        QLabel *panel = F().StatusPanel0;
        const QString note = panel->text();
        QVERIFY2(note.contains(name), qPrintable(note));
        QVERIFY(panel->fontMetrics().horizontalAdvance(note) > F().width());
        QTRY_COMPARE_WITH_TIMEOUT(panel->toolTip(), note, kWait);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(panel);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), note);
        // The message stays inside the window; the window did not grow for it.
        QVERIFY(panel->geometry().right() < F().width());
    }

    // Open and Insert File share one dialog, titled and named for the command that shows it.
    void openDialogTitledForItsCommand_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("Insert File") << QStringList{"insert"} << "Insert File"
                                     << "Insert file";
        QTest::newRow("Open") << QStringList{"open"} << "Open"
                              << "Open document";
        QTest::newRow("Insert File after Open") << QStringList{"open", "insert"} << "Insert File"
                                                << "Insert file";
        QTest::newRow("Open after Insert File") << QStringList{"insert", "open"} << "Open"
                                                << "Open document";
    }
    void openDialogTitledForItsCommand() {
        QFETCH(QStringList, commands);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QString shownTitle, shownName;
        for (const QString &command : commands)
            WithFileDialogOf(command, [&](QFileDialog &dialog) {
                shownTitle = dialog.windowTitle();
                shownName = dialog.accessibleName();
                QVERIFY(!dialog.accessibleDescription().isEmpty());
            });
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownName, name);
    }

    // The file dialogs open large enough for the folder's path, the list's columns and the
    // types (within the screen), and keep the size the user gives them for the rest of the run.
    void fileDialogsSizeAndKeepTheirSize_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("again");
        QTest::newRow("Open") << "open"
                              << "insert";
        QTest::newRow("Insert File") << "insert"
                                     << "insert";
        QTest::newRow("Save As") << "saveas"
                                 << "saveas";
    }
    void fileDialogsSizeAndKeepTheirSize() {
        QFETCH(QString, command);
        QFETCH(QString, again);
        F().FPromptSave = false;
        Memo().Lines().SetText(QStringLiteral("draft"));
        const QSize room = F().screen()->availableGeometry().size();
        const QSize least = kLeastDialogSize.boundedTo(room);
        QSize first;
        WithFileDialogOf(command, [&](QFileDialog &dialog) {
            first = dialog.size();
            // The user makes it smaller than it opened.
            dialog.resize(first - QSize(40, 30));
        });
        QVERIFY2(first.width() >= least.width() && first.height() >= least.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(first.width()).arg(first.height())));
        QVERIFY(first.width() <= room.width() && first.height() <= room.height());
        QSize second;
        WithFileDialogOf(again, [&](QFileDialog &dialog) { second = dialog.size(); });
        QCOMPARE(second, first - QSize(40, 30));
    }

    // Print selection follows the selection when the File menu opens.
    void fileMenuEnablesPrintSelection() {
        Memo().Lines().SetText(QStringLiteral("some text"));
        F().File1Click();
        QVERIFY(!F().Printselection1->isEnabled());
        Memo().SetSelStart(2);
        Memo().SetSelLength(3);
        Q_EMIT F().File1->aboutToShow();
        QVERIFY(F().Printselection1->isEnabled());
    }

    // Logging out: the question is asked as at close; without a chance to ask, a document the
    // user would have been asked about stops the logout.
    void sessionEndAsksTheCloseQuestion() {
        Memo().Lines().SetText(QStringLiteral("draft"));
        F().FPromptSave = true;
        QVERIFY(!F().SessionCommitData(false));
        {
            ModalAnswers modals({QStringLiteral("cancel")}, Readings());
            QVERIFY(!F().SessionCommitData(true));
            QCOMPARE(modals.Left(), QStringList());
        }
        {
            ModalAnswers modals({QStringLiteral("no")}, Readings());
            QVERIFY(F().SessionCommitData(true));
            QCOMPARE(modals.Left(), QStringList());
        }
        // The close that ends the session does not ask a second time.
        ModalAnswers none({}, Readings());
        QVERIFY(F().close());
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("draft"));
    }

    // The hidden Auto Save item only tells what it is.
    void autoSaveOnlyTells() {
        Memo().Lines().SetText(QStringLiteral("x"));
        ModalAnswers modals({QStringLiteral("ok")}, Readings());
        F().AutoSave1->trigger();
        QCOMPARE(modals.Texts, QStringList{QStringLiteral(
                                   "The content of this document is automatically saved")});
        QVERIFY(Memo().Modified());
        QVERIFY(QDir(Readings()).entryList(QDir::Files).isEmpty());
    }
};

LECTAVO_APP_TEST_MAIN(TestDocuments)
#include "test_documents.moc"
