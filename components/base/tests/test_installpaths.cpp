// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program finds its data and keeps the user's files, portable or installed, and the
// voice catalogue that an installed copy moves to the user's folder on its first change.
#include "components/base/InstallPaths.h"
#include "components/core/TextCodec.h"
#include "reading/LVUXLang.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

QProcessEnvironment Env(const QStringList &pairs) {
    QProcessEnvironment env;
    for (const QString &pair : pairs)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    return env;
}

} // namespace

class TestInstallPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { FreeLanguageList(); }

    void portableKeepsEverythingBesideTheProgram() {
        const TInstallPaths p = PortablePaths(QStringLiteral("/opt/lv"));
        QVERIFY(p.Portable);
        QCOMPARE(p.DataDir, QStringLiteral("/opt/lv/"));
        QCOMPARE(p.SettingsFile, QStringLiteral("/opt/lv/lvPlus.ini"));
        QCOMPARE(p.ReadingsDir, QStringLiteral("/opt/lv/MyReadings/"));
        QCOMPARE(p.HomeTextDir, QStringLiteral("/opt/lv/MyReadings/"));
        QCOMPARE(p.LanguageDir, QStringLiteral("/opt/lv/Language/"));
        QCOMPARE(p.UserLanguageDir, p.LanguageDir);
        QCOMPARE(p.RecoveryFile, QStringLiteral("/opt/lv/lvUnsaved.txt"));
        QCOMPARE(p.PlacesFile, QStringLiteral("/opt/lv/lvPlaces.json"));
    }

    void installedUsesXdgFolders_data() {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("config"); // expected folder of lvPlus.ini
        QTest::addColumn<QString>("data");   // expected lectavo folder under XDG_DATA_HOME
        QTest::newRow("both set") << QStringList{"HOME=/h", "XDG_CONFIG_HOME=/c",
                                                 "XDG_DATA_HOME=/d/"}
                                  << "/c/lectavo/"
                                  << "/d/lectavo/";
        QTest::newRow("unset: below HOME") << QStringList{"HOME=/h"} << "/h/.config/lectavo/"
                                           << "/h/.local/share/lectavo/";
        QTest::newRow("empty: below HOME")
            << QStringList{"HOME=/h", "XDG_CONFIG_HOME=", "XDG_DATA_HOME="} << "/h/.config/lectavo/"
            << "/h/.local/share/lectavo/";
        // A relative value is invalid and ignored, never taken against the current folder.
        QTest::newRow("relative: ignored")
            << QStringList{"HOME=/h", "XDG_CONFIG_HOME=cfg", "XDG_DATA_HOME=./d"}
            << "/h/.config/lectavo/"
            << "/h/.local/share/lectavo/";
        QTest::newRow("non-BMP and spaces")
            << QStringList{QStringLiteral("HOME=/h \U0001F600"),
                           QStringLiteral("XDG_DATA_HOME=/d\u2028x")}
            << QStringLiteral("/h \U0001F600/.config/lectavo/")
            << QStringLiteral("/d\u2028x/lectavo/");
    }
    void installedUsesXdgFolders() {
        QFETCH(QStringList, env);
        QFETCH(QString, config);
        QFETCH(QString, data);
        const TInstallPaths p = InstalledPaths(QStringLiteral("/usr/libexec/lectavo"),
                                               QStringLiteral("../../share/lectavo"), Env(env));
        QVERIFY(!p.Portable);
        QCOMPARE(p.DataDir, QStringLiteral("/usr/share/lectavo/"));
        QCOMPARE(p.SettingsFile, config + QStringLiteral("lvPlus.ini"));
        QCOMPARE(p.ReadingsDir, data + QStringLiteral("MyReadings/"));
        QCOMPARE(p.HomeTextDir, data);
        QCOMPARE(p.UserLanguageDir, data + QStringLiteral("Language/"));
        QCOMPARE(p.RecoveryFile, data + QStringLiteral("lvUnsaved.txt"));
        QCOMPARE(p.PlacesFile, data + QStringLiteral("lvPlaces.json"));
        // No user copy of the catalogue yet: the shipped one is read.
        QCOMPARE(p.LanguageDir, QStringLiteral("/usr/share/lectavo/Language/"));
        // Nothing of the user's under the install folders.
        for (const QString &f :
             {p.SettingsFile, p.ReadingsDir, p.HomeTextDir, p.UserLanguageDir, p.RecoveryFile})
            QVERIFY2(!f.startsWith(QStringLiteral("/usr/")), qPrintable(f));
    }

    // The mode follows the marker file alone, not whether the folder can be written.
    void markerDecidesTheMode() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + u'/';
        const QProcessEnvironment env = Env({QStringLiteral("HOME=/h")});
        QVERIFY(!IsPortableFolder(folder));
        QVERIFY(!ResolveInstallPaths(folder, env).Portable);
        QCOMPARE(ResolveInstallPaths(folder, env).SettingsFile,
                 QStringLiteral("/h/.config/lectavo/lvPlus.ini"));
        QCOMPARE(WindowProgramDir(dir.path()),
                 QDir::cleanPath(folder + QStringLiteral(LECTAVO_BIN_TO_LIBEXEC)) + u'/');
        // The launcher an installed window program names (for the autostart entry) is the one
        // in bin/ that leads to it.
        const QString binDir = folder + QStringLiteral("usr/bin/");
        QCOMPARE(LauncherFile(WindowProgramDir(binDir)), binDir + "lectavo");
        QVERIFY(WriteTextFile(folder + QLatin1String(kPortableMarkerName), QString()));
        QVERIFY(IsPortableFolder(dir.path()));
        QCOMPARE(ResolveInstallPaths(dir.path(), env).SettingsFile, folder + "lvPlus.ini");
        QCOMPARE(WindowProgramDir(dir.path()), folder);
        QCOMPARE(LauncherFile(dir.path()), folder + "lectavo");
        // The build folder is portable.
        QVERIFY(IsPortableFolder(QStringLiteral(LECTAVO_BINARY_DIR)));
    }

    void userCopyOfTheCatalogueIsReadOnceMade() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = dir.path() + QStringLiteral("/data");
        const QProcessEnvironment env = Env({QStringLiteral("HOME=/h"), "XDG_DATA_HOME=" + data});
        QVERIFY(QDir().mkpath(data + QStringLiteral("/lectavo/Language")));
        QCOMPARE(InstalledPaths(QStringLiteral("/x/bin"), QStringLiteral(".."), env).LanguageDir,
                 QStringLiteral("/x/Language/"));
        QVERIFY(WriteTextFile(data + QStringLiteral("/lectavo/Language/lvplusLanguage.ini"),
                              QStringLiteral("[English]\n")));
        QCOMPARE(InstalledPaths(QStringLiteral("/x/bin"), QStringLiteral(".."), env).LanguageDir,
                 data + QStringLiteral("/lectavo/Language/"));
    }

    void preparingMakesTheUserFolders() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const TInstallPaths p =
            InstalledPaths(dir.path(), QStringLiteral("share"),
                           Env({"HOME=" + dir.path() + QStringLiteral("/home \u00e9")}));
        QVERIFY(PrepareUserFolders(p));
        QVERIFY(QFileInfo(QFileInfo(p.SettingsFile).absolutePath()).isDir());
        QVERIFY(QFileInfo(p.ReadingsDir).isDir());
        QVERIFY(!QFileInfo::exists(p.UserLanguageDir)); // made only on the first change
        // A folder that cannot be made is reported.
        QVERIFY(WriteTextFile(dir.path() + QStringLiteral("/file"), QStringLiteral("x")));
        TInstallPaths blocked = p;
        blocked.ReadingsDir = dir.path() + QStringLiteral("/file/MyReadings/");
        QString error;
        QVERIFY(!PrepareUserFolders(blocked, &error));
        QVERIFY(error.contains(QStringLiteral("/file/MyReadings")));
        // A portable folder makes nothing.
        QVERIFY(PrepareUserFolders(PortablePaths(dir.path() + QStringLiteral("/nothing"))));
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/nothing")));
    }

    // The shipped catalogue is read until a change; the change and the shipped faces then go to
    // the user's folder, and the shipped folder is left as it was.
    void catalogueMovesToTheUserFolderOnFirstChange() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString shipped = dir.path() + QStringLiteral("/share/Language/");
        const QString user = dir.path() + QStringLiteral("/user/Language/");
        QVERIFY(QDir().mkpath(shipped));
        const QString catalogue =
            QStringLiteral("[English]\nNoVoices=1\nDefSpeed1=150\nScreenImage1=Face.png\n");
        QVERIFY(WriteTextFile(shipped + QStringLiteral("lvplusLanguage.ini"), catalogue));
        QVERIFY(WriteTextFile(shipped + QStringLiteral("Face.png"), QStringLiteral("picture")));
        // The shipped folder cannot be written, as under /usr.
        QVERIFY(QFile::setPermissions(shipped, QFile::ReadOwner | QFile::ExeOwner));

        SetLanguageFolder(shipped);
        SetUserLanguageFolder(user);
        TLVUXVoice *voice = LanguageList().Objects(0)->Voices(0);
        QCOMPARE(voice->CurrentSpeed(), 150);
        QVERIFY(!QFileInfo::exists(user)); // reading copies nothing
        QVERIFY(SaveAllLanguages());       // nothing changed: nothing written or copied
        QVERIFY(!QFileInfo::exists(user));

        voice = LanguageList().Objects(0)->Voices(0);
        voice->SetCurrentSpeed(222);
        QString error;
        QVERIFY2(SaveAllLanguages(&error), qPrintable(error));
        QVERIFY(
            QFile::setPermissions(shipped, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(ReadText(shipped + QStringLiteral("lvplusLanguage.ini")), catalogue);
        QVERIFY(ReadText(user + QStringLiteral("lvplusLanguage.ini"))
                    .contains(QStringLiteral("CurrentSpeed1=222")));
        QCOMPARE(ReadText(user + QStringLiteral("Face.png")), QStringLiteral("picture"));
        QCOMPARE(LanguageFolder(), user);

        // The next start reads the user's copy.
        FreeLanguageList();
        SetLanguageFolder(user);
        QCOMPARE(LanguageList().Objects(0)->Voices(0)->CurrentSpeed(), 222);
    }

    // A user folder that cannot be made leaves the catalogue where it was and says why.
    void catalogueCopyFailureIsReported() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString shipped = dir.path() + QStringLiteral("/share/");
        QVERIFY(QDir().mkpath(shipped));
        QVERIFY(WriteTextFile(shipped + QStringLiteral("lvplusLanguage.ini"),
                              QStringLiteral("[English]\nNoVoices=1\nDefSpeed1=150\n")));
        QVERIFY(WriteTextFile(dir.path() + QStringLiteral("/file"), QStringLiteral("x")));
        SetLanguageFolder(shipped);
        SetUserLanguageFolder(dir.path() + QStringLiteral("/file/Language"));
        LanguageList().Objects(0)->Voices(0)->SetCurrentSpeed(200);
        QString error;
        QVERIFY(!SaveAllLanguages(&error));
        QVERIFY2(error.contains(QStringLiteral("/file/Language")), qPrintable(error));
        QCOMPARE(LanguageFolder(), shipped);
    }
};

QTEST_GUILESS_MAIN(TestInstallPaths)
#include "test_installpaths.moc"
