// SPDX-License-Identifier: GPL-3.0-or-later
// The window while a document file is read: it goes on (timers run, the status bar says what is
// read, the commands that would change the document wait), Esc or Cancel gives the reading up
// and keeps the text, a failed reading keeps the text, closing the window during a reading ends
// cleanly, a later start's request waits for the reading; and the password of a PDF.

#include "app/EventWait.h"
#include "app/MainFormU.h"
#include "components/dialogs/PBOpenPreviewDialog.h"
#include "components/editor/PlusMemoU.h"
#include "components/widgets/TSpeedButton.h"
#include "documents/formats/FormatsModule.h"
#include "testsupport/AppFixture.h"
#include "testsupport/DocumentFixtures.h"
#include "testsupport/ModalAnswers.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// A reader for files named slow.*: it holds until the test lets it go, or until it is told to
// stop; every other file is read as the program reads it.
struct TGate {
    QSemaphore Go;
    std::atomic<bool> SawCancel{false};
    std::atomic<bool> Ended{false};
    TReadDocumentResult Result;
};

TDocumentReadJob::TReader GatedReader(const std::shared_ptr<TGate> &gate) {
    return [gate](const QString &path, const TReadDocumentOptions &options) {
        if (!QFileInfo(path).fileName().startsWith(QLatin1String("slow.")))
            return ReadDocumentFile(path, options);
        // What the last reading (the open dialog's preview, then the command's) saw.
        gate->SawCancel = false;
        gate->Ended = false;
        TReadDocumentResult result;
        while (!gate->Go.tryAcquire(1, 5)) {
            if (options.Cancelled()) {
                gate->SawCancel = true;
                gate->Ended = true;
                return result;
            }
        }
        result = gate->Result;
        gate->Ended = true;
        return result;
    };
}

// A line of words that no other line of the document repeats (running headers are left out).
QString LineText(int n) {
    QString words;
    for (int w = 0; w < 6; ++w) {
        QString word;
        for (int k = n * 6 + w + 1; k > 0; k /= 26)
            word += QChar(u'a' + k % 26);
        words += word + QStringLiteral("en ");
    }
    return QStringLiteral("Line ") + words.trimmed() + u'.';
}

TReadDocumentResult Text(const QString &text) {
    TReadDocumentResult r;
    r.Ok = true;
    r.Text = text;
    r.Format = TDocumentFormat::Pdf;
    return r;
}

} // namespace

class TestDocumentRead : public WindowTest {
    Q_OBJECT
private:
    // Runs `during` once, from the window's event loop, as soon as a document file is being
    // read; Open is then triggered on `file`.
    // `answers` then answer the boxes that follow; their texts are put in *texts.
    void OpenWhileWatching(const QString &file, const std::function<void()> &during,
                           const QStringList &answers = {}, QStringList *texts = nullptr) {
        bool done = false;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!done && F().DocumentReadUnderWay()) {
                done = true;
                during();
            }
        });
        watch.start();
        ModalAnswers modal(QStringList{QStringLiteral("file:") + file} + answers, m_dir->Path());
        F().Open1->trigger();
        QCOMPARE(modal.Left(), QStringList());
        if (texts)
            *texts = modal.Texts;
        QVERIFY2(done, "the window never ran its events during the reading");
    }

    void UnsavedText() {
        Memo().Lines().SetText(QStringLiteral("My own words."));
        Memo().SetModified(true);
    }

    bool WriteFile(const QString &name, const QByteArray &bytes) {
        QFile f(m_dir->File(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private Q_SLOTS:
    void init() { QVERIFY(StartShownWindow()); }
    void cleanup() { CloseWindow(); }

    // A long PDF read through the real readers: the window's timers run while it is read, the
    // status bar names the file, Open and Play wait; the text then replaces the editor's.
    void windowGoesOnDuringALongRead() {
        QList<TPdfText> texts;
        const int pages = 300;
        for (int p = 0; p < pages; ++p)
            for (int l = 0; l < 40; ++l)
                texts.push_back({p, 60, 80.0 + l * 17, LineText(p * 40 + l)});
        QVERIFY(WriteFile(QStringLiteral("long.pdf"), MakePdf(texts, pages)));
        QVERIFY2(QFileInfo(m_dir->File(QStringLiteral("long.pdf"))).size() > 256 * 1024,
                 "the PDF is too small to be read off the window's thread");
        int ticksWhileReading = 0;
        bool commandsWaited = true;
        QString status;
        QTimer tick;
        tick.setInterval(2);
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!F().StatusPanel0->text().startsWith(QLatin1String("Reading ")))
                return;
            ++ticksWhileReading;
            status = F().StatusPanel0->text();
            commandsWaited &= !F().Open1->isEnabled() && !F().New1->isEnabled() &&
                              !F().sbtnVCRPlay->isEnabled() && F().btnCancelRead->isVisible();
        });
        tick.start();
        {
            ModalAnswers answers({QStringLiteral("file:long.pdf")}, m_dir->Path());
            F().Open1->trigger();
            QCOMPARE(answers.Left(), QStringList());
        }
        tick.stop();
        QVERIFY2(m_dir->Errors.isEmpty(), qPrintable(m_dir->Errors.join(u'\n')));
        QVERIFY2(ticksWhileReading > 0, "no timer ran while the PDF was read");
        QCOMPARE(status, QStringLiteral("Reading long.pdf..."));
        QVERIFY(commandsWaited);
        QVERIFY2(Memo().Lines().Text().startsWith(LineText(0)),
                 qPrintable(Memo().Lines().Text().left(200)));
        QVERIFY(F().Open1->isEnabled());
        QVERIFY(F().sbtnVCRPlay->isEnabled());
        QVERIFY(!F().btnCancelRead->isVisible());
    }

    // Esc or the status bar's Cancel gives the reading up: the editor keeps its text, unsaved.
    void cancelKeepsTheText_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << QStringLiteral("escape");
        QTest::newRow("Cancel button") << QStringLiteral("button");
    }
    void cancelKeepsTheText() {
        QFETCH(QString, how);
        auto gate = std::make_shared<TGate>();
        gate->Result = Text(QStringLiteral("Not wanted."));
        F().SetDocumentReader(GatedReader(gate));
        QVERIFY(WriteFile(QStringLiteral("slow.pdf"), "%PDF-1.4"));
        UnsavedText();
        const QString before = F().StatusPanel0->text();
        OpenWhileWatching(QStringLiteral("slow.pdf"), [&] {
            QCOMPARE(F().StatusPanel0->text(), QStringLiteral("Reading slow.pdf..."));
            QVERIFY(!F().btnCancelRead->accessibleName().isEmpty());
            QVERIFY(!F().btnCancelRead->accessibleDescription().isEmpty());
            // Play is refused while the file is read.
            F().btnPlayClick(F().sbtnVCRPlay);
            QVERIFY(!F().FReading);
            if (how == QLatin1String("escape"))
                QTest::keyClick(&Memo(), Qt::Key_Escape);
            else
                QTest::mouseClick(F().btnCancelRead, Qt::LeftButton);
        });
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("My own words."));
        QVERIFY(Memo().Modified());
        QVERIFY(m_dir->Errors.isEmpty());
        QVERIFY(!F().DocumentReadUnderWay());
        QVERIFY(gate->SawCancel);
        QCOMPARE(F().StatusPanel0->text(), before);
        QVERIFY(F().Open1->isEnabled());
    }

    // A reader that fails: a clear message, and the editor keeps its text, unsaved.
    void failureKeepsTheText() {
        auto gate = std::make_shared<TGate>();
        gate->Result.Error = QStringLiteral("Cannot open slow.pdf as PDF: it is damaged.");
        F().SetDocumentReader(GatedReader(gate));
        QVERIFY(WriteFile(QStringLiteral("slow.pdf"), "%PDF-1.4"));
        UnsavedText();
        OpenWhileWatching(QStringLiteral("slow.pdf"), [&] { gate->Go.release(); });
        QCOMPARE(m_dir->Errors,
                 QStringList{QStringLiteral("Cannot open slow.pdf as PDF: it is damaged.")});
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("My own words."));
        QVERIFY(Memo().Modified());
    }

    // Text typed while the file is read is not lost without the close question.
    void editsDuringTheReadAreAskedAbout() {
        auto gate = std::make_shared<TGate>();
        gate->Result = Text(QStringLiteral("The book."));
        F().SetDocumentReader(GatedReader(gate));
        QVERIFY(WriteFile(QStringLiteral("slow.pdf"), "%PDF-1.4"));
        F().FPromptSave = true;
        QStringList asked;
        OpenWhileWatching(
            QStringLiteral("slow.pdf"),
            [&] {
                Memo().setFocus();
                QTest::keyClicks(&Memo(), QStringLiteral("typed"));
                gate->Go.release();
            },
            {QStringLiteral("cancel")}, &asked);
        QCOMPARE(asked, QStringList{QStringLiteral("Save current content before closing?")});
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("typed"));
        F().FPromptSave = false;
    }

    // Closing the window while a file is read ends the reading and the window, nothing left
    // running.
    void closeDuringTheRead() {
        auto gate = std::make_shared<TGate>();
        gate->Result = Text(QStringLiteral("Not wanted."));
        F().SetDocumentReader(GatedReader(gate));
        QVERIFY(WriteFile(QStringLiteral("slow.pdf"), "%PDF-1.4"));
        Memo().Lines().SetText(QStringLiteral("Kept."));
        bool closed = false;
        OpenWhileWatching(QStringLiteral("slow.pdf"), [&] { closed = F().close(); });
        QVERIFY(closed);
        QVERIFY(!F().isVisible());
        QVERIFY(gate->Ended);
        QVERIFY(gate->SawCancel);
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("Kept."));
        m_form.reset();
    }

    // A later start's request that arrives during the reading waits for it, then is obeyed.
    void handOffWaitsForTheRead() {
        auto gate = std::make_shared<TGate>();
        gate->Result = Text(QStringLiteral("The slow book."));
        F().SetDocumentReader(GatedReader(gate));
        QVERIFY(WriteFile(QStringLiteral("slow.pdf"), "%PDF-1.4"));
        m_dir->Write(QStringLiteral("other.txt"), QStringLiteral("The other text."));
        Engine().SetAutoSpeak(false);
        OpenWhileWatching(QStringLiteral("slow.pdf"), [&] {
            F().HandOffReceived({m_dir->File(QStringLiteral("other.txt"))});
            QCOMPARE(F().HandOffsWaiting(), 1);
            QVERIFY(Memo().Lines().Text().isEmpty());
            gate->Go.release();
        });
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("The slow book."));
        QVERIFY(WaitUntil(
            [this] { return Memo().Lines().Text() == QLatin1String("The other text."); }, 10000));
        QCOMPARE(F().HandOffsWaiting(), 0);
        F().btnResetClick();
    }

    // The open dialog's preview of a document is read off the window's thread: the dialog goes
    // on while it is read, and the text fills the pane when it comes.
    void previewReadOffTheThread() {
        auto gate = std::make_shared<TGate>();
        gate->Result = Text(QStringLiteral("Preview words."));
        F().SetDocumentReader(GatedReader(gate));
        QVERIFY(WriteFile(QStringLiteral("slow.pdf"), "%PDF-1.4"));
        int step = 0, ticks = 0;
        QString before, after;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<TPBOpenPreviewDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (step == 0) {
                step = 1;
                dialog->UpdatePreview(m_dir->File(QStringLiteral("slow.pdf")));
                // The handler returned while the reader still holds.
                before = dialog->PreviewedText();
                gate->Go.release();
            } else if (dialog->PreviewedText() == QLatin1String("Preview words.") ||
                       ++ticks > 2000) {
                after = dialog->PreviewedText();
                dialog->reject();
            }
        });
        watch.start();
        F().Open1->trigger();
        QCOMPARE(step, 1);
        QCOMPARE(before, QString());
        QCOMPARE(after, QStringLiteral("Preview words."));
    }

    // An encrypted PDF: the password is asked for in a password field that a screen reader can
    // name; the right one opens the text, a wrong one is said to be wrong, Cancel keeps the
    // editor's text. Read at once and off the window's thread alike.
    void passwordDialog_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("offThread");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right") << QStringList{QStringLiteral("s3cret")} << false << true;
        QTest::newRow("right, off the thread")
            << QStringList{QStringLiteral("s3cret")} << true << true;
        QTest::newRow("wrong, then cancel")
            << QStringList{QStringLiteral("wrong"), QString()} << false << false;
        QTest::newRow("wrong, then right, off the thread")
            << QStringList{QStringLiteral("wrong"), QStringLiteral("s3cret")} << true << true;
        QTest::newRow("cancel") << QStringList{QString()} << false << false;
    }
    void passwordDialog() {
        QFETCH(QStringList, answers);
        QFETCH(bool, offThread);
        QFETCH(bool, opens);
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        if (qpdf.isEmpty())
            QSKIP("qpdf is not installed");
        QVERIFY(WriteFile(QStringLiteral("plain.pdf"),
                          MakePdf({{0, 50, 100, QStringLiteral("Secret words.")}}, 1)));
        QCOMPARE(QProcess::execute(qpdf, {QStringLiteral("--encrypt"), QStringLiteral("s3cret"),
                                          QStringLiteral("owner"), QStringLiteral("256"),
                                          QStringLiteral("--"), m_dir->File("plain.pdf"),
                                          m_dir->File("locked.pdf")}),
                 0);
        if (offThread)
            F().SetDocumentReader(&ReadDocumentFile);
        UnsavedText();

        QStringList labels;
        QList<QLineEdit::EchoMode> echoes;
        QStringList names, descriptions;
        QStringList left = answers;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *ask = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!ask || ask->objectName() != QLatin1String("PasswordDialog") || !ask->isVisible())
                return;
            labels << ask->labelText();
            echoes << ask->textEchoMode();
            names << ask->accessibleName();
            descriptions << ask->accessibleDescription();
            const QString given = left.isEmpty() ? QString() : left.takeFirst();
            if (given.isEmpty()) {
                ask->reject();
            } else {
                ask->setTextValue(given);
                ask->accept();
            }
        });
        answer.start();
        {
            ModalAnswers pick({QStringLiteral("file:locked.pdf")}, m_dir->Path());
            F().Open1->trigger();
            QCOMPARE(pick.Left(), QStringList());
        }
        answer.stop();
        QCOMPARE(left, QStringList());
        QCOMPARE(labels.size(), answers.size());
        QVERIFY2(labels[0].contains(QLatin1String("protected by a password")),
                 qPrintable(labels[0]));
        if (labels.size() > 1)
            QVERIFY2(labels[1].contains(QLatin1String("not correct")), qPrintable(labels[1]));
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(echoes[i], QLineEdit::Password);
            QVERIFY(!names[i].isEmpty());
            QVERIFY(!descriptions[i].isEmpty());
        }
        QVERIFY2(m_dir->Errors.isEmpty(), qPrintable(m_dir->Errors.join(u'\n')));
        if (opens) {
            QCOMPARE(Memo().Lines().Text(), QStringLiteral("Secret words."));
            QVERIFY(!Memo().Modified());
        } else {
            QCOMPARE(Memo().Lines().Text(), QStringLiteral("My own words."));
            QVERIFY(Memo().Modified());
        }
    }
};

LECTAVO_APP_TEST_MAIN(TestDocumentRead)
#include "test_documentread.moc"
