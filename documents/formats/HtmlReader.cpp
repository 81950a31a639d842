// SPDX-License-Identifier: GPL-3.0-or-later
// Web pages and Markdown through QTextDocument. The document never loads a resource (no
// picture, style sheet or anything named by a URL), and script and style elements are removed
// before the page is parsed, so reading a page never reaches the disk or the network.
#include "components/core/TextCodec.h"
#include "documents/formats/FormatReaders.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QVariant>

namespace lectavo::formats {

namespace {

// A QTextDocument that refuses every resource.
class TOfflineTextDocument : public QTextDocument {
public:
    TOfflineTextDocument() { setUndoRedoEnabled(false); }

protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// The page without its script and style elements (their content included).
QString WithoutScriptAndStyle(const QString &html) {
    static const QRegularExpression open(QStringLiteral("<(script|style)(?=[\\s>/])"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(html.size());
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = open.match(html, from);
        if (!m.hasMatch()) {
            out.append(QStringView(html).mid(from));
            break;
        }
        out.append(QStringView(html).mid(from, m.capturedStart() - from));
        const QString close = QStringLiteral("</") + m.captured(1);
        const qsizetype end = html.indexOf(close, m.capturedEnd(), Qt::CaseInsensitive);
        if (end < 0)
            break; // an unclosed script runs to the end of the page
        const qsizetype gt = html.indexOf(u'>', end);
        if (gt < 0)
            break;
        from = gt + 1;
    }
    return out;
}

// The blocks of a document as paragraphs; headings become chapters when asked.
void BlocksToText(const QTextDocument &doc, TTextBuilder &out, bool headingChapters) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        text.remove(QChar::ObjectReplacementCharacter);
        const bool literal = block.blockFormat().nonBreakableLines();
        const int level = block.blockFormat().headingLevel();
        out.EndParagraph();
        if (level > 0 && headingChapters)
            out.AddChapter(text);
        // A <br> is a line separator in the block's text.
        const QStringList lines = text.split(QChar::LineSeparator);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                out.LineBreak();
            if (literal)
                out.AppendLiteral(lines[i]);
            else
                out.Append(lines[i]);
        }
        // Preformatted lines are one block each; they stay lines of one paragraph.
        if (!literal || !block.next().isValid() || !block.next().blockFormat().nonBreakableLines())
            out.EndParagraph();
        else
            out.LineBreak();
    }
    out.EndParagraph();
}

} // namespace

QString HtmlToText(const QString &html, TTextBuilder &out, bool headingChapters) {
    TOfflineTextDocument doc;
    doc.setHtml(WithoutScriptAndStyle(html));
    BlocksToText(doc, out, headingChapters);
    return doc.metaInformation(QTextDocument::DocumentTitle);
}

void ReadHtml(const QByteArray &bytes, const TReadDocumentOptions &options,
              TReadDocumentResult &result) {
    // A page that declares a UTF-16 or UTF-32 encoding is decoded by it; otherwise by the
    // program's own rule (UTF-8, each invalid byte its Windows-1252 character, which is also
    // what a page declared as Latin-1 means in practice).
    QString html;
    const auto declared = QStringConverter::encodingForHtml(bytes);
    if (declared && *declared != QStringConverter::Utf8 && *declared != QStringConverter::System &&
        *declared != QStringConverter::Latin1)
        html = QStringDecoder(*declared).decode(bytes);
    else
        html = DecodeText(bytes);
    if (html.size() > options.MaxTextChars)
        Fail(TooLargeMessage(options.MaxTextChars));
    TTextBuilder out(options.MaxTextChars);
    result.Info.Title = HtmlToText(html, out, true);
    result.Text = out.TakeText();
    result.Chapters = out.TakeChapters();
}

void ReadMarkdown(const QByteArray &bytes, const TReadDocumentOptions &options,
                  TReadDocumentResult &result) {
    const QString markdown = DecodeText(bytes);
    if (markdown.size() > options.MaxTextChars)
        Fail(TooLargeMessage(options.MaxTextChars));
    TOfflineTextDocument doc;
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    TTextBuilder out(options.MaxTextChars);
    BlocksToText(doc, out, true);
    result.Text = out.TakeText();
    result.Chapters = out.TakeChapters();
}

} // namespace lectavo::formats
