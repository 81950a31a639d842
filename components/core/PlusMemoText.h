// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace lectavo {

class TPlusMemoText;

// A cursor over an editor's text: a position the editor keeps valid while the text changes.
// Cursors are created by the editor (TPlusMemoText::NewNavigator) and live as long as it does.
class TPlusNavigatorU {
public:
    int Pos() const { return m_pos; }
    void SetPos(int pos);
    void Assign(const TPlusNavigatorU &other) { SetPos(other.m_pos); }

    // The paragraph the cursor stands in; a cursor on a paragraph end belongs to that paragraph.
    int ParNumber() const;
    int ParStart() const;
    int ParLength() const;
    const QString &ParText() const;
    // Offset in the paragraph, from 0 to ParLength() (the paragraph end).
    int ParOffset() const { return m_pos - ParStart(); }
    bool AtParEnd() const { return ParOffset() >= ParLength(); }
    // The character at the cursor: CR on a paragraph end, 0 at the end of the text.
    QChar Char() const;

    TPlusMemoText &Memo() const { return *m_memo; }

private:
    friend class TPlusMemoText;
    explicit TPlusNavigatorU(TPlusMemoText *memo) : m_memo(memo) {}
    void Refresh() const;

    TPlusMemoText *m_memo;
    int m_pos = 0;
    mutable int m_par = 0;
    mutable quint64 m_stamp = ~0ull;
};

// The editor's document, independent of any window.
//
// Positions count from 0 over the whole text; a paragraph break takes two positions (CR, LF) and
// CharCount() counts them all. The caret is SelStart(); SelLength() is signed and runs from the
// caret to the other end of the selection. Every text change goes through Replace(), which keeps
// cursors valid, records undo history (bounded by UndoMaxSpace bytes) and emits Changed().
class TPlusMemoText : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultUndoMaxSpace = 65536;

    explicit TPlusMemoText(QObject *parent = nullptr);
    ~TPlusMemoText() override;

    // --- Text -------------------------------------------------------------------------------
    int CharCount() const;
    int ParagraphCount() const { return static_cast<int>(m_paras.size()); }
    const QString &ParagraphText(int index) const { return m_paras[static_cast<size_t>(index)]; }
    int ParagraphStart(int index) const;
    // The paragraph holding pos; a position on a paragraph's CR or LF belongs to it.
    int ParagraphAt(int pos) const;
    // The character at pos: CR on a paragraph end, LF after it, 0 outside the text.
    QChar CharAt(int pos) const;
    // The text of [a, b), clipped to the text, with CR LF at each paragraph break.
    QString GetTextPart(int a, int b) const;
    QString Text() const { return GetTextPart(0, CharCount()); }

    // Replaces the whole text; a new paragraph starts at each CR, LF, CR LF or LF CR.
    void SetText(const QString &text);
    // Appends text as a new paragraph and puts the caret at the end.
    void Add(const QString &text);
    void Clear();

    // The one primitive for changing text: replaces [a, b) by text and returns the number of
    // positions inserted. With wholeTextBreaks a paragraph starts at each CR, LF, CR LF or LF CR;
    // otherwise (text inserted at the selection) at each CR or CR LF only.
    int Replace(int a, int b, const QString &text, bool wholeTextBreaks = false);

    // --- Selection --------------------------------------------------------------------------
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int pos);
    void SetSelLength(int length);
    // Sets caret and anchor at once (both clamped), emitting one SelMoved.
    void SetSelection(int anchor, int caret);
    int SelAnchor() const;
    int SelMin() const { return std::min(SelStart(), SelAnchor()); }
    int SelMax() const { return std::max(SelStart(), SelAnchor()); }
    QString SelText() const { return GetTextPart(SelMin(), SelMax()); }
    // Replaces the selection (or inserts at the caret); the caret ends after the new text.
    void SetSelText(const QString &text);
    void SelectAll();
    // Delete key: removes the selection, else the character (or break) after the caret.
    void DeleteForward();
    // Backspace: removes the selection, else the character (or break) before the caret.
    void DeleteBackward();
    // Wraps the selection in a style code (Ctrl+B, Ctrl+I, Ctrl+U).
    void WrapSelection(QChar code);

    // --- Words and search -------------------------------------------------------------------
    QString Separators() const { return m_separators; }
    void SetSeparators(const QString &s) { m_separators = s; }
    // White space of any kind (tabs, line and paragraph separators, wide spaces) also ends a
    // word, as it does for the speech engine, so a heard word is highlighted on its own
    // characters.
    bool IsSeparator(QChar c) const { return m_separators.contains(c) || c.isSpace(); }
    // The run of non-separators that ends at the first separator at or after the caret, within
    // its paragraph.
    QString WordAtCaret() const;
    // Searches from the caret, paragraph by paragraph, never across a break, never wrapping.
    // Forward matches are selected with the caret at their end, backward ones at their start.
    bool FindTxt(const QString &s, bool forward, bool wholeWord, bool matchCase);
    // Replaces every match from the caret on, as repeating FindTxt forward and SetSelText would
    // (each search going on after the text just put in), but as one edit: one Changed, one undo
    // step. The caret ends after the last replacement. Returns the number of replacements, or
    // -1 when the search or the replacement holds a line break (the caller then replaces one
    // match at a time).
    int ReplaceAll(const QString &s, const QString &with, bool wholeWord, bool matchCase);

    // --- Undo -------------------------------------------------------------------------------
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    void Undo();
    void Redo();
    void ClearUndo();
    int UndoMaxSpace() const { return m_undoMaxSpace; }
    void SetUndoMaxSpace(int bytes);
    // Bytes of history held now (two per UTF-16 unit of removed and inserted text).
    int UndoSpaceUsed() const { return m_undoUsed; }
    // Ends the current run of typing, so the next keystroke starts a new undo step.
    void BreakUndoGroup() { m_groupOpen = false; }

    bool Modified() const { return m_modified; }
    void SetModified(bool m) { m_modified = m; }

    // --- Cursors ----------------------------------------------------------------------------
    TPlusNavigatorU *NewNavigator();
    void FreeNavigator(TPlusNavigatorU *nav);

    // Bumped by every text change; cursors use it to know when their cached paragraph is stale.
    quint64 Generation() const { return m_generation; }

Q_SIGNALS:
    // [pos, pos + removed) was replaced by `inserted` positions of new text.
    void Changed(int pos, int removed, int inserted);
    void SelMoved();

private:
    struct UndoStep {
        int pos;
        QString removed;  // CR LF form
        QString inserted; // CR LF form
        int anchorBefore, caretBefore;
        int anchorAfter, caretAfter;
        int Bytes() const { return 2 * static_cast<int>(removed.size() + inserted.size()); }
    };

    int ReplaceRaw(int a, int b, const QString &text, bool wholeTextBreaks);
    void NoteReplaced(int a, int b, int inserted);
    void RecomputeStarts() const;
    int SnapUp(int pos) const;
    int SnapDown(int pos) const;
    int Clamp(int pos) const;
    void PushUndo(UndoStep step);
    void TrimUndo();

    std::vector<QString> m_paras;
    mutable std::vector<int> m_starts;
    mutable bool m_startsValid = false;
    std::vector<std::unique_ptr<TPlusNavigatorU>> m_navs;
    TPlusNavigatorU *m_caret;
    TPlusNavigatorU *m_anchor;
    QString m_separators = QStringLiteral(" #*,-./:;=[]_{}");
    std::deque<UndoStep> m_undo;
    std::deque<UndoStep> m_redo;
    int m_undoMaxSpace = kDefaultUndoMaxSpace;
    int m_undoUsed = 0;
    quint64 m_undoPushes = 0;
    bool m_groupOpen = false;
    bool m_modified = false;
    quint64 m_generation = 0;
};

} // namespace lectavo
