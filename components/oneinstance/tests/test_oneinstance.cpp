// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance hand-off. Most cases start real processes (oneinstance_probe, which uses
// TOneInstance as main() does); the wire-level cases talk to a running copy inside this test
// with hand-made bytes. Every test gets its own runtime folder, so nothing here meets a copy
// the user may be running.
#include "app/CommandLine.h"
#include "components/oneinstance/OneInstance.h"
#include "testsupport/PortableCopy.h"
#include "testsupport/TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

using lectavo::TOneInstance;
using lectavo::testing::JsonLines;
using lectavo::testing::kLauncherAndWindow;
using lectavo::testing::MakePortableCopy;
using TEnv = QList<QPair<QString, QString>>;

namespace {

// The request as the wire format in OneInstance.h describes it, written out independently.
QByteArray Request(const QStringList &args) {
    QByteArray out("LHO1");
    const auto u16 = [&out](int v) {
        out.append(char((v >> 8) & 0xff));
        out.append(char(v & 0xff));
    };
    u16(int(args.size()));
    for (const QString &a : args) {
        u16(int(a.size()));
        for (QChar c : a)
            u16(c.unicode());
    }
    return out;
}

// The current request: the same, with the new copy's working folder before the arguments.
QByteArray RequestFrom(const QString &folder, const QStringList &args) {
    QByteArray out("LHO2");
    const auto u16 = [&out](int v) {
        out.append(char((v >> 8) & 0xff));
        out.append(char(v & 0xff));
    };
    u16(int(folder.size()));
    for (QChar c : folder)
        u16(c.unicode());
    return out + Request(args).mid(4);
}

QByteArray U16(int v) {
    return QByteArray(1, char((v >> 8) & 0xff)) + char(v & 0xff);
}

QStringList Numbered(int n, const QString &prefix) {
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << prefix + QString::number(i);
    return out;
}

} // namespace

class TestOneInstance : public QObject {
    Q_OBJECT

    const QString FProbe = QStringLiteral(LECTAVO_BINARY_DIR "/oneinstance_probe");
    std::unique_ptr<QTemporaryDir> FRuntime;
    QString FOut;
    QList<QProcess *> FProcesses;

    // The working folder of every start; the running copy makes relative names absolute
    // against it, and ArgsOf() takes it off again.
    QString StartFolder() const { return FRuntime->path(); }

    QProcess *Launch(const QStringList &args, const TEnv &env = {}, const QString &program = {},
                     const QString &folder = {}) {
        auto *p = new QProcess(this);
        p->setWorkingDirectory(folder.isEmpty() ? StartFolder() : folder);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("PROBE_OUT"), FOut);
        for (const auto &kv : env)
            e.insert(kv.first, kv.second);
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program.isEmpty() ? FProbe : program, args);
        FProcesses << p;
        return p;
    }

    static QString FirstLine(QProcess *p) {
        while (!p->canReadLine() && p->state() != QProcess::NotRunning)
            p->waitForReadyRead(100);
        return QString::fromUtf8(p->readLine()).trimmed();
    }

    // Starts a copy that must become the running copy.
    QProcess *StartRunningCopy(const TEnv &env = {}, const QString &program = {},
                               const QStringList &args = {}) {
        QProcess *p = Launch(args, env, program);
        const QString line = FirstLine(p);
        if (line != QLatin1String("PRIMARY listening"))
            qWarning() << "expected a running copy, got" << line;
        return p;
    }

    // Runs a later start to its end; returns its first line and exit code.
    QPair<QString, int> RunLater(const QStringList &args, const TEnv &env = {},
                                 const QString &program = {}, const QString &folder = {}) {
        QProcess *p = Launch(args, env, program, folder);
        const QString line = FirstLine(p);
        if (!p->waitForFinished(30000))
            return {line, -1};
        return {line, p->exitCode()};
    }

    QList<QJsonObject> Records() const { return JsonLines(FOut); }

    // The arguments of a record, with the start folder taken off names made absolute.
    QStringList ArgsOf(const QJsonObject &record) const {
        QStringList out;
        for (const QJsonValue &v : record.value(QStringLiteral("args")).toArray())
            out << v.toString().replace(StartFolder() + u'/', QString());
        return out;
    }

    // The lists the running copies received by hand-off, in the order they processed them.
    QList<QStringList> Received() const {
        QList<QStringList> out;
        for (const QJsonObject &r : Records())
            if (!r.value(QStringLiteral("own")).toBool())
                out << ArgsOf(r);
        return out;
    }

    void Quit(QProcess *runningCopy, const QString &program = {}) {
        QCOMPARE(RunLater({QStringLiteral("--probe-quit")}, {}, program).second, 3);
        QVERIFY(runningCopy->waitForFinished(10000));
        QCOMPARE(runningCopy->exitCode(), 2);
    }

    // What a running copy inside this test answers: everything it sends until it closes.
    static QByteArray Reply(QLocalSocket &client) {
        QByteArray got;
        QDeadlineTimer limit(15000);
        while (client.state() != QLocalSocket::UnconnectedState && !limit.hasExpired()) {
            if (client.bytesAvailable() > 0)
                got += client.readAll();
            QTest::qWait(5);
        }
        return client.bytesAvailable() > 0 ? got + client.readAll() : got;
    }

    // A running copy inside this test, for the wire-level cases, set up as main() sets it up.
    std::unique_ptr<TOneInstance> InProcessRunningCopy(int readTimeoutMs) {
        auto one = std::make_unique<TOneInstance>(FRuntime->filePath(QStringLiteral("program")));
        one->SetArgumentResolver(lectavo::AbsoluteDocumentArguments);
        one->SetReadTimeout(readTimeoutMs);
        if (one->Start({}) != TOneInstance::TStartResult::Primary || !one->IsListening())
            qWarning() << "the in-process running copy does not listen";
        return one;
    }

    // The launcher ("lectavo", which links no Qt) copied into a folder of its own; with
    // fakePrograms, a portable folder whose window and export programs are scripts that write
    // what they were started with (their environment's hand-off variables, then each argument
    // on a line) to FAKE_OUT.
    QString CopyLauncher(bool fakePrograms) {
        const QString folder = FRuntime->filePath(QStringLiteral("app"));
        const QString launcher = folder + QStringLiteral("/lectavo");
        if (!QDir().mkpath(folder) ||
            !QFile::copy(QStringLiteral(LECTAVO_BINARY_DIR "/lectavo"), launcher))
            return {};
        if (!fakePrograms)
            return launcher;
        const auto script = [&folder](const char *name, const QByteArray &body) {
            QFile f(folder + u'/' + QLatin1String(name));
            return f.open(QIODevice::WriteOnly) &&
                   f.write(
                       "#!/bin/sh\n{ echo \"" + QByteArray(name) + "\"; " + body +
                       " for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$FAKE_OUT\"\n") >
                       0 &&
                   f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        QFile marker(folder + QStringLiteral("/lectavo-portable"));
        if (!marker.open(QIODevice::WriteOnly) ||
            !script("lectavo-window",
                    "echo \"PRECHECK=$LECTAVO_PRECHECK\"; echo \"PROGRAM=$LECTAVO_PROGRAM\";") ||
            !script("lectavo-export", "echo \"NAME=$LECTAVO_PROGRAM_NAME\";"))
            return {};
        return launcher;
    }

    // Runs a program with arguments given as bytes (invalid UTF-8 included) in the start folder,
    // with the extra environment; returns its exit code (-1 when it did not end in time) and
    // what it wrote to standard error.
    QPair<int, QByteArray> RunBytes(const QString &program, const QList<QByteArray> &args,
                                    const TEnv &env = {}) {
        const QString errFile = FRuntime->filePath(QStringLiteral("stderr.txt"));
        QFile::remove(errFile);
        QList<QByteArray> argv{QFile::encodeName(program)};
        argv += args;
        std::vector<char *> raw;
        for (QByteArray &a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        QList<QPair<QByteArray, QByteArray>> vars{{"PROBE_OUT", QFile::encodeName(FOut)}};
        for (const auto &kv : env)
            vars.append({kv.first.toUtf8(), kv.second.toUtf8()});
        const QByteArray folder = QFile::encodeName(StartFolder());
        const QByteArray err = QFile::encodeName(errFile);
        const pid_t child = ::fork();
        if (child < 0)
            return {-1, {}};
        if (child == 0) {
            for (const auto &kv : vars)
                ::setenv(kv.first.constData(), kv.second.constData(), 1);
            const int fd = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::dup2(fd, 2) < 0 || ::chdir(folder.constData()) != 0)
                ::_exit(120);
            ::execv(raw[0], raw.data());
            ::_exit(121);
        }
        int status = 0;
        QDeadlineTimer limit(30000);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (limit.hasExpired()) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                return {-1, {}};
            }
            QTest::qWait(5);
        }
        QFile errors(errFile);
        const QByteArray said = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
    }

    // What a fake program of CopyLauncher() recorded, line by line.
    static QList<QByteArray> FakeRecord(const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFile::exists(FProbe), qPrintable(FProbe)); }

    void init() {
        FRuntime = std::make_unique<QTemporaryDir>();
        QVERIFY(FRuntime->isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime->path()));
        FOut = FRuntime->filePath(QStringLiteral("received.jsonl"));
    }

    void cleanup() {
        for (QProcess *p : std::as_const(FProcesses)) {
            if (p->state() != QProcess::NotRunning) {
                ::kill(pid_t(p->processId()), SIGCONT);
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        FProcesses.clear();
        FRuntime.reset();
    }

    void limitArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        const QString text500 = QStringLiteral("/TEXT=") + QString(494, QLatin1Char('x'));
        const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character, two units
        QTest::newRow("none") << QStringList() << QStringList();
        QTest::newRow("ten kept") << Numbered(10, "a") << Numbered(10, "a");
        QTest::newRow("twelve cut to the first ten") << Numbered(12, "a") << Numbered(10, "a");
        QTest::newRow("empty arguments count and stay")
            << QStringList{"", "x", ""} << QStringList{"", "x", ""};
        QTest::newRow("300 kept") << QStringList{QString(300, 'y')}
                                  << QStringList{QString(300, 'y')};
        QTest::newRow("301 cut") << QStringList{QString(301, 'y')}
                                 << QStringList{QString(300, 'y')};
        QTest::newRow("500-character /TEXT= keeps 294 of text")
            << QStringList{text500} << QStringList{text500.left(300)};
        QTest::newRow("pair ending at 300 kept") << QStringList{QString(298, 'z') + clef + "tail"}
                                                 << QStringList{QString(298, 'z') + clef};
        QTest::newRow("pair across the cut dropped whole")
            << QStringList{QString(299, 'z') + clef} << QStringList{QString(299, 'z')};
        QTest::newRow("both limits at once") << (Numbered(11, QString(400, 'q'))) << [] {
            QStringList l;
            for (const QString &s : Numbered(10, QString(400, 'q')))
                l << s.left(300);
            return l;
        }();
    }

    void limitArguments() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        QCOMPARE(TOneInstance::LimitArguments(args), expected);
    }

    // A later start hands its limited list over, in order and unchanged, and ends; the running
    // copy goes on.
    void handOff_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        const QString text500 = QStringLiteral("/TEXT=") + QString(494, QLatin1Char('t'));
        QTest::newRow("no arguments") << QStringList() << QStringList();
        QTest::newRow("12 arguments arrive as 10") << Numbered(12, "arg") << Numbered(10, "arg");
        QTest::newRow("500-character /TEXT= arrives cut to 300")
            << QStringList{text500} << QStringList{text500.left(300)};
        const QStringList odd{"/file=\"My Doc.TXT\"", "",      "  spaced  ",
                              "Ünïcødé ✓ 𝄞 中文",     "/CLIP", "line\nbreak",
                              "--probe-not-quit",     "\"",    "-"};
        // A /FILE= name made absolute loses its quotes, as the running copy would drop them.
        QStringList oddArrived = odd;
        oddArrived[0] = "/file=My Doc.TXT";
        QTest::newRow("order, case, quotes, blanks and any characters kept") << odd << oddArrived;
    }

    void handOff() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        QProcess *running = StartRunningCopy({}, {}, {"own", "list"});
        const auto later = RunLater(args);
        QCOMPARE(later.first, QStringLiteral("HANDEDOFF"));
        QCOMPARE(later.second, 3);
        QCOMPARE(Received(), QList<QStringList>{expected});
        QCOMPARE(running->state(), QProcess::Running);
        Quit(running);
    }

    // One running copy serves start after start, and on its way out removes its socket, so the
    // next start becomes the running copy without any stale-socket handling.
    void runningCopyServesStartAfterStart() {
        QProcess *running = StartRunningCopy();
        const QString socket = TOneInstance(FProbe).SocketPath();
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(socket).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(int(st.st_mode & 077), 0); // nobody but the user may connect
        for (const char *a : {"first", "second", "third"})
            QCOMPARE(RunLater({QString::fromLatin1(a)}), qMakePair(QStringLiteral("HANDEDOFF"), 3));
        QCOMPARE(Received(), (QList<QStringList>{{"first"}, {"second"}, {"third"}}));
        Quit(running);
        QVERIFY(!QFileInfo::exists(socket));
        Quit(StartRunningCopy());
    }

    // Twenty starts at once: exactly one becomes the running copy, the other nineteen hand off
    // to it, and every list arrives exactly once.
    void twentyStartsAtOnce() {
        QList<QProcess *> starts;
        QSet<QStringList> sent;
        for (int i = 0; i < 20; ++i) {
            const QStringList args{QStringLiteral("/TEXT=%1").arg(i), QString::number(i * i)};
            sent << args;
            starts << Launch(args);
        }
        QProcess *running = nullptr;
        int handedOff = 0;
        for (QProcess *p : starts) {
            const QString line = FirstLine(p);
            if (line == QLatin1String("PRIMARY listening")) {
                QVERIFY2(!running, "two running copies");
                running = p;
            } else {
                QCOMPARE(line, QStringLiteral("HANDEDOFF"));
                QVERIFY(p->waitForFinished(30000));
                QCOMPARE(p->exitCode(), 3);
                ++handedOff;
            }
        }
        QVERIFY(running);
        QCOMPARE(handedOff, 19);
        QCOMPARE(running->state(), QProcess::Running);

        const QList<QJsonObject> records = Records();
        QCOMPARE(records.size(), 20);
        QSet<QStringList> arrived;
        int own = 0;
        for (const QJsonObject &r : records) {
            own += r.value(QStringLiteral("own")).toBool() ? 1 : 0;
            arrived << ArgsOf(r);
        }
        QCOMPARE(own, 1);
        QCOMPARE(arrived, sent);
        Quit(running);
    }

    // A running copy killed outright leaves its socket behind; the next start must not take it
    // for a running copy, and must become one itself.
    void staleSocketAfterKill() {
        QProcess *killed = StartRunningCopy();
        const QString socket = TOneInstance(FProbe).SocketPath();
        ::kill(pid_t(killed->processId()), SIGKILL);
        QVERIFY(killed->waitForFinished(5000));
        QVERIFY2(QFileInfo::exists(socket), "the killed copy should have left its socket");

        QProcess *running = StartRunningCopy();
        QCOMPARE(running->state(), QProcess::Running);
        QCOMPARE(RunLater({"after the crash"}), qMakePair(QStringLiteral("HANDEDOFF"), 3));
        QCOMPARE(Received(), QList<QStringList>{{"after the crash"}});
        Quit(running);
    }

    // When the waits run out, the later start says so and ends: it never runs as a second copy.
    // The running copy stays healthy, and a request it could only take up after the new copy
    // stopped waiting is not carried out.
    void waitsRunOut_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("handler slower than the done wait") << "slow";
        QTest::newRow("running copy stopped (SIGSTOP)") << "stopped";
        QTest::newRow("lock held but nobody listening") << "lock";
    }

    void waitsRunOut() {
        QFETCH(QString, situation);
        const TEnv shortWaits{
            {"PROBE_ACCESS_MS", "300"}, {"PROBE_DONE_MS", "300"}, {"PROBE_STAY", "0"}};
        QProcess *running = nullptr;
        int lockFd = -1;
        if (situation == QLatin1String("slow")) {
            running = StartRunningCopy({{"PROBE_SLEEP_MS", "700"}});
        } else if (situation == QLatin1String("stopped")) {
            running = StartRunningCopy();
            ::kill(pid_t(running->processId()), SIGSTOP);
        } else {
            lockFd = ::open(QFile::encodeName(TOneInstance(FProbe).LockPath()).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(lockFd >= 0);
            QCOMPARE(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
        }

        QCOMPARE(RunLater({"impatient"}, shortWaits), qMakePair(QStringLiteral("NOANSWER"), 4));

        if (situation == QLatin1String("stopped")) {
            ::kill(pid_t(running->processId()), SIGCONT);
            QCOMPARE(RunLater({"patient"}), qMakePair(QStringLiteral("HANDEDOFF"), 3));
            QCOMPARE(Received(), QList<QStringList>{{"patient"}});
        } else if (running) {
            QCOMPARE(RunLater({"patient"}), qMakePair(QStringLiteral("HANDEDOFF"), 3));
            // The slow handler normally begins before the impatient copy gives up, so its list is
            // usually there as well, but never twice.
            const QList<QStringList> received = Received();
            QCOMPARE(received.back(), QStringList{"patient"});
            QVERIFY(received.size() == 1 || received.front() == QStringList{"impatient"});
            QVERIFY(received.size() <= 2);
        } else {
            ::close(lockFd);
            running = StartRunningCopy();
        }
        QCOMPARE(running->state(), QProcess::Running);
        Quit(running);
        QVERIFY(Received().size() <= 3);
    }

    // A burst of starts at once against a running copy: each one hands its list over or, when
    // the running copy cannot take it within the waits, says so and ends. None runs as a copy
    // of its own, and every list that was reported handed over arrived exactly once.
    void burstOfStarts_data() {
        QTest::addColumn<int>("starts");
        QTest::addColumn<QString>("handlerMs");
        QTest::addColumn<QString>("waitMs");
        QTest::addColumn<bool>("allHandedOff");
        QTest::newRow("quick handler, the usual waits") << 200 << "0"
                                                        << "10000" << true;
        QTest::newRow("slow handler, short waits") << 100 << "100"
                                                   << "500" << false;
    }

    void burstOfStarts() {
        QFETCH(int, starts);
        QFETCH(QString, handlerMs);
        QFETCH(QString, waitMs);
        QFETCH(bool, allHandedOff);
        QProcess *running = StartRunningCopy({{"PROBE_SLEEP_MS", handlerMs}});
        const TEnv waits{
            {"PROBE_ACCESS_MS", waitMs}, {"PROBE_DONE_MS", waitMs}, {"PROBE_STAY", "0"}};
        QList<QProcess *> later;
        for (int i = 0; i < starts; ++i)
            later << Launch({QStringLiteral("/TEXT=%1").arg(i)}, waits);
        int handedOff = 0;
        int noAnswer = 0;
        QSet<QStringList> reported;
        for (int i = 0; i < starts; ++i) {
            QProcess *p = later[i];
            QVERIFY(p->waitForFinished(60000));
            const QString line = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            if (line == QLatin1String("HANDEDOFF") && p->exitCode() == 3) {
                ++handedOff;
                reported << QStringList{QStringLiteral("/TEXT=%1").arg(i)};
            } else {
                QCOMPARE(line, QStringLiteral("NOANSWER"));
                QCOMPARE(p->exitCode(), 4);
                ++noAnswer;
            }
        }
        qInfo("%d handed off, %d said the running copy did not answer", handedOff, noAnswer);
        QCOMPARE(handedOff + noAnswer, starts);
        if (allHandedOff)
            QCOMPARE(handedOff, starts);
        QCOMPARE(running->state(), QProcess::Running);
        Quit(running);
        // Every list the starts were told was taken arrived, none twice.
        const QList<QStringList> received = Received();
        const QSet<QStringList> arrived(received.begin(), received.end() - 1);
        QCOMPARE(received.size() - 1, arrived.size());
        QVERIFY(arrived.contains(reported));
    }

    // Two installations of the program never talk to each other; a link to the program file is
    // the same installation.
    void programPathDecidesTheInstallation() {
        const QString a = FRuntime->filePath(QStringLiteral("a/lectavo"));
        const QString b = FRuntime->filePath(QStringLiteral("b/lectavo"));
        const QString link = FRuntime->filePath(QStringLiteral("link-to-a"));
        QVERIFY(QDir().mkpath(QFileInfo(a).path()) && QDir().mkpath(QFileInfo(b).path()));
        QVERIFY(QFile::copy(FProbe, a) && QFile::copy(FProbe, b));
        QVERIFY(QFile::link(a, link));

        QProcess *runningA = StartRunningCopy({}, a);
        QProcess *runningB = StartRunningCopy({}, b);
        QCOMPARE(runningA->state(), QProcess::Running);
        QCOMPARE(runningB->state(), QProcess::Running);
        QVERIFY(TOneInstance(a).SocketPath() != TOneInstance(b).SocketPath());
        QCOMPARE(TOneInstance(link).SocketPath(), TOneInstance(a).SocketPath());

        QCOMPARE(RunLater({"via link"}, {}, link), qMakePair(QStringLiteral("HANDEDOFF"), 3));
        Quit(runningA, a);
        QCOMPARE(RunLater({"to b"}, {}, b), qMakePair(QStringLiteral("HANDEDOFF"), 3));
        Quit(runningB, b);
        QCOMPARE(Received(),
                 (QList<QStringList>{{"via link"}, {"--probe-quit"}, {"to b"}, {"--probe-quit"}}));
    }

    // The wire format, read by the running copy: exact lists in, "DONE" out.
    void wellFormedRequest() {
        auto one = InProcessRunningCopy(5000);
        QSignalSpy started(one.get(), &TOneInstance::OnInstanceStarted);
        const QStringList args{"a", "", QString::fromUtf8("\xF0\x9D\x84\x9E Ä"), QString(300, 'm')};
        QLocalSocket client;
        client.connectToServer(one->SocketPath());
        QVERIFY(client.waitForConnected(5000));
        const QByteArray request = Request(args);
        // In pieces, as a slow peer would send it.
        client.write(request.left(3));
        client.flush();
        QTest::qWait(20);
        client.write(request.mid(3));
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toStringList(), args);
        QCOMPARE(Reply(client), QByteArray("DONE"));
    }

    // Garbage, oversized or unfinished requests are dropped without a reply and without reaching
    // the handler, and the running copy serves the next well-formed request.
    // The new copy's working folder goes along, and the running copy makes relative document
    // names absolute against it after the cut; a request of the first version, without a
    // folder, is taken as it is.
    void documentNamesMadeAbsoluteOnArrival_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QStringList>("expected");
        const QStringList given{"a.txt", "/FILE=sub/b.txt", "/file=/abs/c.txt",
                                "/CLIP", "/TEXT=rel.txt",   "/abs/d.txt",
                                ""};
        QTest::newRow("with a folder") << RequestFrom("/home/me", given)
                                       << QStringList{"/home/me/a.txt",
                                                      "/FILE=/home/me/sub/b.txt",
                                                      "/file=/abs/c.txt",
                                                      "/CLIP",
                                                      "/TEXT=rel.txt",
                                                      "/abs/d.txt",
                                                      ""};
        QTest::newRow("first version, no folder") << Request(given) << given;
        QTest::newRow("empty folder") << RequestFrom("", given) << given;
        QTest::newRow("relative folder is not used") << RequestFrom("me", given) << given;
        const QString deep = "/" + QString(4000, 'd');
        QTest::newRow("long folder, names longer than the cut")
            << RequestFrom(deep, {"/FILE=" + QString(294, 'n')})
            << QStringList{"/FILE=" + deep + "/" + QString(294, 'n')};
    }

    void documentNamesMadeAbsoluteOnArrival() {
        QFETCH(QByteArray, request);
        QFETCH(QStringList, expected);
        auto one = InProcessRunningCopy(5000);
        QSignalSpy started(one.get(), &TOneInstance::OnInstanceStarted);
        QLocalSocket client;
        client.connectToServer(one->SocketPath());
        QVERIFY(client.waitForConnected(5000));
        client.write(request);
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toStringList(), expected);
        QCOMPARE(Reply(client), QByteArray("DONE"));
    }

    // A later start in a folder whose name is long: its relative file names arrive whole,
    // though made absolute they are longer than the hand-off's cut.
    void relativeNameFromALongFolderArrivesWhole() {
        QString deep = StartFolder();
        while (deep.size() < 320)
            deep += QStringLiteral("/a-rather-long-folder-name");
        QVERIFY(QDir().mkpath(deep));
        QProcess *running = StartRunningCopy();
        QCOMPARE(RunLater({"/FILE=notes.txt", "more.txt"}, {}, {}, deep),
                 qMakePair(QStringLiteral("HANDEDOFF"), 3));
        const QList<QJsonObject> records = Records();
        QCOMPARE(records.size(), 2);
        QStringList arrived;
        for (const QJsonValue &v : records.back().value(QStringLiteral("args")).toArray())
            arrived << v.toString();
        QCOMPARE(arrived, (QStringList{"/FILE=" + deep + "/notes.txt", deep + "/more.txt"}));
        Quit(running);
    }

    void badRequests_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closeAfter");
        QTest::newRow("not a request") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
        QTest::newRow("one wrong byte of the magic") << QByteArray("LHO3") + U16(0) << false;
        QTest::newRow("folder of 4097 units") << QByteArray("LHO2") + U16(4097) << false;
        QTest::newRow("eleven arguments") << QByteArray("LHO1") + U16(11) << false;
        QTest::newRow("argument of 301 units")
            << QByteArray("LHO1") + U16(1) + U16(301) + QByteArray(602, 'x') << false;
        QTest::newRow("argument of 65535 units")
            << QByteArray("LHO1") + U16(1) + U16(65535) << false;
        QTest::newRow("a byte after a request") << Request({"a"}) + 'Z' << false;
        QTest::newRow("a megabyte after the largest request")
            << Request(Numbered(10, QString(299, 'w'))) + QByteArray(1 << 20, 'w') << false;
        QTest::newRow("cut short, connection kept open")
            << QByteArray("LHO1") + U16(2) + U16(1) + U16('a') << false;
        QTest::newRow("nothing sent, connection kept open") << QByteArray() << false;
        QTest::newRow("cut short, then closed") << QByteArray("LHO1") + U16(3) << true;
    }

    void badRequests() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closeAfter);
        auto one = InProcessRunningCopy(300);
        QSignalSpy started(one.get(), &TOneInstance::OnInstanceStarted);
        {
            QLocalSocket client;
            client.connectToServer(one->SocketPath());
            QVERIFY(client.waitForConnected(5000));
            client.write(bytes);
            client.flush();
            if (closeAfter)
                client.disconnectFromServer();
            QCOMPARE(Reply(client), QByteArray());
            QCOMPARE(client.state(), QLocalSocket::UnconnectedState);
        }
        QTest::qWait(50);
        QCOMPARE(started.size(), 0);

        QLocalSocket good;
        good.connectToServer(one->SocketPath());
        QVERIFY(good.waitForConnected(5000));
        good.write(Request({"still", "serving"}));
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toStringList(), (QStringList{"still", "serving"}));
        QCOMPARE(Reply(good), QByteArray("DONE"));
    }

    // A peer that connects and never finishes its request does not hold up anybody else: the
    // running copy reads on its event loop and serves the next start meanwhile.
    void stalledConnectionDoesNotBlock() {
        auto one = InProcessRunningCopy(60000);
        QSignalSpy started(one.get(), &TOneInstance::OnInstanceStarted);
        QLocalSocket stalled;
        stalled.connectToServer(one->SocketPath());
        QVERIFY(stalled.waitForConnected(5000));
        stalled.write(QByteArray("LHO1") + U16(1));
        stalled.flush();

        QLocalSocket good;
        good.connectToServer(one->SocketPath());
        QVERIFY(good.waitForConnected(5000));
        good.write(Request({"meanwhile"}));
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(Reply(good), QByteArray("DONE"));
        QCOMPARE(stalled.state(), QLocalSocket::ConnectedState);
    }

    // Open connections are bounded: past the bound a connection is neither read nor refused;
    // it waits in the socket's queue and is served once the stalled ones are gone.
    void openConnectionsBounded() {
        auto one = InProcessRunningCopy(60000);
        QSignalSpy started(one.get(), &TOneInstance::OnInstanceStarted);
        std::vector<std::unique_ptr<QLocalSocket>> stalled;
        for (int i = 0; i < TOneInstance::kMaxOpenConnections; ++i) {
            stalled.push_back(std::make_unique<QLocalSocket>());
            stalled.back()->connectToServer(one->SocketPath());
            QVERIFY(stalled.back()->waitForConnected(5000));
        }
        QLocalSocket waiting;
        waiting.connectToServer(one->SocketPath());
        QVERIFY(waiting.waitForConnected(5000));
        waiting.write(Request({"one too many"}));
        waiting.flush();
        QTest::qWait(300);
        QCOMPARE(started.size(), 0);
        QCOMPARE(waiting.state(), QLocalSocket::ConnectedState);
        QCOMPARE(waiting.bytesAvailable(), 0);
        for (auto &s : stalled)
            QCOMPARE(s->state(), QLocalSocket::ConnectedState);

        stalled.clear();
        QCOMPARE(Reply(waiting), QByteArray("DONE"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toStringList(), QStringList{"one too many"});
    }

    // While the open connections are at their limit the listening socket, readable all the
    // time with the queued connection, is left alone: the running copy sleeps instead of
    // waking at every turn of its event loop.
    void idleWhileConnectionsAtTheirLimit() {
        auto one = InProcessRunningCopy(60000);
        std::vector<std::unique_ptr<QLocalSocket>> stalled;
        for (int i = 0; i < TOneInstance::kMaxOpenConnections; ++i) {
            stalled.push_back(std::make_unique<QLocalSocket>());
            stalled.back()->connectToServer(one->SocketPath());
            QVERIFY(stalled.back()->waitForConnected(5000));
        }
        QLocalSocket waiting;
        waiting.connectToServer(one->SocketPath());
        QVERIFY(waiting.waitForConnected(5000));
        waiting.write(Request({"queued"}));
        waiting.flush();
        QTest::qWait(100);
        const auto cpuMs = [] {
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
        };
        const long before = cpuMs();
        QTest::qWait(1000);
        const long spent = cpuMs() - before;
        // A loop spinning on the readable socket would spend most of the second.
        QVERIFY2(spent < 300, qPrintable(QStringLiteral("%1 ms of CPU while idle").arg(spent)));
        stalled.clear();
        QCOMPARE(Reply(waiting), QByteArray("DONE"));
    }

    // What a copy that was killed may leave in the private folder (a socket file under the final
    // name, one under the temporary name it binds to first, or a plain file there) does not
    // keep the next running copy from listening, user-only, under the final name.
    void leftoversOfAKilledCopy_data() {
        QTest::addColumn<bool>("atName");
        QTest::addColumn<bool>("socketAtTemporary");
        QTest::addColumn<bool>("fileAtTemporary");
        QTest::newRow("socket at the name") << true << false << false;
        QTest::newRow("socket at the temporary name") << false << true << false;
        QTest::newRow("file at the temporary name") << false << false << true;
        QTest::newRow("both sockets") << true << true << false;
    }
    void leftoversOfAKilledCopy() {
        QFETCH(bool, atName);
        QFETCH(bool, socketAtTemporary);
        QFETCH(bool, fileAtTemporary);
        const QString program = FRuntime->filePath(QStringLiteral("program"));
        const QByteArray name = QFile::encodeName(TOneInstance(program).SocketPath());
        QVERIFY(!name.isEmpty());
        const QByteArray temporary = name + ".new";
        std::vector<int> left;
        const auto leaveSocket = [&left](const QByteArray &path) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
            left.push_back(fd);
            return fd >= 0 &&
                   ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                   ::listen(fd, 1) == 0;
        };
        const auto closeLeft = qScopeGuard([&left] {
            for (int fd : left)
                ::close(fd);
        });
        if (atName)
            QVERIFY(leaveSocket(name));
        if (socketAtTemporary)
            QVERIFY(leaveSocket(temporary));
        if (fileAtTemporary) {
            QFile f(QFile::decodeName(temporary));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        auto one = InProcessRunningCopy(5000);
        QVERIFY(one->IsListening());
        struct stat st {};
        QCOMPARE(::lstat(name.constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(int(st.st_mode & 077), 0);
        QVERIFY(!QFileInfo::exists(QFile::decodeName(temporary)));
        QSignalSpy started(one.get(), &TOneInstance::OnInstanceStarted);
        QLocalSocket client;
        client.connectToServer(one->SocketPath());
        QVERIFY(client.waitForConnected(5000));
        client.write(Request({"after the crash"}));
        QCOMPARE(Reply(client), QByteArray("DONE"));
        QCOMPARE(started.size(), 1);
    }

    // Hand-offs are processed one at a time: one that arrives while the handler runs a nested
    // event loop waits until the handler has returned, and each new copy hears "done" only
    // after its own list was processed.
    void oneHandOffAtATime() {
        auto one = InProcessRunningCopy(5000);
        QStringList log;
        QLocalSocket second;
        connect(one.get(), &TOneInstance::OnInstanceStarted, this, [&](const QStringList &args) {
            log << "begin " + args.value(0);
            if (args.value(0) == QLatin1String("first")) {
                second.connectToServer(one->SocketPath());
                second.write(Request({"second"}));
                QEventLoop nested;
                QTimer::singleShot(300, &nested, &QEventLoop::quit);
                nested.exec();
                log << QStringLiteral("second has its answer: ") +
                           (second.bytesAvailable() > 0 ? "yes" : "no");
            }
            log << "end " + args.value(0);
        });
        QLocalSocket first;
        first.connectToServer(one->SocketPath());
        QVERIFY(first.waitForConnected(5000));
        first.write(Request({"first"}));
        QCOMPARE(Reply(first), QByteArray("DONE"));
        QCOMPARE(Reply(second), QByteArray("DONE"));
        QCOMPARE(log, (QStringList{"begin first", "second has its answer: no", "end first",
                                   "begin second", "end second"}));
    }

    // The new copy hangs up while the handler waits in a nested event loop (as stopping a
    // reading does): the running copy's side of that connection may be closed and freed during
    // the wait, and nothing may touch it afterwards. The running copy then goes on serving.
    // Run under valgrind or AddressSanitizer, or with freed memory scrambled (the test's
    // environment), to see a use after free.
    void senderHangsUpDuringNestedLoop_data() {
        QTest::addColumn<int>("rounds");      // event-loop rounds the handler waits in
        QTest::addColumn<bool>("closeFirst"); // hang up before the wait, else from inside it
        QTest::newRow("one wait, hung up before it") << 1 << true;
        QTest::newRow("one wait, hung up during it") << 1 << false;
        QTest::newRow("waits one after another, hung up before them") << 5 << true;
    }

    void senderHangsUpDuringNestedLoop() {
        QFETCH(int, rounds);
        QFETCH(bool, closeFirst);
        auto one = InProcessRunningCopy(5000);
        auto sender = std::make_unique<QLocalSocket>();
        QStringList handled;
        connect(one.get(), &TOneInstance::OnInstanceStarted, this, [&](const QStringList &args) {
            handled << args.value(0);
            if (args.value(0) != QLatin1String("hangs up"))
                return;
            if (closeFirst)
                sender.reset();
            else
                QTimer::singleShot(5, this, [&] { sender.reset(); });
            for (int i = 0; i < rounds; ++i) {
                QEventLoop nested;
                QTimer::singleShot(100 / rounds, &nested, &QEventLoop::quit);
                nested.exec();
            }
        });
        sender->connectToServer(one->SocketPath());
        QVERIFY(sender->waitForConnected(5000));
        sender->write(Request({"hangs up"}));
        sender->flush();
        QTRY_COMPARE(handled.size(), 1);
        QTRY_VERIFY(!sender);
        QTest::qWait(50);

        QLocalSocket next;
        next.connectToServer(one->SocketPath());
        QVERIFY(next.waitForConnected(5000));
        next.write(Request({"next"}));
        QCOMPARE(Reply(next), QByteArray("DONE"));
        QCOMPARE(handled, (QStringList{"hangs up", "next"}));
    }

    // A flood of new copies that hang up within a few milliseconds, while the handler waits in
    // nested event loops: the running copy survives, and serves a patient start afterwards.
    void floodOfSendersHangingUp() {
        auto one = InProcessRunningCopy(5000);
        int handled = 0;
        connect(one.get(), &TOneInstance::OnInstanceStarted, this, [&](const QStringList &) {
            ++handled;
            for (int i = 0; i < 3; ++i) {
                QEventLoop nested;
                QTimer::singleShot(1, &nested, &QEventLoop::quit);
                nested.exec();
            }
        });
        std::vector<std::unique_ptr<QLocalSocket>> senders;
        for (int i = 0; i < 400; ++i) {
            auto s = std::make_unique<QLocalSocket>();
            s->connectToServer(one->SocketPath());
            if (!s->waitForConnected(5000))
                continue;
            s->write(Request({QStringLiteral("/TEXT=%1").arg(i)}));
            s->flush();
            QTimer::singleShot(i % 4, this, [s = QPointer<QLocalSocket>(s.get())] {
                if (s)
                    s->abort();
            });
            senders.push_back(std::move(s));
            QTest::qWait(i % 3);
            if (senders.size() > 16)
                senders.erase(senders.begin());
        }
        senders.clear();
        QTest::qWait(100);
        QVERIFY(handled > 0);

        QLocalSocket patient;
        patient.connectToServer(one->SocketPath());
        QVERIFY(patient.waitForConnected(5000));
        patient.write(Request({"patient"}));
        QCOMPARE(Reply(patient), QByteArray("DONE"));
    }

    // A request from another user id is refused and logged, even when the socket can be reached.
    void otherUserRefused() {
        if (::geteuid() != 0)
            QSKIP("needs root to connect as another user");
        auto one = InProcessRunningCopy(5000);
        QSignalSpy started(one.get(), &TOneInstance::OnInstanceStarted);
        // Open the way to the socket that the folder and the socket's mode normally bar, so
        // only the check of the peer's user id stands in the way.
        QVERIFY(::chmod(QFile::encodeName(FRuntime->path()).constData(), 0711) == 0);
        QVERIFY(::chmod(QFile::encodeName(one->SocketPath()).constData(), 0777) == 0);
        const QByteArray path = QFile::encodeName(one->SocketPath());
        const QByteArray request = Request({"/FILE=/etc/shadow"});
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("refused a hand-off connection from user id 65534"));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Only async-signal-safe calls from here on.
            const gid_t nogroup = 65534;
            if (::setgroups(1, &nogroup) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(10);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
                ::_exit(11);
            if (::write(fd, request.constData(), size_t(request.size())) != request.size())
                ::_exit(12);
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                ::_exit(13);
            char reply[4];
            ::_exit(::read(fd, reply, sizeof reply) <= 0 ? 0
                                                         : 14); // 0: closed (or reset), no reply
        }
        int status = 0;
        bool ended = false;
        QTRY_VERIFY_WITH_TIMEOUT(ended || (ended = ::waitpid(child, &status, WNOHANG) == child),
                                 15000);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(started.size(), 0);
    }

    // Where the socket lives: a private runtime folder, else a private folder of our own in the
    // user's cache folder, and nowhere at all rather than a folder someone else could tamper
    // with. What another user may have put in the shared temporary folder does not matter.
    void runtimeFolder_data() {
        QTest::addColumn<int>("xdgMode");      // -1: XDG_RUNTIME_DIR unset
        QTest::addColumn<QString>("inTemp");   // what is found at <temp>/lectavo-<uid>
        QTest::addColumn<QString>("own");      // what is found at <cache>/lectavo-handoff
        QTest::addColumn<QString>("expected"); // "xdg", "fallback" or "none"
        QTest::newRow("private runtime folder") << 0700 << "nothing"
                                                << "nothing"
                                                << "xdg";
        QTest::newRow("runtime folder open to the group") << 0770 << "nothing"
                                                          << "nothing"
                                                          << "fallback";
        QTest::newRow("no runtime folder") << -1 << "nothing"
                                           << "nothing"
                                           << "fallback";
        QTest::newRow("no runtime folder, no cache folder yet") << -1 << "nothing"
                                                                << "no cache"
                                                                << "fallback";
        QTest::newRow("temp name taken by a link") << -1 << "link"
                                                   << "nothing"
                                                   << "fallback";
        QTest::newRow("temp name taken by an open folder") << -1 << "open folder"
                                                           << "nothing"
                                                           << "fallback";
        QTest::newRow("own folder already there") << -1 << "nothing"
                                                  << "private folder"
                                                  << "fallback";
        QTest::newRow("own folder is a link") << -1 << "nothing"
                                              << "link"
                                              << "none";
        QTest::newRow("own folder open to others") << -1 << "nothing"
                                                   << "open folder"
                                                   << "none";
        QTest::newRow("own folder is a file") << -1 << "nothing"
                                              << "file"
                                              << "none";
    }

    void runtimeFolder() {
        QFETCH(int, xdgMode);
        QFETCH(QString, inTemp);
        QFETCH(QString, own);
        QFETCH(QString, expected);
        const QString xdg = FRuntime->filePath(QStringLiteral("xdg"));
        const QString temp = FRuntime->filePath(QStringLiteral("tmp"));
        const QString cache = FRuntime->filePath(QStringLiteral("home/.cache"));
        const QString inTempPath = temp + QStringLiteral("/lectavo-%1").arg(::geteuid());
        const QString ownPath = cache + QStringLiteral("/lectavo-handoff");
        QVERIFY(QDir().mkpath(xdg) && QDir().mkpath(temp));
        if (own != QLatin1String("no cache"))
            QVERIFY(QDir().mkpath(cache));
        QVERIFY(::chmod(QFile::encodeName(xdg).constData(), mode_t(xdgMode < 0 ? 0700 : xdgMode)) ==
                0);
        // Puts something in a folder's place, as another user or an accident could.
        const auto occupy = [&](const QString &what, const QString &path) {
            const QByteArray name = QFile::encodeName(path);
            if (what == QLatin1String("private folder"))
                return ::mkdir(name.constData(), 0700) == 0;
            if (what == QLatin1String("link"))
                return QFile::link(xdg, path);
            if (what == QLatin1String("open folder"))
                return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 0777) == 0;
            if (what == QLatin1String("file"))
                return QFile(path).open(QIODevice::WriteOnly);
            return true;
        };
        QVERIFY(occupy(inTemp, inTempPath));
        QVERIFY(occupy(own, ownPath));

        const QByteArray savedTemp = qgetenv("TMPDIR");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("TMPDIR", QFile::encodeName(temp));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        if (xdgMode < 0)
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));
        const QString folder = TOneInstance::RuntimeFolder();
        TOneInstance one(FProbe);
        const auto result = one.Start({"x"}, 100, 100);
        const bool listening = one.IsListening();
        const auto restore = [](const char *name, const QByteArray &saved) {
            if (saved.isNull())
                qunsetenv(name);
            else
                qputenv(name, saved);
        };
        restore("TMPDIR", savedTemp);
        restore("XDG_CACHE_HOME", savedCache);

        if (expected == QLatin1String("xdg")) {
            QCOMPARE(folder, xdg);
        } else if (expected == QLatin1String("fallback")) {
            QCOMPARE(folder, ownPath);
            for (const QString &created : {ownPath, cache}) {
                struct stat st {};
                QCOMPARE(::lstat(QFile::encodeName(created).constData(), &st), 0);
                QVERIFY(S_ISDIR(st.st_mode));
                QCOMPARE(st.st_uid, ::geteuid());
                if (created == ownPath || own == QLatin1String("no cache"))
                    QCOMPARE(int(st.st_mode & 0777), 0700);
            }
        } else {
            QCOMPARE(folder, QString());
            QCOMPARE(one.SocketPath(), QString());
        }
        QVERIFY(expected == QLatin1String("none") || one.SocketPath().startsWith(folder + '/'));
        // Without a folder there is no hand-off, but the program still starts.
        QCOMPARE(result, TOneInstance::TStartResult::Primary);
        QCOMPARE(listening, expected != QLatin1String("none"));
    }

    // Releasing the running copy removes its socket and lock file (the program's exit skips
    // destructors and calls this); the next start becomes the running copy as usual.
    void releaseRemovesSocketAndLock() {
        const QString program = FRuntime->filePath(QStringLiteral("program"));
        TOneInstance one(program);
        QCOMPARE(one.Start({}), TOneInstance::TStartResult::Primary);
        QVERIFY(one.IsListening());
        QVERIFY(QFileInfo::exists(one.SocketPath()));
        QVERIFY(QFileInfo::exists(one.LockPath()));
        one.Release();
        QVERIFY(!one.IsListening());
        QVERIFY(!QFileInfo::exists(one.SocketPath()));
        QVERIFY(!QFileInfo::exists(one.LockPath()));
        one.Release(); // twice is harmless

        // A look for a running copy leaves no lock file behind either.
        TOneInstance look(program);
        QCOMPARE(look.HandOffIfRunning({"x"}, 100, 100), TOneInstance::TPreCheck::NoRunningCopy);
        QVERIFY(!QFileInfo::exists(look.LockPath()));

        TOneInstance next(program);
        QCOMPARE(next.Start({}), TOneInstance::TStartResult::Primary);
        QVERIFY(next.IsListening());
    }

    // The launcher, which reads its arguments without Qt, hands the running copy exactly the
    // list a Qt program started with the same bytes hands it: the same reading of bytes that are
    // not UTF-8 (each becomes U+FFFD, a leading byte order mark is dropped), the same cuts, the
    // same folder.
    void launcherHandsOverAsAQtStartDoes_data() {
        QTest::addColumn<QList<QByteArray>>("argv");
        QTest::newRow("plain") << QList<QByteArray>{"/TEXT=Hello", "notes.txt"};
        QTest::newRow("bytes that are not UTF-8")
            << QList<QByteArray>{"/TEXT=a\xff\xfe", "\xc0\xaf", "\xed\xa0\x80x", "\xe2\x82",
                                 "/FILE=\xf4\x90\x80\x80.txt"};
        QTest::newRow("marks, separators, byte order mark")
            << QList<QByteArray>{"/TEXT=e\xcc\x81\xcc\xa7 \xe2\x80\xa8 \xe2\x80\xa9",
                                 "\xef\xbb\xbf/TEXT=bom", "\xf0\x9f\x98\x80"};
        QTest::newRow("a surrogate pair at the cut")
            << QList<QByteArray>{"/TEXT=" + QByteArray(293, 'a') + "\xf0\x9f\x98\x80tail",
                                 "/TEXT=" + QByteArray(400, '\xff')};
        QList<QByteArray> many;
        for (int i = 0; i < 13; ++i)
            many << "/TEXT=" + QByteArray::number(i);
        QTest::newRow("more than ten arguments") << many;
    }
    void launcherHandsOverAsAQtStartDoes() {
        QFETCH(QList<QByteArray>, argv);
        const QString launcher = CopyLauncher(false);
        QVERIFY(!launcher.isEmpty());
        const TEnv identity{{QStringLiteral("PROBE_IDENTITY"), launcher}};
        StartRunningCopy(identity);
        const auto byLauncher = RunBytes(launcher, argv);
        QVERIFY2(byLauncher.first == 0, byLauncher.second.constData());
        const auto byQt = RunBytes(FProbe, argv, identity);
        QCOMPARE(byQt.first, 3);
        const QList<QStringList> received = Received();
        QCOMPARE(received.size(), 2);
        QCOMPARE(received[0], received[1]);
        QStringList expected;
        for (const QByteArray &arg : argv)
            expected << QString::fromLocal8Bit(arg);
        QCOMPARE(received[0], TOneInstance::LimitArguments(expected));
    }

    // What the launcher does without handing over: it starts the window program beside it with
    // its arguments unchanged, saying that no copy runs; --help and --version go to the window
    // program even while a copy runs (it answers them itself), --export to the export program.
    // A socket and a lock file left by a copy that was killed are no running copy.
    void launcherStartsTheRightProgram_data() {
        QTest::addColumn<QString>("found"); // "nothing", "running copy", "stale files"
        QTest::addColumn<QList<QByteArray>>("argv");
        QTest::addColumn<QByteArray>("program");
        QTest::newRow("no running copy") << "nothing" << QList<QByteArray>{"/TEXT=x", "a\xff b", ""}
                                         << QByteArray("lectavo-window");
        QTest::newRow("stale socket and lock")
            << "stale files" << QList<QByteArray>{"/CLIP"} << QByteArray("lectavo-window");
        QTest::newRow("version while a copy runs")
            << "running copy" << QList<QByteArray>{"/TEXT=x", "--version"}
            << QByteArray("lectavo-window");
        QTest::newRow("help while a copy runs")
            << "running copy" << QList<QByteArray>{"-h"} << QByteArray("lectavo-window");
        QTest::newRow("export while a copy runs")
            << "running copy" << QList<QByteArray>{"--export", "out.wav", "-"}
            << QByteArray("lectavo-export");
        QTest::newRow("list voices")
            << "nothing" << QList<QByteArray>{"--list-voices"} << QByteArray("lectavo-export");
        QTest::newRow("export after --")
            << "nothing" << QList<QByteArray>{"--", "--export"} << QByteArray("lectavo-window");
    }
    void launcherStartsTheRightProgram() {
        QFETCH(QString, found);
        QFETCH(QList<QByteArray>, argv);
        QFETCH(QByteArray, program);
        const QString launcher = CopyLauncher(true);
        QVERIFY(!launcher.isEmpty());
        const lectavo::THandOffClient names(QFile::encodeName(launcher).toStdString());
        QVERIFY(!names.SocketPath().empty());
        if (found == u"running copy")
            StartRunningCopy({{QStringLiteral("PROBE_IDENTITY"), launcher}});
        if (found == u"stale files") {
            // A socket nobody listens on any more, and a lock file nobody holds.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, names.SocketPath().c_str(), names.SocketPath().size());
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
            QVERIFY(::listen(fd, 4) == 0);
            ::close(fd);
            QFile lock(QFile::decodeName(names.LockPath().c_str()));
            QVERIFY(lock.open(QIODevice::WriteOnly));
        }
        const QString record = FRuntime->filePath(QStringLiteral("fake.txt"));
        const auto result = RunBytes(launcher, argv, {{QStringLiteral("FAKE_OUT"), record}});
        QVERIFY2(result.first == 0, result.second.constData());
        QList<QByteArray> expected{program};
        if (program == "lectavo-window") {
            expected << "PRECHECK=none"
                     << "PROGRAM=" + QFile::encodeName(launcher);
        } else {
            expected << "NAME=lectavo";
        }
        expected += argv;
        QCOMPARE(FakeRecord(record), expected);
        QCOMPARE(Received().size(), 0);
    }

    // A socket whose listener is another user is never written to: the launcher says that the
    // running copy did not take the request and ends at once, without waiting.
    void launcherRefusesASocketOfAnotherUser() {
        if (::geteuid() != 0)
            QSKIP("needs root to listen as another user");
        const QString launcher = CopyLauncher(true);
        QVERIFY(!launcher.isEmpty());
        const lectavo::THandOffClient names(QFile::encodeName(launcher).toStdString());
        // The lock is held here; the socket is bound here but listened on by user 65534 (the
        // peer's credentials are those of the process that called listen()).
        QFile lock(QFile::decodeName(names.LockPath().c_str()));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QVERIFY(::flock(lock.handle(), LOCK_EX | LOCK_NB) == 0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, names.SocketPath().c_str(), names.SocketPath().size());
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
        const pid_t listener = ::fork();
        QVERIFY(listener >= 0);
        if (listener == 0) {
            const gid_t nogroup = 65534;
            if (::setgroups(1, &nogroup) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0 || ::listen(fd, 4) != 0)
                ::_exit(10);
            ::pause();
            ::_exit(0);
        }
        ::close(fd);
        const auto cleanup = qScopeGuard([listener] {
            ::kill(listener, SIGKILL);
            ::waitpid(listener, nullptr, 0);
        });
        // Wait until the other user listens: a connection is then accepted into its queue.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
                const bool ok =
                    ::connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
                ::close(probe);
                return ok;
            }(),
            5000);
        const QString record = FRuntime->filePath(QStringLiteral("fake.txt"));
        QElapsedTimer took;
        took.start();
        const auto result =
            RunBytes(launcher, {"/TEXT=secret"}, {{QStringLiteral("FAKE_OUT"), record}});
        QCOMPARE(result.first, 1);
        QVERIFY2(result.second.contains("belongs to user id 65534"), result.second.constData());
        QVERIFY2(result.second.contains("did not take this request"), result.second.constData());
        QVERIFY(!QFileInfo::exists(record));
        QVERIFY2(took.elapsed() < 5000, "the launcher waited for a socket it must not use");
    }

    // A copy that opened the lock file before the running copy removed it must not take the
    // lock on the removed file for its own (a later start, finding the name free, would become
    // a second running copy): it opens the name again.
    void lockOnARemovedFileIsNotTrusted() {
        const QString program = FRuntime->filePath(QStringLiteral("program"));
        TOneInstance first(program);
        QCOMPARE(first.Start({}), TOneInstance::TStartResult::Primary);
        // The first copy cannot answer while this thread waits, so the second one gives up
        // and goes on alone, keeping the lock file it opened.
        TOneInstance second(program);
        QCOMPARE(second.Start({"x"}, 100, 100), TOneInstance::TStartResult::NoAnswer);
        QVERIFY(!second.IsListening());
        first.Release();
        second.ClaimIfFree();
        QVERIFY(second.IsListening());
        const int byName = ::open(QFile::encodeName(second.LockPath()).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(byName >= 0);
        const int locked = ::flock(byName, LOCK_EX | LOCK_NB);
        ::close(byName);
        QCOMPARE(locked, -1);
    }

    // The real program: the launcher and the window program with the shipped catalogue, in a
    // folder of their own; returns the launcher's path.
    static QString InstallProgram(const QTemporaryDir &install) {
        return MakePortableCopy(install.path(), kLauncherAndWindow)
                   ? install.filePath(QStringLiteral("lectavo"))
                   : QString();
    }

    static QProcessEnvironment ProgramEnvironment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LECTAVO_AUDIO"), QStringLiteral("null"));
        return env;
    }

    // Runs a later start of the real program to its end; returns its standard output, or
    // nothing when it did not end with code 0.
    static std::optional<QByteArray> RunProgram(const QString &program, const QStringList &args) {
        QProcess later;
        later.setProcessEnvironment(ProgramEnvironment());
        later.start(program, args);
        if (!later.waitForFinished(15000) || later.exitStatus() != QProcess::NormalExit ||
            later.exitCode() != 0)
            return std::nullopt;
        return later.readAllStandardOutput();
    }

    // Starts the real program as the running copy and waits until its window is up: a later
    // start is answered only from the running copy's event loop.
    static bool StartProgram(QProcess &proc, const QString &program) {
        const TOneInstance names(program);
        proc.setProcessEnvironment(ProgramEnvironment());
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(program, {});
        if (!proc.waitForStarted())
            return false;
        QDeadlineTimer limit(15000);
        while (!QFileInfo::exists(names.SocketPath()) && !limit.hasExpired())
            QTest::qWait(20);
        return QFileInfo::exists(names.SocketPath()) && RunProgram(program, {}).has_value();
    }

    // The real program, ended normally (SIGTERM closes its window), leaves neither socket nor
    // lock file in the runtime folder.
    void programExitLeavesNoHandOffFiles() {
        QTemporaryDir install;
        const QString program = InstallProgram(install);
        QVERIFY(!program.isEmpty());
        const TOneInstance names(program);
        QProcess proc;
        QVERIFY(StartProgram(proc, program));
        QVERIFY(QFileInfo::exists(names.LockPath()));
        ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
        QVERIFY(proc.waitForFinished(15000));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QVERIFY(!QFileInfo::exists(names.SocketPath()));
        QVERIFY(!QFileInfo::exists(names.LockPath()));
    }

    // Starts of the real program at once against its running window: each one hands over or,
    // when the window does not take its request in time, says so on standard error and ends
    // with an exit code that is not 0. None shows a window of its own.
    void burstOfRealStarts_data() {
        QTest::addColumn<int>("starts");
        QTest::addColumn<bool>("windowStopped"); // the running copy cannot answer (SIGSTOP)
        QTest::newRow("window answering") << 100 << false;
        QTest::newRow("window not answering") << 8 << true;
    }
    void burstOfRealStarts() {
        QFETCH(int, starts);
        QFETCH(bool, windowStopped);
        QTemporaryDir install;
        const QString program = InstallProgram(install);
        QVERIFY(!program.isEmpty());
        QProcess window;
        QVERIFY(StartProgram(window, program));
        const auto pid = static_cast<pid_t>(window.processId());
        if (windowStopped)
            ::kill(pid, SIGSTOP);
        QProcessEnvironment env = ProgramEnvironment();
        env.insert(QStringLiteral("LECTAVO_REPORT_SHOWN"), QStringLiteral("1"));
        std::vector<std::unique_ptr<QProcess>> later;
        for (int i = 0; i < starts; ++i) {
            later.push_back(std::make_unique<QProcess>());
            later.back()->setProcessEnvironment(env);
            later.back()->start(program, {QStringLiteral("/TEXT=Start number %1.").arg(i)});
        }
        int handedOff = 0;
        for (auto &p : later) {
            QVERIFY(p->waitForFinished(60000));
            const QByteArray err = p->readAllStandardError();
            QVERIFY2(!err.contains("\nshown ") && !err.startsWith("shown "), err.constData());
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            if (p->exitCode() == 0) {
                ++handedOff;
            } else {
                QVERIFY2(err.contains("did not take this request"), err.constData());
            }
        }
        if (windowStopped) {
            QCOMPARE(handedOff, 0);
            ::kill(pid, SIGCONT);
            QVERIFY(RunProgram(program, {QStringLiteral("/TEXT=After.")}).has_value());
        } else {
            QCOMPARE(handedOff, starts);
        }
        QCOMPARE(window.state(), QProcess::Running);
        ::kill(pid, SIGTERM);
        QVERIFY(window.waitForFinished(15000));
    }

    // A later start with -h, like --help, answers on its own output and hands nothing over.
    void helpIsAnsweredByTheLaterStart_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("-h") << QStringLiteral("-h");
        QTest::newRow("--help") << QStringLiteral("--help");
    }
    void helpIsAnsweredByTheLaterStart() {
        QFETCH(QString, option);
        QTemporaryDir install;
        const QString program = InstallProgram(install);
        QVERIFY(!program.isEmpty());
        QProcess proc;
        QVERIFY(StartProgram(proc, program));
        const std::optional<QByteArray> out = RunProgram(program, {option});
        QVERIFY(out.has_value());
        QVERIFY2(out->startsWith("Usage: lectavo "), out->constData());
        ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
        QVERIFY(proc.waitForFinished(15000));
    }
};

QTEST_GUILESS_MAIN(TestOneInstance)
#include "test_oneinstance.moc"
