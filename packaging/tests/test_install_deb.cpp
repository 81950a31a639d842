// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package: it builds, lists the expected files, and once unpacked its program runs.
#include "testsupport/InstallFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lectavo::testing;

// TestInstallDeb's one test runs its steps in order, each one using the package or the unpacked
// tree made by the step before.
class TestInstallDeb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void packageBuildsAndRuns() {
        // Both tools are checked before anything is built; either one missing skips the whole
        // test.
        for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
        // The work folder holds the package, the unpacked root and the home, and all of them are
        // removed with it.
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();

        // Build the package into a folder of its own, from the build folder's install rules.
        const TRun pack =
            RunProcess(QStringLiteral(LECTAVO_CPACK),
                       {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                        QStringLiteral(LECTAVO_BINARY_DIR "/CPackConfig.cmake"),
                        QStringLiteral("-B"), work.path()},
                       sys, work.path(), 120000);
        // cpack must exit 0 within 120 seconds.
        QVERIFY2(pack.finished && pack.exitCode == 0, qPrintable(pack.output));
        const QStringList debs = QDir(work.path()).entryList({QStringLiteral("lectavo_*.deb")});
        // Exactly one lectavo_*.deb must come out, so the package used below is never ambiguous.
        QCOMPARE(debs.size(), 1);
        const QString deb = work.filePath(debs.first());

        // Its control data: the dependencies found from the binaries and the voice data.
        const TRun field = RunProcess(QStringLiteral("dpkg-deb"),
                                      {QStringLiteral("--field"), deb, QStringLiteral("Depends")},
                                      sys, work.path());
        // Each dependency name must appear somewhere in the Depends field's output.
        QVERIFY2(field.finished && field.exitCode == 0, qPrintable(field.output));
        for (const char *dependency : {"espeak-ng-data", "libespeak-ng1", "libqt6widgets6",
                                       "libqt6multimedia6", "libqt6help6"})
            QVERIFY2(field.output.contains(QLatin1String(dependency)), qPrintable(field.output));
        const TRun control = RunProcess(QStringLiteral("dpkg-deb"),
                                        {QStringLiteral("--ctrl-tarfile"), deb}, sys, work.path());
        // Only the exit status of the control tarball extraction is checked; its contents are not
        // read.
        QVERIFY(control.finished && control.exitCode == 0);

        // Its files.
        const TRun contents = RunProcess(QStringLiteral("dpkg-deb"),
                                         {QStringLiteral("--contents"), deb}, sys, work.path());
        QVERIFY2(contents.finished && contents.exitCode == 0, qPrintable(contents.output));
        // Each path must be followed by a newline, so it matches only a whole listing line:
        // "./usr/bin/lectavo" cannot be matched by a line for lectavo-window.
        for (const char *file :
             {"./usr/bin/lectavo", "./usr/libexec/lectavo/lectavo-window",
              "./usr/libexec/lectavo/lectavo-export", "./usr/libexec/lectavo/lectavo-speech",
              "./usr/libexec/lectavo/lectavo-sound.so", "./usr/libexec/lectavo/lectavo-help.so",
              "./usr/libexec/lectavo/lectavo-formats.so", "./usr/libexec/lectavo/lectavo-print.so",
              "./usr/libexec/lectavo/lectavo-audiofile.so",
              "./usr/share/lectavo/Language/lvplusLanguage.ini",
              "./usr/share/lectavo/Help/lvplus.qhc",
              "./usr/share/applications/org.lectavo.Lectavo.desktop",
              "./usr/share/metainfo/org.lectavo.Lectavo.metainfo.xml",
              "./usr/share/icons/hicolor/scalable/apps/org.lectavo.Lectavo.svg",
              "./usr/share/man/man1/lectavo.1.gz", "./usr/share/doc/lectavo/copyright",
              "./usr/share/doc/lectavo/changelog.gz"})
            QVERIFY2(contents.output.contains(QLatin1String(file) + u'\n'), file);
        // The package may hold neither a portable marker nor a settings file.
        QVERIFY(!contents.output.contains(QStringLiteral("lectavo-portable")));
        QVERIFY(!contents.output.contains(QStringLiteral("lvPlus.ini")));

        // Unpacked, its program runs as a new user's would.
        const QString root = work.filePath(QStringLiteral("root"));
        // dpkg-deb -x unpacks the files into root without installing the package.
        const TRun unpack = RunProcess(QStringLiteral("dpkg-deb"),
                                       {QStringLiteral("-x"), deb, root}, sys, work.path());
        QVERIFY2(unpack.finished && unpack.exitCode == 0, qPrintable(unpack.output));
        const QString home = work.filePath(QStringLiteral("home"));
        // The home folder must exist before the program is run with it.
        QVERIFY(QDir().mkpath(home));
        // --version must exit 0 and print output beginning with "Lectavo ".
        const TRun version = RunProcess(root + QStringLiteral("/usr/bin/lectavo"),
                                        {QStringLiteral("--version")}, UserEnvironment(home), home);
        QVERIFY2(version.finished && version.exitCode == 0, qPrintable(version.output));
        QVERIFY(version.output.startsWith(QStringLiteral("Lectavo ")));
        const TRun read =
            RunProcess(root + QStringLiteral("/usr/bin/lectavo"),
                       {QStringLiteral("/TEXT=Hello."), QStringLiteral("/ACTION=close")},
                       UserEnvironment(home), home);
        QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.output));
        // After a read, the settings file must be in the home's config folder and in neither of
        // the unpacked program folders.
        QVERIFY(QFileInfo(home + QStringLiteral("/config/lectavo/lvPlus.ini")).isFile());
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/usr/libexec/lectavo/lvPlus.ini")));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/usr/share/lectavo/lvPlus.ini")));
    }
};

// A main without widgets: the test only runs other programs.
QTEST_GUILESS_MAIN(TestInstallDeb)
#include "test_install_deb.moc"
