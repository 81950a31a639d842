// SPDX-License-Identifier: GPL-3.0-or-later
// Paste-and-play with the real X clipboard: another program (xclip) owns the text.

#include "testsupport/AppFixture.h"

#include "components/widgets/TSpeedButton.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

class TestClipboardXvfb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pastesWhatAnotherProgramCopied() {
        // Without an X display there is no clipboard that another process can own, so the test is
        // skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
        ProgramFolder dir;
        // ClipboardType=2 is the number of acPasteAtEnd, so the paste goes after the existing text
        // and only the pasted part is read.
        dir.Write(QStringLiteral("lvPlus.ini"), QStringLiteral("[Current]\nClipboardType=2\n"));
        auto form = dir.Start();
        form->ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Because the last paragraph is not empty, paste-at-end first adds a break and then adds a
        // break plus the clipboard text, which gives the blank line in the expected text.
        form->PlusMemo1->Lines().SetText(QStringLiteral("Already here."));

        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                              QStringLiteral("clipboard"), QStringLiteral("-i")});
        QVERIFY2(xclip.waitForStarted(), "xclip is needed for this test");
        // The "\n" break is expected back as "\r\n", the form the editor holds.
        xclip.write("Copied elsewhere.\nSecond line.");
        xclip.closeWriteChannel();
        QVERIFY(xclip.waitForFinished(5000));
        // xclip hands the selection to a child of its own; wait until it is there.
        QVERIFY(QTest::qWaitFor([] { return !QApplication::clipboard()->text().isEmpty(); }, 5000));

        form->PasteandPlay1Click();
        // The paste-and-play button stays down until the reading ends, so its release shows that
        // the read has finished.
        QVERIFY(QTest::qWaitFor([&] { return !form->sbtnVCRPastePlay->Down(); }, 5000));
        QCOMPARE(form->PlusMemo1->Lines().Text(),
                 QStringLiteral("Already here.\r\n\r\nCopied elsewhere.\r\nSecond line."));
        // The engine receives only the pasted range, which starts after the two added breaks and
        // runs to the end of the document.
        QCOMPARE(dir.Engine->Texts(),
                 QStringList{QStringLiteral("Copied elsewhere.\r\nSecond line.")});
    }
};

LECTAVO_APP_TEST_MAIN(TestClipboardXvfb)
#include "test_clipboard_xvfb.moc"
