// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace lectavo {

// An ini file read and written key by key, the way the classic profile-string functions do it,
// but without reading the file again for every key: the file is parsed once, when the object is
// created, and every later read is answered from that parse through an index.
//
// Reading:
//  - "[name]" (leading blanks allowed) starts a section; its name is the text up to "]",
//    trimmed. Lines before the first section and lines starting with ";" are not entries.
//  - An entry is "key=value", split at the first "="; key and value are trimmed of blanks.
//  - Section names and keys match without regard to letter case; when a section or a key occurs
//    more than once, the first occurrence wins.
//  - Integers are decimal (hexadecimal with "$" or "0x"); anything else reads as the default.
//
// Writing keeps the file as it is apart from the one line concerned: an existing key gets its
// value replaced in its own line (the other lines and the comments stay); a new key goes after
// the last non-blank line of its section; a missing section is added at the end of the file,
// which is created when it does not exist. A file that exists but cannot be read is never
// written over.
// Writes change the object only; UpdateFile() (also called by the destructor) puts them on disk
// in one atomic write (temporary file, then rename), and only when something was written.
class TIniFile {
public:
    explicit TIniFile(const QString &fileName);
    // Builds the object from text instead of reading the file; the file name is still the one
    // UpdateFile() writes.
    TIniFile(const QString &fileName, const QString &content);
    // Writes pending changes; a failure is logged, since a destructor cannot report it. Call
    // UpdateFile() first where the caller must know.
    ~TIniFile();

    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    // Section names in file order, every occurrence (as the platform lists them).
    QStringList ReadSections() const;
    // The keys of a section in file order.
    QStringList ReadSection(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;

    // Line breaks in a value would split the entry, so they are written as blanks. Section names
    // holding "]" or line breaks, and keys holding "=" or line breaks, cannot be stored and throw
    // EError.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);

    bool Dirty() const { return m_dirty; }
    // The text UpdateFile() writes.
    QString ToText() const;
    // Writes the file atomically if anything was written since the last update. Throws EError
    // with the reason when it cannot be written; the file on disk is then unchanged.
    void UpdateFile();

private:
    struct Section {
        Section(const QString &n, int header, int end)
            : name(n), headerLine(header), endLine(end) {}
        QString name;
        int headerLine; // index into m_lines
        int endLine;    // one past the last line that belongs to the section
        mutable bool indexed = false;
        mutable QHash<QString, int> keys; // case-folded key -> line of its first occurrence
    };

    void Parse(const QString &content);
    const Section *FindSection(const QString &name) const;
    void IndexSection(const Section &s) const;
    int FindKeyLine(const Section &s, const QString &key) const;
    static bool SplitEntry(const QString &line, QString &key, QString &value);
    void InsertLine(int at, const QString &text);

    QString m_fileName;
    QStringList m_lines;
    std::vector<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // case-folded name -> first section with that name
    QString m_newline = QStringLiteral("\n");
    QString m_readError; // set when the file exists but could not be read
    bool m_dirty = false;
};

} // namespace lectavo
