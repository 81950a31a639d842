// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/InstallFixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <sys/stat.h>

namespace lectavo::testing {

// Starts from an empty environment rather than the test's own, so only PATH is carried over
// (falling back to /usr/bin:/bin when the test has none) and every HOME and XDG folder lies below
// home, away from the real user's files.
QProcessEnvironment UserEnvironment(const QString &home) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"),
               qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    const QString runtime = home + QStringLiteral("/runtime");
    // The runtime folder is created and then limited to its owner (0700), the mode the XDG base
    // directory rules ask of XDG_RUNTIME_DIR; the chmod result is not checked.
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The offscreen platform and the null audio setting let the program run with no display and no
    // sound device.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LECTAVO_AUDIO"), QStringLiteral("null"));
    return env;
}

void StartProcess(QProcess &p, const QString &program, const QStringList &args,
                  const QProcessEnvironment &env, const QString &folder) {
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    // Standard error is merged into standard output, so FinishProcess reads both as one
    // interleaved text with a single readAll.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
}

TRun FinishProcess(QProcess &p, int timeoutMs) {
    TRun r;
    r.finished = p.waitForFinished(timeoutMs);
    // On timeout the process is killed and given up to 5 s more to end; finished stays false so
    // the test can tell a hang from a failure.
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    // A crashed or killed process has no meaningful exit code, so it is reported as -1; a run that
    // timed out therefore gives finished false and exitCode -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

TRun RunProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                const QString &folder, int timeoutMs) {
    QProcess p;
    StartProcess(p, program, args, env, folder);
    return FinishProcess(p, timeoutMs);
}

// Keys are full entry paths, values are "size time", such as "12 " followed by the ISO time with
// milliseconds; directories, hidden and system entries are included, so comparing two snapshots
// shows any entry added, removed, resized or touched.
QMap<QString, QString> Snapshot(const QString &folder) {
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files.insert(info.filePath(), QString::number(info.size()) + u' ' +
                                          info.lastModified().toString(Qt::ISODateWithMs));
    }
    return files;
}

} // namespace lectavo::testing
