// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/InfoSwitch.h"
#include "components/base/ProgramInfo.h"

#include <QTest>

using namespace lectavo;

// Calls the command-line helpers directly on strings and compares their results with fixed
// expectations.
class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an argument, the switch kind ParseSwitch should find, and the value expected
    // after the switch name and '='.
    void parseSwitch_data() {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::newRow("file lower case")
            << u"/file=My Doc.TXT"_qs << int(swFile) << u"My Doc.TXT"_qs;
        // /FILE= and /TEXT= drop a pair of surrounding quotes. The next rows show that a lone
        // opening quote is dropped too, so /TEXT=" yields an empty value.
        QTest::newRow("file quoted") << u"/FILE=\"a b.txt\""_qs << int(swFile) << u"a b.txt"_qs;
        QTest::newRow("text quoted")
            << u"/TEXT=\"Hello there\""_qs << int(swText) << u"Hello there"_qs;
        QTest::newRow("text opening quote only")
            << u"/TEXT=\"Hello"_qs << int(swText) << u"Hello"_qs;
        QTest::newRow("text only a quote") << u"/TEXT=\""_qs << int(swText) << QString();
        // QCOMPARE on QStrings treats null and empty as equal, so rows expecting QString() only
        // require an empty value.
        QTest::newRow("text empty") << u"/TEXT="_qs << int(swText) << QString();
        QTest::newRow("text keeps inner quotes")
            << u"/Text=say \"hi\" now"_qs << int(swText) << u"say \"hi\" now"_qs;
        QTest::newRow("clip") << u"/clip"_qs << int(swClip) << QString();
        // A switch name must match in full: /CLIPBOARD is not /CLIP with extra letters and is left
        // as an ordinary argument, like a bare name.
        QTest::newRow("clipboard is a file") << u"/CLIPBOARD"_qs << int(swNone) << QString();
        QTest::newRow("unknown switch") << u"/X"_qs << int(swNone) << QString();
        QTest::newRow("bare name") << u"notes.txt"_qs << int(swNone) << QString();
        QTest::newRow("state") << u"/State=2"_qs << int(swState) << u"2"_qs;
        QTest::newRow("state empty") << u"/STATE="_qs << int(swState) << QString();
        // /STATE= keeps its value verbatim, quotes included, unlike /FILE= and /TEXT=.
        QTest::newRow("state no quote removal")
            << u"/STATE=\"1\""_qs << int(swState) << u"\"1\""_qs;
        QTest::newRow("action") << u"/action=Close"_qs << int(swAction) << u"Close"_qs;
        // Only ASCII letters match without regard to case: look-alikes that a full Unicode
        // upper-casing turns into switch letters are file names.
        QTest::newRow("dotless i is no /FILE=")
            << QString::fromUtf16(u"/f\u0131le=x.txt") << int(swNone) << QString();
        QTest::newRow("long s is no /STATE=")
            << QString::fromUtf16(u"/\u017Ftate=1") << int(swNone) << QString();
        QTest::newRow("dotless i is no /CLIP")
            << QString::fromUtf16(u"/cl\u0131p") << int(swNone) << QString();
        // The ligature "ﬁ" upper-cases to two letters: no switch, and no value from a shifted
        // position.
        QTest::newRow("fi ligature is no /FILE=")
            << QString::fromUtf16(u"/\uFB01le=x.txt") << int(swNone) << QString();
    }
    void parseSwitch() {
        QFETCH(QString, arg);
        QFETCH(int, kind);
        QFETCH(QString, value);
        const TSwitch sw = ParseSwitch(arg);
        QCOMPARE(int(sw.Kind), kind);
        QCOMPARE(sw.Value, value);
    }

    // StateFromSwitch reads only the first character: '1' is minimized, '2' centered and '3'
    // normal. Any other character or an empty string gives cwOther, and "21" is centered because
    // of its leading 2.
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

    // ActionFromSwitch needs the whole word, in any mix of ASCII case. "CLOSED" starts with CLOSE
    // but gives aaNone, and look-alike letters that upper-case to ASCII are refused.
    void actionFromSwitch_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("action");
        QTest::newRow("close") << u"close"_qs << int(aaClose);
        QTest::newRow("MINIMIZE") << u"MINIMIZE"_qs << int(aaMinimize);
        QTest::newRow("prefix is not enough") << u"CLOSED"_qs << int(aaNone);
        QTest::newRow("empty") << QString() << int(aaNone);
        QTest::newRow("long s is no CLOSE") << QString::fromUtf16(u"clo\u017Fe") << int(aaNone);
        QTest::newRow("dotless i is no MINIMIZE")
            << QString::fromUtf16(u"m\u0131n\u0131m\u0131ze") << int(aaNone);
    }
    void actionFromSwitch() {
        QFETCH(QString, value);
        QFETCH(int, action);
        QCOMPARE(int(ActionFromSwitch(value)), action);
    }

    // -h is the usual short form of --help; both end the program before any hand-off.
    void infoSwitches_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("answer"); // "help", "version" or "none"
        QTest::newRow("--help") << QStringList{u"--help"_qs} << u"help"_qs;
        QTest::newRow("-h") << QStringList{u"-h"_qs} << u"help"_qs;
        QTest::newRow("-h after a file") << QStringList{u"a.txt"_qs, u"-h"_qs} << u"help"_qs;
        QTest::newRow("--version") << QStringList{u"--version"_qs} << u"version"_qs;
        // The first information switch found from the left decides, so --version before -h answers
        // version.
        QTest::newRow("the first decides")
            << QStringList{u"--version"_qs, u"-h"_qs} << u"version"_qs;
        QTest::newRow("nothing") << QStringList{} << u"none"_qs;
        QTest::newRow("a file") << QStringList{u"a.txt"_qs} << u"none"_qs;
        // Only an argument equal to the switch counts. -h inside a /FILE= value, -H, -help and
        // --help=x all count as no request.
        QTest::newRow("-h as a /FILE= value") << QStringList{u"/FILE=-h"_qs} << u"none"_qs;
        QTest::newRow("-H is another name") << QStringList{u"-H"_qs} << u"none"_qs;
        QTest::newRow("-help is another name") << QStringList{u"-help"_qs} << u"none"_qs;
        // "--" does not end the search, so a --version after it still answers version.
        QTest::newRow("after --") << QStringList{u"--"_qs, u"--version"_qs} << u"version"_qs;
        QTest::newRow("--help=x is another name") << QStringList{u"--help=x"_qs} << u"none"_qs;
    }
    void infoSwitches() {
        QFETCH(QStringList, args);
        QFETCH(QString, answer);
        // InfoSwitchAnswer returns the text to print, or a null string when no information switch
        // is present; the last branch below checks for null, not just empty.
        const QString got = InfoSwitchAnswer(args, u"lectavo"_qs);
        // The launcher, which leaves these switches to the window program, finds them in its
        // argv by the same rule.
        QList<QByteArray> bytes;
        // bytes keeps the UTF-8 copies alive while argv holds pointers into them, so the pointers
        // stay valid for the HasInfoSwitch call.
        std::vector<const char *> argv;
        for (const QString &arg : args)
            bytes << arg.toUtf8();
        for (const QByteArray &arg : bytes)
            argv.push_back(arg.constData());
        // The launcher's check must agree with the window program's answer on every row: true
        // exactly when the expected answer is help or version.
        QCOMPARE(HasInfoSwitch(argv), answer != u"none");
        if (answer == u"help")
            QCOMPARE(got, CommandLineHelp(u"lectavo"_qs));
        else if (answer == u"version")
            QCOMPARE(got, QStringLiteral("Lectavo %1\n").arg(QLatin1String(kProgramVersion)));
        else
            QVERIFY(got.isNull());
    }

    // The help says what each /STATE= value does: 3 places the window as the settings say and
    // never starts minimized; it does not restore "the last time".
    void helpDescribesTheSwitches() {
        // These checks match exact wording, including the line break and indent of the wrapped
        // /STATE= description, so rewrapping the help text breaks this test.
        const QString help = CommandLineHelp(u"lectavo"_qs);
        QVERIFY(help.startsWith(u"Usage: lectavo "_qs));
        QVERIFY(!help.contains(u"last time"_qs));
        QVERIFY(help.contains(
            u"3 placed as the\n                  settings say but never minimized"_qs));
        QVERIFY(help.contains(u"-h, --help"_qs));
        // The book export's switches are listed too, with every format.
        for (const QString &word : {u"--chapters"_qs, u"--format"_qs, u"--quality"_qs, u"m4b"_qs})
            QVERIFY2(help.contains(word), qPrintable(word));
    }

    // Relative bare names and /FILE= values are joined to the base folder. Absolute names, /CLIP
    // and /TEXT= are left alone, and a switch keeps its original case, as /file= shows. For
    // example, /FILE=sub/b.txt under /home/me becomes /FILE=/home/me/sub/b.txt.
    void documentArgumentsBecomeAbsolute() {
        const QStringList out =
            AbsoluteDocumentArguments({u"a.txt"_qs, u"/FILE=sub/b.txt"_qs, u"/file=/abs/c.txt"_qs,
                                       u"/CLIP"_qs, u"/TEXT=rel.txt"_qs, u"/abs/d.txt"_qs},
                                      u"/home/me"_qs);
        QCOMPARE(out, (QStringList{u"/home/me/a.txt"_qs, u"/FILE=/home/me/sub/b.txt"_qs,
                                   u"/file=/abs/c.txt"_qs, u"/CLIP"_qs, u"/TEXT=rel.txt"_qs,
                                   u"/abs/d.txt"_qs}));
    }

    // On Linux a name is absolute only when it starts with "/": a name starting with ":" is an
    // ordinary file in the new copy's folder (Qt's file classes would take it for a resource).
    void documentNamesMadeAbsolute_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << u"a.txt"_qs << u"/home/me/a.txt"_qs;
        QTest::newRow("absolute") << u"/abs/a.txt"_qs << u"/abs/a.txt"_qs;
        QTest::newRow("starts with a colon") << u":notes.txt"_qs << u"/home/me/:notes.txt"_qs;
        QTest::newRow("colon and slash") << u":/x.txt"_qs << u"/home/me/:/x.txt"_qs;
        QTest::newRow("/FILE= starts with a colon")
            << u"/FILE=:b.txt"_qs << u"/FILE=/home/me/:b.txt"_qs;
        // A quoted /FILE= value loses its quotes when it is made absolute.
        QTest::newRow("/FILE= relative, quoted")
            << u"/FILE=\"sub/b.txt\""_qs << u"/FILE=/home/me/sub/b.txt"_qs;
        QTest::newRow("/FILE= absolute") << u"/FILE=/abs/c.txt"_qs << u"/FILE=/abs/c.txt"_qs;
    }
    void documentNamesMadeAbsolute() {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        // Each row passes a one-element list, so the result must be exactly one element as well.
        QCOMPARE(AbsoluteDocumentArguments({argument}, u"/home/me"_qs), QStringList{expected});
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets. The moc include
// supplies the meta-object for the class defined in this file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
