// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Turning the documents people hold into the program's text: PDF, EPUB, DOCX, ODT, HTML,
// Markdown, FB2 and plain text. Window-free (Qt Core and Gui): the window, the export program
// and the tests call the same functions.
//
// The text has the form of the program's own documents: one line per paragraph, paragraphs
// separated by an empty line, a line break inside a paragraph (a <br>, a poem's line) a single
// line end. Line ends are LF. Chapter titles stand as paragraphs of their own. A plain-text file
// is the exception: its text is what the program's decoder gives (DecodeText), its own line
// ends and characters untouched.
//
// Every reader guards against hostile input: the text and what an archive unpacks are capped
// (the options below), a file inside an archive is found only inside it, XML that declares
// entities is refused, elements nested deeper than kMaxDocumentNesting are refused, and a
// damaged or truncated file gives a clear message. A failed read never crashes and returns Ok
// false with the message in Error.
//
// HTML and Markdown are read through QTextDocument, which lays nothing out here: a
// QCoreApplication (lectavo-export) will do.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace lectavo {

enum class TDocumentFormat { PlainText, Pdf, Epub, Docx, Odt, Html, Markdown, Fb2 };

// A chapter: its title and where it begins in TReadDocumentResult::Text (a UTF-16 index, at the
// start of a paragraph).
struct TDocumentChapter {
    QString Title;
    qsizetype Position = 0;
};

// What the document says about itself, where the format has it (for the caption and for the
// tags of an exported audio file).
struct TDocumentInfo {
    QString Title;
    QString Author;
    QString Language;
    QByteArray Cover; // the cover picture's bytes, empty when there is none
    QString CoverMimeType;
};

// The most UTF-16 units of text a document gives (64 MB of text).
inline constexpr qint64 kDefaultMaxTextChars = 32 * 1024 * 1024;
// The most bytes read out of an archive in all (EPUB, DOCX, ODT: the markup is larger than the
// text it holds).
inline constexpr qint64 kDefaultMaxUnpackedBytes = 256 * 1024 * 1024;
// The most bytes a document file may have before it is refused unread.
inline constexpr qint64 kMaxDocumentFileBytes = 512 * 1024 * 1024;
// The deepest nesting of elements a markup document may have.
inline constexpr int kMaxDocumentNesting = 256;

struct TReadDocumentOptions {
    QString Password; // for an encrypted PDF
    qint64 MaxTextChars = kDefaultMaxTextChars;
    qint64 MaxUnpackedBytes = kDefaultMaxUnpackedBytes;
    // Set from another thread when the reading is no longer wanted: a long reader (PDF pages,
    // the chapters of a book) stops at its next page or chapter with Ok false.
    std::shared_ptr<const std::atomic<bool>> Cancel;
    bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }
};

// The message of a reading stopped through TReadDocumentOptions::Cancel.
inline constexpr const char *kReadCancelledMessage = "The reading was cancelled.";

struct TReadDocumentResult {
    bool Ok = false;
    QString Text;
    TDocumentInfo Info;
    QList<TDocumentChapter> Chapters; // in the order of their positions
    TDocumentFormat Format = TDocumentFormat::PlainText;
    // An encrypted PDF: no password was given, or the one given was wrong (Error says which).
    bool NeedsPassword = false;
    QString Error; // the message for the user when Ok is false
};

// The format of a file: by its content first (%PDF, a zip holding an EPUB or ODT mimetype or a
// Word document, <FictionBook), then by the file name's extension; plain text otherwise.
// `head` is the file's first bytes (a few kilobytes are enough; the whole file will do).
TDocumentFormat DetectDocumentFormat(const QString &path, const QByteArray &head);

// Reads a file (through ReadFileBytes) and turns it into text.
TReadDocumentResult ReadDocument(const QString &path, const TReadDocumentOptions &options = {});
// The same for a file already in memory.
TReadDocumentResult ReadDocumentBytes(const QByteArray &bytes, TDocumentFormat format,
                                      const TReadDocumentOptions &options = {});

// True when the program can write a document in this format (plain text only); a document read
// from any other format is not bound to its file.
bool CanWriteFormat(TDocumentFormat format);

// The format's name for messages ("PDF", "EPUB", ...).
QString DocumentFormatName(TDocumentFormat format);

// The name filters of the open dialogs, in the dialogs' "Description|patterns" pair form: "All
// documents" first, then one per format, then "All files".
QString DocumentOpenFilter();
// The same as a list of QFileDialog filters ("All documents (*.txt *.pdf ...)", ...).
QStringList DocumentOpenFilters();

} // namespace lectavo
