// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of settings keys: every field is written and read back through it, a missing key
// reads as the table's default, and the order of a file written from nothing is the table's.
#include "app/SettingsFile.h"
#include "components/core/MemIniFile.h"

#include <QMap>
#include <QTest>

#include <stdexcept>

using namespace lectavo;

namespace {

// A state in which every field differs from its default.
TExitSettings ChangedSettings() {
    TExitSettings s = DefaultSettings();
    s.Language = 2;
    s.Voice = 3;
    s.ParDelay = 1250;
    s.ClipboardType = 4;
    s.Scheme.Background = 0x123456;
    s.Scheme.TextFont.Color = 0x654321;
    s.Scheme.TextFont.Name = QStringLiteral("DejaVu Sans \U0001D400");
    s.Scheme.TextFont.Size = 36;
    s.Scheme.EmailColor = 1;
    s.Scheme.UrlColor = 2;
    s.Scheme.SpokenWordColor = 3;
    s.StayOnTop = true;
    s.TrayIcon = true;
    s.HomeKind = hkHomeText;
    s.HomeFile = QStringLiteral("/home/ann/essay.txt");
    s.HomeInternet = QStringLiteral(" http://x ");
    s.State = stMinimized;
    s.FaceCount = 7;
    s.ReadOnStartup = true;
    s.PromptSave = true;
    s.Height = 400;
    s.Width = 500;
    s.Left = -20;
    s.Top = 30;
    s.LargeButtons = true;
    s.AllowLargeWindow = true;
    return s;
}

// The settings file's text for a state, as written at exit into an empty file.
QString Written(const TExitSettings &s) {
    TMemIniFile ini{QString(), QString()};
    WriteExitSettings(ini, s);
    return ini.ToText();
}

} // namespace

class TestSettingsTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFieldRoundTrips() {
        const TExitSettings changed = ChangedSettings();
        const TExitSettings back = ReadSettings(TMemIniFile(QString(), Written(changed)));
        QCOMPARE(Written(back), Written(changed));
        QVERIFY(Written(changed) != Written(DefaultSettings()));
        QCOMPARE(back.Scheme.TextFont.Name, changed.Scheme.TextFont.Name);
        QCOMPARE(back.Left, -20);
    }

    void missingKeysReadAsDefaults() {
        const TExitSettings d = ReadSettings(TMemIniFile(QString(), QString()));
        QCOMPARE(d.ParDelay, 300);
        QCOMPARE(d.Width, 600);
        QCOMPARE(d.Height, 500);
        QCOMPARE(d.HomeKind, int(hkFile));
        QCOMPARE(d.State, int(stCentered));
        QCOMPARE(d.Scheme.Background, TDisplayScheme().Background);
        QCOMPARE(d.Scheme.TextFont.Name, TDisplayScheme().TextFont.Name);
    }

    // A file written from nothing holds the table's keys grouped by section in the order each
    // section first appears, and the sections in that order too; a key written only once set is
    // not there while it holds its default.
    void writtenOrderFollowsTheTable() {
        QStringList expected;
        QString section;
        QStringList sectionsSeen;
        QMap<QString, QStringList> keys;
        for (const TSettingEntry &e : SettingsTable()) {
            if (e.OnlyOnceSet)
                continue;
            const QString s = QLatin1String(e.Section);
            if (!sectionsSeen.contains(s))
                sectionsSeen << s;
            keys[s] << QLatin1String(e.Key);
        }
        for (const QString &s : sectionsSeen) {
            expected << u'[' + s + u']';
            for (const QString &k : keys[s])
                expected << k;
        }
        QStringList got;
        for (const QString &line : Written(DefaultSettings()).split(u'\n', Qt::SkipEmptyParts))
            got << (line.startsWith(u'[') ? line : line.section(u'=', 0, 0));
        QCOMPARE(got, expected);
    }

    void displaySchemeAloneUsesTheSameKeys() {
        TDisplayScheme scheme = ChangedSettings().Scheme;
        TMemIniFile ini{QString(), QString()};
        WriteDisplayScheme(ini, QStringLiteral("Elsewhere"), scheme);
        TDisplayScheme back;
        ReadDisplayScheme(ini, QStringLiteral("Elsewhere"), back);
        QCOMPARE(back.Background, scheme.Background);
        QCOMPARE(back.TextFont.Name, scheme.TextFont.Name);
        QCOMPARE(back.SpokenWordColor, scheme.SpokenWordColor);
        QVERIFY(!ini.ToText().contains(QStringLiteral("StayOnTop")));
    }

    void unknownKeyIsRefused() {
        bool thrown = false;
        try {
            SettingEntry("Current", "NoSuchKey");
        } catch (const std::out_of_range &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(QLatin1String(SettingEntry("FullScreen", "Top").Key), QLatin1String("Top"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsTable)
#include "test_settingstable.moc"
