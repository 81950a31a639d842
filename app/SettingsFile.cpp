// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsFile.h"

#include "components/base/ProgramInfo.h"
#include "components/core/Logging.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace lectavo {

namespace {

using TIntField = TSettingEntry::TIntField;
using TBoolField = TSettingEntry::TBoolField;
using TStringField = TSettingEntry::TStringField;

// The keys in the order a settings file created from nothing holds them. The display scheme's
// defaults are those of TDisplayScheme, the program's only statement of them.
std::vector<TSettingEntry> MakeTable() {
    // A default-constructed scheme supplies the defaults of the display-scheme entries.
    const TDisplayScheme d;
    const char *current = "Current";
    const char *program = "Program";
    const char *full = "FullScreen";
    const char *startup = "Startup";
    // The arguments are read positionally: section, key, default, field accessor, then optional
    // flags. ReadDisplayScheme and WriteEntry use those flags as InScheme and OnlyOnceSet. Entries
    // with std::monostate have no field. They are never read, and WriteEntry writes their default
    // string as a fixed value.
    return {
        {current, "Language", 0, TIntField([](TExitSettings &s) -> int & { return s.Language; })},
        {current, "Voice", 0, TIntField([](TExitSettings &s) -> int & { return s.Voice; })},
        {current, "ParDelay", 300, TIntField([](TExitSettings &s) -> int & { return s.ParDelay; })},
        {program, "Version", QString::fromLatin1(kProgramVersion), std::monostate()},
        {program, "Name", QString::fromLatin1(kDefaultProgramTitle), std::monostate()},
        {program, "Extension", QStringLiteral(".lvps"), std::monostate()},
        {current, "ClipboardType", 0,
         TIntField([](TExitSettings &s) -> int & { return s.ClipboardType; })},
        {full, "HomeBackground", d.Background,
         TIntField([](TExitSettings &s) -> int & { return s.Scheme.Background; }), true},
        {full, "HomeText", d.TextFont.Color,
         TIntField([](TExitSettings &s) -> int & { return s.Scheme.TextFont.Color; }), true},
        {full, "Links", d.EmailColor,
         TIntField([](TExitSettings &s) -> int & { return s.Scheme.EmailColor; }), true},
        {full, "Urls", d.UrlColor,
         TIntField([](TExitSettings &s) -> int & { return s.Scheme.UrlColor; }), true},
        {full, "HomeFont", d.TextFont.Name,
         TStringField([](TExitSettings &s) -> QString & { return s.Scheme.TextFont.Name; }), true},
        {full, "HomeSize", d.TextFont.Size,
         TIntField([](TExitSettings &s) -> int & { return s.Scheme.TextFont.Size; }), true},
        {full, "SpokenWord", d.SpokenWordColor,
         TIntField([](TExitSettings &s) -> int & { return s.Scheme.SpokenWordColor; }), true},
        {full, "StayOnTop", false,
         TBoolField([](TExitSettings &s) -> bool & { return s.StayOnTop; })},
        {"Display", "TrayIcon", false,
         TBoolField([](TExitSettings &s) -> bool & { return s.TrayIcon; })},
        {startup, "HomeKind", int(hkFile),
         TIntField([](TExitSettings &s) -> int & { return s.HomeKind; })},
        {startup, "HomeFile", QString(),
         TStringField([](TExitSettings &s) -> QString & { return s.HomeFile; })},
        {startup, "HomeInternet", QString(),
         TStringField([](TExitSettings &s) -> QString & { return s.HomeInternet; })},
        {startup, "State", int(stCentered),
         TIntField([](TExitSettings &s) -> int & { return s.State; })},
        {startup, "FaceCount", 0, TIntField([](TExitSettings &s) -> int & { return s.FaceCount; })},
        {startup, "ReadOnStartup", false,
         TBoolField([](TExitSettings &s) -> bool & { return s.ReadOnStartup; })},
        {"Files", "PromptSave", false,
         TBoolField([](TExitSettings &s) -> bool & { return s.PromptSave; })},
        {full, "Height", 500, TIntField([](TExitSettings &s) -> int & { return s.Height; })},
        {full, "Width", 600, TIntField([](TExitSettings &s) -> int & { return s.Width; })},
        // A missing place centres the window; the start-up code supplies that default itself.
        {full, "Left", 0, TIntField([](TExitSettings &s) -> int & { return s.Left; })},
        {full, "Top", 0, TIntField([](TExitSettings &s) -> int & { return s.Top; })},
        {full, "LargeButtons", false,
         TBoolField([](TExitSettings &s) -> bool & { return s.LargeButtons; })},
        {"Window", "AllowLarge", false,
         TBoolField([](TExitSettings &s) -> bool & { return s.AllowLargeWindow; }), false, true},
    };
}

// Reads one entry's key into its field, or the entry's default when the key is missing.
void ReadEntry(const TMemIniFile &ini, const QString &section, const TSettingEntry &e,
               TExitSettings &s) {
    // The std::get calls below require the default's type to match the field's kind. For example,
    // int(hkFile) is cast so that HomeKind's default is an int, and a mismatch would throw
    // std::bad_variant_access.
    const QString key = QLatin1String(e.Key);
    if (const auto *f = std::get_if<TIntField>(&e.Field))
        (*f)(s) = ini.ReadInteger(section, key, std::get<int>(e.Default));
    else if (const auto *b = std::get_if<TBoolField>(&e.Field))
        (*b)(s) = ini.ReadBool(section, key, std::get<bool>(e.Default));
    else if (const auto *t = std::get_if<TStringField>(&e.Field))
        (*t)(s) = ini.ReadString(section, key, std::get<QString>(e.Default));
}

// Whether the entry's field holds the entry's default.
bool HoldsDefault(const TSettingEntry &e, TExitSettings &values) {
    // Takes a non-const TExitSettings because the accessors hand out non-const references.
    if (const auto *f = std::get_if<TIntField>(&e.Field))
        return (*f)(values) == std::get<int>(e.Default);
    if (const auto *b = std::get_if<TBoolField>(&e.Field))
        return (*b)(values) == std::get<bool>(e.Default);
    if (const auto *t = std::get_if<TStringField>(&e.Field))
        return (*t)(values) == std::get<QString>(e.Default);
    // A fixed-value entry never counts as holding its default, so OnlyOnceSet never skips it.
    return false;
}

// Writes one entry's field, or its fixed value; a key written only once set is left out while
// it holds its default and the file lacks it.
void WriteEntry(TMemIniFile &ini, const QString &section, const TSettingEntry &e,
                const TExitSettings &s) {
    // The accessors need a non-const object, so the const settings are copied first.
    TExitSettings values = s; // the fields are reached through references to a copy
    const QString key = QLatin1String(e.Key);
    // With AllowLarge false and absent from the file, nothing is written. Once the file has the
    // key, the key is written even when false, so a later change back to the default still
    // overwrites it.
    if (e.OnlyOnceSet && HoldsDefault(e, values) && !ini.ValueExists(section, key))
        return;
    if (const auto *f = std::get_if<TIntField>(&e.Field))
        ini.WriteInteger(section, key, (*f)(values));
    else if (const auto *b = std::get_if<TBoolField>(&e.Field))
        ini.WriteBool(section, key, (*b)(values));
    else if (const auto *t = std::get_if<TStringField>(&e.Field))
        ini.WriteString(section, key, (*t)(values));
    else
        ini.WriteString(section, key, std::get<QString>(e.Default));
}

} // namespace

// The table is built on the first call and then shared; static local initialisation is
// thread-safe.
const std::vector<TSettingEntry> &SettingsTable() {
    static const std::vector<TSettingEntry> table = MakeTable();
    return table;
}

// Linear search by strcmp on both names. An unknown section and key pair throws std::out_of_range
// instead of returning a fallback.
const TSettingEntry &SettingEntry(const char *section, const char *key) {
    for (const TSettingEntry &e : SettingsTable()) {
        if (std::strcmp(e.Section, section) == 0 && std::strcmp(e.Key, key) == 0)
            return e;
    }
    throw std::out_of_range(std::string("no setting ") + section + "/" + key);
}

// Reading goes through ReadEntry, which takes the table default wherever a key is missing, so
// defaults follow the same path as a file without those keys.
TExitSettings DefaultSettings() {
    return ReadSettings(TMemIniFile(QString(), QString()));
}

TExitSettings ReadSettings(const TMemIniFile &ini) {
    TExitSettings s;
    // Every entry is read from its own section, scheme entries included.
    for (const TSettingEntry &e : SettingsTable())
        ReadEntry(ini, QLatin1String(e.Section), e, s);
    return s;
}

void WriteExitSettings(TMemIniFile &ini, const TExitSettings &s) {
    // Every entry is passed to WriteEntry, so the fixed program values are written along with the
    // settings.
    for (const TSettingEntry &e : SettingsTable())
        WriteEntry(ini, QLatin1String(e.Section), e, s);
    qCDebug(lcSettings) << "settings set for writing";
}

// Only scheme entries are read, from the given section instead of their own. ReadEntry assigns the
// default when a key is missing, so a value passed in through scheme does not survive a missing
// key.
void ReadDisplayScheme(const TMemIniFile &ini, const QString &section, TDisplayScheme &scheme) {
    TExitSettings s;
    s.Scheme = scheme;
    for (const TSettingEntry &e : SettingsTable()) {
        if (e.InScheme)
            ReadEntry(ini, section, e, s);
    }
    scheme = s.Scheme;
}

// Writes the scheme entries under the given section. In the table none of them is OnlyOnceSet, so
// each one is written.
void WriteDisplayScheme(TMemIniFile &ini, const QString &section, const TDisplayScheme &scheme) {
    TExitSettings s;
    s.Scheme = scheme;
    for (const TSettingEntry &e : SettingsTable()) {
        if (e.InScheme)
            WriteEntry(ini, section, e, s);
    }
}

// Picks the document to open at start-up from the home kind. Any kind other than the two handled
// gives an empty path.
QString HomeDocumentPath(int homeKind, const QString &homeTextDir, const QString &homeFile) {
    switch (homeKind) {
    case hkHomeText:
        // Plain concatenation, so homeTextDir must already end with a separator.
        return homeTextDir + QLatin1String(kHomeTextFileName);
    case hkFile:
        return homeFile;
    default:
        return QString();
    }
}

} // namespace lectavo
