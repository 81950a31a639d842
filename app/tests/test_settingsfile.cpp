// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/AppFixture.h"

#include <QStringEncoder>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectavo;
using namespace lectavo::testing;

// The window and a settings file it cannot read: start-up takes the defaults, and the exit
// leaves the file as it is and says so once.
class TestSettingsFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A settings file another editor saved as UTF-16 or UTF-32 (with its byte-order mark) is
    // read with its values, not taken for empty; the exit writes those values back as UTF-8.
    void wideEncodedSettingsAreUsed_data() {
        // The column holds the encoding as an int, so each row's value is cast back to
        // QStringConverter::Encoding when the encoder is built.
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-16 LE") << int(QStringConverter::Utf16LE);
        QTest::newRow("UTF-16 BE") << int(QStringConverter::Utf16BE);
        QTest::newRow("UTF-32 LE") << int(QStringConverter::Utf32LE);
        QTest::newRow("UTF-32 BE") << int(QStringConverter::Utf32BE);
    }
    void wideEncodedSettingsAreUsed() {
        QFETCH(int, encoding);
        ProgramFolder dir;
        // The ë in the font name lies outside ASCII, so the later HomeFont check shows the wide
        // bytes were decoded as characters and written back as UTF-8, not copied byte for byte.
        const QString settings =
            u"[Current]\r\nParDelay=275\r\n[FullScreen]\r\nWidth=800\r\nHeight=640\r\n"
            u"HomeFont=Zoë Sans\r\n[Startup]\r\nFaceCount=5\r\n"_qs;
        // WriteBom puts the byte-order mark in front of the encoded text, so the file on disk
        // starts with the mark and not with "[Current]".
        QStringEncoder encoder(QStringConverter::Encoding(encoding),
                               QStringConverter::Flag::WriteBom);
        {
            // The file closes at the end of this block, so its bytes are on disk before dir.Start
            // reads the folder.
            QFile f(dir.File(u"lvPlus.ini"_qs));
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray bytes = encoder.encode(settings);
            QCOMPARE(f.write(bytes), bytes.size());
        }
        // The same settings as UTF-8, for the window size they give.
        QSize utf8Size;
        {
            // A second folder with the same text as UTF-8 gives the reference size, so the check
            // compares against what the program itself makes of these values rather than a
            // hand-worked size.
            ProgramFolder plain;
            plain.Write(u"lvPlus.ini"_qs, settings);
            utf8Size = plain.Start()->OuterSize();
        }
        ErrorCatcher errors;
        auto form = dir.Start();
        QVERIFY(form->FSettingsLoaded);
        QCOMPARE(form->OuterSize(), utf8Size);
        // If both runs had fallen back to defaults their sizes would agree as well, so the
        // reference must differ from the 600 by 480 default for the size check to mean anything.
        QVERIFY(utf8Size != QSize(600, 480)); // not the defaults
        QCOMPARE(form->FFaceCount, 5);
        QCOMPARE(form->TimerParDelay->interval(), 275);
        QCOMPARE(form->FDisplayScheme.TextFont.Name, u"Zoë Sans"_qs);
        // Destroying the form runs the exit, which writes the settings file; errors are checked
        // only after this so that a failed write is counted too.
        form.reset();
        QVERIFY2(errors.Messages.isEmpty(), qPrintable(errors.Messages.join(u'\n')));
        QFile f(dir.File(u"lvPlus.ini"_qs));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QVERIFY(written.startsWith("[Current]")); // UTF-8, no mark
        // Trimming removes any carriage return left by splitting on LF alone, so each key=value
        // line matches whichever line end the exit used.
        QStringList lines = QString::fromUtf8(written).split(u'\n');
        for (QString &l : lines)
            l = l.trimmed();
        for (const QString &line : {u"ParDelay=275"_qs, u"HomeFont=Zoë Sans"_qs, u"FaceCount=5"_qs})
            QVERIFY2(lines.contains(line), written.constData());
    }

    // Two ways a settings file can exist and still not be read: a named pipe, and a regular file
    // one byte past kMaxTextFileBytes.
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
            // truncate pads the file with zero bytes up to one past the limit, keeping a valid
            // first section, so only the size makes it unreadable.
            QCOMPARE(::truncate(name.constData(), kMaxTextFileBytes + 1), 0);
        }
        // The inode, mode and size taken here are what the end compares against; replacing the
        // file changes the inode and writing into it changes the size.
        struct stat before {};
        QCOMPARE(::stat(name.constData(), &before), 0);

        ErrorCatcher errors;
        auto form = dir.Start();
        QVERIFY(form->FSettingsLoaded);
        QCOMPARE(form->OuterSize(), QSize(600, 480));
        // Changing the size gives the exit new values to write, so an unchanged file shows the
        // write was held back, not merely that there was nothing to write.
        form->SetOuterSize(500, 400);
        form.reset();

        // Exactly one message: the unread file is reported once, not at both start-up and exit.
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
