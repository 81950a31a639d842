// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/SpeechdService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

namespace lectavo::testing {

// why must point to a QString; it is set on the failures that concern speech-dispatcher itself.
bool PrivateSpeechd::Start(QString *why) {
    if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty()) {
        *why = QStringLiteral("speech-dispatcher is not installed");
        return false;
    }
    const QString root = m_dir.path();
    // Every folder the service uses lies below the temporary folder, so removing it removes all of
    // them.
    for (const char *sub : {"conf/modules", "log", "run", "home", "config"})
        QDir(root).mkpath(QLatin1String(sub));
    // The run folder serves as XDG_RUNTIME_DIR, so it is limited to its owner.
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile conf(root + QStringLiteral("/conf/speechd.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // LogDir points into the temporary folder and espeak-ng is the only module added and the
    // default, sending its sound through PulseAudio.
    conf.write(QStringLiteral("LogLevel 3\nLogDir \"%1/log\"\nDefaultVolume 100\n"
                              "AudioOutputMethod \"pulse\"\n"
                              "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                              "DefaultModule espeak-ng\nDefaultLanguage \"en\"\n")
                   .arg(root)
                   .toUtf8());
    conf.close();
    // An empty espeak-ng.conf is created because AddModule names that file.
    QFile module(root + QStringLiteral("/conf/modules/espeak-ng.conf"));
    if (!module.open(QIODevice::WriteOnly))
        return false;
    module.close();
    m_socket = root + QStringLiteral("/speechd.sock");
    // The system environment is kept (so the PulseAudio connection still works) while HOME,
    // XDG_CONFIG_HOME and XDG_RUNTIME_DIR are redirected into the temporary folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    m_process.setProcessEnvironment(env);
    // Standard error goes to the test's own, standard output into log/stdout.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(root + QStringLiteral("/log/stdout"));
    // Configuration, socket, log and pid paths are all given on the command line and all point
    // into root, with communication over the Unix socket only.
    m_process.start(QStringLiteral("speech-dispatcher"),
                    {QStringLiteral("--run-single"), QStringLiteral("--timeout"),
                     QStringLiteral("0"), QStringLiteral("--config-dir"),
                     root + QStringLiteral("/conf"), QStringLiteral("--socket-path"), m_socket,
                     QStringLiteral("--log-dir"), root + QStringLiteral("/log"),
                     QStringLiteral("--pid-file"), root + QStringLiteral("/run/pid"),
                     QStringLiteral("--communication-method"), QStringLiteral("unix_socket")});
    if (!m_process.waitForStarted(5000)) {
        *why = QStringLiteral("speech-dispatcher did not start");
        return false;
    }
    // A started process is not yet listening, so this waits up to 10 s for the socket file to
    // appear.
    if (!QTest::qWaitFor([this] { return QFileInfo::exists(m_socket); }, 10000)) {
        *why = QStringLiteral("speech-dispatcher made no socket");
        return false;
    }
    // Sets SPEECHD_ADDRESS for this test process, so speech clients opened after Start connect to
    // this service.
    Use();
    return true;
}

void PrivateSpeechd::Use() const {
    // The address has the form "unix_socket:" followed by the socket path.
    qputenv("SPEECHD_ADDRESS", "unix_socket:" + m_socket.toUtf8());
}

void PrivateSpeechd::Stop() {
    // Returns at once when not running, so the destructor after an explicit Stop or Remove does
    // nothing.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks it to end, kills it after 5 s, then waits up to 2 s more for the killed process.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

} // namespace lectavo::testing
