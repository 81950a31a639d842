// SPDX-License-Identifier: GPL-3.0-or-later
// File > "Save as audio..." in the real main window: where the item sits and what it tells a
// screen reader, a selection saved through the save dialog with word-timed subtitles, and a
// window closed during a save leaving no file behind.

#include "testsupport/AppFixture.h"
#include "testsupport/ModalAnswers.h"

#include "components/editor/PlusMemoU.h"
#include "export/AudioExport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenu>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace lectavo;
using namespace lectavo::testing;

class TestExportWindow : public WindowTest {
    Q_OBJECT
private:
    void Open(const QString &text) {
        CloseWindow();
        m_dir = std::make_unique<ProgramFolder>();
        m_form = m_dir->Start();
        Memo().Lines().SetText(text);
        Memo().SetModified(false);
    }

    // Answers the save dialog as soon as it is shown: the file name and the subtitles.
    void AnswerSaveDialog(const QString &path, int subtitlesIndex) {
        QTimer::singleShot(0, this, [path, subtitlesIndex] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("SubtitlesChoice"));
            QVERIFY(choice);
            QVERIFY(!choice->accessibleName().isEmpty());
            QVERIFY(!choice->accessibleDescription().isEmpty());
            choice->setCurrentIndex(subtitlesIndex);
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept(); // as the Save button does
        });
    }

    QObject *Job() {
        return F().findChild<QObject *>(QStringLiteral("AudioExportJob"),
                                        Qt::FindDirectChildrenOnly);
    }

    // Waits, with an event loop, until the export in progress is over.
    bool WaitForJob(int timeoutMs = 60000) {
        QObject *job = Job();
        if (!job)
            return true;
        QEventLoop loop;
        connect(job, &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        return !Job();
    }

private Q_SLOTS:
    void cleanup() { CloseWindow(); }

    void menuItem() {
        Open(QString());
        const QList<QAction *> items = F().File1->actions();
        const qsizetype at = items.indexOf(F().SaveAs1);
        QVERIFY(at >= 0 && at + 1 < items.size());
        QCOMPARE(items[at + 1], F().SaveAsAudio1);
        QCOMPARE(F().SaveAsAudio1->text(), QStringLiteral("Save as a&udio..."));
        QVERIFY(!F().SaveAsAudio1->whatsThis().isEmpty());
        QVERIFY(F().SaveAsAudio1->whatsThis() != F().SaveAs1->whatsThis());
        CloseWindow();
    }

    // Nothing to speak in what would be saved: the user is told at once, no file dialog opens,
    // no file is written, and the keyboard is back in the text.
    void nothingToRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::newRow("empty document") << QString() << 0 << 0;
        QTest::newRow("only blanks and line breaks")
            << QStringLiteral("  \t\r\n\r\n   \u2028\r\n") << 0 << 0;
        QTest::newRow("only characters the language never speaks")
            << QStringLiteral("<<>>\r\n{ }") << 0 << 0;
        QTest::newRow("a selection of blanks") << QStringLiteral("Hello.      World.") << 7 << 4;
    }
    void nothingToRead() {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        Open(text);
        Memo().SetSelStart(selStart);
        Memo().SetSelLength(selLength);
        F().show();
        QVERIFY(QTest::qWaitForWindowActive(&F()));
        Memo().setFocus();
        const QStringList before = QDir(m_dir->File(QStringLiteral("MyReadings")))
                                       .entryList(QDir::AllEntries | QDir::Hidden);
        ModalAnswers answers({QStringLiteral("ok")}, m_dir->Path());
        F().SaveAsAudio1->trigger();
        QVERIFY2(answers.Errors.isEmpty(), qPrintable(answers.Errors.join(u'\n')));
        QCOMPARE(answers.Texts, QStringList{QStringLiteral("There is nothing to read")});
        QVERIFY(!Job());
        QCOMPARE(QDir(m_dir->File(QStringLiteral("MyReadings")))
                     .entryList(QDir::AllEntries | QDir::Hidden),
                 before);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), &Memo(), kWait);
        QCOMPARE(Memo().Lines().Text(), text);
        QVERIFY(m_dir->Errors.isEmpty());
        CloseWindow();
    }

    void selectionWithWordTimes() {
        // The two middle sentences are selected: the file holds what Play selection reads, and
        // the subtitles a line for each sentence, every word timed.
        Open(
            QStringLiteral("Skip this one. Read this sentence. And that is all.\r\nBut not this."));
        Memo().SetSelStart(15);
        Memo().SetSelLength(51 - 15);
        const QString path = m_dir->File(QStringLiteral("MyReadings/part.ogg"));
        AnswerSaveDialog(path, 3);
        F().SaveAsAudio1->trigger();
        QVERIFY(Job());
        QVERIFY(WaitForJob());
        QVERIFY2(m_dir->Errors.isEmpty(), qPrintable(m_dir->Errors.join(u'\n')));
        QVERIFY(QFile::exists(path));
        const QString lrc = m_dir->Read(QStringLiteral("MyReadings/part.lrc"));
        const QStringList lines = lrc.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(QStringLiteral(">Read <")) &&
                     lines[0].contains(QStringLiteral(">sentence.<")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(QStringLiteral(">And <")) &&
                     lines[1].contains(QStringLiteral(">is <")) &&
                     lines[1].contains(QStringLiteral(">all.<")),
                 qPrintable(lines[1]));
        QVERIFY(!lrc.contains(QStringLiteral("Skip")));
        QVERIFY(!lrc.contains(QStringLiteral("not")));
        // The selection and the text are as they were.
        QCOMPARE(Memo().SelStart(), 15);
        CloseWindow();
    }

    void dialogSizeKeptForTheRun() {
        // The dialog opens big enough for the folder's path, the columns and the format list
        // (the screen allowing), and again at the size the user left it at.
        Open(QStringLiteral("Something to read."));
        const QSize room = F().screen()->availableGeometry().size();
        const QSize least = QSize(800, 500).boundedTo(room);
        auto cancelNoting = [this](QSize *size, QSize resizeBy) {
            QTimer::singleShot(0, this, [size, resizeBy] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                *size = dialog->size();
                dialog->resize(dialog->size() - resizeBy);
                dialog->reject();
            });
        };
        QSize first, second;
        cancelNoting(&first, QSize(40, 30));
        F().SaveAsAudio1->trigger();
        QVERIFY2(first.width() >= least.width() && first.height() >= least.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(first.width()).arg(first.height())));
        QVERIFY(first.width() <= room.width() && first.height() <= room.height());
        cancelNoting(&second, QSize());
        F().SaveAsAudio1->trigger();
        QCOMPARE(second, first - QSize(40, 30));
        QVERIFY(!Job());
    }

    void closingTheWindowCancels() {
        // A long text; the window is closed while the save runs: the worker is stopped and
        // neither the file nor a temporary one is left.
        QString text;
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("Sentence number %1 is here to be read aloud.\r\n").arg(i);
        Open(text);
        const QString path = m_dir->File(QStringLiteral("MyReadings/long.wav"));
        AnswerSaveDialog(path, 0);
        F().SaveAsAudio1->trigger();
        QObject *job = Job();
        QVERIFY(job);
        // The first progress shown in the dialog, then the window goes.
        auto *progress = F().findChild<QProgressDialog *>();
        QVERIFY(progress);
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (progress->value() > 0)
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        poll.stop();
        QVERIFY(progress->value() > 0);
        QVERIFY(progress->value() < 1000);
        m_form.reset();
        const QStringList left = QDir(m_dir->File(QStringLiteral("MyReadings")))
                                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(!left.contains(QStringLiteral("long.wav")), qPrintable(left.join(u' ')));
        for (const QString &name : left)
            QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        m_dir.reset();
    }
};

LECTAVO_APP_TEST_MAIN(TestExportWindow)
#include "test_export_window.moc"
