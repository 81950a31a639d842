// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/base/AppTypes.h"
#include "components/core/MemIniFile.h"
#include "display/DisplayScheme.h"

#include <variant>
#include <vector>

namespace lectavo {

// The settings the main window keeps in the settings file, one field per key. The values a
// missing key stands for are those of the table below (DefaultSettings()), never written here.
struct TExitSettings {
    int Language{};
    int Voice{};
    int ParDelay{};
    int ClipboardType{};
    TDisplayScheme Scheme;
    bool StayOnTop{};
    bool TrayIcon{};
    int HomeKind{};
    QString HomeFile;
    QString HomeInternet;
    int State{};
    int FaceCount{};
    bool ReadOnStartup{};
    bool PromptSave{};
    int Height{};
    int Width{};
    int Left{};
    int Top{};
    bool LargeButtons{};
    bool AllowLargeWindow{};
};

// The longest pause after a paragraph the reading makes, in milliseconds: far above what the
// options offer, short enough that a reading never seems to have stopped.
inline constexpr int kMaxParDelay = 2000;

// The pause after a paragraph that a stored ParDelay gives: a hand-edited value below 0 or
// above kMaxParDelay (a timer cannot wait a negative time, and a pause of days stops the reading
// for good) is brought to the nearest end of that range.
inline int ParDelayInUse(int stored) {
    return stored < 0 ? 0 : stored > kMaxParDelay ? kMaxParDelay : stored;
}

// The ParDelay written at exit: the value read at start-up as it was, unless the pause in use
// was changed since (in the options); then the pause in use.
inline int ParDelayToStore(int stored, int inUse) {
    return inUse == ParDelayInUse(stored) ? stored : inUse;
}

// One key of the settings file: where it is, what a missing key stands for, and the field of
// TExitSettings it fills. An entry without a field is a fixed value the program writes for
// other programs to read (its version, its name) and never reads back.
struct TSettingEntry {
    using TIntField = int &(*)(TExitSettings &);
    using TBoolField = bool &(*)(TExitSettings &);
    using TStringField = QString &(*)(TExitSettings &);

    const char *Section;
    const char *Key;
    std::variant<int, bool, QString> Default;
    std::variant<std::monostate, TIntField, TBoolField, TStringField> Field;
    // Whether the key belongs to the display scheme (the colours and font of the editor), which
    // ReadDisplayScheme() and WriteDisplayScheme() also handle on their own.
    bool InScheme = false;
    // A key added in a later version, written only once it matters: when its value differs from
    // the default or the file already holds it. A file the user never changed it in stays as
    // older versions wrote it.
    bool OnlyOnceSet = false;
};

// Every key the program writes, in the order of a settings file created from nothing. This one
// table is what the settings are read from at start-up and written from at exit.
const std::vector<TSettingEntry> &SettingsTable();

// The entry of the table for a key; throws std::out_of_range for a key the table lacks.
const TSettingEntry &SettingEntry(const char *section, const char *key);

// The settings a missing file stands for.
TExitSettings DefaultSettings();
// Reads every key of the table that has a field, each with its default.
TExitSettings ReadSettings(const TMemIniFile &ini);
// Sets every key of the table, in its order.
void WriteExitSettings(TMemIniFile &ini, const TExitSettings &s);

// Reads the display scheme's keys from a section, each with its default.
void ReadDisplayScheme(const TMemIniFile &ini, const QString &section, TDisplayScheme &scheme);
// Writes the display scheme's keys to a section, in the table's order.
void WriteDisplayScheme(TMemIniFile &ini, const QString &section, const TDisplayScheme &scheme);

// The file a start-up loads for a home kind; empty for a blank start.
QString HomeDocumentPath(int homeKind, const QString &homeTextDir, const QString &homeFile);

// Top-left corner that centres a window of the given outer size on a screen of the given size
// (division truncating toward zero).
inline int CentredCoordinate(int screen, int window) {
    return (screen - window) / 2;
}

} // namespace lectavo
