// SPDX-License-Identifier: GPL-3.0-or-later
// File > "Save as audio..." in the real main window: where the item sits and what it tells a
// screen reader, a selection saved through the save dialog with word-timed subtitles, a window
// closed during a save leaving no file behind, and a book with chapters saved as one M4B file
// with chapter marks or one file per chapter, its progress shown and cancelled.

#include "testsupport/AppFixture.h"
#include "testsupport/ModalAnswers.h"

#include "components/editor/PlusMemoU.h"
#include "export/AudioExport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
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

    // A book as a document reader gives it (paragraphs one a line, an empty line between them),
    // each chapter a heading and `sentences` sentences, with its title, author and cover.
    void OpenBook(int chapters, int sentences) {
        QString text;
        QList<TChapterStart> starts;
        for (int c = 1; c <= chapters; ++c) {
            if (!text.isEmpty())
                text += QStringLiteral("\n\n");
            const QString heading = QStringLiteral("Chapter %1").arg(c);
            starts.push_back({text.size(), heading});
            text += heading + QStringLiteral("\n\n");
            for (int s = 0; s < sentences; ++s)
                text += QStringLiteral("The river ran on through part %1. ").arg(c);
        }
        CloseWindow();
        m_dir = std::make_unique<ProgramFolder>();
        m_form = m_dir->Start();
        F().LoadDocumentText(text, starts);
        TfrmMain::TOpenedDocument doc;
        doc.Title = QStringLiteral("The River");
        doc.Author = QStringLiteral("Ann Writer");
        doc.Cover = kCover;
        F().RememberBook(doc);
    }

    static inline const QByteArray kCover =
        QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray("a picture's bytes");

    // Answers the save dialog as soon as it is shown: the file name, the subtitles and the
    // chapter choice (-1: it must not be offered; 0 or 1: it must be, left or checked).
    void AnswerSaveDialog(const QString &path, int subtitlesIndex, int perChapter = -1) {
        QTimer::singleShot(0, this, [path, subtitlesIndex, perChapter] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("SubtitlesChoice"));
            QVERIFY(choice);
            QVERIFY(!choice->accessibleName().isEmpty());
            QVERIFY(!choice->accessibleDescription().isEmpty());
            choice->setCurrentIndex(subtitlesIndex);
            auto *chapters = dialog->findChild<QCheckBox *>(QStringLiteral("ChaptersChoice"));
            QCOMPARE(chapters != nullptr, perChapter >= 0);
            if (chapters) {
                QVERIFY(!chapters->accessibleName().isEmpty());
                QVERIFY(!chapters->accessibleDescription().isEmpty());
                QVERIFY(!chapters->isChecked());
                chapters->setChecked(perChapter == 1);
            }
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

    // A book saved as one M4B file: its chapters are marked in it (the Nero chapter list holds
    // their titles) and its cover is in its tags.
    void bookInOneFileWithChapterMarks() {
        OpenBook(3, 1);
        const QString path = m_dir->File(QStringLiteral("MyReadings/River.m4b"));
        AnswerSaveDialog(path, 0, 0);
        F().SaveAsAudio1->trigger();
        QVERIFY(WaitForJob());
        QVERIFY2(m_dir->Errors.isEmpty(), qPrintable(m_dir->Errors.join(u'\n')));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.mid(4, 8), QByteArray("ftypM4B "));
        QVERIFY(bytes.contains("chpl"));
        for (const char *title : {"Chapter 1", "Chapter 2", "Chapter 3"})
            QVERIFY2(bytes.contains(title), title);
        QVERIFY(bytes.contains("covr"));
        QVERIFY(bytes.contains(kCover));
        QVERIFY(bytes.contains("Ann Writer"));
    }

    // One file per chapter into a folder named like the file, with the playlist; the progress
    // dialog says what the terminal says (chapter k of n, share, time left, speed) while the
    // window goes on handling its events.
    void bookInChapterFiles() {
        OpenBook(3, 10);
        const QString path = m_dir->File(QStringLiteral("MyReadings/River.opus"));
        AnswerSaveDialog(path, 1, 1);
        F().SaveAsAudio1->trigger();
        QVERIFY(Job());
        auto *progress = F().findChild<QProgressDialog *>(QStringLiteral("AudioExportProgress"));
        QVERIFY(progress);
        QVERIFY(!progress->accessibleName().isEmpty());
        QVERIFY(!progress->accessibleDescription().isEmpty());
        auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("CancelExport"));
        QVERIFY(cancel);
        QVERIFY(!cancel->accessibleName().isEmpty());
        QVERIFY(!cancel->accessibleDescription().isEmpty());
        // What the dialog shows, noted by a timer of the window's thread: it runs while the
        // book is saved, so the window never waits for the export.
        QStringList shown;
        int ticks = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            ++ticks;
            if (progress && (shown.isEmpty() || shown.back() != progress->labelText()))
                shown << progress->labelText();
        });
        poll.start(2);
        QVERIFY(WaitForJob());
        poll.stop();
        QVERIFY2(m_dir->Errors.isEmpty(), qPrintable(m_dir->Errors.join(u'\n')));
        QVERIFY(ticks > 3);
        static const QRegularExpression line(QStringLiteral(
            "Chapter ([123]) of 3, \\d+%(, \\d+:\\d\\d left)?(, [0-9.]+x real time)?"));
        QSet<QString> chaptersSeen;
        for (const QString &text : std::as_const(shown)) {
            const auto m = line.match(text);
            if (m.hasMatch())
                chaptersSeen.insert(m.captured(1));
        }
        QVERIFY2(chaptersSeen.size() >= 2, qPrintable(shown.join(u'|')));
        const QString folder = m_dir->File(QStringLiteral("MyReadings/River"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{
                     QStringLiteral("01 - Chapter 1.opus"), QStringLiteral("01 - Chapter 1.srt"),
                     QStringLiteral("02 - Chapter 2.opus"), QStringLiteral("02 - Chapter 2.srt"),
                     QStringLiteral("03 - Chapter 3.opus"), QStringLiteral("03 - Chapter 3.srt"),
                     QStringLiteral("The River.m3u8")}));
        QVERIFY(!QFileInfo::exists(path)); // no single file beside the folder
        QFile first(QDir(folder).filePath(QStringLiteral("01 - Chapter 1.opus")));
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray bytes = first.readAll();
        QVERIFY(bytes.contains("ARTIST=Ann Writer"));
        QVERIFY(bytes.contains("METADATA_BLOCK_PICTURE"));
    }

    // Cancel during a book in chapters: the export stops soon, the chapters finished stay whole,
    // those under way and the playlist are not written. The record of finished chapters stays,
    // so the command line's --resume can go on from there.
    void cancelBookInChapterFiles() {
        OpenBook(8, 30);
        const QString path = m_dir->File(QStringLiteral("MyReadings/River.opus"));
        AnswerSaveDialog(path, 0, 1);
        F().SaveAsAudio1->trigger();
        auto *progress = F().findChild<QProgressDialog *>(QStringLiteral("AudioExportProgress"));
        QVERIFY(progress);
        // Chapters are written side by side: once the third has begun, one of the first two is
        // finished.
        QTRY_VERIFY_WITH_TIMEOUT(progress->labelText().contains(QStringLiteral("Chapter 3 of 8")),
                                 60000);
        progress->findChild<QPushButton *>(QStringLiteral("CancelExport"))->click();
        QVERIFY(WaitForJob(20000));
        QVERIFY2(m_dir->Errors.isEmpty(), qPrintable(m_dir->Errors.join(u'\n')));
        const QString folder = m_dir->File(QStringLiteral("MyReadings/River"));
        QStringList left =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        left.removeOne(QStringLiteral(".lectavo-chapters.json"));
        QVERIFY2(!left.isEmpty() && left.size() < 8, qPrintable(left.join(u' ')));
        QVERIFY2(left.front().startsWith(QLatin1String("01 - ")) ||
                     left.front().startsWith(QLatin1String("02 - ")),
                 qPrintable(left.front()));
        for (const QString &name : left)
            QVERIFY2(name.endsWith(QLatin1String(".opus")) && !name.startsWith(u'.'),
                     qPrintable(name));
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
