// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the format readers share: the text builder that every reader writes its paragraphs into,
// the guarded zip archive, the guarded XML reader and archive paths. Internal to
// lectavo_formats.

#include "documents/formats/DocumentFormats.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QXmlStreamReader>
#include <memory>

namespace lectavo::formats {

// Raised by a reader to give up with a message for the user; ReadDocumentBytes catches it.
struct TFormatError {
    QString Message;
};
[[noreturn]] void Fail(const QString &message);
// The message for a text past the cap of maxChars UTF-16 units.
QString TooLargeMessage(qint64 maxChars);

// Collects the text paragraph by paragraph in the program's form (see DocumentFormats.h):
// white space inside a paragraph is collapsed to one blank (except where a reader appends it
// literally), soft hyphens are dropped, empty paragraphs are left out, and the text is capped.
class TTextBuilder {
public:
    explicit TTextBuilder(qint64 maxChars) : m_maxChars(maxChars) {}

    // Adds text to the current paragraph, runs of white space becoming one blank.
    void Append(QStringView text);
    // Adds text as it is (a tab, spaces counted by the format), soft hyphens still dropped.
    void AppendLiteral(QStringView text);
    // Ends the current line inside the paragraph.
    void LineBreak();
    // Ends the current paragraph (nothing happens when it is empty).
    void EndParagraph();
    // Starts a chapter: ends the paragraph, and the next paragraph begins the chapter.
    void AddChapter(const QString &title);
    // Where the next paragraph will begin (or where the current one began).
    qsizetype ParagraphPosition() const;
    bool InParagraph() const { return !m_paragraph.isEmpty() || !m_line.isEmpty(); }
    // The current paragraph's text so far (a heading's title).
    QString CurrentParagraph() const;

    // The whole text (the last paragraph ended) and the chapters, in position order, the same
    // title at the same place given once.
    QString TakeText();
    QList<TDocumentChapter> TakeChapters();
    // Adds a chapter at a known position (a PDF outline, an EPUB's navigation).
    void AddChapterAt(const QString &title, qsizetype position);

private:
    void Reserve(qsizetype more);
    void FlushLine();

    QString m_text;
    QString m_paragraph; // the current paragraph, its lines ended by LF
    QString m_line;      // the current line
    bool m_pendingBlank = false;
    qint64 m_maxChars;
    QList<TDocumentChapter> m_chapters;
};

// Collapses white space to single blanks and trims the ends (titles, metadata).
QString Simplified(const QString &text);

// A zip archive in memory, read through libzip with every entry's unpacked size checked before
// and while it is inflated, and the total unpacked bytes capped.
class TZipArchive {
public:
    TZipArchive(const QByteArray &bytes, qint64 maxUnpackedBytes);
    ~TZipArchive();
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    bool Contains(const QString &name) const;
    // The entry's bytes; fails (TFormatError) when it is missing and `required`, damaged,
    // encrypted or past the cap. A missing entry that is not required gives an empty array.
    QByteArray Read(const QString &name, bool required = true);
    QStringList Names() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// The format a file's name extension names (plain text for none or an unknown one).
TDocumentFormat FormatByExtension(const QString &path);

// True when the bytes begin a zip archive.
bool LooksLikeZip(const QByteArray &head);
// The name of an archive's first stored entry "mimetype" content, when it is the first entry.
QByteArray ZipMimetype(const QByteArray &head);

// A path inside an archive: `href` (URL-encoded, maybe with a #fragment) resolved against the
// folder of `base`. Fails (TFormatError) on an absolute path, a URL with a scheme or a path that
// climbs out of the archive. The fragment, if any, goes to *fragment.
QString ResolveArchivePath(const QString &base, const QString &href, QString *fragment = nullptr);

// An XML reader set up for hostile input: a document type that declares entities is refused,
// entity expansion is limited, and nesting deeper than kMaxDocumentNesting is refused. Call
// Next() in place of readNext(); it fails (TFormatError) on an XML error, naming `what`.
class TGuardedXml {
public:
    TGuardedXml(const QByteArray &bytes, const QString &what);
    QXmlStreamReader::TokenType Next();
    QXmlStreamReader &Reader() { return m_reader; }
    bool AtEnd() const { return m_reader.atEnd(); }
    // Skips the rest of the current element (its start was the last token).
    void SkipElement();
    // The text inside the current element, elements inside it left out but their text kept.
    QString ElementText();
    int Depth() const { return m_depth; }
    // Whether the last error was an XML error (not a cap), so the caller can try another reader.
    bool Malformed() const { return m_malformed; }

private:
    QXmlStreamReader m_reader;
    QString m_what;
    int m_depth = 0;
    bool m_malformed = false;
};

// The attribute's value by its local name, whatever its namespace.
QString AttributeValue(const QXmlStreamReader &reader, QStringView localName);
// The character a named entity that the XML reader left unresolved stands for (the common
// HTML ones: &nbsp; &mdash; ...), or an empty string.
QString HtmlEntity(QStringView name);

// An element of a page as the note finder sees it: elements are numbered in the order they
// open, from 0.
struct TMarkupElement {
    QString Name;        // lower case, without prefix
    QString Id;          // its id, or an anchor's name
    QString Href;        // a link's target
    QString LinkText;    // a link's text, simplified
    bool Marked = false; // a note by its epub:type or digital-publishing role
    int Parent = -1;
};
// Notes found by their links, as word processors and converters write them without marking
// them: a short link (a number, a mark) whose target on the same page links back to it is a
// note reference, and the target's block (or the target itself when it is a block, never a
// heading) is the note. Returns the numbers of the elements to leave out, with what they hold:
// the references, the notes, and the elements marked as notes.
QSet<int> NoteElements(const QList<TMarkupElement> &elements);
// Whether an element of this name starts a block of its own.
bool IsBlockElement(QStringView name);
// Whether an epub:type (`epubType` true) or a role attribute's value marks a note, a note
// reference or a list of notes (only the digital-publishing roles: the plain "note" role marks
// an aside that belongs to the text).
bool IsNoteMarking(bool epubType, QStringView value);

// The readers, each filling `result` (Text, Chapters, Info) or failing with TFormatError.
void ReadPdf(const QByteArray &bytes, const TReadDocumentOptions &options,
             TReadDocumentResult &result);
void ReadEpub(const QByteArray &bytes, const TReadDocumentOptions &options,
              TReadDocumentResult &result);
void ReadDocx(const QByteArray &bytes, const TReadDocumentOptions &options,
              TReadDocumentResult &result);
void ReadOdt(const QByteArray &bytes, const TReadDocumentOptions &options,
             TReadDocumentResult &result);
void ReadFb2(const QByteArray &bytes, const TReadDocumentOptions &options,
             TReadDocumentResult &result);
void ReadHtml(const QByteArray &bytes, const TReadDocumentOptions &options,
              TReadDocumentResult &result);
void ReadMarkdown(const QByteArray &bytes, const TReadDocumentOptions &options,
                  TReadDocumentResult &result);

// The text of an HTML page through QTextDocument (no resources loaded, script and style left
// out), written into `out`; headings become chapters when `headingChapters`. Returns the page's
// title.
QString HtmlToText(const QString &html, TTextBuilder &out, bool headingChapters);
// The page as the HTML reader gives it to Qt: without its notes and note references, and with
// the tags of elements nested deeper than kMaxDocumentNesting taken off (their text kept).
QString HtmlForReading(const QString &html);

} // namespace lectavo::formats
