// SPDX-License-Identifier: GPL-3.0-or-later
// FictionBook 2: the main body's sections, their titles as chapters, the book's title, author,
// language and cover from its description. Bodies of notes and note references are left out.
#include "components/core/SafeRead.h"
#include "documents/formats/FormatReaders.h"

namespace lectavo::formats {

namespace {

// The author's name from an <author> element: first, middle and last names, or the nickname.
QString ReadAuthor(TGuardedXml &xml) {
    QStringList names;
    QString nickname;
    // The loop stops at the first end tag that takes the depth below its value on entry, which is
    // the end of <author>; the end tags of name parts inside it stay deeper and do not stop it.
    const int depth = xml.Depth();
    while (!xml.AtEnd()) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::EndElement && xml.Depth() < depth)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.Reader().name();
        if (name == u"first-name" || name == u"middle-name" || name == u"last-name") {
            const QString part = Simplified(xml.ElementText());
            if (!part.isEmpty())
                names.append(part);
        } else if (name == u"nickname") {
            nickname = Simplified(xml.ElementText());
        }
    }
    // Name parts win over the nickname: first-name A and last-name B give "A B", and empty parts
    // are dropped. With no parts the nickname is returned, which is empty when there was none.
    return names.isEmpty() ? nickname : names.join(u' ');
}

} // namespace

void ReadFb2(const QByteArray &bytes, const TReadDocumentOptions &options,
             TReadDocumentResult &result) {
    TGuardedXml xml(bytes, QStringLiteral("book"));
    QXmlStreamReader &r = xml.Reader();
    TTextBuilder out(options.MaxTextChars);
    QString coverId;
    bool sawRoot = false;
    bool inTitleInfo = false;
    // Zero means outside the main body, and likewise titleDepth zero means outside a title. Both
    // hold the depth at which the element opened, so an end tag below that depth closes it.
    int bodyDepth = 0;
    int titleDepth = 0;
    qsizetype titlePosition = 0;
    QStringList titleLines;
    while (!xml.AtEnd()) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = r.name();
            // The first start element must be the FictionBook root; anything else fails before any
            // metadata or text is read.
            if (!sawRoot) {
                if (name != u"FictionBook")
                    Fail(QStringLiteral("The file is not a FictionBook book."));
                sawRoot = true;
                continue;
            }
            if (name == u"title-info") {
                inTitleInfo = true;
            } else if (inTitleInfo && name == u"book-title") {
                result.Info.Title = xml.ElementText();
            } else if (inTitleInfo && name == u"author" && result.Info.Author.isEmpty()) {
                result.Info.Author = ReadAuthor(xml);
            } else if (inTitleInfo && name == u"lang") {
                result.Info.Language = xml.ElementText();
            } else if (inTitleInfo && name == u"image" && coverId.isEmpty()) {
                // The first image in title-info names the cover: an href "#c1" becomes "c1", which
                // is then matched against a <binary> id.
                coverId = AttributeValue(r, u"href");
                if (coverId.startsWith(u'#'))
                    coverId.remove(0, 1);
            } else if (name == u"body" && !bodyDepth) {
                // Only unnamed bodies are the book; "notes" and "comments" hold the notes.
                if (!AttributeValue(r, u"name").isEmpty()) {
                    xml.SkipElement();
                    continue;
                }
                bodyDepth = xml.Depth();
            } else if (name == u"binary") {
                // The cover is picked up only if its image reference was read before this
                // <binary>; other binaries are skipped whole so their base64 never reaches the
                // text.
                if (!coverId.isEmpty() && AttributeValue(r, u"id") == coverId) {
                    const QString type = AttributeValue(r, u"content-type");
                    const QByteArray picture = QByteArray::fromBase64(xml.ElementText().toLatin1());
                    // An empty decode or a picture over kMaxPictureBytes leaves the book without a
                    // cover rather than failing.
                    if (!picture.isEmpty() && picture.size() <= kMaxPictureBytes) {
                        result.Info.Cover = picture;
                        result.Info.CoverMimeType = type;
                    }
                } else {
                    xml.SkipElement();
                }
            } else if (bodyDepth) {
                // Note references are skipped with their text, so note numbers do not appear
                // inside sentences.
                if (name == u"a" && AttributeValue(r, u"type") == u"note") {
                    xml.SkipElement();
                } else if (name == u"image" || name == u"binary") {
                    xml.SkipElement();
                } else if (name == u"title" && !titleDepth) {
                    // The paragraph is ended before the position is taken, so the chapter points
                    // at the title's first line and not at text before it.
                    out.EndParagraph();
                    titleDepth = xml.Depth();
                    titlePosition = out.ParagraphPosition();
                    titleLines.clear();
                } else if (name == u"p" || name == u"subtitle" || name == u"text-author" ||
                           name == u"stanza" || name == u"empty-line" || name == u"section" ||
                           name == u"epigraph" || name == u"cite" || name == u"poem") {
                    // Block elements end any open paragraph on their start too, so text before a
                    // nested block is not joined to it.
                    out.EndParagraph();
                } else if (name == u"v") {
                    out.LineBreak();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = r.name();
            if (name == u"title-info")
                inTitleInfo = false;
            if (!bodyDepth)
                continue;
            // The main body has closed; resetting lets later named bodies and binaries pass
            // without adding text.
            if (xml.Depth() < bodyDepth) {
                bodyDepth = 0;
                out.EndParagraph();
                continue;
            }
            // Each title <p> is captured before its end tag ends the paragraph below: lines
            // "Chapter 1" and "Home" make the chapter "Chapter 1 Home".
            if (titleDepth && name == u"p" && xml.Depth() == titleDepth) {
                titleLines.append(out.CurrentParagraph());
            }
            // The title's own end tag adds the chapter at the position saved when the title
            // opened.
            if (titleDepth && xml.Depth() < titleDepth) {
                out.EndParagraph();
                out.AddChapterAt(titleLines.join(u' '), titlePosition);
                titleDepth = 0;
                continue;
            }
            if (name == u"p" || name == u"subtitle" || name == u"text-author" ||
                name == u"stanza" || name == u"title" || name == u"epigraph")
                out.EndParagraph();
            else if (name == u"v")
                out.LineBreak();
        } else if (token == QXmlStreamReader::Characters && bodyDepth) {
            // Text outside the main body is not appended; the description's values are read
            // through ElementText instead.
            out.Append(r.text());
        } else if (token == QXmlStreamReader::EntityReference && bodyDepth) {
            out.Append(HtmlEntity(r.name()));
        }
    }
    // Input with no start element at all, such as an empty file, also fails here.
    if (!sawRoot)
        Fail(QStringLiteral("The file is not a FictionBook book."));
    result.Text = out.TakeText();
    result.Chapters = out.TakeChapters();
}

} // namespace lectavo::formats
