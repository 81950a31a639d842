// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs programs as a new user would: HOME and the XDG folders in an empty temporary folder, no
// sound device, the offscreen platform. Waits are blocking waits on the process, bounded.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace lectavo::installtest {

struct TRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// A new user's environment below home.
inline QProcessEnvironment UserEnvironment(const QString &home) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"),
               qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LECTAVO_AUDIO"), QStringLiteral("null"));
    return env;
}

inline void Start(QProcess &p, const QString &program, const QStringList &args,
                  const QProcessEnvironment &env, const QString &folder) {
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
}

inline TRun Finish(QProcess &p, int timeoutMs) {
    TRun r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

inline TRun Run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                const QString &folder, int timeoutMs = 60000) {
    QProcess p;
    Start(p, program, args, env, folder);
    return Finish(p, timeoutMs);
}

// Every file below a folder with its size and time, to see that nothing was added or changed.
inline QMap<QString, QString> Snapshot(const QString &folder) {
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

} // namespace lectavo::installtest
