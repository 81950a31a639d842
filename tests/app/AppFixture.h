#pragma once

// Helpers for tests that run the real main window in a temporary program folder.

#include "Application.h"
#include "MainFormU.h"
#include "TextCodec.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace lectavo::testing {

class ProgramFolder {
public:
    ProgramFolder() { QDir(m_dir.path()).mkpath(QStringLiteral("MyReadings")); }
    QString Path() const { return m_dir.path() + u'/'; }
    QString File(const QString &name) const { return Path() + name; }
    void Write(const QString &name, const QString &text) const { WriteTextFile(File(name), text); }
    QString Read(const QString &name) const {
        QString text;
        ReadTextFile(File(name), text);
        return text;
    }
    bool Exists(const QString &name) const { return QFile::exists(File(name)); }

    // Creates the main window on a 1024 x 768 screen and runs its start-up.
    std::unique_ptr<TfrmMain> Start(const QStringList &args = {}) const {
        TStartParams p;
        p.ProgramDir = Path();
        p.Arguments = args;
        p.ScreenSize = QSize(1024, 768);
        auto form = std::make_unique<TfrmMain>(p);
        form->FormCreate();
        return form;
    }

private:
    QTemporaryDir m_dir;
};

// Collects what the application's error handler would show.
class ErrorCatcher {
public:
    ErrorCatcher() {
        TApplication::SetErrorReporter([this](const QString &t) { Messages << t; });
    }
    ~ErrorCatcher() { TApplication::SetErrorReporter(nullptr); }
    QStringList Messages;
};

} // namespace lectavo::testing
