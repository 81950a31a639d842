// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/AudioExport.h"
#include "export/ExportSwitch.h"

#include <QString>
#include <QStringList>

namespace lectavo {

// Whether the arguments Qt has read (without the program's name) ask for saving a reading as
// audio rather than for the window; the launcher asks the same of its argv (ExportSwitch.h).
inline bool IsExportCommandLine(const QStringList &args) {
    return IsExportCommandLineOf(args, [](const QString &arg) { return arg.toStdString(); });
}

// The command line that saves a reading as audio without a window:
//     lectavo --export OUT.ext [--voice NAME] [--speed WPM] [--subtitles srt|vtt|lrc] FILE|-
//     lectavo --export FOLDER --chapters [--format wav|flac|ogg|opus|mp3] [--resume] ... BOOK
//     lectavo --list-voices
// Options take their value as the next argument or after "=" (--voice=Nora); "--" ends the
// options; "-" reads the text from standard input.
struct TExportCommand {
    enum class Action { Export, ListVoices, Help };
    Action Action = Action::Export;
    QString Output;
    QString Input; // a file name, or "-" for standard input
    QString Voice; // empty: the catalogue's first voice
    int Speed = 0; // 0: the voice's own speed
    TSubtitleFormat Subtitles = TSubtitleFormat::None;
    bool Chapters = false; // Output is a folder for one file per chapter
    bool FormatGiven = false;
    TAudioFormat Format = TAudioFormat::Opus; // with Chapters; otherwise Output's extension's
    TAudioQuality Quality = TAudioQuality::Normal;
    QString Title;       // empty: the document's own
    QString Author;      // empty: the document's own
    int Jobs = 0;        // speech processes at once; 0: one per core
    bool Resume = false; // with Chapters: keep the chapters an interrupted export finished
};

// The most speech processes --jobs takes.
inline constexpr int kExportMaxJobs = 64;

// The lowest and highest speed accepted, in words per minute (what the engine can do).
inline constexpr int kExportMinSpeed = 80;
inline constexpr int kExportMaxSpeed = 450;

// Parses the arguments (without the program's name). False with a message for the user in
// *error when they are not a complete, valid command.
bool ParseExportArguments(const QStringList &args, TExportCommand &command, QString *error);

// The usage text printed by --help and after an argument error.
QString ExportUsage(const QString &programName);

// A voice as the export uses it.
struct TExportVoice {
    QString ModeName;                        // the engine's name
    int Speed = 175;                         // words per minute
    int Pitch = 50;                          // 0..100
    QString Excluded = QStringLiteral("<>"); // the language's characters never spoken
    QString ShownAs;                         // how the voice is named to the user
};

// Finds a voice: first the catalogue's screen names (any letter case), then its engine names,
// then every voice the engine has. An empty name gives the catalogue's first voice (the
// engine's default when there is no catalogue). False with a message in *error when there is
// no such voice.
bool ResolveExportVoice(const QString &name, TExportVoice &voice, QString *error);

// The lines --list-voices prints: each catalogue voice as "screen name<TAB>language (engine
// name)", then every engine's voices, grouped by engine (espeak-ng's first), each as the name
// --voice takes and its engine: "en-us<TAB>espeak-ng voice", "flite:slt<TAB>flite voice".
QStringList ExportVoiceList();

// Runs the whole command (arguments without the program's name) and returns the exit code:
// 0 on success, 1 on an error during the export, 2 on an argument error. Output: the voice list
// or usage on standard output; errors, and progress when standard error is a terminal, on
// standard error.
int RunExportCommand(const QStringList &args, const QString &programName);

} // namespace lectavo
