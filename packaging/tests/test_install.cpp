// SPDX-License-Identifier: GPL-3.0-or-later
// An installed copy, run as a new user would: staged with DESTDIR, started with HOME and the XDG
// folders in an empty folder. It keeps the user's files there and nothing under the prefix; a
// second start hands off to it; the portable folder still keeps everything beside the program;
// the desktop entry and metadata validate.
#include "testsupport/InstallFixture.h"
#include "testsupport/PortableCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lectavo::testing;

// TestInstall stages one install in initTestCase and every later test reads or runs files under
// m_prefix; each test that runs the program makes its own temporary home, so no test sees
// another's user files.
class TestInstall : public QObject {
    Q_OBJECT
    QTemporaryDir m_stage;
    // Set in initTestCase to the stage path plus "/usr", which matches the "--prefix /usr" given
    // to cmake under DESTDIR.
    QString m_prefix; // the staged install prefix
    // Joins prefix and relative path with one slash: with the stage at /tmp/s, "bin/lectavo" gives
    // /tmp/s/usr/bin/lectavo.
    QString Installed(const QString &relative) const { return m_prefix + u'/' + relative; }

    // Waits until the running copy listens in the runtime folder (a socket file appears).
    static bool WaitForListener(const QString &runtime, int timeoutMs) {
        // True once the runtime folder holds any entry matching lectavo-*.socket; the QDir::System
        // filter is what lists sockets, which QDir::Files would leave out.
        const auto listening = [&runtime] {
            return !QDir(runtime)
                        .entryList({QStringLiteral("lectavo-*.socket")}, QDir::System)
                        .isEmpty();
        };
        // A copy that is already listening returns at once, without building a watcher or an event
        // loop.
        if (listening())
            return true;
        // The watcher reports changes to the runtime folder itself, that is, entries added or
        // removed there.
        QFileSystemWatcher watcher({runtime});
        QEventLoop loop;
        // The single-shot timer bounds the wait: when it fires the loop quits and the final check
        // below decides the result.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        // directoryChanged also fires for unrelated entries, so each signal checks again and quits
        // only when a socket is present.
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
            if (listening())
                loop.quit();
        });
        // The timer starts only after both connections exist, so its timeout cannot be lost.
        bound.start(timeoutMs);
        // Checked again after the watcher is set up: a socket made between the first check and the
        // watcher's start sends no signal, and without this check the loop would sit out the whole
        // timeout.
        if (!listening())
            loop.exec();
        // The result comes from the folder's contents, not from whether the timer or the watcher
        // ended the loop.
        return listening();
    }

private Q_SLOTS:
    // Installs the build folder once for the whole test case: cmake --install with DESTDIR set to
    // the stage and prefix /usr, so the files land under stage/usr.
    void initTestCase() {
        QVERIFY(m_stage.isValid());
        m_prefix = m_stage.path() + QStringLiteral("/usr");
        // Starts from the system environment so cmake keeps PATH and the rest; only DESTDIR is
        // added.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), m_stage.path());
        QProcess install;
        install.setProcessEnvironment(env);
        // Merged channels make the failure message below carry cmake's error output as well as its
        // normal output.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(LECTAVO_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(LECTAVO_BINARY_DIR),
                       QStringLiteral("--prefix"), QStringLiteral("/usr")});
        // A 120-second bound turns a hung install into a failure instead of a blocked test run.
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    // One row per expected installed path, relative to the prefix, with a flag for whether the
    // file must be executable; the .so modules are listed as not executable.
    void installedFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("executable");
        const std::pair<const char *, bool> files[] = {
            {"bin/lectavo", true},
            {"libexec/lectavo/lectavo-window", true},
            {"libexec/lectavo/lectavo-export", true},
            {"libexec/lectavo/lectavo-speech", true},
            {"libexec/lectavo/lectavo-sound.so", false},
            {"libexec/lectavo/lectavo-help.so", false},
            {"libexec/lectavo/lectavo-formats.so", false},
            {"libexec/lectavo/lectavo-print.so", false},
            {"libexec/lectavo/lectavo-audiofile.so", false},
            {"share/lectavo/Language/lvplusLanguage.ini", false},
            {"share/lectavo/Language/Nora.png", false},
            {"share/lectavo/Help/lvplus.qhc", false},
            {"share/lectavo/Help/lvplus.qch", false},
            {"share/lectavo/Help/lvplus.htm", false},
            {"share/lectavo/Help/lvInstructions.txt", false},
            {"share/lectavo/MyReadings/README.txt", false},
            {"share/applications/org.lectavo.Lectavo.desktop", false},
            {"share/metainfo/org.lectavo.Lectavo.metainfo.xml", false},
            {"share/icons/hicolor/scalable/apps/org.lectavo.Lectavo.svg", false},
            {"share/icons/hicolor/48x48/apps/org.lectavo.Lectavo.png", false},
            {"share/man/man1/lectavo.1.gz", false},
            {"share/doc/lectavo/copyright", false},
        };
        // Each row is named by its path, so a failure names the missing file.
        for (const auto &[file, executable] : files)
            QTest::newRow(file) << QString::fromLatin1(file) << executable;
    }
    void installedFiles() {
        QFETCH(QString, file);
        QFETCH(bool, executable);
        const QFileInfo info(Installed(file));
        // isFile fails for a missing path and for a directory; the message is the full staged
        // path.
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        // Exact comparison both ways: a program without its exec bit fails, and so does a module
        // installed with one.
        QCOMPARE(info.isExecutable(), executable);
    }

    // No portable marker is installed, anywhere.
    void noMarkerInstalled() {
        // Walks the whole stage, every subfolder, for a file named exactly lectavo-portable.
        QDirIterator it(m_stage.path(), {QStringLiteral("lectavo-portable")}, QDir::Files,
                        QDirIterator::Subdirectories);
        // When a marker is found, the failure message names the first one.
        QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
    }

    // One run of the installed launcher in a fresh home: settings must appear under
    // home/config/lectavo with a [Current] section, MyReadings under home/data/lectavo, no copied
    // Language folder, and nothing in the stage may change.
    void installedCopyKeepsUserFilesInXdgFolders() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QProcessEnvironment env = UserEnvironment(home.path());
        // Taken before the run and compared at the end: any difference between the two snapshots
        // of the stage fails the test.
        const QMap<QString, QString> before = Snapshot(m_stage.path());

        // /TEXT reads a short text and /ACTION=close makes the program exit on its own, so
        // RunProcess can wait for it to finish.
        const TRun run = RunProcess(
            Installed(QStringLiteral("bin/lectavo")),
            {QStringLiteral("/TEXT=Hello."), QStringLiteral("/ACTION=close")}, env, home.path());
        QVERIFY2(run.finished, qPrintable(run.output));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));

        // The test expects the settings file at home/config/lectavo, not beside the installed
        // program.
        const QString settings = home.path() + QStringLiteral("/config/lectavo/lvPlus.ini");
        QVERIFY2(QFileInfo(settings).isFile(), qPrintable(run.output));
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("[Current]"));
        QVERIFY(QFileInfo(home.path() + QStringLiteral("/data/lectavo/MyReadings")).isDir());
        // Nothing was changed: the catalogue stays the shipped one.
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/data/lectavo/Language")));
        // Nothing was written under the install prefix.
        QCOMPARE(Snapshot(m_stage.path()), before);
    }

    // A second start hands its arguments to the running installed copy, which reads the text and
    // then closes as asked.
    void secondStartHandsOff() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QProcessEnvironment env = UserEnvironment(home.path());
        QProcess first;
        // The first copy is started with no arguments, so it stays running and waits.
        StartProcess(first, Installed(QStringLiteral("bin/lectavo")), {}, env, home.path());
        QVERIFY(first.waitForStarted(10000));
        // The second start is made only once a socket exists in the environment's XDG_RUNTIME_DIR,
        // so the hand-off has a listener; the wait is bounded at 30 seconds.
        QVERIFY2(WaitForListener(env.value(QStringLiteral("XDG_RUNTIME_DIR")), 30000),
                 first.readAll().constData());

        // The second start must itself finish with exit code 0 within 30 seconds.
        const TRun second =
            RunProcess(Installed(QStringLiteral("bin/lectavo")),
                       {QStringLiteral("/TEXT=Hello."), QStringLiteral("/ACTION=close")}, env,
                       home.path(), 30000);
        QVERIFY2(second.finished && second.exitCode == 0, qPrintable(second.output));
        // The first copy obeyed the handed-over /ACTION=close after reading.
        const TRun firstRun = FinishProcess(first, 60000);
        // The first copy has up to 60 seconds to exit; it exits only if the handed-over
        // /ACTION=close reached it.
        QVERIFY2(firstRun.finished, qPrintable(firstRun.output));
        QCOMPARE(firstRun.exitCode, 0);
        QVERIFY(QFileInfo(home.path() + QStringLiteral("/config/lectavo/lvPlus.ini")).isFile());
    }

    // Saving audio from the installed copy finds the export program and the shipped voices.
    void installedExportListsVoices() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // --list-voices must exit 0 and print something other than whitespace.
        const TRun run =
            RunProcess(Installed(QStringLiteral("bin/lectavo")), {QStringLiteral("--list-voices")},
                       UserEnvironment(home.path()), home.path());
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(!run.output.trimmed().isEmpty(), qPrintable(run.output));
    }

    // A copy of the build folder's programs with the marker keeps everything beside itself and
    // writes nothing into the XDG folders.
    void portableFolderKeepsEverythingBeside() {
        QTemporaryDir folder;
        QTemporaryDir home;
        QVERIFY(folder.isValid() && home.isValid());
        // Both the program folder and the home are fresh temporary folders, so any file found
        // afterwards came from this run.
        QVERIFY(MakePortableCopy(folder.path(), kEveryProgram));

        const TRun run =
            RunProcess(folder.filePath(QStringLiteral("lectavo")),
                       {QStringLiteral("/TEXT=Hello."), QStringLiteral("/ACTION=close")},
                       UserEnvironment(home.path()), home.path());
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        // The settings file must sit beside the program in the portable folder.
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("lvPlus.ini"))).isFile());
        // Neither the config nor the data folder for lectavo may exist under the home.
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/config/lectavo")));
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/data/lectavo")));
    }

    // Each row names an external validator and its arguments; appstreamcli is given --no-net so
    // the check does not depend on the network.
    void validators_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desktop entry")
            << "desktop-file-validate"
            << QStringList{
                   Installed(QStringLiteral("share/applications/org.lectavo.Lectavo.desktop"))};
        QTest::newRow("AppStream metadata")
            << "appstreamcli"
            << QStringList{
                   QStringLiteral("validate"), QStringLiteral("--no-net"),
                   Installed(QStringLiteral("share/metainfo/org.lectavo.Lectavo.metainfo.xml"))};
    }
    // A validator missing from PATH skips its row instead of failing it.
    void validators() {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed (see scripts/deps.txt)")));
        // Run in the stage folder with the system environment; it must finish with exit code 0.
        const TRun run =
            RunProcess(program, args, QProcessEnvironment::systemEnvironment(), m_stage.path());
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        // desktop-file-validate prints warnings yet exits 0: clean means it printed nothing.
        if (tool == u"desktop-file-validate")
            QVERIFY2(run.output.trimmed().isEmpty(), qPrintable(run.output));
    }
};

// A main without widgets still creates a core application, whose event loop WaitForListener needs
// for the watcher and the timer.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
