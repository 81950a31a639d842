// SPDX-License-Identifier: GPL-3.0-or-later
// Requests from a later start handed to the running window: a document that cannot be loaded
// never throws away unsaved text, and a request that arrives while a reading runs first stops
// that reading.

#include "testsupport/AppFixture.h"
#include "testsupport/ModalAnswers.h"

#include "documents/DocumentRules.h"

#include "app/EventWait.h"
#include "components/oneinstance/OneInstance.h"
#include "components/widgets/TSpeedButton.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <sys/stat.h>

using namespace lectavo;
using namespace lectavo::testing;

class TestHandoff : public WindowTest {
    Q_OBJECT
private:
    void Open(const QString &text, const QString &settings = QString()) {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        m_dir->Write(QStringLiteral("new.txt"), QStringLiteral("New words here."));
        if (!settings.isEmpty())
            m_dir->Write(QStringLiteral("lvPlus.ini"), settings);
        m_form = m_dir->Start();
        Memo().Lines().SetText(text);
        Memo().SetModified(false);
    }
    // A FIFO and a file one byte over the size bound, beside the program.
    void MakeUnreadableFiles() {
        QVERIFY(::mkfifo(QFile::encodeName(m_dir->File(u"fifo.txt"_qs)).constData(), 0600) == 0);
        QFile big(m_dir->File(u"big.txt"_qs));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(kMaxTextFileBytes + 1));
    }
    // {dir}/ in an argument stands for the program folder.
    QStringList Args(const QStringList &args) const { return m_dir->InFolder(args); }

private Q_SLOTS:
    void cleanup() { CloseWindow(); }

    // A document argument that cannot be loaded: unsaved text stays as it is and the user is
    // told why, in the status bar and a message; an unmodified editor is emptied. The editor never
    // keeps the old file name.
    void failedLoad_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("name");   // the name the message gives
        QTest::addColumn<QString>("reason"); // what the message says after it
        const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT)) + u'.';
        QTest::newRow("unsaved, missing name")
            << true << u"{dir}/missing.txt"_qs << u"{dir}/missing.txt"_qs << missing;
        QTest::newRow("unsaved, missing /FILE=")
            << true << u"/FILE={dir}/missing.txt"_qs << u"{dir}/missing.txt"_qs << missing;
        QTest::newRow("unsaved, a folder")
            << true << u"{dir}/MyReadings"_qs << u"{dir}/MyReadings"_qs
            << u"It is a folder, not a file."_qs;
        QTest::newRow("unmodified, missing name")
            << false << u"{dir}/missing.txt"_qs << u"{dir}/missing.txt"_qs << missing;
        QTest::newRow("unmodified, a folder")
            << false << u"{dir}/MyReadings"_qs << u"{dir}/MyReadings"_qs
            << u"It is a folder, not a file."_qs;
        QTest::newRow("unmodified, over 8 MB")
            << false << u"{dir}/big.txt"_qs << u"{dir}/big.txt"_qs << u"It is larger than 8 MB."_qs;
        QTest::newRow("unsaved, a FIFO") << true << u"/FILE={dir}/fifo.txt"_qs
                                         << u"{dir}/fifo.txt"_qs << u"It is not a regular file."_qs;
    }
    void failedLoad() {
        QFETCH(bool, modified);
        QFETCH(QString, arg);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        Open(QStringLiteral("Words the user typed."));
        MakeUnreadableFiles();
        m_dir->AutoSpeak = true;
        Engine().SetAutoSpeak(true, 1);
        if (modified)
            Memo().Lines().SetText(QStringLiteral("Words the user typed, not saved."));
        QCOMPARE(Memo().Modified(), modified);
        F().FDocumentFile = m_dir->File(QStringLiteral("other.txt"));
        F().OneInstance1InstanceStarted(Args({arg}));
        QTest::qWait(50);
        QVERIFY(F().FDocumentFile.isEmpty());
        const QString message =
            QStringLiteral("Cannot open file ") + Args({name}).first() + u". "_qs + reason;
        QCOMPARE(F().StatusPanel0->text(), message);
        QVERIFY2(m_dir->Errors.contains(message), qPrintable(m_dir->Errors.join(u'\n')));
        if (modified) {
            QCOMPARE(Memo().Lines().Text(), QStringLiteral("Words the user typed, not saved."));
            QVERIFY(Memo().Modified());
            QVERIFY(Engine().Texts().isEmpty()); // the kept text is not read out of the blue
        } else {
            QCOMPARE(Memo().Lines().Text(), QString());
            QVERIFY(!Memo().Modified());
        }
    }

    // The same refusals on the program's own command line at start-up: the status bar keeps the
    // reason once start-up is over, and a message says it.
    void failedLoadAtStartup_data() { failedLoad_data(); }
    void failedLoadAtStartup() {
        QFETCH(QString, arg);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        m_dir = std::make_unique<ProgramFolder>();
        MakeUnreadableFiles();
        m_form = m_dir->Start(Args({arg}));
        QTest::qWait(50);
        const QString message =
            QStringLiteral("Cannot open file ") + Args({name}).first() + u". "_qs + reason;
        QCOMPARE(F().StatusPanel0->text(), message);
        QVERIFY2(m_dir->Errors.contains(message), qPrintable(m_dir->Errors.join(u'\n')));
        QCOMPARE(Memo().Lines().Text(), QString());
    }

    // A document of 8 MB given at start-up or handed over is kept whole, in parts: the first
    // part is shown, the status bar gives the part count, nothing is lost and no box holds the
    // start-up; the document is bound to no file.
    void longDocumentIsKeptInParts_data() {
        QTest::addColumn<bool>("atStartup");
        QTest::newRow("start-up") << true;
        QTest::newRow("hand-off") << false;
    }
    void longDocumentIsKeptInParts() {
        QFETCH(bool, atStartup);
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        const QString name = m_dir->File(QStringLiteral("long.txt"));
        QByteArray whole;
        {
            const QByteArray line = QByteArray(70, 'z') + "\r\n";
            for (qint64 i = 0; i < kMaxTextFileBytes / line.size(); ++i)
                whole += line;
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(whole), whole.size());
        }
        if (atStartup) {
            m_form = m_dir->Start({name});
        } else {
            m_form = m_dir->Start();
            F().OneInstance1InstanceStarted({name});
        }
        QTRY_VERIFY_WITH_TIMEOUT(F().FParts.IsLong(), kWait);
        const int parts = F().FParts.Count();
        QVERIFY(parts > 100);
        QCOMPARE(F().StatusPanel0->text(), QStringLiteral("Part 1 of %1").arg(parts));
        QVERIFY(Memo().CharCount() <= MaxDocumentChars);
        QVERIFY(Memo().CharCount() > MaxDocumentChars - 80);
        QCOMPARE(F().DocumentText(), QString::fromLatin1(whole));
        QVERIFY(F().FDocumentFile.isEmpty());
        QVERIFY(!Memo().Modified());
        QVERIFY(!F().HasUnsavedText());
        QVERIFY(m_dir->Errors.isEmpty());
    }
    // A request from outside while a reading runs: the reading is stopped first (its text is
    // taken from the engine), the new one starts, and the highlight is in the new text.
    void requestDuringReadingStopsItFirst_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("text");     // the editor's text afterwards
        QTest::addColumn<QString>("spoken");   // what the new reading speaks first
        QTest::addColumn<int>("wordIndex");    // a word of it
        QTest::addColumn<QString>("wordText"); // the highlight of that word
        QTest::newRow("/TEXT=") << QStringList{u"/TEXT=New words here."_qs} << u"New words here."_qs
                                << u"New words here."_qs << 4 << u"words"_qs;
        QTest::newRow("/FILE=") << QStringList{u"/FILE={dir}/new.txt"_qs} << u"New words here."_qs
                                << u"New words here."_qs << 4 << u"words"_qs;
        QTest::newRow("bare name") << QStringList{u"{dir}/new.txt"_qs} << u"New words here."_qs
                                   << u"New words here."_qs << 4 << u"words"_qs;
        // The clipboard mode that replaces the selection: the spoken word is not the user's
        // selection and is never replaced; the text goes where the caret was before the reading.
        QTest::newRow("/CLIP") << QStringList{u"/CLIP"_qs}
                               << u"One is here. Clip words. Two is here."_qs << u" Clip words."_qs
                               << 6 << u"words"_qs;
    }
    void requestDuringReadingStopsItFirst() {
        QFETCH(QStringList, args);
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QFETCH(int, wordIndex);
        QFETCH(QString, wordText);
        Open(QStringLiteral("One is here. Two is here."),
             QStringLiteral("[Current]\nClipboardType=0\n"));
        QCOMPARE(F().ClipboardMode(), acOff);
        QApplication::clipboard()->setText(QStringLiteral(" Clip words."));
        Memo().SetSelStart(12);
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QCOMPARE(Current(), QStringLiteral("One is here."));
        Word(4); // "is" is spoken and highlighted
        QCOMPARE(Memo().SelText(), QStringLiteral("is"));

        F().OneInstance1InstanceStarted(Args(args));
        QCOMPARE(Engine().AbortCount(), 1);
        QCOMPARE(Current(), spoken);
        QCOMPARE(Memo().Lines().Text(), text);
        QCOMPARE(F().TextsInEngine(), 1);
        Word(wordIndex);
        if (args.first() != u"/CLIP")
            QCOMPARE(Memo().SelText(), wordText);
        Engine().FinishText();
        QTRY_VERIFY_WITH_TIMEOUT(!F().FReading && !F().sbtnVCRPlayBegin->Down() &&
                                     !F().sbtnVCRPastePlay->Down() && Engine().Busy() == false,
                                 kWait);
        // Everything handed over was also heard to its end or discarded: the count is exact.
        QTRY_COMPARE_WITH_TIMEOUT(F().TextsInEngine(), 0, kWait);
        QCOMPARE(Memo().Lines().Text(), text);
    }

    // The program's own /TEXT= at start-up when the engine cannot open: the user is told why
    // once the window is up, and the rest of the start-up still runs.
    void startupReadingThatCannotStartKeepsStartup() {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->NoSound = true;
        m_form = m_dir->Start({u"/TEXT=Hello there."_qs});
        QVERIFY(!F().StartupFailed());
        QVERIFY(F().FSettingsLoaded);
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("Hello there."));
        QVERIFY(!F().FReading);
        QVERIFY(!F().sbtnVCRPlayBegin->Down());
        QTRY_COMPARE_WITH_TIMEOUT(m_dir->Errors.size(), 1, kWait);
        QVERIFY(m_dir->Errors[0].contains(QStringLiteral("the scripted engine was told to fail")));
    }

    // Later starts that give up while the running copy stops the reading the one before
    // started (a nested event loop in which the sender's connection closes), a flood of them:
    // the running copy survives and goes on serving. Freed memory is scrambled in this test's
    // environment, so a connection touched after it was freed shows.
    void floodOfSendersHangingUpWhileReadingStops() {
        Open(QStringLiteral("One is here. Two is here."));
        QTemporaryDir runtime;
        QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        TOneInstance one(m_dir->File(QStringLiteral("lectavo")));
        QCOMPARE(one.Start({}), TOneInstance::TStartResult::Primary);
        if (savedRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
        QVERIFY(one.IsListening());
        // Each sender hangs up as soon as its request is being carried out: from the first
        // event loop the stopping of the reading runs.
        QHash<QString, QPointer<QLocalSocket>> senders;
        int handled = 0;
        connect(&one, &TOneInstance::OnInstanceStarted, &F(), [&](const QStringList &l) {
            ++handled;
            if (QPointer<QLocalSocket> s = senders.value(l.value(0)))
                QTimer::singleShot(0, s, [s] { s->abort(); });
            F().HandOffReceived(l);
        });
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return Engine().Busy(); }, kWait));

        std::vector<std::unique_ptr<QLocalSocket>> open;
        for (int i = 0; i < 200; ++i) {
            const QString arg = QStringLiteral("/TEXT=Sentence %1 is read.").arg(i);
            auto s = std::make_unique<QLocalSocket>();
            s->connectToServer(one.SocketPath());
            QVERIFY(s->waitForConnected(kWait));
            s->write(TOneInstance::EncodeRequest(m_dir->Path(), {arg}));
            s->flush();
            senders.insert(arg, s.get());
            open.push_back(std::move(s));
            QVERIFY(QTest::qWaitFor([&] { return handled > i; }, kWait));
            QTest::qWait(5);
            if (open.size() > 8)
                open.erase(open.begin());
        }
        open.clear();
        QCOMPARE(handled, 200);

        // A patient start is still served, and its text is read.
        QLocalSocket patient;
        patient.connectToServer(one.SocketPath());
        QVERIFY(patient.waitForConnected(kWait));
        patient.write(TOneInstance::EncodeRequest(m_dir->Path(), {u"/TEXT=The last one."_qs}));
        QVERIFY(QTest::qWaitFor([&] { return patient.bytesAvailable() >= 4; }, kWait));
        QCOMPARE(patient.readAll(), QByteArray("DONE"));
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("The last one."));
        QCOMPARE(Current(), QStringLiteral("The last one."));
        QCOMPARE(F().TextsInEngine(), 1);
    }

    // Requests that arrive while a modal dialog is open wait until it is closed and the command
    // that opened it has finished: the text under the dialog, and what a Save As writes, stay
    // the user's. Then they are carried out, in the order they came.
    void requestWaitsForModalDialog_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Save As") << "save as";
        QTest::newRow("Save As, name given up") << "save as, cancelled";
        QTest::newRow("a message box") << "message box";
        QTest::newRow("a box over the Save As dialog") << "box over save as";
    }
    void requestWaitsForModalDialog() {
        QFETCH(QString, dialog);
        Open(QStringLiteral("Words."));
        const QString typed = QStringLiteral("Words the user typed, not saved.");
        Memo().Lines().SetText(typed);
        QVERIFY(Memo().Modified());
        const QStringList first{u"/TEXT=Handed over first."_qs};
        const QStringList second{u"/TEXT=Handed over second."_qs};

        // Inside the dialog: the requests come, and the text stays as it is.
        QStringList seen;
        const auto whileOpen = [&] {
            F().HandOffReceived(first);
            F().HandOffReceived(second);
            QEventLoop inside;
            QTimer::singleShot(100, &inside, &QEventLoop::quit);
            inside.exec();
            seen << Memo().Lines().Text() << QString::number(F().HandOffsWaiting());
        };
        // Watches for the dialog, then acts in it once, from the dialog's own event loop.
        QTimer watch;
        bool sent = false;
        bool boxShown = false;
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                if (!std::exchange(sent, true))
                    whileOpen();
                box->button(QMessageBox::Ok)->click();
            } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                if (dialog == u"box over save as"_qs && !std::exchange(boxShown, true)) {
                    // From a timer of its own, so this watch is free to answer the box.
                    QTimer::singleShot(0, files, [files] {
                        QMessageBox::information(files, u"Lectavo"_qs, u"A box over it."_qs);
                    });
                    return;
                }
                if (!std::exchange(sent, true))
                    whileOpen();
                if (dialog == u"save as, cancelled"_qs) {
                    files->reject();
                    return;
                }
                files->setDirectory(m_dir->Path());
                if (auto *edit = files->findChild<QLineEdit *>(u"fileNameEdit"_qs))
                    edit->setText(u"kept.txt"_qs);
                else
                    files->selectFile(m_dir->File(u"kept.txt"_qs));
                static_cast<QDialog *>(files)->accept();
            }
        });
        watch.start(10);

        // The command runs from an event loop, as the program's commands do.
        QString afterCommand;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            if (dialog == u"message box"_qs)
                QMessageBox::information(&F(), u"Lectavo"_qs, u"A message."_qs);
            else
                F().SaveAs1->trigger();
            afterCommand = Memo().Lines().Text();
            loop.quit();
        });
        loop.exec();
        watch.stop();

        QCOMPARE(seen, (QStringList{typed, u"2"_qs}));
        QCOMPARE(afterCommand, typed);
        if (dialog == u"save as"_qs || dialog == u"box over save as"_qs)
            QCOMPARE(m_dir->Read(u"kept.txt"_qs), typed);
        // Then both are carried out, in order.
        QVERIFY(WaitUntil([this] { return F().HandOffsWaiting() == 0; }, kWait));
        QCOMPARE(Memo().Lines().Text(), QStringLiteral("Handed over second."));
        QCOMPARE(Engine().Texts(),
                 (QStringList{u"Handed over first."_qs, u"Handed over second."_qs}));
    }

    // A request during the face's message ends the message first.
    void requestDuringFaceMessage() {
        Open(QStringLiteral("Old text."));
        QTimer::singleShot(0, this, [this] {
            QVERIFY(QTest::qWaitFor([this] { return Engine().Busy(); }, kWait));
            F().OneInstance1InstanceStarted({u"/TEXT=New words here."_qs});
        });
        F().imgFaceClick(); // returns once the message has ended
        QVERIFY(!F().FAsideSpeaking);
        QCOMPARE(Current(), QStringLiteral("New words here."));
        QVERIFY(F().FReading);
        QCOMPARE(Engine().AbortCount(), 1);
        Engine().FinishText();
        QTRY_VERIFY_WITH_TIMEOUT(!F().FReading, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(F().TextsInEngine(), 0, kWait);
    }
};

LECTAVO_APP_TEST_MAIN(TestHandoff)
#include "test_handoff.moc"
