// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/Errors.h"
#include "components/core/MemIniFile.h"
#include "components/core/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectavo;

// A TMemIniFile given an empty path and a text parses that text only; given a path it reads the
// file there and writes it back with UpdateFile.
class TestMemIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row reads one value through ReadInteger; rows that expect def show a value that is
    // rejected, since the same number is passed as the default.
    void integers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        const int def = 13434879;
        QTest::newRow("decimal") << QStringLiteral("255") << 255;
        QTest::newRow("negative") << QStringLiteral("-7") << -7;
        QTest::newRow("0x hex") << QStringLiteral("0xFF") << 255;
        QTest::newRow("0X hex") << QStringLiteral("0X1f") << 31;
        QTest::newRow("dollar hex") << QStringLiteral("$FF") << 255;
        // A hexadecimal value is taken as 32 bits, so all bits set read as -1 rather than
        // overflowing.
        QTest::newRow("dollar full width") << QStringLiteral("$FFFFFFFF") << -1;
        // "0x" with no digits after it is not a number and gives the default.
        QTest::newRow("0x alone is no hex") << QStringLiteral("0x") << def;
        QTest::newRow("word") << QStringLiteral("red") << def;
        QTest::newRow("empty") << QString() << def;
        // A leading blank is not skipped, so " 5" is rejected.
        QTest::newRow("blank before") << QStringLiteral(" 5") << def;
        QTest::newRow("trailing junk") << QStringLiteral("5x") << def;
        // One past the largest int does not fit and gives the default, while the smallest int on
        // the next row is accepted.
        QTest::newRow("overflow") << QStringLiteral("2147483648") << def;
        QTest::newRow("int min") << QStringLiteral("-2147483648") << (-2147483647 - 1);
        // A minus sign before a hexadecimal value negates its 32 bits without overflowing.
        QTest::newRow("minus dollar int min") << QStringLiteral("-$80000000") << (-2147483647 - 1);
        QTest::newRow("minus 0x int min") << QStringLiteral("-0x80000000") << (-2147483647 - 1);
        // "$FFFFFFFF" is -1 as 32 bits, and negating it gives 1.
        QTest::newRow("minus dollar all bits") << QStringLiteral("-$FFFFFFFF") << 1;
        QTest::newRow("minus dollar one") << QStringLiteral("-$1") << -1;
    }
    // The value is written after "HomeBackground=" and ended with LF; for the empty row the line
    // is "HomeBackground=" alone.
    void integers() {
        QFETCH(QString, value);
        QFETCH(int, expected);
        TMemIniFile ini(QString(), QStringLiteral("[FullScreen]\nHomeBackground=") + value + u'\n');
        QCOMPARE(ini.ReadInteger(QStringLiteral("FullScreen"), QStringLiteral("HomeBackground"),
                                 13434879),
                 expected);
    }

    // ReadBool reads an integer: any nonzero value is true, and a word is no integer, so the
    // default comes back.
    void booleans_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("2 is true") << QStringLiteral("2") << true;
        QTest::newRow("word true gives default") << QStringLiteral("true") << false;
    }
    void booleans() {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        // No LF ends this text, so a last line without a line end is still read.
        TMemIniFile ini(QString(), QStringLiteral("[Display]\nTrayIcon=") + value);
        QCOMPARE(ini.ReadBool(QStringLiteral("Display"), QStringLiteral("TrayIcon"), false),
                 expected);
    }

    // The line "Voice = 3" gives the key "Voice " and the value " 3"; neither is trimmed.
    void keysAreNotTrimmedAndMatchWithoutCase() {
        TMemIniFile ini(QString(), QStringLiteral("[current]\nVoice = 3\nLANGUAGE=1\n"));
        // "Voice " (with its blank) is the key, so "Voice" is not found.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Current"), QStringLiteral("Voice"), 0), 0);
        QCOMPARE(ini.ReadString(QStringLiteral("Current"), QStringLiteral("Voice "), QString()),
                 QStringLiteral(" 3"));
        // Section and key names both match without regard to case.
        QCOMPARE(ini.ReadInteger(QStringLiteral("CURRENT"), QStringLiteral("language"), 0), 1);
    }

    // The entry before the first header, the comment lines and the blank line are all skipped, and
    // only the first "=" splits key from value.
    void skipsCommentsBlankLinesAndLinesBeforeFirstSection() {
        TMemIniFile ini(QString(), QStringLiteral("a=1\r\n;c=2\r\n\r\n[S]\r\n;x=1\r\nk=v=w\r\n"));
        QCOMPARE(ini.Sections(), QStringList{QStringLiteral("S")});
        QCOMPARE(ini.Keys(QStringLiteral("S")), QStringList{QStringLiteral("k")});
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()),
                 QStringLiteral("v=w"));
    }

    // A line without "=" is no key: the key takes its default, and a write adds a real entry.
    void lineWithoutEqualsIsNoKey() {
        TMemIniFile ini(QString(), QStringLiteral("[Current]\nVoice\nLanguage=2\n"));
        QVERIFY(!ini.ValueExists(QStringLiteral("Current"), QStringLiteral("Voice")));
        QCOMPARE(ini.ReadString(QStringLiteral("current"), QStringLiteral("voice"),
                                QStringLiteral("default")),
                 QStringLiteral("default"));
        // Keys leaves the line without "=" out of [Current].
        QCOMPARE(ini.Keys(QStringLiteral("Current")), QStringList{QStringLiteral("Language")});
        ini.WriteInteger(QStringLiteral("Current"), QStringLiteral("Voice"), 3);
        QCOMPARE(ini.ReadInteger(QStringLiteral("Current"), QStringLiteral("Voice"), 0), 3);
        // ToText keeps the "Voice" line where it stood, appends the new entry at the end of its
        // section and ends every section with a blank line.
        QCOMPARE(ini.ToText(), QStringLiteral("[Current]\nVoice\nLanguage=2\nVoice=3\n\n"));
    }

    // A value is one line of the file: a line break in it (a file name may hold one) is
    // written as a blank, so it can neither cut the value short nor add entries or sections.
    void lineBreakInValueStaysInItsEntry_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("none") << QStringLiteral("/home/me/a b.txt")
                              << QStringLiteral("/home/me/a b.txt");
        QTest::newRow("LF adding a section") << QStringLiteral("/tmp/a\n[Current]\nLanguage=5")
                                             << QStringLiteral("/tmp/a [Current] Language=5");
        // CR and LF each become a blank, so CR LF leaves two blanks.
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a  b");
        QTest::newRow("CR at the end") << QStringLiteral("a\r") << QStringLiteral("a ");
    }
    void lineBreakInValueStaysInItsEntry() {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        TMemIniFile ini(QString(), QStringLiteral("[Current]\nLanguage=1\n"));
        // [Startup] does not exist yet, so it is appended after [Current].
        ini.WriteString(QStringLiteral("Startup"), QStringLiteral("HomeFile"), value);
        QCOMPARE(ini.ReadString(QStringLiteral("Startup"), QStringLiteral("HomeFile"), QString()),
                 stored);
        // Parsing the written text again proves the round trip: still two sections, one key in
        // [Startup], and Language still 1 rather than the 5 carried in the value.
        const TMemIniFile reread(QString(), ini.ToText());
        QCOMPARE(reread.Sections(),
                 (QStringList{QStringLiteral("Current"), QStringLiteral("Startup")}));
        QCOMPARE(reread.Keys(QStringLiteral("Startup")), QStringList{QStringLiteral("HomeFile")});
        QCOMPARE(
            reread.ReadString(QStringLiteral("Startup"), QStringLiteral("HomeFile"), QString()),
            stored);
        QCOMPARE(reread.ReadInteger(QStringLiteral("Current"), QStringLiteral("Language"), 0), 1);
    }

    // Comments and the stray blank lines go; [Mine], unknown to the program, keeps its place
    // between the others.
    void rewriteKeepsUnknownSectionsInPlaceAndDropsComments() {
        TMemIniFile ini(QString(), QStringLiteral("; top comment\n[Current]\nLanguage=0\n; note\n"
                                                  "[Mine]\nfoo=bar\n\n[Display]\nTrayIcon=0\n"));
        // The section is written as "current" but keeps its spelling "Current" in the output, and
        // the new key goes at the end of that section.
        ini.WriteInteger(QStringLiteral("current"), QStringLiteral("Voice"), 2);
        // WriteBool stores true as 1.
        ini.WriteBool(QStringLiteral("Display"), QStringLiteral("TrayIcon"), true);
        // [Files] does not exist, so it is added as the last section.
        ini.WriteString(QStringLiteral("Files"), QStringLiteral("PromptSave"), QStringLiteral("0"));
        QCOMPARE(ini.ToText(), QStringLiteral("[Current]\nLanguage=0\nVoice=2\n\n"
                                              "[Mine]\nfoo=bar\n\n"
                                              "[Display]\nTrayIcon=1\n\n"
                                              "[Files]\nPromptSave=0\n\n"));
    }

    void updateFileWritesAndReportsFailure() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lvPlus.ini"));
        TMemIniFile ini(path);
        // A non-ASCII character checks that the value comes back unchanged through the file and a
        // fresh read.
        ini.WriteString(QStringLiteral("Program"), QStringLiteral("Name"), QStringLiteral("Né"));
        ini.UpdateFile();
        QString text;
        QVERIFY(ReadTextFile(path, text));
        QCOMPARE(text, QStringLiteral("[Program]\nName=Né\n\n"));
        TMemIniFile reread(path);
        QCOMPARE(reread.ReadString(QStringLiteral("Program"), QStringLiteral("Name"), QString()),
                 QStringLiteral("Né"));

        // The folder does not exist, so UpdateFile cannot write and throws EError.
        TMemIniFile bad(QStringLiteral("/nonexistent-folder/lvPlus.ini"));
        bad.WriteInteger(QStringLiteral("A"), QStringLiteral("B"), 1);
        QVERIFY_THROWS_EXCEPTION(EError, bad.UpdateFile());
    }

    // A settings file that exists but cannot be read is never written over: not by the object
    // that failed to read it, and not by a later one in the same run even once the file can be
    // read, since the settings the program then holds are defaults.
    void unreadableFileIsNeverWritten_data() {
        // Three ways a file can exist yet not be read: no read right, a FIFO, and a size past
        // kMaxTextFileBytes.
        QTest::addColumn<QString>("kind");
        QTest::newRow("write-only") << u"write-only"_qs;
        QTest::newRow("fifo") << u"fifo"_qs;
        QTest::newRow("too large") << u"too large"_qs;
    }
    void unreadableFileIsNeverWritten() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"lvPlus.ini"_qs);
        const QByteArray name = QFile::encodeName(path);
        // What the file holds once it can be read; the final check proves it was never
        // overwritten.
        const QString saved = u"[Current]\nVoice=4\n"_qs;
        if (kind == u"fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else {
            QVERIFY(WriteTextFile(path, saved));
            // 0200 leaves the owner only the right to write.
            if (kind == u"write-only")
                QCOMPARE(::chmod(name.constData(), 0200), 0);
            else
                QCOMPARE(::truncate(name.constData(), kMaxTextFileBytes + 1), 0);
        }
        struct stat before {};
        QCOMPARE(::stat(name.constData(), &before), 0);

        TMemIniFile ini(path);
        // Root reads the file despite its rights, and then this row has nothing to show.
        if (kind == u"write-only" && ini.ReadError().isEmpty())
            QSKIP("running with rights that ignore file permissions (root)");
        // A failed read is recorded in ReadError rather than thrown.
        QVERIFY(!ini.ReadError().isEmpty());
        ini.WriteInteger(u"Current"_qs, u"Voice"_qs, 0);
        // The refusal must come as EError whose message names the path and says the file could not
        // be read; a write that goes through fails the test.
        try {
            ini.UpdateFile();
            QFAIL("an unreadable settings file was written");
        } catch (const EError &e) {
            QVERIFY2(e.message().contains(path) && e.message().contains(u"could not be read"_qs),
                     qPrintable(e.message()));
        }
        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_size, before.st_size);

        // The file becomes readable during the run; what is written at exit would still be
        // defaults, so it stays as it is.
        if (kind == u"fifo") {
            QVERIFY(QFile::remove(path));
            QVERIFY(WriteTextFile(path, saved));
        } else if (kind == u"write-only") {
            QCOMPARE(::chmod(name.constData(), 0600), 0);
        } else {
            QCOMPARE(::truncate(name.constData(), 0), 0);
            QVERIFY(WriteTextFile(path, saved));
        }
        // This object reads the file without error, so the refusal that follows does not come from
        // its own read.
        TMemIniFile later(path);
        QVERIFY(later.ReadError().isEmpty());
        later.WriteInteger(u"Current"_qs, u"Voice"_qs, 0);
        QVERIFY_THROWS_EXCEPTION(EError, later.UpdateFile());
        QString text;
        QVERIFY(ReadTextFile(path, text));
        QCOMPARE(text, saved);
    }
};

// Runs the tests without a GUI application; the .moc include is needed for the Q_OBJECT class in
// this file.
QTEST_GUILESS_MAIN(TestMemIniFile)
#include "test_meminifile.moc"
