// SPDX-License-Identifier: GPL-3.0-or-later
// Termination signals (TERM, INT, HUP) end the real window program quickly, whatever is on the
// screen and however early they come: unsaved text goes to the recovery copy instead of a
// question, the settings are written (when they could be read), and the running copy's socket
// and lock file are gone afterwards.

#include "app/RecoveryFile.h"
#include "components/core/TextCodec.h"
#include "testsupport/PortableCopy.h"
#include "testsupport/XDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// How long the program may take to end after the signal. The goal is under a second; the bound
// leaves room for a loaded test machine.
constexpr int kEndMs = 2500;

// A portable copy of the window program with the shipped catalogue.
struct Installed {
    QTemporaryDir dir;
    QTemporaryDir runtime; // the running copy's socket and lock go here
    QString Program() const { return dir.filePath(QStringLiteral("lectavo-window")); }
    QString File(const QString &name) const { return dir.filePath(name); }
    // False when the copy could not be made.
    bool Ready = MakePortableCopy(dir.path(), kWindowProgram) &&
                 ::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0;
    void Start(QProcess &proc, const QStringList &args = {}, bool blockSignals = false) const {
        if (blockSignals) {
            // Started with the termination signals blocked, as by a starter that masks them:
            // one sent at once is held pending until the program takes them.
            proc.setChildProcessModifier([] {
                sigset_t set;
                sigemptyset(&set);
                sigaddset(&set, SIGTERM);
                sigaddset(&set, SIGINT);
                sigaddset(&set, SIGHUP);
                sigprocmask(SIG_BLOCK, &set, nullptr);
            });
        }
        StartOnDisplay(proc, Program(), args,
                       {{QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()},
                        {QStringLiteral("LECTAVO_AUDIO"),
                         QStringLiteral("wav:") + File(QStringLiteral("out.wav"))}});
    }
    // The running copy's socket and lock file left in the runtime folder (other programs'
    // files there, the sound server's, are not ours).
    QStringList RuntimeLeftOvers() const {
        return QDir(runtime.path())
            .entryList({QStringLiteral("lectavo*")},
                       QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

int SignalNumber(const QString &name) {
    if (name == QLatin1String("INT"))
        return SIGINT;
    if (name == QLatin1String("HUP"))
        return SIGHUP;
    return SIGTERM;
}

} // namespace

class TestTerminationXvfb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run through scripts/test.sh, which starts Xvfb");
    }

    void signalWhileRunning_data() {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("situation");
        for (const char *sig : {"TERM", "INT", "HUP"}) {
            for (const char *situation :
                 {"typed text, PromptSave=1", "restored text, PromptSave=1", "message box open",
                  "error box at shutdown", "unreadable settings"}) {
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2").arg(QLatin1String(sig), QLatin1String(situation))))
                    << QString::fromLatin1(sig) << QString::fromLatin1(situation);
            }
        }
    }
    void signalWhileRunning() {
        QFETCH(QString, signal);
        QFETCH(QString, situation);
        Installed inst;
        QVERIFY(inst.Ready);
        const QString title = QStringLiteral("Ending Copy");
        const QString ini = inst.File(QStringLiteral("lvPlus.ini"));
        const QString recovery = inst.File(QStringLiteral("lvUnsaved.txt"));
        const auto is = [&situation](const char *s) { return situation == QLatin1String(s); };
        QString unsaved;
        QStringList args;
        bool settingsWritten = true;
        bool boxFirst = false;
        const QString promptSave =
            QStringLiteral("[Program]\nProgramTitle=%1\n[Files]\nPromptSave=1\n").arg(title);
        if (is("typed text, PromptSave=1")) {
            if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
                QSKIP("xdotool is needed to type into the window");
            QVERIFY(WriteTextFile(ini, promptSave));
            unsaved = QStringLiteral("Words typed and never saved.");
        } else if (is("restored text, PromptSave=1")) {
            // The unsaved text of a run that died comes back as unsaved text of this one.
            QVERIFY(WriteTextFile(ini, promptSave));
            unsaved = QStringLiteral("Words typed \u00e9\U0001F600 and never saved.");
            TRecoveryContent c;
            c.Unsaved = TRecoveredText{QString(), unsaved};
            QVERIFY(TRecoveryFile(recovery).Write(c));
        } else if (is("message box open")) {
            // A reading asked for on the command line that cannot start shows an error box.
            QVERIFY(WriteTextFile(ini, QStringLiteral("[Program]\nProgramTitle=%1\n").arg(title)));
            QDir().mkpath(inst.File(QStringLiteral("out.wav")));
            args << QStringLiteral("/TEXT=Hello there.");
            boxFirst = true;
        } else if (is("error box at shutdown")) {
            // Settings that cannot be read are not written at exit; the box saying so is shown
            // when the reading asked for ends and closes the window.
            QVERIFY(QDir().mkpath(ini));
            args << QStringLiteral("/ACTION=CLOSE") << QStringLiteral("/TEXT=Hi.");
            settingsWritten = false;
            boxFirst = true;
        } else {
            // The same settings, and the signal itself starts the shutdown.
            QVERIFY(QDir().mkpath(ini));
            settingsWritten = false;
        }
        QProcess proc;
        inst.Start(proc, args);
        QVERIFY(proc.waitForStarted());
        const QString shownTitle = settingsWritten ? title : QStringLiteral("Lectavo 2002");
        if (boxFirst)
            QTRY_VERIFY_WITH_TIMEOUT(BoxShown(shownTitle), 30000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(MainWindowShown(shownTitle), 30000);
        if (is("typed text, PromptSave=1")) {
            // Typed as key presses into the focused window, and ended at once: no time for the
            // copy written after a pause in the typing.
            QProcess xdo;
            xdo.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("id=$(xdotool search --onlyvisible --name '^%1$' | head -1) "
                                      "|| exit 1; for i in $(seq 50); do "
                                      "xdotool windowfocus --sync $id; sleep 0.1; "
                                      "[ \"$(xdotool getwindowfocus)\" = \"$id\" ] && break; "
                                      "done; sleep 1; xdotool type --delay 20 '%2'")
                           .arg(shownTitle, unsaved)});
            QVERIFY(xdo.waitForFinished(20000));
            QCOMPARE(xdo.exitCode(), 0);
        }
        // The running copy's socket and lock, until the shutdown lets them go.
        if (!is("error box at shutdown"))
            QVERIFY(!inst.RuntimeLeftOvers().isEmpty());

        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(proc.processId()), SignalNumber(signal));
        const bool ended = proc.waitForFinished(kEndMs);
        const qint64 took = clock.elapsed();
        if (!ended) {
            proc.kill();
            proc.waitForFinished(5000);
        }
        QVERIFY2(
            ended,
            qPrintable(QStringLiteral("still running %1 ms after SIG%2").arg(took).arg(signal)));
        qInfo("ended %lld ms after SIG%s", took, qPrintable(signal));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
        QVERIFY2(inst.RuntimeLeftOvers().isEmpty(), qPrintable(inst.RuntimeLeftOvers().join(u' ')));
        if (settingsWritten) {
            QString text;
            QVERIFY(ReadTextFile(ini, text));
            QVERIFY2(text.contains(QStringLiteral("[Current]")), qPrintable(text));
        } else {
            QVERIFY(QFileInfo(ini).isDir());
        }
        if (!unsaved.isEmpty()) {
            const TRecoveryContent c = TRecoveryFile(recovery).Read();
            QVERIFY(c.Unsaved);
            QCOMPARE(c.Unsaved->Text, unsaved);
        }
    }

    // A signal in the first moments of start-up, before or while the window is made: the
    // program ends at once, cleanly, and leaves neither socket nor lock behind. Started with
    // the signals blocked, a signal sent at once reaches the program at the earliest moment it
    // can act, every time; sent at random moments otherwise, one that comes before the program
    // runs at all ends it by the signal's default action, with nothing made yet to clean up.
    void signalDuringStartup_data() {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<int>("delayMs");
        for (const char *sig : {"TERM", "INT", "HUP"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 pending at start").arg(QLatin1String(sig))))
                << QString::fromLatin1(sig) << true << 0;
            for (int delay : {0, 10, 25, 40, 60, 80, 100, 150, 250})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 after %2 ms").arg(QLatin1String(sig)).arg(delay)))
                    << QString::fromLatin1(sig) << false << delay;
        }
    }
    void signalDuringStartup() {
        QFETCH(QString, signal);
        QFETCH(bool, blocked);
        QFETCH(int, delayMs);
        Installed inst;
        QVERIFY(inst.Ready);
        QProcess proc;
        inst.Start(proc, {}, blocked);
        QVERIFY(proc.waitForStarted());
        QTest::qSleep(delayMs);
        ::kill(static_cast<pid_t>(proc.processId()), SignalNumber(signal));
        // Start-up itself may take a moment before the signal is acted on.
        const bool ended = proc.waitForFinished(10000);
        if (!ended) {
            proc.kill();
            proc.waitForFinished(5000);
        }
        QVERIFY(ended);
        QVERIFY2(inst.RuntimeLeftOvers().isEmpty(), qPrintable(inst.RuntimeLeftOvers().join(u' ')));
        if (blocked || proc.exitStatus() == QProcess::NormalExit) {
            QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
            QCOMPARE(proc.exitCode(), 0);
        } else {
            qInfo("ended by the signal before the program ran");
        }
    }
};

QTEST_GUILESS_MAIN(TestTerminationXvfb)
#include "test_termination_xvfb.moc"
