#include "Errors.h"
#include "MemIniFile.h"
#include "TextCodec.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lectavo;

class TestMemIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void integers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        const int def = 13434879;
        QTest::newRow("decimal") << QStringLiteral("255") << 255;
        QTest::newRow("negative") << QStringLiteral("-7") << -7;
        QTest::newRow("0x hex") << QStringLiteral("0xFF") << 255;
        QTest::newRow("0X hex") << QStringLiteral("0X1f") << 31;
        QTest::newRow("dollar hex") << QStringLiteral("$FF") << 255;
        QTest::newRow("dollar full width") << QStringLiteral("$FFFFFFFF") << -1;
        QTest::newRow("0x alone is no hex") << QStringLiteral("0x") << def;
        QTest::newRow("word") << QStringLiteral("red") << def;
        QTest::newRow("empty") << QString() << def;
        QTest::newRow("blank before") << QStringLiteral(" 5") << def;
        QTest::newRow("trailing junk") << QStringLiteral("5x") << def;
        QTest::newRow("overflow") << QStringLiteral("2147483648") << def;
        QTest::newRow("int min") << QStringLiteral("-2147483648") << (-2147483647 - 1);
    }
    void integers() {
        QFETCH(QString, value);
        QFETCH(int, expected);
        TMemIniFile ini(QString(), QStringLiteral("[FullScreen]\nHomeBackground=") + value + u'\n');
        QCOMPARE(ini.ReadInteger(QStringLiteral("FullScreen"), QStringLiteral("HomeBackground"),
                                 13434879),
                 expected);
    }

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
        TMemIniFile ini(QString(), QStringLiteral("[Display]\nTrayIcon=") + value);
        QCOMPARE(ini.ReadBool(QStringLiteral("Display"), QStringLiteral("TrayIcon"), false),
                 expected);
    }

    void keysAreNotTrimmedAndMatchWithoutCase() {
        TMemIniFile ini(QString(), QStringLiteral("[current]\nVoice = 3\nLANGUAGE=1\n"));
        // "Voice " (with its blank) is the key, so "Voice" is not found.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Current"), QStringLiteral("Voice"), 0), 0);
        QCOMPARE(ini.ReadString(QStringLiteral("Current"), QStringLiteral("Voice "), QString()),
                 QStringLiteral(" 3"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("CURRENT"), QStringLiteral("language"), 0), 1);
    }

    void skipsCommentsBlankLinesAndLinesBeforeFirstSection() {
        TMemIniFile ini(QString(), QStringLiteral("a=1\r\n;c=2\r\n\r\n[S]\r\n;x=1\r\nk=v=w\r\n"));
        QCOMPARE(ini.Sections(), QStringList{QStringLiteral("S")});
        QCOMPARE(ini.Keys(QStringLiteral("S")), QStringList{QStringLiteral("k")});
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()),
                 QStringLiteral("v=w"));
    }

    void rewriteKeepsUnknownSectionsInPlaceAndDropsComments() {
        TMemIniFile ini(QString(), QStringLiteral("; top comment\n[Current]\nLanguage=0\n; note\n"
                                                  "[Mine]\nfoo=bar\n\n[Display]\nTrayIcon=0\n"));
        ini.WriteInteger(QStringLiteral("current"), QStringLiteral("Voice"), 2);
        ini.WriteBool(QStringLiteral("Display"), QStringLiteral("TrayIcon"), true);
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
        ini.WriteString(QStringLiteral("Program"), QStringLiteral("Name"), QStringLiteral("Né"));
        ini.UpdateFile();
        QString text;
        QVERIFY(ReadTextFile(path, text));
        QCOMPARE(text, QStringLiteral("[Program]\nName=Né\n\n"));
        TMemIniFile reread(path);
        QCOMPARE(reread.ReadString(QStringLiteral("Program"), QStringLiteral("Name"), QString()),
                 QStringLiteral("Né"));

        TMemIniFile bad(QStringLiteral("/nonexistent-folder/lvPlus.ini"));
        bad.WriteInteger(QStringLiteral("A"), QStringLiteral("B"), 1);
        QVERIFY_THROWS_EXCEPTION(EError, bad.UpdateFile());
    }
};

QTEST_GUILESS_MAIN(TestMemIniFile)
#include "test_meminifile.moc"
