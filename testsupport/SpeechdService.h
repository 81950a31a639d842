// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A speech-dispatcher of a test's (or benchmark's) own, in a temporary folder: its socket,
// configuration (only the espeak-ng module, sound through PulseAudio, so into the null sink of
// scripts/with-pulse.sh), log, pid and runtime folders, with HOME and XDG_CONFIG_HOME there too,
// so the user's ~/.config/speech-dispatcher and the system's socket are never touched. Start
// points the client at it (SPEECHD_ADDRESS, which also turns the client's autospawn off).

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lectavo::testing {

class PrivateSpeechd {
public:
    ~PrivateSpeechd() { Stop(); }
    // False, with why, when speech-dispatcher is not installed or did not come up.
    bool Start(QString *why);
    // Points the client at this service.
    void Use() const;
    void Stop();
    // Stops it and removes its folder (for a test that ends with _Exit, which runs no
    // destructor).
    void Remove() {
        Stop();
        m_dir.remove();
    }
    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_socket;
};

} // namespace lectavo::testing
