// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/core/PlusMemoText.h"

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QTextEdit>
#include <utility>
#include <vector>

class QMenu;
class QSyntaxHighlighter;

namespace lectavo {

class StyleCodeHighlighter;
class TPlusMemoU;

// A component that wants to hear about every event an editor receives (see TPlusMemoU's
// notify list). The editor records the event's type in LastMessage() first.
class INotifyTarget {
public:
    virtual ~INotifyTarget() = default;
    virtual void Notification(QObject *component, int operation) = 0;
};

// How much of a file or text the editor took in.
struct TLoadResult {
    qint64 Total = 0; // positions of the whole file or text
    qint64 Kept = 0;  // positions the editor holds now
    bool Clipped() const { return Kept < Total; }
};

// The editor's text as a whole: load, save and replace it, or add a paragraph.
//
// With a MaxChars() limit on the editor, a file or text is cut to that limit before it reaches
// the text and the view (by the rule of LimitCutPosition), so a file of any size loads at once.
class TPlusMemoLines {
public:
    explicit TPlusMemoLines(TPlusMemoU &memo) : m_memo(memo) {}
    // Replaces the text by the file's (read as UTF-8 with the Windows-1252 fallback; CR, LF,
    // CR LF and LF CR each end a paragraph); throws EError when the file cannot be read.
    TLoadResult LoadFromFile(const QString &path);
    // Writes the text with CR LF between paragraphs, atomically; throws EError when it cannot
    // be written (the old file is then untouched).
    void SaveToFile(const QString &path) const;
    QString Text() const;
    TLoadResult SetText(const QString &text);
    void Add(const QString &text);
    void Assign(const TPlusMemoU &other);

private:
    TPlusMemoU &m_memo;
};

// The document editor. The text lives in a TPlusMemoText model (positions count a paragraph
// break as two); this widget shows it through a QTextEdit kept in step with the model, and
// turns the user's keys, mouse and input-method events into model edits. Every change, whether
// typed or made by the program, goes through the model, so undo, cursors and positions stay
// exact.
class TPlusMemoU : public QTextEdit {
    Q_OBJECT
public:
    // Operation code passed to Notification() for every event the editor receives.
    static constexpr int kNotifyMessage = 64;

    enum Option : int {
        pmoWrapCaret = 1,
        pmoInsertKeyActive = 2,
        pmoWideOverwriteCaret = 4,
        pmoAutoScrollBars = 8,
        pmoWindowsSelColors = 16,
    };

    explicit TPlusMemoU(QWidget *parent = nullptr);
    ~TPlusMemoU() override;

    TPlusMemoText &Model() { return m_text; }
    const TPlusMemoText &Model() const { return m_text; }
    TPlusMemoLines &Lines() { return m_lines; }
    const TPlusMemoLines &Lines() const { return m_lines; }

    // --- Text and selection (model positions) --------------------------------------------------
    int CharCount() const { return m_text.CharCount(); }
    int SelStart() const { return m_text.SelStart(); }
    void SetSelStart(int pos) { m_text.SetSelStart(pos); }
    int SelLength() const { return m_text.SelLength(); }
    void SetSelLength(int n) { m_text.SetSelLength(n); }
    QString SelText() const { return m_text.SelText(); }
    // Replaces the selection, puts the caret after the new text and scrolls it into view.
    void SetSelText(const QString &text);
    // Every match from the caret on replaced as one edit (TPlusMemoText::ReplaceAll), then the
    // caret scrolled into view once. -1 when the texts hold a line break.
    int ReplaceAll(const QString &s, const QString &with, bool wholeWord, bool matchCase);
    QString GetTextPart(int a, int b) const { return m_text.GetTextPart(a, b); }
    QChar CharAt(int p) const { return m_text.CharAt(p); }
    int ParagraphCount() const { return m_text.ParagraphCount(); }
    QString ParagraphText(int i) const { return m_text.ParagraphText(i); }
    QString WordAtCaret() const { return m_text.WordAtCaret(); }
    QString Separators() const { return m_text.Separators(); }
    void SetSeparators(const QString &s) { m_text.SetSeparators(s); }
    void SelectAll() { m_text.SelectAll(); }
    void Clear() { m_text.Clear(); }
    bool Modified() const { return m_text.Modified(); }
    void SetModified(bool m) { m_text.SetModified(m); }

    // --- Clipboard and history ------------------------------------------------------------------
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo() { m_text.Undo(); }
    void Redo() { m_text.Redo(); }
    bool CanUndo() const { return m_text.CanUndo(); }
    bool CanRedo() const { return m_text.CanRedo(); }
    int UndoMaxSpace() const { return m_text.UndoMaxSpace(); }
    void SetUndoMaxSpace(int bytes) { m_text.SetUndoMaxSpace(bytes); }
    bool FindTxt(const QString &s, bool forward, bool wholeWord, bool matchCase) {
        return m_text.FindTxt(s, forward, wholeWord, matchCase);
    }
    // The editor's own handling of a key (Delete removes the selection or the next character).
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);

    // --- Display lines and scrolling (pixels) ---------------------------------------------------
    int LineHeight() const;
    int ClientHeight() const;
    int LineCount() const;
    int TopOrigin() const;
    void SetTopOrigin(int y);
    int SelStartLine() const;
    int SelEndLine() const;
    // Display line (counted over the whole text) of a model position.
    int LineOfPosition(int pos) const;
    void ScrollInView();
    void Update();
    void SetFocus() { setFocus(); }
    bool Focused() const { return hasFocus(); }

    // --- Appearance -----------------------------------------------------------------------------
    QColor SelBackColor() const { return m_selBack; }
    void SetSelBackColor(const QColor &c);
    QColor SelTextColor() const { return m_selText; }
    void SetSelTextColor(const QColor &c);
    int Options() const { return m_options; }
    void SetOptions(int options);
    bool DisplayOnly() const { return m_displayOnly; }
    void SetDisplayOnly(bool on);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &c);
    QFont Font() const { return font(); }
    QColor FontColor() const { return m_fontColor; }
    void SetFont(const QFont &f, const QColor &color);
    void SetAltFont(const QFont &f);
    // Colours a range: text colour (invalid for none) and background.
    void SetRangeColors(int a, int b, const QColor &text, const QColor &background);
    void ClearRangeColors();
    QSyntaxHighlighter *Highlighter() const { return m_highlighter; }
    // Attaches a link highlighter; nullptr detaches it.
    void SetHighlighter(QSyntaxHighlighter *h);
    void ReApplyHighlighting();
    void SetPopupMenu(QMenu *menu) { m_popup = menu; }

    // --- Size limit -----------------------------------------------------------------------------
    // The most positions the owner keeps (it cuts the end on OnChange); 0 means no limit. Text
    // put in beyond the limit is dropped before it reaches the model and the view, keeping
    // enough for the owner's cut to decide exactly. TakeClippedCount() tells how many positions
    // of insertions were dropped that way since it was last asked.
    void SetMaxChars(int n) { m_maxChars = n; }
    int MaxChars() const { return m_maxChars; }
    qint64 TakeClippedCount() { return std::exchange(m_clipped, 0); }
    QMenu *PopupMenu() const { return m_popup; }

    // --- Listeners ------------------------------------------------------------------------------
    void AddNotify(INotifyTarget *target);
    void RemoveNotify(INotifyTarget *target);
    // Type of the last event the editor (or its viewport) received.
    int LastMessage() const { return m_lastMessage; }
    // The button of the last message when it was a mouse event, else Qt::NoButton.
    Qt::MouseButton LastMouseButton() const { return m_lastButton; }

Q_SIGNALS:
    void OnChange();
    void OnSelMove();
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnKeyPress(QChar key);
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnContext(int context, int start, int stop);
    // Asked for the popup menu's opening handler; the menu is then shown.
    void OnPopup();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    friend class TPlusMemoLines; // counts what Add() clipped
    void Notify(QEvent *e);
    void ModelChanged(int pos, int removed, int inserted);
    void ModelSelMoved();
    void ViewSelectionChanged();
    int ToQt(int pos) const;
    int MirrorToQt(int pos) const;
    int FromQt(int qtPos) const;
    void ApplyPalette();
    void RefreshExtraSelections();
    void ApplyInteraction();

    TPlusMemoText m_text;
    TPlusMemoLines m_lines;
    StyleCodeHighlighter *m_styles;
    QSyntaxHighlighter *m_highlighter = nullptr;
    QPointer<QMenu> m_popup;
    std::vector<INotifyTarget *> m_notify;
    int m_lastMessage = 0;
    Qt::MouseButton m_lastButton = Qt::NoButton;
    int m_syncing = 0;
    bool m_displayOnly = false;
    bool m_overwrite = false;
    int m_options = pmoWrapCaret | pmoInsertKeyActive | pmoWideOverwriteCaret | pmoAutoScrollBars;
    QColor m_selBack = QColor(Qt::yellow);
    QColor m_selText = QColor(Qt::black);
    QColor m_color = QColor(0xFF, 0xFF, 0xCC);
    QColor m_fontColor = QColor(Qt::black);
    struct Range {
        int a, b;
        QColor text, back;
    };
    std::vector<Range> m_ranges;
    int m_maxChars = 0;
    qint64 m_clipped = 0;
};

// Converts any mix of CR, LF, CR LF and LF CR breaks into CR LF, the editor's own form.
QString NormaliseBreaks(const QString &text);

} // namespace lectavo
