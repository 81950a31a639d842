// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs programs as a new user would: HOME and the XDG folders in an empty temporary folder, no
// sound device, the offscreen platform. Waits are blocking waits on the process, bounded.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lectavo::testing {

struct TRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// A new user's environment below home.
QProcessEnvironment UserEnvironment(const QString &home);

// Starts program in folder with env, its standard output and error merged.
void StartProcess(QProcess &p, const QString &program, const QStringList &args,
                  const QProcessEnvironment &env, const QString &folder);
// Waits for a started process (killing it after timeoutMs) and collects what it wrote.
TRun FinishProcess(QProcess &p, int timeoutMs);
// Both of the above.
TRun RunProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                const QString &folder, int timeoutMs = 60000);

// Every file below a folder with its size and time, to see that nothing was added or changed.
QMap<QString, QString> Snapshot(const QString &folder);

} // namespace lectavo::testing
