// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/formats/DocumentFormats.h"

#include "components/core/SafeRead.h"
#include "components/core/TextCodec.h"
#include "documents/formats/FormatReaders.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace lectavo {

namespace formats {

// Every reader stops through this throw; ReadDocumentBytes catches it and turns the message into
// Error.
void Fail(const QString &message) {
    throw TFormatError{message};
}

namespace {

constexpr char16_t kSoftHyphen = 0x00AD;

// The white space that markup collapses: ASCII blanks and line ends only. A no-break space or a
// line separator written in the document is a character of the text and stays.
bool IsCollapsible(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

QString SizeInMb(qint64 units) {
    // A UTF-16 unit is two bytes of text.
    return QString::number((units * 2 + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

QString TooLargeMessage(qint64 maxChars) {
    return QStringLiteral("The document's text is larger than %1 MB, more than the program reads "
                          "from one document.")
        .arg(SizeInMb(maxChars));
}

void TTextBuilder::Reserve(qsizetype more) {
    // Counts the text, the paragraph and the line not yet flushed, so the cap covers text still
    // pending in the builder.
    const qint64 total = static_cast<qint64>(m_text.size()) + m_paragraph.size() + m_line.size() +
                         static_cast<qint64>(more);
    if (total > m_maxChars)
        Fail(TooLargeMessage(m_maxChars));
}

void TTextBuilder::Append(QStringView text) {
    // The reservation is checked before collapsing, so it can overestimate but never underestimate
    // what is added.
    Reserve(text.size());
    for (const QChar c : text) {
        if (IsCollapsible(c)) {
            m_pendingBlank = true;
            continue;
        }
        if (c.unicode() == kSoftHyphen)
            continue;
        // A run of collapsible blanks becomes one space, and only between characters on the same
        // line; blanks at a line's start add nothing. Example: "  a \n b" becomes "a b".
        if (m_pendingBlank && !m_line.isEmpty() && m_line.back() != u' ')
            m_line.append(u' ');
        m_pendingBlank = false;
        m_line.append(c);
    }
}

void TTextBuilder::AppendLiteral(QStringView text) {
    // The extra unit covers the space that may be added just below.
    Reserve(text.size() + 1);
    if (m_pendingBlank && !m_line.isEmpty() && m_line.back() != u' ')
        m_line.append(u' ');
    m_pendingBlank = false;
    for (const QChar c : text) {
        if (c.unicode() == kSoftHyphen)
            continue;
        // Inside literal text each CR or LF ends the line. An empty line adds nothing to the
        // paragraph, so "a\r\nb" gives "a\nb" and blank lines vanish; spaces and tabs stay.
        if (c == u'\n' || c == u'\r') {
            LineBreak();
            continue;
        }
        m_line.append(c);
    }
}

void TTextBuilder::FlushLine() {
    // Trailing spaces are trimmed, so a line holding only spaces adds nothing.
    while (!m_line.isEmpty() && m_line.back() == u' ')
        m_line.chop(1);
    if (!m_line.isEmpty()) {
        if (!m_paragraph.isEmpty())
            m_paragraph.append(u'\n');
        m_paragraph.append(m_line);
    }
    m_line.clear();
    m_pendingBlank = false;
}

void TTextBuilder::LineBreak() {
    FlushLine();
}

void TTextBuilder::EndParagraph() {
    FlushLine();
    // An empty paragraph adds nothing, so repeated EndParagraph calls never stack empty lines.
    if (m_paragraph.isEmpty())
        return;
    // Covers the "\n\n" separator before the paragraph.
    Reserve(2);
    if (!m_text.isEmpty())
        m_text.append(QLatin1String("\n\n"));
    m_text.append(m_paragraph);
    m_paragraph.clear();
}

QString TTextBuilder::CurrentParagraph() const {
    // The paragraph under way, including its unflushed line, used as a heading's title before the
    // heading's EndParagraph.
    return m_paragraph.isEmpty() ? m_line : m_paragraph + u'\n' + m_line;
}

qsizetype TTextBuilder::ParagraphPosition() const {
    // Where the paragraph under way, or the next one, begins once it joins the text: after the
    // separator. Example: text "abc" gives 5. This is exact because paragraphs enter m_text only
    // whole.
    return m_text.isEmpty() ? 0 : m_text.size() + 2;
}

void TTextBuilder::AddChapter(const QString &title) {
    EndParagraph();
    AddChapterAt(title, ParagraphPosition());
}

void TTextBuilder::AddChapterAt(const QString &title, qsizetype position) {
    // The title is simplified first, and an empty result adds no chapter.
    const QString simple = Simplified(title);
    if (!simple.isEmpty())
        m_chapters.append({simple, position});
}

QString TTextBuilder::TakeText() {
    EndParagraph();
    return std::move(m_text);
}

QList<TDocumentChapter> TTextBuilder::TakeChapters() {
    // Called after TakeText: a chapter announced after the last paragraph points at the end.
    std::stable_sort(m_chapters.begin(), m_chapters.end(),
                     [](const TDocumentChapter &a, const TDocumentChapter &b) {
                         return a.Position < b.Position;
                     });
    // The stable sort keeps announcement order among chapters at one position. Here exact repeats
    // of title and position are dropped, keeping the first; the check is a linear scan per
    // chapter.
    QList<TDocumentChapter> out;
    for (TDocumentChapter c : std::as_const(m_chapters)) {
        bool same = false;
        for (const TDocumentChapter &o : std::as_const(out))
            same = same || (o.Position == c.Position && o.Title == c.Title);
        if (!same)
            out.append(std::move(c));
    }
    m_chapters.clear();
    return out;
}

QString Simplified(const QString &text) {
    QString out;
    bool blank = false;
    for (const QChar c : text) {
        if (IsCollapsible(c) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            blank = !out.isEmpty();
            continue;
        }
        if (c.unicode() == kSoftHyphen)
            continue;
        if (blank)
            out.append(u' ');
        blank = false;
        out.append(c);
    }
    return out;
}

QString ResolveArchivePath(const QString &base, const QString &href, QString *fragment) {
    QString path = href.trimmed();
    const qsizetype hash = path.indexOf(u'#');
    if (fragment)
        *fragment = hash >= 0 ? QUrl::fromPercentEncoding(path.mid(hash + 1).toUtf8()) : QString();
    if (hash >= 0)
        path.truncate(hash);
    // Decoding happens before the checks below, so an encoded slash or ".." is checked like a
    // plain one.
    path = QUrl::fromPercentEncoding(path.toUtf8());
    path.replace(u'\\', u'/');
    const QString refused =
        QStringLiteral("The document refers to a file outside itself (\"%1\"), which is refused.");
    // A scheme ("http:", "file:") or an absolute path leads outside the archive.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // A drive letter such as "C:" also matches the scheme pattern.
    if (path.startsWith(u'/') || scheme.match(path).hasMatch())
        Fail(refused.arg(href.left(200)));
    QStringList parts;
    // A bare fragment such as "#note" refers to the base document itself.
    if (path.isEmpty())
        return base;
    const qsizetype slash = base.lastIndexOf(u'/');
    if (slash >= 0)
        parts = base.left(slash).split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // A ".." that would climb above the archive's root is refused.
            if (parts.isEmpty())
                Fail(refused.arg(href.left(200)));
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts.join(u'/');
}

TGuardedXml::TGuardedXml(const QByteArray &bytes, const QString &what)
    : m_reader(bytes), m_what(what) {
    // No entity is expanded past a few characters; documents that declare any are refused below.
    m_reader.setEntityExpansionLimit(64);
    // With namespaces processed, name() is the local name, and namespaceUri() can be checked, as
    // IsNote does.
    m_reader.setNamespaceProcessing(true);
}

QXmlStreamReader::TokenType TGuardedXml::Next() {
    const QXmlStreamReader::TokenType token = m_reader.readNext();
    switch (token) {
    case QXmlStreamReader::DTD:
        if (!m_reader.entityDeclarations().isEmpty())
            Fail(QStringLiteral("The %1 declares its own XML entities, which the program refuses "
                                "to expand.")
                     .arg(m_what));
        break;
    case QXmlStreamReader::StartElement:
        // The depth counts open elements; the element that would make 257 levels fails.
        if (++m_depth > kMaxDocumentNesting)
            Fail(QStringLiteral("The %1 is nested more than %2 levels deep, which the program "
                                "refuses.")
                     .arg(m_what)
                     .arg(kMaxDocumentNesting));
        break;
    case QXmlStreamReader::EndElement:
        --m_depth;
        break;
    case QXmlStreamReader::Invalid:
        // Set before failing, so WellFormed can tell a malformed file from a cap that was hit.
        m_malformed = true;
        if (m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            Fail(QStringLiteral("The %1 ends too early; the file may be truncated.").arg(m_what));
        Fail(QStringLiteral("The %1 is damaged: %2 (line %3).")
                 .arg(m_what, m_reader.errorString())
                 .arg(m_reader.lineNumber()));
    default:
        break;
    }
    return token;
}

void TGuardedXml::SkipElement() {
    // Call right after Next returned the element's StartElement, while m_depth still counts it.
    // Reading stops at its EndElement. Example: on a <div> at depth 3, it reads until </div>
    // brings the depth to 2.
    const int depth = m_depth;
    while (!m_reader.atEnd() && m_depth >= depth)
        Next();
}

QString TGuardedXml::ElementText() {
    QString text;
    // The same depth rule as SkipElement. All descendants' character data is collected, and entity
    // references go through HtmlEntity.
    const int depth = m_depth;
    while (!m_reader.atEnd()) {
        const auto token = Next();
        if (token == QXmlStreamReader::Characters)
            text += m_reader.text();
        else if (token == QXmlStreamReader::EntityReference)
            text += HtmlEntity(m_reader.name());
        else if (token == QXmlStreamReader::EndElement && m_depth < depth)
            break;
    }
    return text;
}

QString AttributeValue(const QXmlStreamReader &reader, QStringView localName) {
    // The local name alone is compared, in any namespace, and the first match wins. A missing
    // attribute and an empty one both give an empty string.
    for (const QXmlStreamAttribute &a : reader.attributes())
        if (a.name() == localName)
            return a.value().toString();
    return {};
}

QString HtmlEntity(QStringView name) {
    static const QHash<QString, char16_t> entities = {
        {QStringLiteral("nbsp"), 0x00A0},   {QStringLiteral("shy"), 0x00AD},
        {QStringLiteral("mdash"), 0x2014},  {QStringLiteral("ndash"), 0x2013},
        {QStringLiteral("hellip"), 0x2026}, {QStringLiteral("lsquo"), 0x2018},
        {QStringLiteral("rsquo"), 0x2019},  {QStringLiteral("ldquo"), 0x201C},
        {QStringLiteral("rdquo"), 0x201D},  {QStringLiteral("laquo"), 0x00AB},
        {QStringLiteral("raquo"), 0x00BB},  {QStringLiteral("copy"), 0x00A9},
        {QStringLiteral("eacute"), 0x00E9}, {QStringLiteral("egrave"), 0x00E8},
        {QStringLiteral("agrave"), 0x00E0}, {QStringLiteral("ccedil"), 0x00E7},
        {QStringLiteral("uuml"), 0x00FC},   {QStringLiteral("ouml"), 0x00F6},
        {QStringLiteral("auml"), 0x00E4},   {QStringLiteral("szlig"), 0x00DF},
        {QStringLiteral("thinsp"), 0x2009}, {QStringLiteral("zwnj"), 0x200C},
        {QStringLiteral("zwj"), 0x200D},    {QStringLiteral("bull"), 0x2022},
        {QStringLiteral("middot"), 0x00B7}, {QStringLiteral("deg"), 0x00B0},
    };
    const auto it = entities.constFind(name.toString());
    // An entity outside this table gives an empty string.
    return it == entities.constEnd() ? QString() : QString(QChar(*it));
}

} // namespace formats

using namespace formats;

TReadDocumentResult ReadDocumentBytes(const QByteArray &bytes, TDocumentFormat format,
                                      const TReadDocumentOptions &options) {
    TReadDocumentResult result;
    result.Format = format;
    try {
        switch (format) {
        case TDocumentFormat::PlainText: {
            result.Text = DecodeText(bytes);
            // Plain text is checked against the cap only after decoding.
            if (result.Text.size() > options.MaxTextChars)
                Fail(TooLargeMessage(options.MaxTextChars));
            break;
        }
        case TDocumentFormat::Pdf:
            ReadPdf(bytes, options, result);
            break;
        case TDocumentFormat::Epub:
            ReadEpub(bytes, options, result);
            break;
        case TDocumentFormat::Docx:
            ReadDocx(bytes, options, result);
            break;
        case TDocumentFormat::Odt:
            ReadOdt(bytes, options, result);
            break;
        case TDocumentFormat::Html:
            ReadHtml(bytes, options, result);
            break;
        case TDocumentFormat::Markdown:
            ReadMarkdown(bytes, options, result);
            break;
        case TDocumentFormat::Fb2:
            ReadFb2(bytes, options, result);
            break;
        }
        // Ok is set only when the reader returned without throwing.
        result.Ok = true;
    } catch (const TFormatError &e) {
        result.Ok = false;
        // A failed read carries no partial text or chapters.
        result.Text.clear();
        result.Chapters.clear();
        result.Error = e.Message;
    } catch (const std::bad_alloc &) {
        result.Ok = false;
        result.Text.clear();
        result.Chapters.clear();
        result.Error = QStringLiteral("There is not enough memory to read the document.");
    }
    // Runs for both success and failure, so the metadata never carries raw markup white space.
    result.Info.Title = Simplified(result.Info.Title);
    result.Info.Author = Simplified(result.Info.Author);
    result.Info.Language = Simplified(result.Info.Language);
    return result;
}

TReadDocumentResult ReadDocument(const QString &path, const TReadDocumentOptions &options) {
    QByteArray bytes;
    QString error;
    // On a failed file read, the format comes from the extension alone, and Error is
    // ReadFileBytes's message.
    if (!ReadFileBytes(path, kMaxDocumentFileBytes, bytes, &error)) {
        TReadDocumentResult result;
        result.Format = FormatByExtension(path);
        result.Error = error;
        return result;
    }
    // Detection looks at no more than the first 64 KiB.
    const TDocumentFormat format = DetectDocumentFormat(path, bytes.left(64 * 1024));
    // A text file's characters take at most four bytes each: a file larger than that is refused
    // before it is decoded.
    if (format == TDocumentFormat::PlainText && bytes.size() / 4 > options.MaxTextChars) {
        TReadDocumentResult result;
        result.Error = QStringLiteral("Cannot open %1: %2")
                           .arg(QFileInfo(path).fileName(), TooLargeMessage(options.MaxTextChars));
        return result;
    }
    TReadDocumentResult result = ReadDocumentBytes(bytes, format, options);
    // The file and format name are added to the message, except for a password prompt or a
    // cancelled reading.
    if (!result.Ok && !result.NeedsPassword && !options.Cancelled())
        result.Error =
            QStringLiteral("Cannot open %1 as %2: %3")
                .arg(QFileInfo(path).fileName(), DocumentFormatName(result.Format), result.Error);
    return result;
}

} // namespace lectavo
