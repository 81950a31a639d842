// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/IniFile.h"

#include "components/core/Errors.h"
#include "components/core/Logging.h"
#include "components/core/MemIniFile.h"
#include "components/core/TextCodec.h"

#include <QFileInfo>

namespace lectavo {

namespace {

// Section names and keys are compared after trimming and case folding, so "[ Fonts ]" and
// "[fonts]" find the same section.
QString Fold(const QString &s) {
    return s.trimmed().toCaseFolded();
}

bool IsBlank(const QString &line) {
    return line.trimmed().isEmpty();
}

// The section name of a header line, or a null string when the line is no header.
QString HeaderName(const QString &line) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return QString();
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return QString();
    // Text after the closing bracket is ignored. An empty name is turned into a non-null empty
    // string so that "[]" still counts as a header and is not taken for "no header".
    QString name = t.mid(1, close - 1).trimmed();
    if (name.isNull())
        name = QStringLiteral("");
    return name;
}

bool HasLineBreak(const QString &s) {
    return s.contains(u'\r') || s.contains(u'\n');
}

} // namespace

// A missing file counts as empty, with no error. A file that exists but cannot be read leaves
// m_readError set, and UpdateFile() then refuses to overwrite it.
TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName) {
    QString content;
    if (QFileInfo::exists(fileName)) {
        QString error;
        if (!ReadTextFile(fileName, content, &error)) {
            m_readError = error.isEmpty() ? QStringLiteral("unreadable") : error;
            qCWarning(lcCatalogue) << "cannot read" << fileName << m_readError;
            content.clear();
        }
    }
    Parse(content);
}

TIniFile::TIniFile(const QString &fileName, const QString &content) : m_fileName(fileName) {
    Parse(content);
}

// Only EError is caught, so an unwritable file is logged and does not escape the destructor.
TIniFile::~TIniFile() {
    try {
        UpdateFile();
    } catch (const EError &e) {
        qCWarning(lcCatalogue) << "ini file not written:" << e.message();
    }
}

void TIniFile::Parse(const QString &content) {
    // One "\r\n" anywhere makes every written line end in "\r\n". Lines are split at "\r\n", "\r"
    // and "\n".
    if (content.contains(QStringLiteral("\r\n")))
        m_newline = QStringLiteral("\r\n");
    QString cur;
    const qsizetype n = content.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = content[i];
        if (c == u'\r' || c == u'\n') {
            m_lines << cur;
            cur.clear();
            if (c == u'\r' && i + 1 < n && content[i + 1] == u'\n')
                ++i;
        } else {
            cur.append(c);
        }
    }
    // A trailing line break adds no empty line, so "a\nb\n" gives two lines. A partial last line
    // is still kept.
    if (!cur.isEmpty())
        m_lines << cur;

    for (int i = 0; i < m_lines.size(); ++i) {
        const QString name = HeaderName(m_lines[i]);
        if (name.isNull())
            continue;
        // Each header ends the section before it. The last section runs to the end of the lines.
        if (!m_sections.empty())
            m_sections.back().endLine = i;
        m_sections.emplace_back(name, i, static_cast<int>(m_lines.size()));
        const QString key = Fold(name);
        // With duplicate headers, lookups use the first section, while ReadSections() still lists
        // them all.
        if (!m_sectionIndex.contains(key))
            m_sectionIndex.insert(key, static_cast<int>(m_sections.size()) - 1);
    }
}

// The split is at the first '=', so "a = b=c" gives the key "a" and the value "b=c". A key
// starting with ';' is a comment, not an entry.
bool TIniFile::SplitEntry(const QString &line, QString &key, QString &value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    if (key.isEmpty() || key.startsWith(u';'))
        return false;
    value = line.mid(eq + 1).trimmed();
    return true;
}

// The pointer refers to an element of m_sections and stays valid only until a new section is
// appended.
const TIniFile::Section *TIniFile::FindSection(const QString &name) const {
    const auto it = m_sectionIndex.constFind(Fold(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[static_cast<size_t>(*it)];
}

// The key index is built lazily and rebuilt after InsertLine() clears indexed. When a key repeats,
// the first line wins.
void TIniFile::IndexSection(const Section &s) const {
    if (s.indexed)
        return;
    s.keys.clear();
    QString key, value;
    for (int i = s.headerLine + 1; i < s.endLine; ++i) {
        if (!SplitEntry(m_lines[i], key, value))
            continue;
        const QString folded = key.toCaseFolded();
        if (!s.keys.contains(folded))
            s.keys.insert(folded, i);
    }
    s.indexed = true;
}

int TIniFile::FindKeyLine(const Section &s, const QString &key) const {
    IndexSection(s);
    return s.keys.value(Fold(key), -1);
}

QStringList TIniFile::ReadSections() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_sections.size()));
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

// Unlike the lookups, this lists keys in file order, duplicates included.
QStringList TIniFile::ReadSection(const QString &section) const {
    QStringList out;
    const Section *s = FindSection(section);
    if (!s)
        return out;
    QString key, value;
    for (int i = s->headerLine + 1; i < s->endLine; ++i)
        if (SplitEntry(m_lines[i], key, value))
            out << key;
    return out;
}

bool TIniFile::SectionExists(const QString &section) const {
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
    const Section *s = FindSection(section);
    return s && FindKeyLine(*s, key) >= 0;
}

// The default is returned only when the section or key is missing. A present but empty value gives
// an empty string.
QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
    const Section *s = FindSection(section);
    if (!s)
        return def;
    const int line = FindKeyLine(*s, key);
    if (line < 0)
        return def;
    QString k, value;
    SplitEntry(m_lines[line], k, value);
    return value;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const {
    const QString text = ReadString(section, key, QString());
    int v = 0;
    // Empty or unparsable text gives def.
    if (text.isEmpty() || !TMemIniFile::ParseInteger(text, v))
        return def;
    return v;
}

// A section whose header is at or after the new line moves down whole. A section that reaches the
// new line (endLine >= at) grows by one. Example: A spans 0..3 and B spans 3..5; inserting at 3
// gives A 0..4 and B 4..6.
void TIniFile::InsertLine(int at, const QString &text) {
    m_lines.insert(at, text);
    for (Section &s : m_sections) {
        if (s.headerLine >= at) {
            ++s.headerLine;
            ++s.endLine;
            s.indexed = false;
        } else if (s.endLine >= at) {
            ++s.endLine;
            s.indexed = false;
        }
    }
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    if (sec.contains(u']') || HasLineBreak(sec))
        throw EError(QStringLiteral("Invalid section name \"%1\"").arg(section));
    if (k.isEmpty() || k.contains(u'=') || k.startsWith(u';') || k.startsWith(u'[') ||
        HasLineBreak(k))
        throw EError(QStringLiteral("Invalid key name \"%1\"").arg(key));
    QString v = value;
    // Line breaks become spaces so that the value stays on its one line.
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString entry = k + u'=' + v;

    if (const Section *s = FindSection(sec)) {
        const int line = FindKeyLine(*s, k);
        if (line >= 0) {
            QString oldKey, oldValue;
            SplitEntry(m_lines[line], oldKey, oldValue);
            // The old key keeps its spelling and case. The file is marked dirty only when the line
            // really changes.
            const QString fresh = oldKey + u'=' + v;
            if (m_lines[line] != fresh) {
                m_lines[line] = fresh;
                m_dirty = true;
            }
            return;
        }
        // The new entry goes after the last non-blank line of the section, so the blank lines that
        // separate it from the next header stay below the entry.
        int at = s->endLine;
        while (at > s->headerLine + 1 && IsBlank(m_lines[at - 1]))
            --at;
        InsertLine(at, entry);
        m_dirty = true;
        return;
    }

    // A new section is appended at the end, after one blank separator line unless the file already
    // ends in a blank line.
    if (!m_lines.isEmpty() && !IsBlank(m_lines.back()))
        m_lines << QString();
    const int header = static_cast<int>(m_lines.size());
    m_lines << u'[' + sec + u']' << entry;
    m_sections.emplace_back(sec, header, static_cast<int>(m_lines.size()));
    m_sectionIndex.insert(Fold(sec), static_cast<int>(m_sections.size()) - 1);
    m_dirty = true;
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
    WriteString(section, key, QString::number(value));
}

QString TIniFile::ToText() const {
    // Every line, the last one included, ends in the file's line break.
    return m_lines.join(m_newline) + m_newline;
}

void TIniFile::UpdateFile() {
    if (!m_dirty)
        return;
    // This refuses to replace a file whose contents were never read, because writing would lose
    // them.
    if (!m_readError.isEmpty())
        throw EError(QStringLiteral("Cannot write %1: it could not be read (%2)")
                         .arg(m_fileName, m_readError));
    QString error;
    if (!WriteTextFile(m_fileName, ToText(), &error))
        throw EError(QStringLiteral("Cannot write %1: %2").arg(m_fileName, error));
    // The dirty flag is cleared only after a successful write, so a failed write is tried again by
    // the destructor.
    m_dirty = false;
}

} // namespace lectavo
