// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the window writes, on a real small file system filled to the brim: the document
// (Save, Save As, the close question), the settings and the catalogue at exit, and the home text
// from the options. Each write fails with "the disk is full", the old file stays byte for byte,
// nothing is left beside it, and the text is not taken for saved.

#include "testsupport/AppFixture.h"
#include "testsupport/FullDisk.h"
#include "testsupport/ModalAnswers.h"

#include "options/OptionsStartupPage.h"
#include "options/frmOptionsU.h"
#include "reading/LVUXLang.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

// Each data row gets its own small file system and window, both created inside the test body, so
// there is no init; cleanup closes the window before the disk goes.
class TestFullDisk : public WindowTest {
    Q_OBJECT
private:
    // Reset only after CloseWindow, so anything the window writes while closing still lands on the
    // mounted disk.
    std::unique_ptr<FullDisk> m_disk;

private Q_SLOTS:
    void cleanup() {
        CloseWindow();
        m_disk.reset();
    }

    // The answers are given, in order, to the modal dialogs the action opens; "{doc}" becomes the
    // document's absolute path once the disk is mounted and its folder is known.
    void writeOnAFullDisk_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file"); // in the program folder
        QTest::addColumn<QStringList>("answers");
        const QString doc = QStringLiteral("MyReadings/doc.txt");
        QTest::newRow("save") << "save" << doc << QStringList{};
        QTest::newRow("save as over the old file")
            << "save as" << doc << QStringList{QStringLiteral("file:{doc}"), "yes"};
        QTest::newRow("save in the close question")
            << "close" << doc << QStringList{"yes", QStringLiteral("file:{doc}"), "yes"};
        QTest::newRow("settings at exit") << "exit"
                                          << "lvPlus.ini" << QStringList{};
        QTest::newRow("catalogue at exit") << "catalogue"
                                           << "Language/lvplusLanguage.ini" << QStringList{};
        QTest::newRow("home text from the options") << "home text"
                                                    << "MyReadings/HomeStart.txt" << QStringList{};
    }
    void writeOnAFullDisk() {
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(QStringList, answers);
        m_disk = std::make_unique<FullDisk>();
        QString why;
        // Where no such file system can be mounted, the row is skipped with the reason rather than
        // failed.
        if (!m_disk->Mount(&why))
            QSKIP(qPrintable(why));
        m_dir = std::make_unique<ProgramFolder>(m_disk->Path());
        m_dir->AutoSpeak = false;
        // Every file a row writes exists beforehand, so there is an old copy to compare byte for
        // byte afterwards.
        m_dir->Write(QStringLiteral("lvPlus.ini"),
                     QStringLiteral("[Current]\r\nParDelay=250\r\n[Files]\r\nPromptSave=1\r\n"));
        m_dir->Write(QStringLiteral("MyReadings/doc.txt"), QStringLiteral("old document\r\n"));
        m_dir->Write(QStringLiteral("MyReadings/HomeStart.txt"), QStringLiteral("old home\r\n"));
        m_form = m_dir->Start();
        QVERIFY(F().FSettingsLoaded);
        const QString path = m_dir->File(file);
        // The catalogue must live in the program folder on the small disk, or the catalogue row
        // would write elsewhere and prove nothing.
        QCOMPARE(CatalogueFileName(), m_dir->File(QStringLiteral("Language/lvplusLanguage.ini")));
        for (QString &a : answers)
            a.replace(QStringLiteral("{doc}"), m_dir->File(QStringLiteral("MyReadings/doc.txt")));

        F().FDocumentFile = m_dir->File(QStringLiteral("MyReadings/doc.txt"));
        Memo().Lines().SetText(QStringLiteral("new words the user typed"));
        QVERIFY(Memo().Modified());
        // The catalogue row changes the current speed before exit; the rest of the row expects the
        // catalogue to be written.
        if (action == u"catalogue")
            F().FVoice->SetCurrentSpeed(F().FVoice->CurrentSpeed() + 10);
        if (action == u"home text") {
            F().OptionsDialog()->pagControlOptions->setCurrentWidget(
                F().OptionsDialog()->tabStartUp);
            F().OptionsDialog()->show();
            F().OptionsDialog()->tabStartUp->memoHomeText->setPlainText(QStringLiteral("new home"));
        }

        // The old bytes and the folder listing are taken before Fill, while the disk still has
        // room; "<missing>" would mean there is no old file to keep.
        const QString folder = QFileInfo(path).absolutePath();
        const QByteArray before = m_disk->Bytes(path.mid(m_disk->Path().size()));
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(before != "<missing>");
        QVERIFY(m_disk->Fill());

        ModalAnswers modals(answers, m_dir->Path());
        if (action == u"save") {
            F().Save1->trigger();
        } else if (action == u"save as") {
            F().SaveAs1->trigger();
        } else if (action == u"close") {
            F().show();
            QVERIFY(QTest::qWaitForWindowExposed(&F()));
            // The failed save cancels the close, so close returns false and the window stays up.
            QVERIFY(!F().close());
            QVERIFY(F().isVisible());
        } else if (action == u"home text") {
            F().OptionsDialog()->close();
        } else {
            // The exit and catalogue rows destroy the window, which does its writing as it goes.
            m_form.reset();
        }
        // Each dialog must have taken its answer without error, and every answer must have been
        // used.
        QVERIFY2(modals.Errors.isEmpty(), qPrintable(modals.Errors.join(u'\n')));
        QVERIFY2(modals.Left().isEmpty(), qPrintable(modals.Left().join(u' ')));

        const QString expected =
            QStringLiteral("Cannot create file %1 (the disk is full)").arg(path);
        bool told = false;
        // Any one collected error holding the expected message is enough.
        for (const QString &e : m_dir->Errors)
            told = told || e.contains(expected);
        QVERIFY2(told, qPrintable(m_dir->Errors.join(u'\n')));
        QCOMPARE(m_disk->Bytes(path.mid(m_disk->Path().size())), before);
        // An unchanged listing means no temporary or partial file was left beside the old one.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 entries);
        // After the exit rows m_form is null, so only rows that keep the window check the text.
        if (m_form) {
            // The text is still the user's unsaved text.
            QVERIFY(Memo().Modified());
            QCOMPARE(Memo().Lines().Text(), QStringLiteral("new words the user typed"));
            // A failed Save leaves the document still bound to its old file name.
            if (action == u"save")
                QCOMPARE(F().FDocumentFile, m_dir->File(QStringLiteral("MyReadings/doc.txt")));
        }
    }
};

LECTAVO_APP_TEST_MAIN(TestFullDisk)
#include "test_fulldisk.moc"
