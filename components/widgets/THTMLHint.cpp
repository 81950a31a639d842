// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/THTMLHint.h"

#include "components/widgets/ButtonImages.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QTextDocument>
#include <QToolTip>
#include <optional>

namespace lectavo {

namespace {
QString Colored(const QString &html, const QColor &color) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>")
        .arg(color.name(QColor::HexRgb), html);
}

QString Emphasis(const QString &text, bool bold) {
    const QString escaped = THTMLHint::Escape(text);
    return bold ? QStringLiteral("<b>%1</b>").arg(escaped) : escaped;
}
} // namespace

QString THTMLHint::Escape(const QString &text) {
    return text.toHtmlEscaped();
}

QString THTMLHint::PlainText(const QString &hint) {
    if (const std::optional<QString> quick = PlainTextOfOwnMarkup(hint))
        return *quick;
    return DocumentPlainText(hint);
}

QString THTMLHint::DocumentPlainText(const QString &hint) {
    QTextDocument doc;
    if (Qt::mightBeRichText(hint))
        doc.setHtml(hint);
    else
        doc.setPlainText(hint);
    // Pictures become object marks in the plain text; lines and runs of blanks become one blank.
    QString text = doc.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text.simplified();
}

std::optional<QString> THTMLHint::PlainTextOfOwnMarkup(const QString &hint) {
    // Plain text needs no document: its blanks are collapsed as the document's are.
    if (!Qt::mightBeRichText(hint))
        return hint.simplified();
    // The markup this class writes uses a few tags and the entities of Escape(). Their plain
    // text is the text between the tags, with a blank where a block (line, cell, division)
    // ends, and pictures left out. Anything else is left to a real document.
    static const QStringList blockTags = {
        QStringLiteral("qt"),    QStringLiteral("div"), QStringLiteral("p"), QStringLiteral("br"),
        QStringLiteral("table"), QStringLiteral("tr"),  QStringLiteral("td")};
    static const QStringList inlineTags = {QStringLiteral("b"), QStringLiteral("i"),
                                           QStringLiteral("span"), QStringLiteral("img")};
    QString text;
    text.reserve(hint.size());
    const qsizetype n = hint.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = hint.at(i);
        if (c == u'<') {
            // The tag's name, then its end, skipping quoted attribute values.
            qsizetype j = i + 1;
            if (j < n && hint.at(j) == u'/')
                ++j;
            const qsizetype nameStart = j;
            while (j < n && hint.at(j).isLetter())
                ++j;
            const QString name = hint.mid(nameStart, j - nameStart).toLower();
            QChar quote;
            while (j < n && (hint.at(j) != u'>' || !quote.isNull())) {
                const QChar t = hint.at(j);
                if (!quote.isNull()) {
                    if (t == quote)
                        quote = QChar();
                } else if (t == u'"' || t == u'\'') {
                    quote = t;
                }
                ++j;
            }
            if (j >= n)
                return std::nullopt;
            if (blockTags.contains(name))
                text += u' ';
            else if (!inlineTags.contains(name))
                return std::nullopt;
            i = j + 1;
        } else if (c == u'&') {
            const qsizetype end = hint.indexOf(u';', i);
            if (end < 0)
                return std::nullopt;
            const QStringView entity = QStringView(hint).mid(i + 1, end - i - 1);
            if (entity == u"amp")
                text += u'&';
            else if (entity == u"lt")
                text += u'<';
            else if (entity == u"gt")
                text += u'>';
            else if (entity == u"quot")
                text += u'"';
            else if (entity == u"nbsp")
                text += QChar(0x00A0);
            else
                return std::nullopt;
            i = end + 1;
        } else {
            text += c;
            ++i;
        }
    }
    return text.simplified();
}

QString THTMLHint::TitlePart(const QString &title, bool bold) {
    return QStringLiteral("<div style=\"white-space:pre\">%1</div>").arg(Emphasis(title, bold));
}

QString THTMLHint::NotePart(const QString &note, const QColor &color) {
    return QStringLiteral("<div align=\"right\" style=\"white-space:pre\">%1</div>")
        .arg(Colored(Escape(note), color));
}

QString THTMLHint::PicturePart(int imageIndex, const QString &text, bool bold) {
    QString line = ImageTag(imageIndex);
    if (!text.isEmpty()) {
        if (!line.isEmpty())
            line += QStringLiteral("&nbsp;");
        line += Emphasis(text, bold);
    }
    return QStringLiteral("<div style=\"white-space:pre\">%1</div>").arg(line);
}

QString THTMLHint::Compose(const QList<QString> &parts) {
    // "<qt>" makes Qt take the text as rich text whatever it holds.
    return QStringLiteral("<qt>") + parts.join(QString()) + QStringLiteral("</qt>");
}

QString THTMLHint::Title(const QString &title, bool bold) {
    return Compose({TitlePart(title, bold)});
}

QString THTMLHint::TitleWithNote(const QString &title, const QString &note, const QColor &noteColor,
                                 bool bold) {
    // The hint is at least as wide as the title and the note side by side, so the note, at the
    // right end of the second line, always stands clearly to the right, even under a short
    // title such as "Stop".
    QFont titleFont = QToolTip::font();
    titleFont.setBold(bold);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics noteMetrics(QToolTip::font());
    const int width = titleMetrics.horizontalAdvance(title) +
                      2 * noteMetrics.horizontalAdvance(QLatin1Char(' ')) +
                      noteMetrics.horizontalAdvance(note);
    return QStringLiteral("<qt><table cellspacing=\"0\" cellpadding=\"0\" width=\"%1\">"
                          "<tr><td style=\"white-space:pre\">%2</td></tr>"
                          "<tr><td align=\"right\" style=\"white-space:pre\">%3</td></tr>"
                          "</table></qt>")
        .arg(width)
        .arg(Emphasis(title, bold), Colored(Escape(note), noteColor));
}

QString THTMLHint::PictureWithTitle(int imageIndex, const QString &title, bool bold) {
    return Compose({PicturePart(imageIndex, title, bold)});
}

namespace {
QString KeyHint(const QString &title, const QString &key, bool measured) {
    if (measured)
        return THTMLHint::TitleWithNote(title, key, QColor(Qt::red));
    return THTMLHint::Compose({THTMLHint::TitlePart(title), THTMLHint::NotePart(key)});
}
} // namespace

QString THTMLHint::Stop(bool measured) {
    return KeyHint(QStringLiteral("Stop"), QStringLiteral("[Esc]"), measured);
}

QString THTMLHint::FastForward(bool measured) {
    return KeyHint(QStringLiteral("Fast forward"), QStringLiteral("[Right]"), measured);
}

QString THTMLHint::FastBackward(bool measured) {
    return KeyHint(QStringLiteral("Fast backward"), QStringLiteral("[Left]"), measured);
}

QString THTMLHint::ImageTag(int imageIndex, int size) {
    const QImage image = ButtonImages::Image(imageIndex, size);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%2\" "
                          "style=\"vertical-align:middle\">")
        .arg(QString::fromLatin1(png.toBase64()))
        .arg(size);
}

} // namespace lectavo
