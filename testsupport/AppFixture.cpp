// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/AppFixture.h"

#include "components/core/TextCodec.h"
#include "testsupport/PortableCopy.h"
#include "testsupport/SpeechTestUtil.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace lectavo::testing {

// With an empty parent the folder goes in the system temporary folder, otherwise inside parent;
// QTemporaryDir replaces the XXXXXX with a unique suffix.
ProgramFolder::ProgramFolder(const QString &parent)
    : m_dir(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/lectavo-test-XXXXXX")
                             : parent + QStringLiteral("/program-XXXXXX")) {
    QDir(m_dir.path()).mkpath(QStringLiteral("MyReadings"));
    CopyShippedCatalogue(m_dir.path());
    // Voices gets the value of each SAPIName<n>= line of the catalogue, in file order and trimmed.
    const QString catalogue =
        ReadText(QStringLiteral(LECTAVO_SOURCE_DIR "/data/Language/lvplusLanguage.ini"));
    const QRegularExpression re(QStringLiteral("^SAPIName\\d+=(.*)$"),
                                QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(catalogue); it.hasNext();)
        Voices << it.next().captured(1).trimmed();
    // This replaces the program's error reporter while the object lives. A later ProgramFolder or
    // ErrorCatcher replaces it again, and either destructor resets it to nullptr rather than to
    // the one before.
    TApplication::SetErrorReporter([this](const QString &t) {
        qWarning("error shown to the user: %s", qPrintable(t));
        Errors << t;
    });
}

ProgramFolder::~ProgramFolder() {
    TApplication::SetErrorReporter(nullptr);
}

void ProgramFolder::Write(const QString &name, const QString &text) const {
    WriteTextFile(File(name), text);
}

QString ProgramFolder::Read(const QString &name) const {
    return ReadText(File(name));
}

bool ProgramFolder::Exists(const QString &name) const {
    return QFile::exists(File(name));
}

// Path() ends in '/', so "{dir}/a.txt" becomes the folder's path followed by "a.txt".
QStringList ProgramFolder::InFolder(QStringList args) const {
    for (QString &a : args)
        a.replace(QStringLiteral("{dir}/"), Path());
    return args;
}

std::unique_ptr<TfrmMain> ProgramFolder::Start(const QStringList &args) const {
    TStartParams p;
    p.ProgramDir = Path();
    p.Arguments = args;
    p.ScreenSize = QSize(1024, 768);
    // Start is const, but the speech factory must write Engine through the pointer it is given.
    auto *self = const_cast<ProgramFolder *>(this);
    // The lambda reads Voices, AutoSpeak and NoSound when it is called, not when Start runs.
    p.MakeSpeech = [self] {
        ScriptedSetup setup;
        setup.Voices = self->Voices;
        setup.AutoSpeak = self->AutoSpeak;
        setup.WordMs = 2;
        setup.OpenFails = self->NoSound;
        setup.SpeedUp = 100.0;
        return MakeScriptedSpeech(setup, &self->Engine);
    };
    auto form = std::make_unique<TfrmMain>(p);
    // The window's start-up runs before the caller gets the window.
    form->FormCreate();
    return form;
}

ErrorCatcher::ErrorCatcher() {
    TApplication::SetErrorReporter([this](const QString &t) { Messages << t; });
}

ErrorCatcher::~ErrorCatcher() {
    TApplication::SetErrorReporter(nullptr);
}

// The folder is made before the window that uses it. The result is false when the window was not
// exposed in time.
bool WindowTest::StartShownWindow() {
    m_dir = std::make_unique<ProgramFolder>();
    m_form = m_dir->Start();
    m_form->show();
    return QTest::qWaitForWindowExposed(m_form.get());
}

QString WindowTest::Current() {
    // Instead of failing here, this returns a marker text, so the caller's comparison fails
    // showing a readable value.
    if (!QTest::qWaitFor([this] { return Engine().Busy(); }, kWait))
        return QStringLiteral("<nothing in the engine>");
    return Engine().CurrentText();
}

void WindowTest::Word(int index) {
    // A failing QVERIFY returns only from Word; the test is marked failed, but its slot goes on.
    QVERIFY(QTest::qWaitFor([this] { return Engine().Busy(); }, kWait));
    Engine().EmitWord(index);
    Engine().EmitSilence(20);
    // The short wait lets the window take in the reports the engine has just sent.
    QTest::qWait(30);
}

} // namespace lectavo::testing
