// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RecoveryFile.h"

#include "components/core/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace lectavo {

namespace {
// Decode compares a file's first line with this text and gives empty content when they differ, so
// a file in any other format restores nothing.
const QString kMagic = QStringLiteral("Lectavo unsaved text 1");
const QString kUnsavedRole = QStringLiteral("unsaved");
const QString kKeptRole = QStringLiteral("kept");

// Spaces and other reserved bytes become escapes, so a name never holds a space and the header
// line always splits into three parts. For example, "a b-c.txt" is written as "a%20b%2Dc.txt".
QString EncodeName(const QString &name) {
    // "-" stands for no name, so a name's own "-" is encoded too.
    return QString::fromLatin1(name.toUtf8().toPercentEncoding(QByteArray(), "-"));
}
// Reverses EncodeName by turning the escapes back into bytes and reading those bytes as UTF-8.
QString DecodeName(QStringView encoded) {
    // A name may itself begin with a byte-order mark, which stays part of it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArray::fromPercentEncoding(encoded.toLatin1()));
}
} // namespace

// Builds the header and the body side by side: Unsaved first, then Kept. An absent text adds
// neither a line nor any body text.
QString TRecoveryFile::Encode(const TRecoveryContent &content) {
    QString header = kMagic + u'\n';
    QString body;
    const auto add = [&](const QString &role, const std::optional<TRecoveredText> &t) {
        if (!t)
            return;
        // Built by joining: a percent-encoded name may hold "%3" and the like.
        const QString name =
            t->DocumentFile.isEmpty() ? QStringLiteral("-") : EncodeName(t->DocumentFile);
        // The length is QString::size, in UTF-16 units. For example, an unnamed "hi" gives the
        // line "unsaved - 2".
        header += role + u' ' + name + u' ' + QString::number(t->Text.size()) + u'\n';
        body += t->Text;
    };
    add(kUnsavedRole, content.Unsaved);
    add(kKeptRole, content.Kept);
    // The extra "\n" is the empty line that ends the header; Decode stops reading header lines at
    // it.
    return header + u'\n' + body;
}

TRecoveryContent TRecoveryFile::Decode(const QString &fileText) {
    TRecoveryContent content;
    QStringView rest(fileText);
    const auto takeLine = [&rest](QStringView &line) {
        // A line is only taken when a "\n" follows it, so a final header line without one is
        // dropped.
        const qsizetype nl = rest.indexOf(u'\n');
        if (nl < 0)
            return false;
        line = rest.left(nl);
        rest = rest.mid(nl + 1);
        return true;
    };
    QStringView line;
    if (!takeLine(line) || line != kMagic)
        return content;
    struct Entry {
        bool kept;
        QString name;
        qsizetype length;
    };
    QList<Entry> entries;
    // The loop stops at the empty line, or at the end of the text when no empty line comes.
    while (takeLine(line) && !line.isEmpty()) {
        const QList<QStringView> parts = line.split(u' ');
        if (parts.size() != 3)
            continue; // a line of a later version: skipped
        bool ok = false;
        const qsizetype length = parts[2].toLongLong(&ok);
        // A line with an unknown role, or a length that is not a number or is negative, is skipped
        // like a malformed one.
        if (!ok || length < 0 || (parts[0] != kUnsavedRole && parts[0] != kKeptRole))
            continue;
        entries.append(
            {parts[0] == kKeptRole, parts[1] == u"-" ? QString() : DecodeName(parts[1]), length});
    }
    // The texts are cut from the body in header order. With lengths 2 and 3 and a body of
    // "hiabcde", the first text is "hi" and the last is "abcde".
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        // The last text takes whatever is left, so a copy cut short or grown keeps it all.
        const qsizetype n = i + 1 == entries.size() ? rest.size() : std::min(e.length, rest.size());
        TRecoveredText t{e.name, rest.left(n).toString()};
        rest = rest.mid(n);
        (e.kept ? content.Kept : content.Unsaved) = std::move(t);
    }
    return content;
}

bool TRecoveryFile::Write(const TRecoveryContent &content, QString *error) const {
    if (content.IsEmpty())
        return Remove(error);
    return WriteTextFile(m_path, Encode(content), error);
}

TRecoveryContent TRecoveryFile::Read(QString *error) const {
    // A missing file gives empty content and leaves error untouched.
    if (!Exists())
        return {};
    QString text;
    if (!ReadTextFile(m_path, text, error))
        return {};
    return Decode(text);
}

bool TRecoveryFile::Exists() const {
    return !m_path.isEmpty() && QFileInfo(m_path).exists();
}

bool TRecoveryFile::Remove(QString *error) const {
    // No path, or no file, counts as removed.
    if (m_path.isEmpty() || !QFileInfo(m_path).exists())
        return true;
    QFile f(m_path);
    if (f.remove())
        return true;
    if (error)
        *error = QStringLiteral("Cannot remove file \"%1\". %2").arg(m_path, f.errorString());
    return false;
}

// A single thread runs background writes one at a time, in the order they were started.
TRecoveryWriter::TRecoveryWriter(TDone done) : m_done(std::move(done)) {
    m_pool.setMaxThreadCount(1);
}

// Waits so that no queued job, which captures this, runs after destruction.
TRecoveryWriter::~TRecoveryWriter() {
    m_pool.waitForDone();
}

// Runs on either thread. A queued write with generation 5 that reaches the lock after WriteNow
// wrote generation 6 sees 5 < 6 and returns success without writing.
bool TRecoveryWriter::WriteIfLatest(const TRecoveryContent &content, quint64 generation,
                                    QString *error) {
    std::lock_guard lock(m_mutex);
    if (generation < m_written)
        return true; // a later write is already in place
    m_written = generation;
    return m_file.Write(content, error);
}

void TRecoveryWriter::WriteLater(const TRecoveryContent &content) {
    const quint64 generation = ++m_asked;
    // The content is captured by value, so later edits do not change what this job writes.
    m_pool.start([this, content, generation] {
        QString error;
        const bool ok = WriteIfLatest(content, generation, &error);
        // The callback runs on the pool thread, not on the caller's.
        if (m_done)
            m_done(ok, error);
    });
}

// Writes on the calling thread. Because it takes the next generation, every write queued before it
// is then skipped.
bool TRecoveryWriter::WriteNow(const TRecoveryContent &content, QString *error) {
    return WriteIfLatest(content, ++m_asked, error);
}

void TRecoveryWriter::Wait() {
    m_pool.waitForDone();
}

} // namespace lectavo
