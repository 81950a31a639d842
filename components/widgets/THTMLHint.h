// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace lectavo {

// Builds the rich text of hints (Qt tooltips): line breaks, bold text, coloured and
// right-aligned notes, and small pictures from ButtonImages. Every function returns a complete
// hint that Qt always shows as rich text; the *Part functions return pieces to combine with
// Compose(). TitleWithNote() keeps the note clearly right of the title even when the title is
// short; a NotePart() in Compose() is only right-aligned to the widest line. Build hints once the
// application object exists: notes are measured in the tooltip font and pictures are rendered.
//
//   button->SetHint(THTMLHint::Stop());
//   button->SetHint(THTMLHint::Compose({THTMLHint::TitlePart("Play", true),
//                                       THTMLHint::NotePart("[Ctrl+Space]", Qt::blue)}));
class THTMLHint {
public:
    // "Stop" with "[Esc]" right-aligned in red on a second line. measured false gives the same
    // lines without measuring the title in the tooltip font (a font the first frame of a window
    // does not need): the note is then only right-aligned to the title's line.
    static QString Stop(bool measured = true);
    // "Fast forward" / "Fast backward" with the right / left cursor key as a note.
    static QString FastForward(bool measured = true);
    static QString FastBackward(bool measured = true);

    // A one-line hint with the given text; bold when asked.
    static QString Title(const QString &title, bool bold = false);
    // The title on the first line and the note right-aligned in noteColor on the second.
    static QString TitleWithNote(const QString &title, const QString &note,
                                 const QColor &noteColor = QColor(Qt::red), bool bold = false);
    // The picture at ButtonImages index, followed by the title on the same line.
    static QString PictureWithTitle(int imageIndex, const QString &title, bool bold = false);

    // Pieces, each one line of the hint.
    static QString TitlePart(const QString &title, bool bold = false);
    static QString NotePart(const QString &note, const QColor &color = QColor(Qt::red));
    static QString PicturePart(int imageIndex, const QString &text = QString(), bool bold = false);
    // Joins pieces into a hint, one line each.
    static QString Compose(const QList<QString> &parts);

    // An <img> tag showing the ButtonImages picture at index, size x size pixels; the picture
    // travels inside the tag, so the tooltip needs no resource lookup. Empty out of range.
    static QString ImageTag(int imageIndex, int size = 16);

    // The hint as one line of plain text, its notes included ("Stop [Esc]"): for accessible
    // descriptions, which must not carry markup. Plain text is returned with its lines joined.
    static QString PlainText(const QString &hint);
    // The same through a QTextDocument, which takes any markup Qt shows. PlainText gives this
    // text for the markup this class writes without making a document.
    static QString DocumentPlainText(const QString &hint);
    // The plain text of markup made of this class's own tags and entities; nothing for any other.
    static std::optional<QString> PlainTextOfOwnMarkup(const QString &hint);

    // Escapes text for use inside a hint.
    static QString Escape(const QString &text);
};

} // namespace lectavo
