// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lectavo {

// A voice's engine name says which speech engine speaks it: "flite:slt" is flite's voice slt, a
// name without a prefix ("en-us", "en-us+f3", "Default") is espeak-ng's. The same names are the
// catalogue's SAPIName values, the component's mode names and what --voice takes.
struct TEngineVoice {
    QString Engine; // the prefix, lower case: "" for espeak-ng, "flite", ...
    QString Voice;  // the engine's own name for the voice (for espeak-ng, the whole name)
};

// The engines a prefix can name, in the order their voices are listed (espeak-ng first).
// "speechd" is reserved for speech-dispatcher's voices ("speechd:MODULE/VOICE").
inline constexpr const char *kEnginePrefixes[] = {"", "flite", "speechd"};

// Splits an engine name at its prefix: letters, digits, "-" or "_" before the first ":". A name
// with no such prefix is espeak-ng's, whole. The prefix is taken in any letter case.
TEngineVoice SplitEngineName(const QString &name);
// The engine name of a voice: "flite" and "slt" give "flite:slt"; "" and "en" give "en".
QString JoinEngineName(const QString &engine, const QString &voice);
// Whether the voice's engine plays the sound itself, through its own output, not through the
// component's (speech-dispatcher: "speechd:MODULE/VOICE"): such a text's words are heard when
// reported, and it cannot be written to a file.
bool PlaysOwnSound(const QString &modeName);
// Whether Lectavo knows the engine a prefix names.
bool IsKnownEngine(const QString &engine);
// The engine's name as the user reads it: "espeak-ng", "flite", "speech-dispatcher".
QString EngineTitle(const QString &engine);

// Why a mode name was refused (the engine has no such voice, or no engine has that prefix), as
// the message after "The value assigned to the ModeName property is invalid: ".
QString VoiceRefusal(const QString &name);

// A list of engine names grouped by engine: espeak-ng's first, then the other engines in the
// order of kEnginePrefixes (unknown prefixes last), each group's names in their given order.
struct TEngineVoiceGroup {
    QString Engine;
    QString Title;
    QStringList Names; // whole engine names, as --voice takes them
};
QList<TEngineVoiceGroup> GroupVoicesByEngine(const QStringList &names);

} // namespace lectavo
