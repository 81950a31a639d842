// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/MemIniFile.h"

#include "components/core/Errors.h"
#include "components/core/Logging.h"
#include "components/core/TextCodec.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <limits>

namespace lectavo {

namespace {

// Files that existed but could not be read in this run, by absolute name. Whatever the program
// took from them was defaults, so writing them would replace settings it never saw.
QMutex g_unreadableLock;
// Every access holds g_unreadableLock. Names are stored as absolute paths, so a relative name
// given later from the same working directory still matches.
QSet<QString> g_unreadable;

QString RegistryName(const QString &fileName) {
    return QFileInfo(fileName).absoluteFilePath();
}

} // namespace

// A name that does not exist leaves the object empty with no read error, so UpdateFile() may
// create the file. A failed read also leaves it empty, but records the reason both here and in
// g_unreadable, and that blocks every later write of the file in this run.
TMemIniFile::TMemIniFile(const QString &fileName) : m_fileName(fileName) {
    QString content;
    const QFileInfo info(fileName);
    // A name that exists in any form (also a dangling link or something that is no file) must
    // be read before it may be written.
    if (info.exists() || info.isSymLink()) {
        QString error;
        if (ReadTextFile(fileName, content, &error)) {
            Parse(content);
        } else {
            m_readError = error;
            qCWarning(lcSettings) << "cannot read" << fileName << ":" << error;
            const QMutexLocker lock(&g_unreadableLock);
            g_unreadable.insert(RegistryName(fileName));
        }
    }
    // Logged on every path; for a missing or unreadable file the count is 0.
    qCDebug(lcSettings) << "read" << fileName << m_sections.size() << "sections";
}

// Nothing is read from disk, so no read error is recorded. UpdateFile() still refuses if another
// object already found this file unreadable.
TMemIniFile::TMemIniFile(const QString &fileName, const QString &content) : m_fileName(fileName) {
    Parse(content);
}

// Walks the text line by line. CR, LF and CR LF each end a line, so LF CR yields an empty line in
// between, which is skipped. The bound i <= n also visits the piece after the last break, which is
// empty when the text ends in a break. A header must have "[" in its first column and "]" in its
// last.
void TMemIniFile::Parse(const QString &content) {
    Section *current = nullptr;
    qsizetype i = 0;
    const qsizetype n = content.size();
    while (i <= n) {
        qsizetype j = i;
        while (j < n && content[j] != u'\r' && content[j] != u'\n')
            ++j;
        const QString line = content.mid(i, j - i);
        if (j < n && content[j] == u'\r' && j + 1 < n && content[j + 1] == u'\n')
            ++j;
        i = j + 1;

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // size() >= 2 stops a lone "[" from passing both tests; "[]" gives a section with an empty
        // name. A repeated header adds a second Section with the same name, but lookups only ever
        // find the first.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            m_sections.push_back(Section{line.mid(1, line.size() - 2), {}});
            current = &m_sections.back();
            continue;
        }
        // Lines before the first header are dropped, so ToText() does not write them back.
        if (!current)
            continue;
        // A line without "=" is no entry: it is kept for the rewrite but never found as a key.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            current->entries.push_back(Entry{line, QString(), false});
        else
            current->entries.push_back(Entry{line.left(eq), line.mid(eq + 1), true});
    }
}

// Linear scan in file order, so among sections with equal names the first one is found.
const TMemIniFile::Section *TMemIniFile::FindSection(const QString &name) const {
    for (const Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// The cast back from const is allowed because *this is not const in this overload.
TMemIniFile::Section *TMemIniFile::FindSection(const QString &name) {
    return const_cast<Section *>(std::as_const(*this).FindSection(name));
}

// Lines without "=" are skipped, so a bare line whose whole text equals the key is not found as
// that key.
const TMemIniFile::Entry *TMemIniFile::FindEntry(const Section &s, const QString &key) {
    for (const Entry &e : s.entries)
        if (e.hasEquals && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool TMemIniFile::SectionExists(const QString &section) const {
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &key) const {
    const Section *s = FindSection(section);
    return s && FindEntry(*s, key);
}

QStringList TMemIniFile::Sections() const {
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

// Keys come back as written, in file order, with duplicates included.
QStringList TMemIniFile::Keys(const QString &section) const {
    QStringList out;
    if (const Section *s = FindSection(section))
        for (const Entry &e : s->entries)
            if (e.hasEquals)
                out << e.key;
    return out;
}

QString TMemIniFile::ReadString(const QString &section, const QString &key,
                                const QString &def) const {
    const Section *s = FindSection(section);
    if (!s)
        return def;
    const Entry *e = FindEntry(*s, key);
    return e ? e->value : def;
}

// Accepts an optional sign, then an optional "$" or "0x" prefix, then at least one digit. A blank
// anywhere makes it fail. "0x" alone leaves no room for digits, so the prefix test is skipped and
// parsing fails at "x".
bool TMemIniFile::ParseInteger(const QString &text, int &value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (text.size() - i > 2 && text[i] == u'0' &&
               (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    quint64 acc = 0;
    // Stopping as soon as acc passes the limit keeps it far below 2^64. The decimal limit admits
    // 2147483648 so that "-2147483648" parses; a positive decimal above INT_MAX is rejected below.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : 0x80000000ull;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        acc = acc * static_cast<quint64>(base) + static_cast<quint64>(d);
        if (acc > limit)
            return false;
    }
    if (base == 10) {
        if (!negative && acc > static_cast<quint64>(std::numeric_limits<int>::max()))
            return false;
        // The negation is done in 64 bits: "-2147483648" becomes INT_MIN, which fits in int, and
        // "+7" gives 7.
        value = negative ? static_cast<int>(-static_cast<qint64>(acc)) : static_cast<int>(acc);
    } else {
        // Hexadecimal values fill 32 bits, so $FFFFFFFF is -1; a minus sign negates them modulo
        // 2^32 (unsigned, so -$80000000 is INT_MIN without overflowing).
        const auto bits = static_cast<quint32>(acc);
        // Example: "-$10" gives 0 - 16 = 0xFFFFFFF0, which reads as -16.
        value = static_cast<int>(negative ? 0u - bits : bits);
    }
    return true;
}

// A value that is present but not an integer (such as "yes" or " 5") gives def, just as a missing
// key does.
int TMemIniFile::ReadInteger(const QString &section, const QString &key, int def) const {
    const Section *s = FindSection(section);
    if (!s)
        return def;
    const Entry *e = FindEntry(*s, key);
    int v;
    if (!e || !ParseInteger(e->value, v))
        return def;
    return v;
}

// Only integers count: "true" or "yes" give def, while "2" and "-1" give true.
bool TMemIniFile::ReadBool(const QString &section, const QString &key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &text) {
    // A line break would end the entry early and start lines of its own (a file name may hold
    // one): it is kept as a blank.
    QString value = text;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    // A missing section is appended after all the others. A missing key is appended after the
    // section's last line, even after bare lines without "=". Only the first matching key is
    // changed; later duplicates keep their old values and are written back too.
    Section *s = FindSection(section);
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    for (Entry &e : s->entries) {
        if (e.hasEquals && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    }
    s->entries.push_back(Entry{key, value, true});
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value) {
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Breaks are always written as LF, whatever the file used. A bare line is stored whole in key, so
// writing the key alone restores it.
QString TMemIniFile::ToText() const {
    QString out;
    for (const Section &s : m_sections) {
        out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries) {
            out += e.key;
            if (e.hasEquals)
                out += QLatin1Char('=') + e.value;
            out += u'\n';
        }
        out += u'\n';
    }
    return out;
}

// Reports failures recorded by any object in this run, including objects that no longer exist.
bool TMemIniFile::WasUnreadable(const QString &fileName) {
    const QMutexLocker lock(&g_unreadableLock);
    return g_unreadable.contains(RegistryName(fileName));
}

void TMemIniFile::UpdateFile() const {
    // Both this object's error and the run-wide registry are checked, so an object made later from
    // the same name, or built from text, cannot write over a file that failed to read.
    if (!m_readError.isEmpty() || WasUnreadable(m_fileName)) {
        const QString why = m_readError.isEmpty()
                                ? QStringLiteral("It could not be read earlier in this session.")
                                : m_readError;
        throw EError(QStringLiteral("The settings file \"%1\" could not be read, so it was not "
                                    "written and the settings in it are kept; changes made in "
                                    "this session are not saved. %2")
                         .arg(m_fileName, why));
    }
    QString error;
    // The whole text is written even when nothing changed; WriteTextFile's error text becomes the
    // exception message.
    if (!WriteTextFile(m_fileName, ToText(), &error))
        throw EError(error);
    qCDebug(lcSettings) << "wrote" << m_fileName;
}

} // namespace lectavo
