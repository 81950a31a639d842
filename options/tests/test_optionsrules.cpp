// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog's window-free rules: where the user's autostart entry lives, how the
// program path is quoted in it, when an entry is in force, the voice rows of a language, voice
// names the catalogue can keep, and the low-vision scheme.

#include "components/core/IniFile.h"
#include "components/core/TextCodec.h"
#include "options/OptionsRules.h"
#include "reading/LVUXLang.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lectavo;

namespace {

// Reads an Exec argument back as a desktop session does: the string escapes first, then the
// double quotes with their backslash escapes, then "%%" as one "%".
QString ReadExecArgument(const QString &value) {
    // First pass undoes the desktop file's string escapes: \n, \t, \r and \s become their
    // characters and any other escaped character stands for itself. For example, the written text
    // "/opt/a\\$b/lectavo" comes out of this loop as "/opt/a\$b/lectavo".
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that is the last character has nothing to escape, so it falls to the else
        // branch and is kept as it is.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar c = value[++i];
            unescaped += c == u'n'   ? QChar(u'\n')
                         : c == u't' ? QChar(u'\t')
                         : c == u'r' ? QChar(u'\r')
                         : c == u's' ? QChar(u' ')
                                     : c;
        } else {
            unescaped += value[i];
        }
    }
    // Second pass applies the Exec quoting rules to the text the string pass left.
    QString arg;
    if (unescaped.startsWith(u'"')) {
        // The size check rejects a lone double quote, which both starts and ends with a quote yet
        // encloses nothing.
        if (!unescaped.endsWith(u'"') || unescaped.size() < 2)
            return QStringLiteral("<unterminated>");
        const QString inner = unescaped.mid(1, unescaped.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // Inside quotes a backslash only protects the next character; the increment skips the
            // backslash and the next line appends the protected character itself.
            if (inner[i] == u'\\' && i + 1 < inner.size())
                ++i;
            else if (QStringLiteral("\"`$\\").contains(inner[i]))
                return QStringLiteral("<unescaped %1>").arg(inner[i]);
            arg += inner[i];
        }
    } else {
        // Without quotes the argument may hold no blank, double quote or backslash; a path with
        // any of these has to be quoted.
        if (unescaped.contains(u' ') || unescaped.contains(u'"') || unescaped.contains(u'\\'))
            return QStringLiteral("<needs quotes>");
        arg = unescaped;
    }
    // "%%" becomes "%" only after unquoting, so "/opt/100%%/lectavo" reads back as
    // "/opt/100%/lectavo".
    return arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

} // namespace

// Each slot checks one of the window-free option rules against fixed inputs; none of them opens a
// widget.
class TestOptionsRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void execArgument_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/lectavo"
                               << "/usr/bin/lectavo";
        QTest::newRow("blank") << "/opt/My Apps/lectavo"
                               << "\"/opt/My Apps/lectavo\"";
        QTest::newRow("percent, no quotes needed") << "/opt/100%/lectavo"
                                                   << "/opt/100%%/lectavo";
        // The dollar gets one backslash from the quoting rules, and the string escaping doubles
        // that backslash to two.
        QTest::newRow("dollar") << "/opt/a$b/lectavo"
                                << "\"/opt/a\\\\$b/lectavo\"";
        // One backslash in the path becomes two through quoting and four through string escaping.
        QTest::newRow("backslash written four times") << "/opt/back\\slash/x"
                                                      << "\"/opt/back\\\\\\\\slash/x\"";
        QTest::newRow("double quote") << "/opt/say\"hi\"/x"
                                      << "\"/opt/say\\\\\"hi\\\\\"/x\"";
        QTest::newRow("backtick") << "/opt/a`b/x"
                                  << "\"/opt/a\\\\`b/x\"";
        // A single quote needs no backslash, but it still forces the argument into double quotes.
        QTest::newRow("single quote") << "/opt/it's/x"
                                      << "\"/opt/it's/x\"";
        QTest::newRow("semicolon and hash") << "/opt/a;b#c/x"
                                            << "\"/opt/a;b#c/x\"";
        // The line feed is written as the two characters backslash and n inside quotes, so the
        // entry stays on one line.
        QTest::newRow("line feed") << "/opt/a\nb/x"
                                   << "\"/opt/a\\nb/x\"";
        QTest::newRow("tab") << "/opt/a\tb/x"
                             << "\"/opt/a\\tb/x\"";
        // Non-ASCII letters and characters outside the BMP are written unchanged and need no
        // quotes.
        QTest::newRow("non-BMP and accents")
            << QStringLiteral("/opt/Zoë😀/x") << QStringLiteral("/opt/Zoë😀/x");
        QTest::newRow("equals sign needs no quotes") << "/opt/a=b/x"
                                                     << "/opt/a=b/x";
    }
    void execArgument() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        const QString written = DesktopExecArgument(path);
        QCOMPARE(written, exec);
        // Whatever the quoting, a desktop session reads back the very path.
        QCOMPARE(ReadExecArgument(written), path);
        QVERIFY(!written.contains(u'\n'));
    }

    void entryText() {
        const QString text = AutostartEntryText(QStringLiteral("/opt/My Apps/lectavo"));
        // Empty parts are skipped, so a trailing line feed or a blank line cannot shift the first
        // line away from the group header.
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Name=Lectavo Ulvexa")));
        QVERIFY(lines.contains(QStringLiteral("Exec=\"/opt/My Apps/lectavo\"")));
        // An entry freshly written by the dialog must count as in force.
        QVERIFY(AutostartEntryInForce(text));
    }

    // The entry as written passes the desktop's own validator, whatever the program's path.
    void entryValidates_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/usr/bin/lectavo";
        QTest::newRow("blank") << "/opt/My Apps/lectavo";
        QTest::newRow("percent") << "/opt/100%/lectavo";
        QTest::newRow("dollar and quote") << "/opt/a$b\"c/lectavo";
        QTest::newRow("non-ASCII") << "/home/zo\u00EB/\U0001F600/lectavo";
    }
    void entryValidates() {
        QFETCH(QString, path);
        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // A missing validator fails the test instead of skipping it, so the check cannot pass
        // silently.
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate (desktop-file-utils) is missing");
        QTemporaryDir dir;
        const QString file = dir.filePath(QLatin1String(kAutostartFileName));
        QVERIFY(WriteTextFile(file, AutostartEntryText(path)));
        QProcess run;
        // Standard error is merged with standard output so that every message from the validator
        // shows up in the failure text.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(validator, {file});
        // If the validator runs longer than 10 seconds, the test fails.
        QVERIFY(run.waitForFinished(10000));
        const QString said = QString::fromUtf8(run.readAll());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(said));
        // Hints are fine; errors and warnings are not.
        QVERIFY2(!said.contains(QStringLiteral("error:")) &&
                     !said.contains(QStringLiteral("warning:")),
                 qPrintable(said));
    }

    void folder_data() {
        QTest::addColumn<QString>("xdgConfigHome");
        QTest::addColumn<QString>("folder");
        QTest::newRow("set") << "/x/cfg"
                             << "/x/cfg/autostart/";
        // A trailing slash on the config home is not doubled before "autostart/".
        QTest::newRow("trailing slash") << "/x/cfg/"
                                        << "/x/cfg/autostart/";
        // An empty config home falls back to the home folder plus ".config"; a relative one is
        // treated the same way, as the next row shows.
        QTest::newRow("unset") << ""
                               << "/home/u/.config/autostart/";
        QTest::newRow("relative is ignored") << "rel/cfg"
                                             << "/home/u/.config/autostart/";
    }
    void folder() {
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, folder);
        QCOMPARE(AutostartFolder(xdgConfigHome, QStringLiteral("/home/u")), folder);
    }

    void entryInForce_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inForce");
        QTest::newRow("plain") << "[Desktop Entry]\nExec=x\n" << true;
        QTest::newRow("hidden") << "[Desktop Entry]\nExec=x\nHidden=true\n" << false;
        // Blanks around the equals sign still count as Hidden=true.
        QTest::newRow("hidden with blanks") << "[Desktop Entry]\nHidden = true\n" << false;
        QTest::newRow("hidden false") << "[Desktop Entry]\nHidden=false\n" << true;
        // Hidden only counts inside the [Desktop Entry] group; the same key in an action group
        // leaves the entry in force.
        QTest::newRow("hidden in another group")
            << "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n"
            << true;
        // CR LF line ends must be read like plain line feeds.
        QTest::newRow("CR LF lines") << "[Desktop Entry]\r\nHidden=true\r\n" << false;
        // Text without a [Desktop Entry] group is never in force, and empty text is not either.
        QTest::newRow("no entry group") << "[Other]\nExec=x\n" << false;
        QTest::newRow("empty") << "" << false;
    }
    void entryInForce() {
        QFETCH(QString, text);
        QFETCH(bool, inForce);
        QCOMPARE(AutostartEntryInForce(text), inForce);
    }

    void storableName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Ann"
                               << "Ann";
        QTest::newRow("line feed") << "Ann\nLee"
                                   << "Ann Lee";
        // Each line-break character becomes its own space and spaces are not merged, so CR LF
        // gives two spaces.
        QTest::newRow("CR LF") << "Ann\r\nLee"
                               << "Ann  Lee";
        QTest::newRow("line separator") << QStringLiteral("Ann\u2028Lee") << "Ann Lee";
        QTest::newRow("paragraph separator") << QStringLiteral("Ann\u2029Lee") << "Ann Lee";
        // A NUL character is replaced by a space like a line break.
        QTest::newRow("NUL") << QString(QStringLiteral("A") + QChar(0) + u'B') << "A B";
        // Equals signs, brackets and semicolons stay in the name; the next slot shows the
        // catalogue still reads them back.
        QTest::newRow("ini-like characters kept") << "x=[y];z"
                                                  << "x=[y];z";
        QTest::newRow("non-BMP and combining")
            << QStringLiteral("Zoe\u0308 😀") << QStringLiteral("Zoe\u0308 😀");
        // Blanks at either end are trimmed.
        QTest::newRow("outer blanks") << "  Ann  "
                                      << "Ann";
        // A name that is blank after cleaning keeps the old name passed as the second argument.
        QTest::newRow("only blanks keeps the old name") << " \n "
                                                        << "Old";
        QTest::newRow("empty keeps the old name") << ""
                                                  << "Old";
    }
    void storableName() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(StorableVoiceName(typed, QStringLiteral("Old")), stored);
    }

    // A stored name reads back from the catalogue exactly, and the catalogue stays readable.
    void storedNameReadsBack() {
        QTemporaryDir dir;
        // A catalogue with one voice in group [Two], followed by a second group [After].
        const QString catalogue = QStringLiteral("[Two]\nExclude=<>\nNoVoices=1\n"
                                                 "SAPIName1=en-us\nScreenName1=Ann\n"
                                                 "DefSpeed1=175\nMinSpeed1=100\nMaxSpeed1=360\n"
                                                 "DefPitch1=50\nMinPitch1=0\nMaxPitch1=100\n"
                                                 "[After]\nNoVoices=0\n");
        QVERIFY(WriteTextFile(dir.filePath(QStringLiteral("lvplusLanguage.ini")), catalogue));
        SetLanguageFolder(dir.path());
        // The typed name holds a line feed followed by text shaped like a group header and a key
        // line; once stored, it must not add or split a group.
        const QString name =
            StorableVoiceName(QStringLiteral("[After]\nx=Zoë😀 = [y]"), QStringLiteral("Ann"));
        TLVUXVoice *voice = LanguageList().Objects(0)->Voices(0);
        voice->SetScreenName(name);
        voice->SetCurrentSpeed(200);
        QVERIFY(SaveAllLanguages());
        // Loading the folder again makes the checks below read the saved file instead of the list
        // still held in memory.
        SetLanguageFolder(dir.path());
        // Exactly the two original groups, in their order, prove that the stored name did not
        // break the file's structure.
        QCOMPARE(LanguageList().Names(), (QStringList{"Two", "After"}));
        QCOMPARE(LanguageList().Objects(0)->Voices(0)->ScreenName(), name);
        QCOMPARE(LanguageList().Objects(0)->Voices(0)->CurrentSpeed(), 200);
        // Frees the global language list so that later tests start from a fresh load.
        FreeLanguageList();
    }

    void voiceRows_data() {
        QTest::addColumn<int>("voices");
        QTest::newRow("none") << 0;
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
        QTest::newRow("six: the fifth and sixth never show") << 6;
    }
    void voiceRows() {
        QFETCH(int, voices);
        QTemporaryDir dir;
        // Each voice's values are offset by its index so that mixed-up rows show up, e.g. voice 2
        // gets MinSpeed 102, CurrentSpeed 152, MaxPitch 92 and CurrentPitch 42.
        QString catalogue = QStringLiteral("[L]\nExclude=<>\nNoVoices=%1\n").arg(voices);
        for (int i = 1; i <= voices; ++i)
            catalogue += QStringLiteral("SAPIName%1=en-us\nScreenName%1=V%1\nDefSpeed%1=175\n"
                                        "MinSpeed%1=%2\nMaxSpeed%1=360\nCurrentSpeed%1=%3\n"
                                        "DefPitch%1=50\nMinPitch%1=1\nMaxPitch%1=%4\n"
                                        "CurrentPitch%1=%5\n")
                             .arg(i)
                             .arg(100 + i)
                             .arg(150 + i)
                             .arg(90 + i)
                             .arg(40 + i);
        QVERIFY(WriteTextFile(dir.filePath(QStringLiteral("lvplusLanguage.ini")), catalogue));
        SetLanguageFolder(dir.path());
        const QList<TVoiceRowValues> rows = VoiceRowsOf(LanguageList().Objects(0));
        // The row count is always kVoiceRows, whatever the number of voices; voices past that
        // count get no row.
        QCOMPARE(rows.size(), kVoiceRows);
        for (int r = 0; r < kVoiceRows; ++r) {
            const int i = r + 1;
            // Rows past the last voice report no voice, and their other values are not checked.
            QCOMPARE(rows[r].HasVoice, r < voices);
            if (r >= voices)
                continue;
            QCOMPARE(rows[r].Name, QStringLiteral("V%1").arg(i));
            QCOMPARE(rows[r].MinSpeed, 100 + i);
            QCOMPARE(rows[r].MaxSpeed, 360);
            QCOMPARE(rows[r].Speed, 150 + i);
            QCOMPARE(rows[r].MinPitch, 1);
            QCOMPARE(rows[r].MaxPitch, 90 + i);
            QCOMPARE(rows[r].Pitch, 40 + i);
        }
        // A null language still yields a full set of rows.
        QCOMPARE(VoiceRowsOf(nullptr).size(), kVoiceRows);
        FreeLanguageList();
    }

    void homeKindAtClose_data() {
        QTest::addColumn<int>("ticked");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("result");
        QTest::newRow("blank ticked") << int(hkBlank) << int(hkFile) << int(hkBlank);
        QTest::newRow("file ticked") << int(hkFile) << int(hkBlank) << int(hkFile);
        // -1 means no choice is ticked; the stored kind is then returned unchanged, even a value
        // that is not a known kind.
        QTest::newRow("none ticked keeps an odd stored kind") << -1 << 7 << 7;
    }
    void homeKindAtClose() {
        QFETCH(int, ticked);
        QFETCH(int, stored);
        QFETCH(int, result);
        QCOMPARE(HomeKindAtClose(ticked, stored), result);
    }

    void lowVisionScheme() {
        TDisplayScheme from;
        from.TextFont = TFontSpec{QStringLiteral("Courier New"), 12, 0x123456, fsBold};
        from.Background = 0xCCFFFF;
        from.UrlColor = 0x010203;
        from.EmailColor = 0x040506;
        from.SpokenWordColor = 0x00FFFF;
        // Only the font name, size and colour, the background and the spoken-word colour are
        // replaced; the style and the URL and email colours come over from the source scheme.
        const TDisplayScheme s = LowVisionScheme(from);
        QCOMPARE(s.TextFont.Name, QStringLiteral("Arial"));
        QCOMPARE(s.TextFont.Size, 36);
        QCOMPARE(s.TextFont.Color, 0xFFFFFF);
        QCOMPARE(s.TextFont.Style, int(fsBold));
        QCOMPARE(s.Background, 0);
        QCOMPARE(s.SpokenWordColor, 0x0000FF);
        QCOMPARE(s.UrlColor, 0x010203);
        QCOMPARE(s.EmailColor, 0x040506);
    }
};

// Runs without a GUI application object, so these tests need no display.
QTEST_GUILESS_MAIN(TestOptionsRules)
#include "test_optionsrules.moc"
