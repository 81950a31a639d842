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

// --- Notes ------------------------------------------------------------------------------------

namespace {

bool IsHeadingElement(QStringView name) {
    return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

// A note reference's text: a number, a letter or a mark, maybe in brackets ("1", "[12]", "*",
// "iv"), never words.
bool IsNoteMarkText(const QString &text) {
    QString core = text;
    core.remove(u'[').remove(u']').remove(u'(').remove(u')');
    core = core.trimmed();
    return !core.isEmpty() && core.size() <= 6 && !core.contains(u' ');
}

// The elements of an HTML page (not necessarily well-formed), in the order they open, with the
// range of the source each covers, its end tag included. An element whose end tag is missing
// ends where its parent ends.
struct THtmlElement {
    TMarkupElement Element;
    qsizetype Start = 0, End = -1;
    qsizetype TagEnd = 0;      // the end of its start tag
    qsizetype CloseStart = -1; // the start of its end tag, when it has one
};

QString HtmlAttribute(const QString &attributes, const QString &name) {
    static const QRegularExpression attribute(
        QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*(?:=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+))?"));
    for (auto it = attribute.globalMatch(attributes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QString value = m.captured(2);
        if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\''))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QList<THtmlElement> ScanHtml(const QString &html) {
    static const QRegularExpression tag(
        QStringLiteral(
            "<!--.*?-->|<(/?)([A-Za-z][A-Za-z0-9:-]*)((?:[^>\"']|\"[^\"]*\"|'[^']*')*)>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QSet<QString> voids = {
        QStringLiteral("br"),    QStringLiteral("hr"),     QStringLiteral("img"),
        QStringLiteral("meta"),  QStringLiteral("link"),   QStringLiteral("input"),
        QStringLiteral("wbr"),   QStringLiteral("col"),    QStringLiteral("area"),
        QStringLiteral("base"),  QStringLiteral("source"), QStringLiteral("embed"),
        QStringLiteral("param"), QStringLiteral("track"),
    };
    QList<THtmlElement> out;
    std::vector<int> open;
    std::vector<int> openLinks;
    qsizetype textFrom = 0;
    auto closeTo = [&](size_t depth, qsizetype end) {
        while (open.size() > depth) {
            THtmlElement &e = out[open.back()];
            if (e.End < 0)
                e.End = end;
            if (e.Element.Name == u"a" && !openLinks.empty() && openLinks.back() == open.back()) {
                e.Element.LinkText = Simplified(e.Element.LinkText);
                openLinks.pop_back();
            }
            open.pop_back();
        }
    };
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (const int link : openLinks)
            if (out[link].Element.LinkText.size() < 64)
                out[link].Element.LinkText += QStringView(html).mid(
                    textFrom, std::min<qsizetype>(m.capturedStart() - textFrom, 64));
        textFrom = m.capturedEnd();
        if (m.capturedLength(2) == 0)
            continue; // a comment
        const QString name = m.captured(2).toLower().section(u':', -1);
        if (!m.capturedView(1).isEmpty()) {
            for (size_t d = open.size(); d-- > 0;)
                if (out[open[d]].Element.Name == name) {
                    out[open[d]].End = m.capturedEnd();
                    out[open[d]].CloseStart = m.capturedStart();
                    closeTo(d, m.capturedStart());
                    break;
                }
            continue;
        }
        // A paragraph or list item that is still open ends where the next one begins.
        static const QSet<QString> selfEnding = {QStringLiteral("p"), QStringLiteral("li"),
                                                 QStringLiteral("dt"), QStringLiteral("dd")};
        if (selfEnding.contains(name) && !open.empty() && out[open.back()].Element.Name == name)
            closeTo(open.size() - 1, m.capturedStart());
        if (out.size() >= 1000000)
            break;
        THtmlElement e;
        e.Start = m.capturedStart();
        e.TagEnd = m.capturedEnd();
        e.Element.Name = name;
        e.Element.Parent = open.empty() ? -1 : open.back();
        const QString attributes = m.captured(3);
        e.Element.Id = HtmlAttribute(attributes, QStringLiteral("id"));
        if (e.Element.Id.isEmpty() && name == u"a")
            e.Element.Id = HtmlAttribute(attributes, QStringLiteral("name"));
        e.Element.Href = HtmlAttribute(attributes, QStringLiteral("href"));
        e.Element.Marked =
            IsNoteMarking(true, HtmlAttribute(attributes, QStringLiteral("epub:type"))) ||
            IsNoteMarking(false, HtmlAttribute(attributes, QStringLiteral("role")));
        out.append(e);
        const bool selfClosing = attributes.trimmed().endsWith(u'/');
        if (voids.contains(name) || selfClosing) {
            out.back().End = m.capturedEnd();
            continue;
        }
        open.push_back(static_cast<int>(out.size() - 1));
        if (name == u"a")
            openLinks.push_back(static_cast<int>(out.size() - 1));
    }
    closeTo(0, html.size());
    return out;
}

} // namespace

QString HtmlForReading(const QString &html) {
    const QList<THtmlElement> scanned = ScanHtml(html);
    QList<TMarkupElement> elements;
    elements.reserve(scanned.size());
    for (const THtmlElement &e : scanned)
        elements.append(e.Element);
    const QSet<int> notes = NoteElements(elements);
    // What is cut: each note whole; of each element nested deeper than the readers allow, its
    // tags only, so its text stays and Qt's parser, whose time grows steeply with the depth,
    // never sees more levels than that.
    std::vector<std::pair<qsizetype, qsizetype>> cuts;
    std::vector<int> depth(static_cast<size_t>(scanned.size()), 1);
    for (int i = 0; i < scanned.size(); ++i) {
        const THtmlElement &e = scanned[i];
        const int parent = e.Element.Parent;
        depth[size_t(i)] = parent >= 0 ? depth[size_t(parent)] + 1 : 1;
        if (notes.contains(i)) {
            if (e.End > e.Start)
                cuts.emplace_back(e.Start, e.End);
        } else if (depth[size_t(i)] > kMaxDocumentNesting) {
            cuts.emplace_back(e.Start, e.TagEnd);
            if (e.CloseStart >= 0)
                cuts.emplace_back(e.CloseStart, e.End);
        }
    }
    if (cuts.empty())
        return html;
    std::sort(cuts.begin(), cuts.end());
    QString out;
    out.reserve(html.size());
    qsizetype from = 0;
    for (const auto &[start, end] : cuts) {
        // A cut inside one already made (the tags of an element inside a note) is done.
        if (start < from)
            continue;
        out.append(QStringView(html).mid(from, start - from));
        from = end;
    }
    out.append(QStringView(html).mid(from));
    return out;
}

bool IsBlockElement(QStringView name) {
    static const QSet<QString> blocks = {
        QStringLiteral("p"),       QStringLiteral("div"),        QStringLiteral("li"),
        QStringLiteral("ul"),      QStringLiteral("ol"),         QStringLiteral("blockquote"),
        QStringLiteral("section"), QStringLiteral("article"),    QStringLiteral("aside"),
        QStringLiteral("header"),  QStringLiteral("footer"),     QStringLiteral("nav"),
        QStringLiteral("figure"),  QStringLiteral("figcaption"), QStringLiteral("table"),
        QStringLiteral("tr"),      QStringLiteral("td"),         QStringLiteral("th"),
        QStringLiteral("dt"),      QStringLiteral("dd"),         QStringLiteral("dl"),
        QStringLiteral("pre"),     QStringLiteral("hr"),         QStringLiteral("address"),
        QStringLiteral("main"),    QStringLiteral("center"),     QStringLiteral("body"),
        QStringLiteral("caption"), QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"),      QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("h6"),      QStringLiteral("hgroup"),     QStringLiteral("details"),
        QStringLiteral("summary"), QStringLiteral("tbody"),      QStringLiteral("thead"),
        QStringLiteral("tfoot"),
    };
    return blocks.contains(name.toString());
}

bool IsNoteMarking(bool epubType, QStringView value) {
    static const QSet<QString> types = {
        QStringLiteral("noteref"),    QStringLiteral("footnote"), QStringLiteral("endnote"),
        QStringLiteral("footnotes"),  QStringLiteral("endnotes"), QStringLiteral("rearnote"),
        QStringLiteral("rearnotes"),  QStringLiteral("note"),     QStringLiteral("annoref"),
        QStringLiteral("annotation"),
    };
    static const QSet<QString> roles = {
        QStringLiteral("doc-noteref"),
        QStringLiteral("doc-footnote"),
        QStringLiteral("doc-endnote"),
        QStringLiteral("doc-endnotes"),
    };
    for (const QStringView token : value.split(u' ', Qt::SkipEmptyParts))
        if ((epubType ? types : roles).contains(token.toString().toLower()))
            return true;
    return false;
}

QSet<int> NoteElements(const QList<TMarkupElement> &elements) {
    QSet<int> out;
    QHash<QString, int> byId;
    for (int i = 0; i < elements.size(); ++i) {
        if (elements[i].Marked)
            out.insert(i);
        if (!elements[i].Id.isEmpty() && !byId.contains(elements[i].Id))
            byId.insert(elements[i].Id, i);
    }
    // Each in-page link's target id -> the links to it.
    QHash<QString, QList<int>> linksTo;
    for (int i = 0; i < elements.size(); ++i)
        if (elements[i].Href.startsWith(u'#') && elements[i].Href.size() > 1)
            linksTo[elements[i].Href.mid(1)].append(i);
    // Whether `element` is `ancestor` or inside it (looked for no deeper than a page may nest).
    auto inside = [&](int element, int ancestor) {
        int steps = 0;
        for (int e = element; e >= 0 && steps <= kMaxDocumentNesting; e = elements[e].Parent) {
            if (e == ancestor)
                return true;
            ++steps;
        }
        return false;
    };
    QSet<QString> refIds; // each reference id is looked at once
    for (int ref = 0; ref < elements.size(); ++ref) {
        const TMarkupElement &r = elements[ref];
        if (r.Name != u"a" || r.Id.isEmpty() || !r.Href.startsWith(u'#') ||
            !IsNoteMarkText(r.LinkText) || refIds.contains(r.Id))
            continue;
        refIds.insert(r.Id);
        const auto target = byId.constFind(r.Href.mid(1));
        // The note follows its reference.
        if (target == byId.constEnd() || *target <= ref)
            continue;
        // The note's block: the target when it is a block, else the block around it.
        int note = *target;
        for (int steps = 0; note >= 0 && !IsBlockElement(elements[note].Name); ++steps)
            note = steps < kMaxDocumentNesting ? elements[note].Parent : -1;
        if (note < 0 || IsHeadingElement(elements[note].Name) || elements[note].Name == u"body" ||
            inside(ref, note))
            continue;
        // It links back to the reference from inside.
        bool back = false;
        for (const int link : linksTo.value(r.Id))
            back = back || (link != ref && inside(link, note));
        if (!back)
            continue;
        out.insert(ref);
        out.insert(note);
    }
    return out;
}

QString HtmlToText(const QString &html, TTextBuilder &out, bool headingChapters) {
    TOfflineTextDocument doc;
    doc.setHtml(HtmlForReading(WithoutScriptAndStyle(html)));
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

namespace {

// A metadata block at the top of a Markdown file ("---", "key: value" lines, "---" or "..."),
// as converters and static site generators write it: taken off the text, its title, author and
// language kept.
QString WithoutFrontMatter(const QString &markdown, TDocumentInfo &info) {
    static const QRegularExpression block(QStringLiteral(
        "^\\x{FEFF}?---[ \\t]*\\r?\\n((?:.*\\r?\\n)*?)(?:---|\\.\\.\\.)[ \\t]*(?:\\r?\\n|$)"));
    const QRegularExpressionMatch m = block.match(markdown);
    if (!m.hasMatch())
        return markdown;
    static const QRegularExpression entry(
        QStringLiteral("^([A-Za-z_][-A-Za-z0-9_]*)[ \\t]*:[ \\t]*(.*)$"),
        QRegularExpression::MultilineOption);
    const QString body = m.captured(1);
    // Every line that is not indented or a list item must be "key: value", else the rule and
    // what follows are text.
    for (const QString &line : body.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmedEnd = line.trimmed();
        if (trimmedEnd.isEmpty() || line[0].isSpace() || trimmedEnd.startsWith(u'-') ||
            trimmedEnd.startsWith(u'#'))
            continue;
        if (!entry.match(trimmedEnd).hasMatch())
            return markdown;
    }
    for (auto it = entry.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch e = it.next();
        QString value = e.captured(2).trimmed();
        if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') &&
            value.back() == value[0])
            value = value.mid(1, value.size() - 2);
        const QString key = e.captured(1).toLower();
        if (key == u"title" && info.Title.isEmpty())
            info.Title = value;
        else if (key == u"author" && info.Author.isEmpty())
            info.Author = value;
        else if ((key == u"lang" || key == u"language") && info.Language.isEmpty())
            info.Language = value;
    }
    return markdown.mid(m.capturedEnd());
}

// The text without its footnotes: the references ("[^1]") and the notes ("[^1]: ...", with
// the indented lines that go on with them). Fenced code is left as it is.
QString WithoutFootnotes(const QString &markdown) {
    static const QRegularExpression definition(QStringLiteral("^ {0,3}\\[\\^[^\\]\\s]+\\]:"));
    static const QRegularExpression reference(QStringLiteral("\\[\\^[^\\]\\s]+\\](?!:)"));
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(```|~~~)"));
    if (!markdown.contains(QStringLiteral("[^")))
        return markdown;
    const QStringList lines = markdown.split(u'\n');
    QStringList out;
    bool inNote = false, inFence = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (fence.match(line).hasMatch())
            inFence = !inFence;
        if (inFence) {
            out.append(line);
            continue;
        }
        if (definition.match(line).hasMatch()) {
            inNote = true;
            continue;
        }
        if (inNote) {
            const bool blank = line.trimmed().isEmpty();
            const bool indented = line.startsWith(u'\t') || line.startsWith(QStringLiteral("    "));
            // A blank line inside a note goes on with it when the next line is indented.
            const bool nextIndented =
                i + 1 < lines.size() &&
                (lines[i + 1].startsWith(u'\t') || lines[i + 1].startsWith(QStringLiteral("    ")));
            if (indented || (blank && nextIndented))
                continue;
            inNote = false;
        }
        QString kept = line;
        kept.remove(reference);
        out.append(kept);
    }
    return out.join(u'\n');
}

} // namespace

void ReadMarkdown(const QByteArray &bytes, const TReadDocumentOptions &options,
                  TReadDocumentResult &result) {
    const QString markdown = DecodeText(bytes);
    if (markdown.size() > options.MaxTextChars)
        Fail(TooLargeMessage(options.MaxTextChars));
    TOfflineTextDocument doc;
    doc.setMarkdown(WithoutFootnotes(WithoutFrontMatter(markdown, result.Info)),
                    QTextDocument::MarkdownDialectGitHub);
    TTextBuilder out(options.MaxTextChars);
    BlocksToText(doc, out, true);
    result.Text = out.TakeText();
    result.Chapters = out.TakeChapters();
}

} // namespace lectavo::formats
