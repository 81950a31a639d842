// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace lectavo {

// An in-memory settings file: the whole file is read when the object is created, read and
// written key by key in memory, and written back as a whole by UpdateFile().
//
// Format rules:
//  - "[name]" starts a section; other lines in a section are entries "key=value", split at the
//    first "="; neither key nor value is trimmed.
//  - Empty lines, lines starting with ";" and lines before the first section are skipped.
//  - Section names and keys match without regard to letter case.
//  - Integers: decimal; "0x"/"0X" with more than two characters and "$" prefixes are hexadecimal;
//    anything else that is not an integer gives the default. Booleans are integers (non-zero is
//    true) written as "1"/"0".
//  - A value is written on one line: CR and LF in it are written (and then read) as blanks.
//  - A line without "=" is no entry: it is never found as a key (the key takes its default) and
//    is written back as it stood.
//  - UpdateFile() writes each section's header, its entries in order and one empty line. Unknown
//    sections and keys survive in place; comments and empty lines do not.
//  - A file that exists but cannot be read (no permission, not a regular file, too large) is
//    never written: not by this object, nor by any other for the same file later in the run,
//    since what the program holds then are defaults, not the settings in the file.
class TMemIniFile {
public:
    explicit TMemIniFile(const QString &fileName);
    // Builds the object from text instead of a file (the file name is still used by UpdateFile).
    TMemIniFile(const QString &fileName, const QString &content);

    const QString &FileName() const { return m_fileName; }
    // Why the file could not be read when this object was created; empty when it was read or
    // did not exist.
    const QString &ReadError() const { return m_readError; }
    // True when some object found the file unreadable earlier in this run.
    static bool WasUnreadable(const QString &fileName);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList Sections() const;
    QStringList Keys(const QString &section) const;

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // The normalised text UpdateFile() writes.
    QString ToText() const;
    // Writes the file atomically. Throws EError with the reason when it cannot be written, or
    // when the file could not be read (then it is left as it is).
    void UpdateFile() const;

    // Parses an integer by the rules above; false when the text is not one.
    static bool ParseInteger(const QString &text, int &value);

private:
    struct Entry {
        QString key;
        QString value;
        bool hasEquals = true;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    void Parse(const QString &content);
    const Section *FindSection(const QString &name) const;
    Section *FindSection(const QString &name);
    static const Entry *FindEntry(const Section &s, const QString &key);

    QString m_fileName;
    QString m_readError;
    std::vector<Section> m_sections;
};

} // namespace lectavo
