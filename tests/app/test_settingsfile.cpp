// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"

#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectavo;
using namespace lectavo::testing;

// The window and a settings file it cannot read: start-up takes the defaults, and the exit
// leaves the file as it is and says so once.
class TestSettingsFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unreadableSettingsFileIsKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << u"fifo"_qs;
        QTest::newRow("too large") << u"too large"_qs;
    }
    void unreadableSettingsFileIsKept() {
        QFETCH(QString, kind);
        ProgramFolder dir;
        const QByteArray name = QFile::encodeName(dir.File(u"lvPlus.ini"_qs));
        if (kind == u"fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else {
            dir.Write(u"lvPlus.ini"_qs, u"[FullScreen]\nWidth=700\n"_qs);
            QCOMPARE(::truncate(name.constData(), kMaxTextFileBytes + 1), 0);
        }
        struct stat before {};
        QCOMPARE(::stat(name.constData(), &before), 0);

        ErrorCatcher errors;
        auto form = dir.Start();
        QVERIFY(form->FSettingsLoaded);
        QCOMPARE(form->OuterSize(), QSize(600, 480));
        form->SetOuterSize(500, 400);
        form.reset();

        QCOMPARE(errors.Messages.size(), 1);
        QVERIFY2(errors.Messages[0].contains(u"lvPlus.ini"_qs) &&
                     errors.Messages[0].contains(u"could not be read"_qs),
                 qPrintable(errors.Messages[0]));
        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_size, before.st_size);
    }
};

LECTAVO_APP_TEST_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
