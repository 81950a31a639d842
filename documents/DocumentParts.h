// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A document longer than the editor holds is kept whole, in parts: the editor shows one part at a
// time, the others wait here with their edits, and saving joins them all again.
//
// How a text is cut: each part holds at most a limit of positions (a paragraph break counts two,
// as in the editor) and ends at a paragraph break; a paragraph longer than a part is cut at a
// sentence end (or, failing one, at a blank, or at the limit, never inside a character), and
// the next part goes on with the same paragraph. A chapter always starts a new part. Joining
// the parts gives the text back exactly, with CR LF between paragraphs.

#include "documents/DocumentRules.h"

#include <QList>
#include <QString>

namespace lectavo {

// Where a chapter starts in a text (an index into the text given to CutIntoParts) and its title.
struct TChapterStart {
    qsizetype Position = 0;
    QString Title;
};

// One part of a document.
struct TDocumentPart {
    QString Text;                    // its paragraphs, CR LF between them
    QString Title;                   // the title of the chapter the part is in ("" without one)
    bool StartsChapter = false;      // a chapter starts at its beginning
    bool ContinuesParagraph = false; // its first paragraph goes on from the previous part's last
    bool Modified = false;           // edited since it was loaded or saved
};

// Cuts a whole text (paragraphs ended by CR, LF, CR LF or LF CR) into parts of at most `limit`
// positions by the rules above. An empty text gives one empty part.
QList<TDocumentPart> CutIntoParts(const QString &text, const QList<TChapterStart> &chapters = {},
                                  int limit = MaxDocumentChars);

// The whole text of the parts: each part's text, CR LF between two parts unless the second
// continues the first one's last paragraph.
QString JoinParts(const QList<TDocumentPart> &parts);

// The chapter starts of `before` moved to the same places in `after`, the text as it is now
// (edited, or with other line breaks): what the two share at the start keeps its positions, what
// they share at the end moves by the change in length, and a chapter that started inside the
// changed stretch (edits far apart) is found again by its first line (up to 40 characters),
// searched in order from the chapter before it, or else starts where the change ends in
// `after`. Unchanged text gives the starts as they were.
QList<TChapterStart> MoveChapterStarts(const QString &before, const QString &after,
                                       QList<TChapterStart> chapters);

// A chapter as the Chapters menu lists it: its title and the part it starts.
struct TChapterEntry {
    QString Title;
    int Part = 0;
};

// The parts of the document in the window and which one the editor shows. The text of the part
// on screen lives in the editor while it is shown: the window hands it back with Keep before it
// shows another part or asks for the whole text.
class TDocumentParts {
public:
    // Takes a new document's text, cut into parts; the first part is current.
    void Load(const QString &text, const QList<TChapterStart> &chapters = {},
              int limit = MaxDocumentChars);
    // Takes parts CutIntoParts gave (cut elsewhere, off the window's thread); the first is
    // current.
    void LoadCut(QList<TDocumentPart> parts);
    // One part holding `text` as it stands (a document that fits, or a new one).
    void LoadSingle(const QString &text);

    int Count() const { return static_cast<int>(m_parts.size()); }
    bool IsLong() const { return m_parts.size() > 1; }
    int Current() const { return m_current; }
    void SetCurrent(int part);
    const TDocumentPart &Part(int part) const { return m_parts.at(part); }

    // Stores the editor's text and modified flag for the current part.
    void Keep(const QString &text, bool modified);
    // The whole text, every part joined (call Keep first for the part on screen).
    QString WholeText() const { return JoinParts(m_parts); }
    // The whole text with `currentText` standing for the part on screen.
    QString WholeTextWith(const QString &currentText) const;
    // True when any part has edits not yet saved.
    bool AnyModified() const;
    // True when a part other than the current one has edits not yet saved.
    bool OthersModified() const;
    // Marks every part saved.
    void SetAllSaved();

    // The chapters, in order, with the part each starts.
    QList<TChapterEntry> Chapters() const;
    // "Part 3 of 12 - Chapter title" for the current part ("Part 3 of 12" without a title).
    QString StatusText() const;

private:
    QList<TDocumentPart> m_parts{TDocumentPart{}};
    int m_current = 0;
};

} // namespace lectavo
