// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The options dialog's rules that need no window: the user's autostart entry (its folder, text,
// the quoting of the program path and whether it is in force), the voice rows taken from a
// language, and the values the dialog hands back to the main window when it closes.

#include "components/base/AppTypes.h"
#include "display/DisplayScheme.h"

#include <QList>
#include <QString>

namespace lectavo {

class TLVUXLanguage;

// --- Starting with the desktop session ----------------------------------------------------------

// The name the program's autostart entry is stored under, and the name it shows.
inline constexpr const char *kAutostartFileName = "lectavo.desktop";
inline constexpr const char *kAutostartName = "Lectavo Ulvexa";

// The user's autostart folder, with a trailing "/": xdgConfigHome + "/autostart/" when it is an
// absolute path, else home + "/.config/autostart/" (a relative or empty setting is ignored, as
// the base directory rules ask).
QString AutostartFolder(const QString &xdgConfigHome, const QString &home);
// The same for this process's environment.
QString AutostartFolder();
QString AutostartFile();

// One argument of an Exec line: "%" doubled (no field code is meant); an argument holding a
// blank or a reserved character put in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash inside them; then the general escapes of a string value applied (a backslash
// doubled, tab, line feed and carriage return written as \t, \n, \r).
QString DesktopExecArgument(const QString &argument);

// The whole desktop entry that starts the program file at programPath.
QString AutostartEntryText(const QString &programPath);

// True when an entry with this text starts the program: it has a "Desktop Entry" group whose
// Hidden key is not "true".
bool AutostartEntryInForce(const QString &entryText);

// --- Voice rows -------------------------------------------------------------------------------

// The voice page shows this many rows, one per voice index.
inline constexpr int kVoiceRows = 4;

// What one row shows: nothing when the language has no voice of that index.
struct TVoiceRowValues {
    bool HasVoice = false;
    QString Name;
    int MinSpeed = 0, MaxSpeed = 0, Speed = 0;
    int MinPitch = 0, MaxPitch = 0, Pitch = 0;
};
// The four rows for a language (loaded on the way); later voices never appear. A null language
// gives four empty rows.
QList<TVoiceRowValues> VoiceRowsOf(TLVUXLanguage *language);

// A name typed for a voice as the catalogue can keep it: line and paragraph breaks and other
// control characters become blanks, outer blanks go. An empty result keeps the old name.
QString StorableVoiceName(const QString &typed, const QString &oldName);

// --- Values handed back at close ----------------------------------------------------------------

// The home kind after the Startup page closes: the ticked button's kind, or the stored kind when
// no button is ticked (a stored kind outside the three the page offers).
int HomeKindAtClose(int tickedKind, int storedKind);

// The low-vision scheme: 36-point Arial, white on black, a red spoken-word mark; the link
// colours and the font's other attributes stay as in the given scheme.
TDisplayScheme LowVisionScheme(const TDisplayScheme &from);

} // namespace lectavo
