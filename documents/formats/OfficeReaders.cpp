// SPDX-License-Identifier: GPL-3.0-or-later
// Word (DOCX) and OpenDocument (ODT) texts: the body's paragraphs, tabs and line breaks, headings
// as chapters, the document's own title, author and language. What a reader does not hear on
// the page is left out: deleted text, field codes, comments and notes.
#include "documents/formats/FormatReaders.h"

#include <QRegularExpression>
#include <QSet>

namespace lectavo::formats {

namespace {

// Title, author and language from a core-properties or meta part (Dublin Core names).
void ReadDublinCore(const QByteArray &bytes, const QString &what, TDocumentInfo &info) {
    // An absent or empty part leaves info untouched; each field below is filled only while it is
    // still empty, so a value set earlier, or the first element of that name in this part, is
    // kept.
    if (bytes.isEmpty())
        return;
    TGuardedXml xml(bytes, what);
    QXmlStreamReader &r = xml.Reader();
    QString initialCreator;
    while (!xml.AtEnd()) {
        // Every start element in the part is looked at wherever it sits, and r.name() is the local
        // name, so the namespace prefix does not matter.
        if (xml.Next() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        if (name == u"title" && info.Title.isEmpty())
            info.Title = xml.ElementText();
        else if (name == u"creator" && info.Author.isEmpty())
            info.Author = xml.ElementText();
        else if (name == u"initial-creator" && initialCreator.isEmpty())
            initialCreator = xml.ElementText();
        else if (name == u"language" && info.Language.isEmpty())
            info.Language = xml.ElementText();
    }
    // The one who began the document is its author; dc:creator is the last to save it.
    if (!initialCreator.trimmed().isEmpty())
        info.Author = initialCreator;
}

// --- DOCX ---------------------------------------------------------------------------------------

// The heading level of each paragraph style (0: not a heading), following basedOn.
QHash<QString, int> ReadDocxStyles(const QByteArray &bytes) {
    // own holds each paragraph style's level from its own definition; basedOn holds the style each
    // one is based on. Both are filled in the scan, and levels are resolved after it.
    QHash<QString, int> own;
    QHash<QString, QString> basedOn;
    // With no styles part, every lookup in ReadDocxBody gives 0, so no paragraph becomes a heading
    // by its style.
    if (bytes.isEmpty())
        return own;
    static const QRegularExpression heading(QStringLiteral("^heading\\s*([1-9])$"),
                                            QRegularExpression::CaseInsensitiveOption);
    TGuardedXml xml(bytes, QStringLiteral("document's styles"));
    QXmlStreamReader &r = xml.Reader();
    QString current;
    while (!xml.AtEnd()) {
        const auto token = xml.Next();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        // A style element sets which style the following elements belong to. A non-paragraph style
        // clears current, so its children fall into the branch below and are passed over.
        if (name == u"style") {
            current = AttributeValue(r, u"type") == u"paragraph" ? AttributeValue(r, u"styleId")
                                                                 : QString();
            if (!current.isEmpty())
                own.insert(current, 0);
        } else if (current.isEmpty()) {
            continue;
        } else if (name == u"name") {
            // The style's display name decides: "heading 2" gives level 2, matched without regard
            // to case; "Title" gives level 1. A later outlineLvl in the same style overwrites
            // either.
            const QString value = AttributeValue(r, u"val");
            if (const auto m = heading.match(value); m.hasMatch())
                own[current] = m.captured(1).toInt();
            else if (value.compare(u"Title", Qt::CaseInsensitive) == 0)
                own[current] = 1;
        } else if (name == u"basedOn") {
            basedOn.insert(current, AttributeValue(r, u"val"));
        } else if (name == u"outlineLvl") {
            // outlineLvl counts from zero: val 0 gives level 1 and val 8 gives level 9; a result
            // outside 1..9 leaves the level as it was.
            const int level = AttributeValue(r, u"val").toInt() + 1;
            if (level >= 1 && level <= 9)
                own[current] = level;
        }
    }
    QHash<QString, int> levels;
    for (auto it = own.constBegin(); it != own.constEnd(); ++it) {
        QString id = it.key();
        int level = it.value();
        // A style with no level of its own takes the first nonzero level along its basedOn chain.
        // For example, A based on B, with B based on a style of level 2, gives A level 2. The
        // chain is followed at most 16 steps, which also ends a cycle, and stops at a style with
        // no basedOn.
        for (int step = 0; level == 0 && step < 16 && basedOn.contains(id); ++step) {
            id = basedOn.value(id);
            level = own.value(id);
        }
        levels.insert(it.key(), level);
    }
    return levels;
}

// The main part named by the package's relationships, else the usual name.
QString DocxMainPart(TZipArchive &zip) {
    const QByteArray rels = zip.Read(QStringLiteral("_rels/.rels"), false);
    if (!rels.isEmpty()) {
        TGuardedXml xml(rels, QStringLiteral("document's relationships"));
        while (!xml.AtEnd()) {
            if (xml.Next() != QXmlStreamReader::StartElement ||
                xml.Reader().name() != u"Relationship")
                continue;
            // Only the relationship whose Type ends in "/officeDocument" names the main part; the
            // first one with a non-empty Target is used.
            if (!AttributeValue(xml.Reader(), u"Type").endsWith(u"/officeDocument"))
                continue;
            QString target = AttributeValue(xml.Reader(), u"Target");
            // A package's targets may start with "/": the package's root, not the disk's.
            while (target.startsWith(u'/'))
                target.remove(0, 1);
            if (!target.isEmpty())
                return ResolveArchivePath(QString(), target);
        }
    }
    // The fallback covers a package with no relationships part and one where no relationship gave
    // a target.
    return QStringLiteral("word/document.xml");
}

// Paragraphs and fields are kept as stacks, so a paragraph or field inside another is closed in
// the right order.
void ReadDocxBody(const QByteArray &bytes, const QHash<QString, int> &styles, TTextBuilder &out) {
    TGuardedXml xml(bytes, QStringLiteral("document's text"));
    QXmlStreamReader &r = xml.Reader();
    // Elements whose content is never heard: deleted and moved-away text, field codes, the
    // alternatives to what is shown, properties (tab stops, paragraph marks).
    static const QSet<QString> skipped = {
        QStringLiteral("del"),
        QStringLiteral("moveFrom"),
        QStringLiteral("instrText"),
        QStringLiteral("delText"),
        QStringLiteral("delInstrText"),
        QStringLiteral("Fallback"),
        QStringLiteral("pPr"),
        QStringLiteral("rPr"),
        QStringLiteral("sectPr"),
        QStringLiteral("tblPr"),
        QStringLiteral("trPr"),
        QStringLiteral("tcPr"),
        QStringLiteral("sdtPr"),
        QStringLiteral("footnoteReference"),
        QStringLiteral("endnoteReference"),
        QStringLiteral("commentReference"),
        QStringLiteral("annotationRef"),
    };
    // Fields: between "begin" and "separate" is the code, after it the result that is shown.
    QList<bool> fieldInCode;
    // Position is the builder's paragraph position when the paragraph began, Level is its heading
    // level (0: body text), and Depth is the reader's depth at its start tag.
    struct TParagraph {
        qsizetype Position = 0;
        int Level = 0;
        int Depth = 0;
    };
    QList<TParagraph> paragraphs;
    bool inText = false;
    while (!xml.AtEnd()) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = r.name();
            // The builder's open paragraph is ended first, so a paragraph that starts inside
            // another still begins a paragraph of its own.
            if (name == u"p") {
                out.EndParagraph();
                paragraphs.append({out.ParagraphPosition(), 0, xml.Depth()});
                continue;
            }
            // pPr is read here only when a paragraph is open; otherwise it is in the skipped set
            // below and passed over whole.
            if (name == u"pPr" && !paragraphs.isEmpty()) {
                // The paragraph's style and outline level, then the rest of its properties
                // skipped.
                const int depth = xml.Depth();
                while (!xml.AtEnd()) {
                    const auto t = xml.Next();
                    // Reading stops at the end element that takes the depth below the pPr's. Only
                    // its direct children (depth + 1) are looked at, so a later outlineLvl
                    // overrides the style's level.
                    if (t == QXmlStreamReader::EndElement && xml.Depth() < depth)
                        break;
                    if (t != QXmlStreamReader::StartElement || xml.Depth() != depth + 1)
                        continue;
                    // An unknown style id gives level 0.
                    if (r.name() == u"pStyle")
                        paragraphs.back().Level = styles.value(AttributeValue(r, u"val"));
                    else if (r.name() == u"outlineLvl") {
                        const int level = AttributeValue(r, u"val").toInt() + 1;
                        if (level >= 1 && level <= 9)
                            paragraphs.back().Level = level;
                    }
                }
                continue;
            }
            // Skipping the whole element means text inside deleted runs or properties never
            // reaches the Characters branch.
            if (skipped.contains(name.toString())) {
                xml.SkipElement();
                continue;
            }
            if (name == u"fldChar") {
                const QString type = AttributeValue(r, u"fldCharType");
                if (type == u"begin")
                    fieldInCode.append(true);
                else if (type == u"separate" && !fieldInCode.isEmpty())
                    fieldInCode.back() = false;
                else if (type == u"end" && !fieldInCode.isEmpty())
                    fieldInCode.removeLast();
                continue;
            }
            // Elements are ignored while any open field is still in its code. For example, with
            // the stack [false, true], the outer field shows its result but the inner one is still
            // in its code, so nothing is read.
            if (fieldInCode.contains(true))
                continue;
            if (name == u"t")
                inText = true;
            else if (name == u"tab")
                out.AppendLiteral(u"\t");
            else if (name == u"br" || name == u"cr")
                out.LineBreak();
            else if (name == u"noBreakHyphen")
                out.AppendLiteral(u"-");
        } else if (token == QXmlStreamReader::EndElement) {
            if (r.name() == u"t")
                inText = false;
            // A paragraph ends at the first end element shallower than its start tag. A heading is
            // added as a chapter from the position taken when the paragraph began, before the
            // builder's paragraph is ended.
            if (!paragraphs.isEmpty() && xml.Depth() < paragraphs.back().Depth) {
                const TParagraph p = paragraphs.takeLast();
                if (p.Level > 0)
                    out.AddChapterAt(out.CurrentParagraph(), p.Position);
                out.EndParagraph();
            }
        } else if (token == QXmlStreamReader::Characters && inText && !fieldInCode.contains(true)) {
            out.AppendLiteral(r.text());
        }
    }
    // Ends the text left over after the last element.
    out.EndParagraph();
}

// --- ODT ----------------------------------------------------------------------------------------

void ReadOdtBody(const QByteArray &bytes, TTextBuilder &out) {
    TGuardedXml xml(bytes, QStringLiteral("document's text"));
    QXmlStreamReader &r = xml.Reader();
    // Notes, comments and the record of tracked changes (which holds the deleted text) are
    // not part of what is read; nor are a drawing's descriptions.
    static const QSet<QString> skipped = {
        QStringLiteral("note"),
        QStringLiteral("annotation"),
        QStringLiteral("tracked-changes"),
        QStringLiteral("sequence-decls"),
        QStringLiteral("variable-decls"),
        QStringLiteral("user-field-decls"),
        QStringLiteral("forms"),
        QStringLiteral("desc"),
        QStringLiteral("title"),
        QStringLiteral("deletion"),
    };
    // Heading is true for a text:h element, which alone makes a chapter here, since styles are not
    // consulted.
    struct TParagraph {
        qsizetype Position = 0;
        bool Heading = false;
        int Depth = 0;
    };
    QList<TParagraph> paragraphs;
    // bodyDepth stays 0 until the body element starts, so everything before it is not read. It is
    // set back to 0 when the body closes.
    int bodyDepth = 0;
    while (!xml.AtEnd()) {
        const auto token = xml.Next();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = r.name();
            if (!bodyDepth) {
                if (name == u"body")
                    bodyDepth = xml.Depth();
                continue;
            }
            // The match is on local names, so any element named title or desc is skipped, whatever
            // its namespace.
            if (skipped.contains(name.toString())) {
                xml.SkipElement();
                continue;
            }
            if (name == u"p" || name == u"h") {
                out.EndParagraph();
                paragraphs.append({out.ParagraphPosition(), name == u"h", xml.Depth()});
            } else if (name == u"s") {
                // text:s stands for c spaces. A missing or zero c gives one space, and c="5000"
                // gives 1000.
                const int count = std::clamp(AttributeValue(r, u"c").toInt(), 1, 1000);
                out.AppendLiteral(QString(count, u' '));
            } else if (name == u"tab") {
                out.AppendLiteral(u"\t");
            } else if (name == u"line-break") {
                out.LineBreak();
            }
        } else if (token == QXmlStreamReader::EndElement && bodyDepth) {
            // Only the body's own end tag drops the depth below bodyDepth; reading stops there.
            if (xml.Depth() < bodyDepth) {
                bodyDepth = 0;
                continue;
            }
            if (!paragraphs.isEmpty() && xml.Depth() < paragraphs.back().Depth) {
                const TParagraph p = paragraphs.takeLast();
                if (p.Heading)
                    out.AddChapterAt(out.CurrentParagraph(), p.Position);
                out.EndParagraph();
            }
        } else if (token == QXmlStreamReader::Characters && bodyDepth) {
            // Character data anywhere inside the body is appended, not only inside p or h.
            out.Append(r.text());
        }
    }
    out.EndParagraph();
}

} // namespace

void ReadDocx(const QByteArray &bytes, const TReadDocumentOptions &options,
              TReadDocumentResult &result) {
    TZipArchive zip(bytes, options.MaxUnpackedBytes);
    const QString main = DocxMainPart(zip);
    // The styles part sits beside the main part: "word/document.xml" gives "word/styles.xml", and
    // a main part at the root gives "styles.xml".
    const qsizetype slash = main.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? main.left(slash + 1) : QString();
    // The styles are read before the body, since ReadDocxBody needs each style's level as its
    // paragraphs start.
    const QHash<QString, int> styles =
        ReadDocxStyles(zip.Read(folder + QStringLiteral("styles.xml"), false));
    TTextBuilder out(options.MaxTextChars);
    ReadDocxBody(zip.Read(main), styles, out);
    result.Text = out.TakeText();
    result.Chapters = out.TakeChapters();
    // The properties are read last and fill only fields still empty in result.Info, except that an
    // initial creator replaces the author.
    ReadDublinCore(zip.Read(QStringLiteral("docProps/core.xml"), false),
                   QStringLiteral("document's properties"), result.Info);
}

void ReadOdt(const QByteArray &bytes, const TReadDocumentOptions &options,
             TReadDocumentResult &result) {
    // ODT has no styles pass; chapters come from text:h elements alone.
    TZipArchive zip(bytes, options.MaxUnpackedBytes);
    TTextBuilder out(options.MaxTextChars);
    ReadOdtBody(zip.Read(QStringLiteral("content.xml")), out);
    result.Text = out.TakeText();
    result.Chapters = out.TakeChapters();
    ReadDublinCore(zip.Read(QStringLiteral("meta.xml"), false),
                   QStringLiteral("document's properties"), result.Info);
}

} // namespace lectavo::formats
