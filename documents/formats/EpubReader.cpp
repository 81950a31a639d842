// SPDX-License-Identifier: GPL-3.0-or-later
// EPUB 2 and 3: the container names the package, the package's spine gives the order of the
// content documents, and the navigation document (EPUB 3) or the NCX (EPUB 2) the chapter titles.
// Content documents are XHTML read with the guarded XML reader; one that is not well-formed XML
// is read as HTML instead. Notes and note references are left out; style and script are never
// read; nothing outside the archive is ever reached.
#include "components/core/SafeRead.h"
#include "documents/formats/FormatReaders.h"

#include <QSet>

namespace lectavo::formats {

namespace {

// Compared with an attribute's namespace URI, so only a type attribute in this namespace marks a
// note.
const QString kOpsNamespace = QStringLiteral("http://www.idpf.org/2007/ops");

// Elements whose content is never text to read.
bool IsSkipped(QStringView name) {
    // An element in this set is skipped with everything inside it. rt and rp hold ruby
    // annotations.
    static const QSet<QString> skipped = {
        QStringLiteral("script"),   QStringLiteral("style"),  QStringLiteral("head"),
        QStringLiteral("template"), QStringLiteral("iframe"), QStringLiteral("object"),
        QStringLiteral("embed"),    QStringLiteral("audio"),  QStringLiteral("video"),
        QStringLiteral("canvas"),   QStringLiteral("svg"),    QStringLiteral("math"),
        QStringLiteral("rt"),       QStringLiteral("rp"),
    };
    return skipped.contains(name.toString());
}

int HeadingLevel(QStringView name) {
    // Only lowercase h1 to h6 match, and callers lower the name first. Examples: "h3" gives 3,
    // "h7" and "header" give 0.
    if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6')
        return name[1].unicode() - u'0';
    return 0;
}

// A note, a note reference or a list of notes, by its epub:type or its role.
bool IsNote(const QXmlStreamReader &reader) {
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        // The type attribute counts only in the OPS namespace, while role is matched by its local
        // name alone.
        const bool type = a.name() == u"type" && a.namespaceUri() == kOpsNamespace;
        if ((type || a.name() == u"role") && IsNoteMarking(type, a.value()))
            return true;
    }
    return false;
}

// Reads one content document into `out`, noting where each element with an id begins.
// `notes` are the numbers of the elements found to be notes by their links, `lastInside` each
// element's last descendant's number (its own when it has none).
void ReadXhtml(const QByteArray &bytes, const QString &what, TTextBuilder &out,
               QHash<QString, qsizetype> &ids, bool headingChapters, const QSet<int> &notes,
               const std::vector<int> &lastInside) {
    TGuardedXml xml(bytes, what);
    QXmlStreamReader &r = xml.Reader();
    int pre = 0;
    // Elements are numbered in document order, as WellFormed lists them over the same bytes, so
    // the notes and lastInside indexes refer to the same elements.
    int element = 0;
    int headingDepth = 0;
    qsizetype headingPosition = 0;
    while (!xml.AtEnd()) {
        switch (xml.Next()) {
        case QXmlStreamReader::StartElement: {
            const QString name = r.name().toString().toLower();
            const int index = element++;
            if (IsSkipped(name) || IsNote(r) || notes.contains(index) ||
                r.attributes().hasAttribute(QStringLiteral("hidden"))) {
                xml.SkipElement();
                // SkipElement's descendants never reach this loop, so the count jumps past the
                // element's last descendant. Example: a note at index 5 with lastInside[5] = 9
                // makes the next element 10.
                if (index < static_cast<int>(lastInside.size()))
                    element = lastInside[static_cast<size_t>(index)] + 1;
                break;
            }
            if (name == u"br") {
                out.LineBreak();
                break;
            }
            if (IsBlockElement(name))
                out.EndParagraph();
            const QString id = AttributeValue(r, u"id");
            // The first element with an id wins. For an inline element inside a paragraph, this is
            // the start of that paragraph, because the paragraph joins the text only when it ends.
            if (!id.isEmpty() && !ids.contains(id))
                ids.insert(id, out.ParagraphPosition());
            // A counter, so nested pre elements keep literal text until the outermost one ends.
            if (name == u"pre")
                ++pre;
            // Only the outermost heading is tracked. headingDepth is the depth with the heading
            // itself open.
            if (HeadingLevel(name) && headingDepth == 0) {
                headingDepth = xml.Depth();
                headingPosition = out.ParagraphPosition();
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = r.name().toString().toLower();
            // The depth has already dropped at the heading's EndElement. Its title is taken here,
            // before the EndParagraph below moves its text out of the paragraph under way.
            if (headingDepth && xml.Depth() < headingDepth) {
                // headingChapters is false when the book has a table of contents, so headings then
                // add no chapters.
                if (headingChapters)
                    out.AddChapterAt(out.CurrentParagraph(), headingPosition);
                headingDepth = 0;
            }
            if (name == u"pre" && pre > 0)
                --pre;
            if (IsBlockElement(name))
                out.EndParagraph();
            break;
        }
        case QXmlStreamReader::Characters:
            if (pre)
                out.AppendLiteral(r.text());
            else
                out.Append(r.text());
            break;
        case QXmlStreamReader::EntityReference:
            out.Append(HtmlEntity(r.name()));
            break;
        default:
            break;
        }
    }
    // Closes the last paragraph so this document's text never runs into the next one's.
    out.EndParagraph();
}

// True when the bytes are well-formed XML; false for markup that only an HTML reader takes.
// A cap (entities, nesting) is not a matter of form and fails here already. The elements are
// listed on the way for the note finder, with each one's last descendant.
bool WellFormed(const QByteArray &bytes, const QString &what, QList<TMarkupElement> &elements,
                std::vector<int> &lastInside) {
    TGuardedXml xml(bytes, what);
    QXmlStreamReader &r = xml.Reader();
    std::vector<int> open;
    try {
        while (!xml.AtEnd()) {
            switch (xml.Next()) {
            case QXmlStreamReader::StartElement: {
                TMarkupElement e;
                e.Name = r.name().toString().toLower();
                e.Id = AttributeValue(r, u"id");
                // An <a> with no id is known by its name attribute.
                if (e.Id.isEmpty() && e.Name == u"a")
                    e.Id = AttributeValue(r, u"name");
                e.Href = AttributeValue(r, u"href");
                e.Marked = IsNote(r);
                // Parent is the index of the enclosing element, or -1 for the root.
                e.Parent = open.empty() ? -1 : open.back();
                open.push_back(static_cast<int>(elements.size()));
                elements.append(e);
                // Each element starts as its own last descendant and is updated at its EndElement.
                // Example: <p><a/><b/></p> gives lastInside [2, 1, 2].
                lastInside.push_back(static_cast<int>(elements.size() - 1));
                break;
            }
            case QXmlStreamReader::EndElement:
                if (!open.empty()) {
                    lastInside[static_cast<size_t>(open.back())] =
                        static_cast<int>(elements.size() - 1);
                    if (elements[open.back()].Name == u"a")
                        elements[open.back()].LinkText = Simplified(elements[open.back()].LinkText);
                    open.pop_back();
                }
                break;
            case QXmlStreamReader::Characters:
                // Text goes to every open <a>, nested ones included. The length check comes before
                // appending, so one chunk can pass 64 units.
                for (const int e : open)
                    if (elements[e].Name == u"a" && elements[e].LinkText.size() < 64)
                        elements[e].LinkText += r.text();
                break;
            default:
                break;
            }
        }
    } catch (const TFormatError &) {
        // Only the Invalid token sets Malformed, so an exceeded cap or a declared entity is
        // rethrown instead of falling back to HTML.
        if (xml.Malformed())
            return false;
        throw;
    }
    return true;
}

// Path is resolved against the package document's path.
struct TManifestItem {
    QString Path;
    QString MediaType;
    QString Properties;
};

// Path and Fragment come from ResolveArchivePath splitting the link at '#'.
struct TNavEntry {
    QString Title;
    QString Path;
    QString Fragment;
};

// The table of contents of an EPUB 3 navigation document: the links of its toc nav.
QList<TNavEntry> ReadNav(const QByteArray &bytes, const QString &path) {
    QList<TNavEntry> entries;
    TGuardedXml xml(bytes, QStringLiteral("book's navigation document"));
    QXmlStreamReader &r = xml.Reader();
    int tocDepth = 0;
    while (!xml.AtEnd()) {
        const auto token = xml.Next();
        // The toc nav's own EndElement leaves the depth below tocDepth.
        if (token == QXmlStreamReader::EndElement && tocDepth && xml.Depth() < tocDepth) {
            // Only the first table of contents counts.
            break;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // tocDepth is the depth with the nav open. The type is matched by its local name, and it
        // may list several space-separated types.
        if (r.name() == u"nav" && !tocDepth) {
            const QString type = AttributeValue(r, u"type");
            if (type.split(u' ', Qt::SkipEmptyParts).contains(QStringLiteral("toc")))
                tocDepth = xml.Depth();
            continue;
        }
        if (tocDepth && r.name() == u"a") {
            const QString href = AttributeValue(r, u"href");
            // ElementText reads to the end of the <a>, so its nested elements are consumed here.
            const QString title = Simplified(xml.ElementText());
            if (href.isEmpty() || title.isEmpty())
                continue;
            TNavEntry entry;
            entry.Title = title;
            entry.Path = ResolveArchivePath(path, href, &entry.Fragment);
            entries.append(entry);
        }
    }
    return entries;
}

// The table of contents of an EPUB 2 NCX: each navPoint's label and content.
QList<TNavEntry> ReadNcx(const QByteArray &bytes, const QString &path) {
    QList<TNavEntry> entries;
    TGuardedXml xml(bytes, QStringLiteral("book's table of contents"));
    QXmlStreamReader &r = xml.Reader();
    QString label;
    bool inNavMap = false;
    while (!xml.AtEnd()) {
        const auto token = xml.Next();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == u"navMap")
            inNavMap = true;
        else if (!inNavMap)
            continue;
        if (r.name() == u"navLabel") {
            label.clear();
        } else if (r.name() == u"text") {
            // The label is the text element's simplified content.
            label = Simplified(xml.ElementText());
        } else if (r.name() == u"content") {
            const QString src = AttributeValue(r, u"src");
            if (src.isEmpty() || label.isEmpty())
                continue;
            TNavEntry entry;
            entry.Title = label;
            entry.Path = ResolveArchivePath(path, src, &entry.Fragment);
            entries.append(entry);
            // The label is cleared, so one label gives at most one entry.
            label.clear();
        }
    }
    return entries;
}

} // namespace

void ReadEpub(const QByteArray &bytes, const TReadDocumentOptions &options,
              TReadDocumentResult &result) {
    // What is unpacked from the archive is capped in all by MaxUnpackedBytes.
    TZipArchive zip(bytes, options.MaxUnpackedBytes);

    // The container names the package document.
    QString packagePath;
    {
        TGuardedXml xml(zip.Read(QStringLiteral("META-INF/container.xml")),
                        QStringLiteral("book's container"));
        // The first rootfile with a non-empty full-path wins. With an empty base, that path is
        // resolved from the archive's root.
        while (!xml.AtEnd() && packagePath.isEmpty())
            if (xml.Next() == QXmlStreamReader::StartElement &&
                xml.Reader().name() == u"rootfile") {
                const QString fullPath = AttributeValue(xml.Reader(), u"full-path");
                if (!fullPath.isEmpty())
                    packagePath = ResolveArchivePath(QString(), fullPath);
            }
    }
    if (packagePath.isEmpty())
        Fail(QStringLiteral("The book's container names no package document; the book may be "
                            "damaged."));

    // The package: metadata, manifest and spine.
    QHash<QString, TManifestItem> manifest;
    QStringList spine;
    QString ncxId, coverId, navPath;
    {
        TGuardedXml xml(zip.Read(packagePath), QStringLiteral("book's package document"));
        QXmlStreamReader &r = xml.Reader();
        // Title, creator and language count only inside metadata. Names are local, so dc:title
        // matches "title".
        bool inMetadata = false;
        while (!xml.AtEnd()) {
            const auto token = xml.Next();
            if (token == QXmlStreamReader::EndElement && r.name() == u"metadata")
                inMetadata = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = r.name();
            if (name == u"metadata") {
                inMetadata = true;
            } else if (inMetadata && name == u"title" && result.Info.Title.isEmpty()) {
                result.Info.Title = xml.ElementText();
            } else if (inMetadata && name == u"creator" && result.Info.Author.isEmpty()) {
                result.Info.Author = xml.ElementText();
            } else if (inMetadata && name == u"language" && result.Info.Language.isEmpty()) {
                result.Info.Language = xml.ElementText();
            } else if (inMetadata && name == u"meta" && AttributeValue(r, u"name") == u"cover") {
                coverId = AttributeValue(r, u"content");
            } else if (name == u"item") {
                const QString id = AttributeValue(r, u"id");
                const QString href = AttributeValue(r, u"href");
                // Items without an id or href are skipped, and for a repeated id the first item is
                // kept.
                if (id.isEmpty() || href.isEmpty() || manifest.contains(id))
                    continue;
                TManifestItem item;
                item.Path = ResolveArchivePath(packagePath, href);
                item.MediaType = AttributeValue(r, u"media-type");
                item.Properties = AttributeValue(r, u"properties");
                const QStringList properties = item.Properties.split(u' ', Qt::SkipEmptyParts);
                // The first manifest item with the nav property is the navigation document.
                if (properties.contains(QStringLiteral("nav")) && navPath.isEmpty())
                    navPath = item.Path;
                // Both this property and the cover meta set coverId, so whichever is read later
                // wins.
                if (properties.contains(QStringLiteral("cover-image")))
                    coverId = id;
                manifest.insert(id, item);
            } else if (name == u"spine") {
                // The spine's toc attribute is the NCX's manifest id.
                ncxId = AttributeValue(r, u"toc");
            } else if (name == u"itemref") {
                // Auxiliary documents (linear="no": notes, pop-ups) are not part of the reading.
                if (AttributeValue(r, u"linear") != u"no")
                    spine.append(AttributeValue(r, u"idref"));
            }
        }
    }

    // The cover picture, for the tags of an exported file; a damaged one is left out.
    if (const auto it = manifest.constFind(coverId); it != manifest.constEnd()) {
        // Any reading error of the cover is swallowed, and a cover larger than kMaxPictureBytes is
        // left out.
        try {
            const QByteArray cover = zip.Read(it->Path, false);
            if (!cover.isEmpty() && cover.size() <= kMaxPictureBytes) {
                result.Info.Cover = cover;
                result.Info.CoverMimeType = it->MediaType;
            }
        } catch (const TFormatError &) {
        }
    }

    // The table of contents: the navigation document, else the NCX.
    QList<TNavEntry> toc;
    if (!navPath.isEmpty())
        toc = ReadNav(zip.Read(navPath, false), navPath);
    // The NCX is read only when no navigation document gave an entry.
    if (toc.isEmpty()) {
        if (const auto it = manifest.constFind(ncxId); it != manifest.constEnd())
            toc = ReadNcx(zip.Read(it->Path, false), it->Path);
    }

    TTextBuilder out(options.MaxTextChars);
    QHash<QString, qsizetype> starts;                   // content document -> where it begins
    QHash<QString, QHash<QString, qsizetype>> idStarts; // content document -> id -> position
    QSet<QString> read;
    for (const QString &id : std::as_const(spine)) {
        // Cancellation is checked before each content document.
        if (options.Cancelled())
            Fail(QString::fromLatin1(kReadCancelledMessage));
        const auto it = manifest.constFind(id);
        // An idref missing from the manifest is skipped, and a document listed twice in the spine
        // is read only once.
        if (it == manifest.constEnd() || read.contains(it->Path))
            continue;
        const QString &type = it->MediaType;
        // Only content documents are read; pictures, styles and other media types are skipped.
        if (type != u"application/xhtml+xml" && type != u"text/html" &&
            type != u"application/x-dtbook+xml")
            continue;
        read.insert(it->Path);
        const QByteArray page = zip.Read(it->Path, false);
        // The paragraph is closed first, so the recorded start is exactly where this document's
        // text begins.
        out.EndParagraph();
        starts.insert(it->Path, out.ParagraphPosition());
        const QString what = QStringLiteral("book's page \"%1\"").arg(it->Path.left(200));
        QList<TMarkupElement> elements;
        std::vector<int> lastInside;
        // The well-formedness pass comes first because it lists the elements the note finder
        // needs. HTML read as a fallback records no ids, so links into it lead to its start.
        if (WellFormed(page, what, elements, lastInside))
            ReadXhtml(page, what, out, idStarts[it->Path], toc.isEmpty(), NoteElements(elements),
                      lastInside);
        else
            HtmlToText(QString::fromUtf8(page), out, toc.isEmpty());
    }
    result.Text = out.TakeText();
    // The read fails only when there is no text and the spine is empty. A spine of unreadable
    // documents gives empty text without failing.
    if (result.Text.isEmpty() && spine.isEmpty())
        Fail(QStringLiteral("The book's package has no reading order (spine); the book may be "
                            "damaged."));

    for (const TNavEntry &entry : std::as_const(toc)) {
        // Table-of-contents entries that point into a document that was not read add no chapter.
        const auto start = starts.constFind(entry.Path);
        if (start == starts.constEnd())
            continue;
        qsizetype position = *start;
        // A fragment with no known id falls back to the document's start.
        if (!entry.Fragment.isEmpty())
            position = idStarts.value(entry.Path).value(entry.Fragment, position);
        // The clamp is needed because a document that added no text may start past the end.
        // Example: text "abc" with an empty last document gives a start of 5, clamped to 3.
        out.AddChapterAt(entry.Title, std::min(position, result.Text.size()));
    }
    // Chapters come out sorted by position, with exact repeats removed.
    result.Chapters = out.TakeChapters();
}

} // namespace lectavo::formats
