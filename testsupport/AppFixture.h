// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for tests that run the real main window in a temporary program folder.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/core/TextCodec.h"
#include "components/speech/ScriptedSpeechEngine.h"
#include "components/speech/TTS.h"

#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace lectavo::testing {

// A program folder with the shipped catalogue, a scripted speech engine that knows the
// catalogue's voices and speaks by itself, and an error handler that records instead of
// showing message boxes.
class ProgramFolder {
public:
    // In a fresh temporary folder, or in one made inside parent (a small file system a test
    // fills).
    explicit ProgramFolder(const QString &parent = QString());
    ~ProgramFolder();

    QStringList Voices;    // engine voices the scripted engine offers
    QStringList Errors;    // what the error handler would have shown
    bool AutoSpeak = true; // the scripted engine speaks each text by itself
    bool NoSound = false;  // the scripted engine cannot open, as without a sound server
    TScriptedSpeechEngine *Engine = nullptr;
    QString Path() const { return m_dir.path() + u'/'; }
    QString File(const QString &name) const { return Path() + name; }
    void Write(const QString &name, const QString &text) const;
    QString Read(const QString &name) const;
    bool Exists(const QString &name) const;
    // The arguments with "{dir}/" in them standing for this folder.
    QStringList InFolder(QStringList args) const;

    // Creates the main window on a 1024 x 768 screen and runs its start-up.
    std::unique_ptr<TfrmMain> Start(const QStringList &args = {}) const;

private:
    QTemporaryDir m_dir;
};

// Collects what the application's error handler would show.
class ErrorCatcher {
public:
    ErrorCatcher();
    ~ErrorCatcher();
    QStringList Messages;
};

// Base of the tests that drive one window at a time in a fresh program folder.
inline constexpr int kWait = 3000; // ms to wait for something the window or engine does

class WindowTest : public QObject {
protected:
    std::unique_ptr<ProgramFolder> m_dir;
    std::unique_ptr<TfrmMain> m_form;
    TfrmMain &F() { return *m_form; }
    TPlusMemoU &Memo() { return *m_form->PlusMemo1; }
    void CloseWindow() {
        m_form.reset();
        m_dir.reset();
    }
    // Starts a window in a fresh program folder and shows it; false when it never appeared.
    [[nodiscard]] bool StartShownWindow();
    // The window's scripted engine.
    TScriptedSpeechEngine &Engine() { return *m_dir->Engine; }
    // Waits until the engine holds a text and returns it.
    QString Current();
    // The engine reports the word at index of its text and a little of its sound, and the
    // window takes the reports in.
    void Word(int index);
};

} // namespace lectavo::testing

// Like QTEST_MAIN, but with the program's own application object, so exceptions escaping a
// handler reach its error handler as they do in the program.
#define LECTAVO_APP_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char **argv) {                                                              \
        lectavo::TApplication app(argc, argv);                                                     \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
