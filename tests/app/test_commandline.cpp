#include "CommandLine.h"

#include <QTest>

using namespace lectavo;

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseSwitch_data() {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::newRow("file lower case")
            << u"/file=My Doc.TXT"_qs << int(swFile) << u"My Doc.TXT"_qs;
        QTest::newRow("file quoted") << u"/FILE=\"a b.txt\""_qs << int(swFile) << u"a b.txt"_qs;
        QTest::newRow("text quoted")
            << u"/TEXT=\"Hello there\""_qs << int(swText) << u"Hello there"_qs;
        QTest::newRow("text opening quote only")
            << u"/TEXT=\"Hello"_qs << int(swText) << u"Hello"_qs;
        QTest::newRow("text only a quote") << u"/TEXT=\""_qs << int(swText) << QString();
        QTest::newRow("text empty") << u"/TEXT="_qs << int(swText) << QString();
        QTest::newRow("text keeps inner quotes")
            << u"/Text=say \"hi\" now"_qs << int(swText) << u"say \"hi\" now"_qs;
        QTest::newRow("clip") << u"/clip"_qs << int(swClip) << QString();
        QTest::newRow("clipboard is a file") << u"/CLIPBOARD"_qs << int(swNone) << QString();
        QTest::newRow("unknown switch") << u"/X"_qs << int(swNone) << QString();
        QTest::newRow("bare name") << u"notes.txt"_qs << int(swNone) << QString();
        QTest::newRow("state") << u"/State=2"_qs << int(swState) << u"2"_qs;
        QTest::newRow("state empty") << u"/STATE="_qs << int(swState) << QString();
        QTest::newRow("state no quote removal")
            << u"/STATE=\"1\""_qs << int(swState) << u"\"1\""_qs;
        QTest::newRow("action") << u"/action=Close"_qs << int(swAction) << u"Close"_qs;
    }
    void parseSwitch() {
        QFETCH(QString, arg);
        QFETCH(int, kind);
        QFETCH(QString, value);
        const TSwitch sw = ParseSwitch(arg);
        QCOMPARE(int(sw.Kind), kind);
        QCOMPARE(sw.Value, value);
    }

    void stateFromSwitch_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("state");
        QTest::newRow("1") << u"1"_qs << int(cwMinimized);
        QTest::newRow("2") << u"2"_qs << int(cwCentered);
        QTest::newRow("3") << u"3"_qs << int(cwNormal);
        QTest::newRow("9") << u"9"_qs << int(cwOther);
        QTest::newRow("empty") << QString() << int(cwOther);
        QTest::newRow("first character counts") << u"21"_qs << int(cwCentered);
    }
    void stateFromSwitch() {
        QFETCH(QString, value);
        QFETCH(int, state);
        QCOMPARE(int(StateFromSwitch(value)), state);
    }

    void actionFromSwitch_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("action");
        QTest::newRow("close") << u"close"_qs << int(aaClose);
        QTest::newRow("MINIMIZE") << u"MINIMIZE"_qs << int(aaMinimize);
        QTest::newRow("prefix is not enough") << u"CLOSED"_qs << int(aaNone);
        QTest::newRow("empty") << QString() << int(aaNone);
    }
    void actionFromSwitch() {
        QFETCH(QString, value);
        QFETCH(int, action);
        QCOMPARE(int(ActionFromSwitch(value)), action);
    }

    void documentArgumentsBecomeAbsolute() {
        const QStringList out =
            AbsoluteDocumentArguments({u"a.txt"_qs, u"/FILE=sub/b.txt"_qs, u"/file=/abs/c.txt"_qs,
                                       u"/CLIP"_qs, u"/TEXT=rel.txt"_qs, u"/abs/d.txt"_qs},
                                      u"/home/me"_qs);
        QCOMPARE(out, (QStringList{u"/home/me/a.txt"_qs, u"/FILE=/home/me/sub/b.txt"_qs,
                                   u"/file=/abs/c.txt"_qs, u"/CLIP"_qs, u"/TEXT=rel.txt"_qs,
                                   u"/abs/d.txt"_qs}));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
