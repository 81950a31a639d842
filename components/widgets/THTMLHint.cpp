// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/THTMLHint.h"

#include "components/widgets/ButtonImages.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QTextDocument>
#include <QToolTip>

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

QString THTMLHint::Stop() {
    return TitleWithNote(QStringLiteral("Stop"), QStringLiteral("[Esc]"), QColor(Qt::red));
}

QString THTMLHint::FastForward() {
    return TitleWithNote(QStringLiteral("Fast forward"), QStringLiteral("[Right]"),
                         QColor(Qt::red));
}

QString THTMLHint::FastBackward() {
    return TitleWithNote(QStringLiteral("Fast backward"), QStringLiteral("[Left]"),
                         QColor(Qt::red));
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
