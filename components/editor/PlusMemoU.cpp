// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/editor/PlusMemoU.h"

#include "components/core/Errors.h"
#include "components/core/Logging.h"
#include "components/core/TextCodec.h"
#include "components/core/TextLimit.h"
#include "components/editor/StyleCodeHighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace lectavo {

// Each CR, LF, CR LF or LF CR becomes one CR LF; "\r\r" is two breaks. Example: "a\n\rb\rc" gives
// "a\r\nb\r\nc". The reserve allows for a sixteenth more characters, since lone breaks grow from
// one character to two.
QString NormaliseBreaks(const QString &text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += QStringLiteral("\r\n");
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("\r\n");
            if (i + 1 < n && text[i + 1] == u'\r')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// The model's CR LF form to what the view's document takes, one view character for each model
// character except the two of a break: a break becomes a block separator ('\n' for
// QTextCursor::insertText). Characters the document would itself take as a block separator
// (CR, LF, the paragraph separator and the two frame marks U+FDD0 and U+FDD1) must stay single
// characters inside their block, or every position after them would shift: a lone LF and a
// paragraph separator are shown as a line separator (a line break inside the paragraph), a lone
// CR and the frame marks as the replacement character. The model keeps the real characters.
QString ToViewText(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Example: model "ab\r\ncd" (6 positions) gives view "ab\ncd" (5 characters), so every
        // break before a position shifts it by one.
        if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            out += u'\n';
            ++i;
        } else if (c == u'\n' || c == QChar::ParagraphSeparator) {
            out += QChar(QChar::LineSeparator);
        } else if (c == u'\r' || c == QChar(0xFDD0) || c == QChar(0xFDD1)) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TPlusMemoLines

TLoadResult TPlusMemoLines::LoadFromFile(const QString &path) {
    QString text, error;
    // The file goes through SetText, so MaxChars() cuts it before the model sees it.
    if (!ReadTextFile(path, text, &error))
        throw EError(error);
    return SetText(text);
}

void TPlusMemoLines::SaveToFile(const QString &path) const {
    QString error;
    // The model already holds CR LF breaks, so its text is written as it is.
    if (!WriteTextFile(path, m_memo.Model().Text(), &error))
        throw EError(error);
}

QString TPlusMemoLines::Text() const {
    return m_memo.Model().Text();
}
TLoadResult TPlusMemoLines::SetText(const QString &text) {
    const int limit = m_memo.MaxChars();
    // A limit of 0 or less (no limit) is passed on as -1.
    TClipResult clip = ClipToLimit(text, limit > 0 ? limit : -1, true);
    m_memo.Model().SetText(clip.Text);
    return TLoadResult{clip.Total, clip.Kept};
}
void TPlusMemoLines::Add(const QString &text) {
    const int limit = m_memo.MaxChars();
    if (limit > 0) {
        // The new paragraph's break takes two positions before the text.
        const qint64 room = std::max<qint64>(0, qint64(limit) + 2 - m_memo.CharCount() - 2);
        const TClipResult clip = ClipToLimit(text, room, true);
        // Friend access: the dropped positions are added to what TakeClippedCount() reports.
        m_memo.m_clipped += clip.Total - clip.Kept;
        m_memo.Model().Add(clip.Text);
        return;
    }
    m_memo.Model().Add(text);
}
void TPlusMemoLines::Assign(const TPlusMemoU &other) {
    // The other editor's text goes through SetText, so this editor's own limit applies.
    SetText(other.Model().Text());
}

// ---------------------------------------------------------------------------------------------
// TPlusMemoU

TPlusMemoU::TPlusMemoU(QWidget *parent) : QTextEdit(parent), m_lines(*this) {
    // The view never edits its document itself: every edit goes through the model, which then
    // updates the view. Read-only with keyboard selection still shows a caret.
    setReadOnly(true);
    // Input-method events are still wanted although the view is read-only; inputMethodEvent turns
    // their commit strings into model edits.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    // Undo lives in the model; the document's own history would only grow with every mirrored
    // edit.
    document()->setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(4);
    // The style highlighter stays attached to the document for the widget's life; SetHighlighter
    // adds a second, separate one.
    m_styles = new StyleCodeHighlighter(document());
    ApplyInteraction();
    ApplyPalette();
    // Mouse events go to the viewport, not the widget, so the filter is what lets Notify see them.
    viewport()->installEventFilter(this);

    // The model's signals drive the view; the view's cursor signals feed caret moves back to the
    // model.
    connect(&m_text, &TPlusMemoText::Changed, this, &TPlusMemoU::ModelChanged);
    connect(&m_text, &TPlusMemoText::SelMoved, this, &TPlusMemoU::ModelSelMoved);
    connect(this, &QTextEdit::cursorPositionChanged, this, &TPlusMemoU::ViewSelectionChanged);
    connect(this, &QTextEdit::selectionChanged, this, &TPlusMemoU::ViewSelectionChanged);
}

TPlusMemoU::~TPlusMemoU() {
    m_notify.clear();
}

// --- Model <-> view ---------------------------------------------------------------------------

int TPlusMemoU::ToQt(int pos) const {
    // Every break before the position takes two model positions but one view character, so the
    // paragraph index p is subtracted; an offset inside the break itself is held at the
    // paragraph's end. Example: in "ab\r\ncd", model 5 is paragraph 1 at start 4, so view position
    // min(1,2) + 4 - 1 = 4, just before 'd'.
    pos = std::clamp(pos, 0, m_text.CharCount());
    const int p = m_text.ParagraphAt(pos);
    const int start = m_text.ParagraphStart(p);
    const int len = static_cast<int>(m_text.ParagraphText(p).size());
    return (std::min(pos - start, len)) + start - p;
}

// Maps a model position to the view's document as the view holds it now, which during a model
// change is still the text before the change.
int TPlusMemoU::MirrorToQt(int pos) const {
    const QTextDocument *doc = document();
    // Binary search for the last block whose model start (its view position plus its block number,
    // one break each) is at or before pos; the document is used because the model already holds
    // the new text.
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= pos)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock b = doc->findBlockByNumber(lo);
    // The offset is capped at length - 1, the block's separator. Example: view "ab\ncd", block 1
    // at 3 starts at model 4, so model 5 maps to 3 + min(1, 2) = 4.
    return b.position() + std::min(pos - (b.position() + lo), b.length() - 1);
}

int TPlusMemoU::FromQt(int qtPos) const {
    const QTextBlock b = document()->findBlock(qtPos);
    // Adds one position for each break before the block; an invalid block reports number -1, held
    // at 0.
    return qtPos + std::max(b.blockNumber(), 0);
}

void TPlusMemoU::ModelChanged(int pos, int removed, int inserted) {
    // While m_syncing is set, ViewSelectionChanged ignores the cursor moves caused by this edit.
    ++m_syncing;
    QTextCursor c(document());
    // Both ends are mapped before the edit, against the view's old text, which is why MirrorToQt
    // and not ToQt is used.
    c.setPosition(MirrorToQt(pos));
    c.setPosition(MirrorToQt(pos + removed), QTextCursor::KeepAnchor);
    c.insertText(ToViewText(m_text.GetTextPart(pos, pos + inserted)));
    --m_syncing;
    qCDebug(lcEditor) << "change at" << pos << "removed" << removed << "inserted" << inserted;
    if (!m_ranges.empty())
        RefreshExtraSelections();
    Q_EMIT OnChange();
}

void TPlusMemoU::ModelSelMoved() {
    ++m_syncing;
    QTextCursor c = textCursor();
    // Anchor first, then position with KeepAnchor, so a backward selection keeps its direction in
    // the view.
    c.setPosition(ToQt(m_text.SelAnchor()));
    c.setPosition(ToQt(m_text.SelStart()), QTextCursor::KeepAnchor);
    setTextCursor(c);
    --m_syncing;
    // Redrawn because the program's selection colours follow the model's selection as an extra
    // selection.
    RefreshExtraSelections();
    Q_EMIT OnSelMove();
}

void TPlusMemoU::ViewSelectionChanged() {
    // Also set by this method itself, so the model's SelMoved echo to ModelSelMoved does not loop
    // back here.
    if (m_syncing)
        return;
    const QTextCursor c = textCursor();
    ++m_syncing;
    m_text.SetSelection(FromQt(c.anchor()), FromQt(c.position()));
    --m_syncing;
}

// --- Editing ----------------------------------------------------------------------------------

void TPlusMemoU::SetSelText(const QString &text) {
    if (m_maxChars > 0) {
        // Only what can stay is put in: the owner's cut then finds at most a break more.
        const int at = m_text.SelMin();
        const TClipResult clip =
            ClipToLimit(text, std::max<qint64>(0, qint64(m_maxChars) + 2 - at), false);
        if (clip.Clipped()) {
            m_clipped += clip.Total - clip.Kept;
            m_text.SetSelText(clip.Text);
            ScrollInView();
            return;
        }
    }
    m_text.SetSelText(text);
    ScrollInView();
}

int TPlusMemoU::ReplaceAll(const QString &s, const QString &with, bool wholeWord, bool matchCase) {
    const int count = m_text.ReplaceAll(s, with, wholeWord, matchCase);
    // A count of -1 (a break in the texts) or 0 leaves the view where it is.
    if (count > 0)
        ScrollInView();
    return count;
}

void TPlusMemoU::CopyToClipboard() {
    if (SelLength() == 0)
        return;
    // Other Linux programs expect LF line ends on the clipboard.
    QString t = SelText();
    // The model's CR LF is turned to LF only in the copy.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QApplication::clipboard()->setText(t);
}

void TPlusMemoU::CutToClipboard() {
    if (SelLength() == 0)
        return;
    CopyToClipboard();
    // The removal goes through the model, so it can be undone.
    m_text.SetSelText(QString());
}

void TPlusMemoU::PasteFromClipboard() {
    const QString t = QApplication::clipboard()->text();
    if (t.isEmpty())
        return;
    // The paste becomes its own undo step, apart from typing before it.
    m_text.BreakUndoGroup();
    SetSelText(NormaliseBreaks(t));
}

void TPlusMemoU::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    Q_EMIT OnKeyDown(key, modifiers);
    if (m_displayOnly)
        return;
    // Shift+Delete still deletes here; only Ctrl or Alt stop it.
    if (key == Qt::Key_Delete && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        m_text.DeleteForward();
}

bool TPlusMemoU::event(QEvent *e) {
    // Listeners hear every event first, even the ShortcutOverride swallowed below.
    Notify(e);
    // Keys that are shortcuts belong to the window's menus, never to the editor.
    if (e->type() == QEvent::ShortcutOverride) {
        // Ignoring the override lets the window's shortcut fire; returning true keeps QTextEdit
        // from claiming the key.
        e->ignore();
        return true;
    }
    return QTextEdit::event(e);
}

bool TPlusMemoU::eventFilter(QObject *watched, QEvent *e) {
    if (watched == viewport())
        Notify(e);
    return QTextEdit::eventFilter(watched, e);
}

void TPlusMemoU::Notify(QEvent *e) {
    m_lastMessage = e->type();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        m_lastButton = static_cast<QMouseEvent *>(e)->button();
        break;
    default:
        m_lastButton = Qt::NoButton;
        break;
    }
    // Iterating a copy keeps the loop valid when a listener calls RemoveNotify from
    // Notification().
    const auto targets = m_notify; // a listener may remove itself
    for (INotifyTarget *t : targets)
        t->Notification(this, kNotifyMessage);
}

void TPlusMemoU::AddNotify(INotifyTarget *target) {
    // A target added twice is kept once, so it is notified once per event.
    if (std::find(m_notify.begin(), m_notify.end(), target) == m_notify.end())
        m_notify.push_back(target);
}

void TPlusMemoU::RemoveNotify(INotifyTarget *target) {
    std::erase(m_notify, target);
}

void TPlusMemoU::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // Emitted before the display-only check, so listeners see keys even when the editor takes
    // none.
    Q_EMIT OnKeyDown(key, mods);

    if (m_displayOnly) {
        // Display only: no caret and no typing; page and arrow keys scroll the view.
        QScrollBar *bar = verticalScrollBar();
        switch (key) {
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        default:
            break;
        }
        e->accept();
        return;
    }

    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    if (ctrl && !alt) {
        switch (key) {
        case Qt::Key_B:
            m_text.WrapSelection(QChar(2));
            return;
        case Qt::Key_I:
            m_text.WrapSelection(QChar(1));
            return;
        case Qt::Key_U:
            m_text.WrapSelection(QChar(21));
            return;
        case Qt::Key_T:
            SetSelText(QStringLiteral("\t"));
            return;
        case Qt::Key_Z:
            // Ctrl+Z without Shift is swallowed here; only Ctrl+Shift+Z acts, as redo.
            if (shift) {
                m_text.Redo();
                ScrollInView();
            }
            return;
        // Ctrl+Backspace and Ctrl+Delete are swallowed rather than reaching the view.
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_text.BreakUndoGroup();
        // Enter inserts a lone CR through SetSelText, in a new undo group.
        SetSelText(QStringLiteral("\r"));
        return;
    case Qt::Key_Backspace:
        m_text.DeleteBackward();
        ScrollInView();
        return;
    case Qt::Key_Delete:
        m_text.DeleteForward();
        ScrollInView();
        return;
    case Qt::Key_Insert:
        // Toggles overwrite only with pmoInsertKeyActive set and neither Ctrl nor Shift held.
        if (!ctrl && !shift && (m_options & pmoInsertKeyActive)) {
            m_overwrite = !m_overwrite;
            setOverwriteMode(m_overwrite);
        }
        return;
    case Qt::Key_Tab:
        // Ctrl+Tab falls through to QTextEdit.
        if (!ctrl) {
            SetSelText(QStringLiteral("\t"));
            return;
        }
        break;
    default:
        break;
    }
    const QString text = e->text();
    // Alt is not excluded, so characters typed with AltGr still reach the text.
    if (!text.isEmpty() && !ctrl && text[0].isPrint()) {
        Q_EMIT OnKeyPress(text[0]);
        // Overwrite selects the next character to be replaced, but never at the text's end or on a
        // CR, so typing does not eat a paragraph break.
        if (m_overwrite && SelLength() == 0 && SelStart() < CharCount() &&
            CharAt(SelStart()) != u'\r')
            m_text.SetSelLength(1);
        SetSelText(text);
        return;
    }
    // Caret movement and keyboard selection are the view's own.
    QTextEdit::keyPressEvent(e);
}

void TPlusMemoU::inputMethodEvent(QInputMethodEvent *e) {
    // Only committed text is inserted; preedit text is not shown in the document.
    if (!m_displayOnly && !e->commitString().isEmpty())
        SetSelText(e->commitString());
    e->accept();
}

void TPlusMemoU::contextMenuEvent(QContextMenuEvent *e) {
    // With no menu set, or the QPointer cleared by its deletion, no context menu opens.
    if (!m_popup)
        return;
    Q_EMIT OnPopup();
    m_popup->exec(e->globalPos());
}

void TPlusMemoU::mousePressEvent(QMouseEvent *e) {
    // OnMouseDown fires before the view moves the caret, OnMouseUp after it has.
    Q_EMIT OnMouseDown(e->button(), e->modifiers(), e->position().toPoint());
    QTextEdit::mousePressEvent(e);
}

void TPlusMemoU::mouseReleaseEvent(QMouseEvent *e) {
    QTextEdit::mouseReleaseEvent(e);
    Q_EMIT OnMouseUp(e->button(), e->modifiers(), e->position().toPoint());
}

void TPlusMemoU::mouseDoubleClickEvent(QMouseEvent *e) {
    // Display-only ignores double-click and drag selection.
    if (!m_displayOnly)
        QTextEdit::mouseDoubleClickEvent(e);
}

void TPlusMemoU::mouseMoveEvent(QMouseEvent *e) {
    if (!m_displayOnly)
        QTextEdit::mouseMoveEvent(e);
}

// What the view hands out for its selection (copy, drag, the X selection) is the model's text
// of it, with LF line ends as other Linux programs expect: the view shows some characters in
// another form.
QMimeData *TPlusMemoU::createMimeDataFromSelection() const {
    const QTextCursor c = textCursor();
    QString t = m_text.GetTextPart(FromQt(c.selectionStart()), FromQt(c.selectionEnd()));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto *mime = new QMimeData;
    mime->setText(t);
    return mime;
}

bool TPlusMemoU::canInsertFromMimeData(const QMimeData *source) const {
    return !m_displayOnly && source->hasText();
}

void TPlusMemoU::insertFromMimeData(const QMimeData *source) {
    if (!m_displayOnly && source->hasText())
        SetSelText(NormaliseBreaks(source->text()));
}

// --- Display lines ----------------------------------------------------------------------------

int TPlusMemoU::LineHeight() const {
    const QTextBlock b = document()->firstBlock();
    // The first line of the first block gives the height; before layout the font's line spacing is
    // used.
    if (b.layout() && b.layout()->lineCount() > 0)
        return std::max(1, qRound(b.layout()->lineAt(0).height()));
    return fontMetrics().lineSpacing();
}

int TPlusMemoU::ClientHeight() const {
    return viewport()->height();
}

int TPlusMemoU::LineCount() const {
    int n = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        n += b.layout() ? std::max(b.layout()->lineCount(), 1) : 1;
    return n;
}

int TPlusMemoU::LineOfPosition(int pos) const {
    const int qt = ToQt(pos);
    const QTextBlock target = document()->findBlock(qt);
    int n = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && b != target; b = b.next())
        n += b.layout() ? std::max(b.layout()->lineCount(), 1) : 1;
    // Adds the wrapped line inside the target block that holds the position.
    if (target.isValid() && target.layout() && target.layout()->lineCount() > 0) {
        const QTextLine line = target.layout()->lineForTextPosition(qt - target.position());
        if (line.isValid())
            n += line.lineNumber();
    }
    return n;
}

int TPlusMemoU::SelStartLine() const {
    return LineOfPosition(m_text.SelMin());
}
int TPlusMemoU::SelEndLine() const {
    return LineOfPosition(m_text.SelMax());
}
int TPlusMemoU::TopOrigin() const {
    return verticalScrollBar()->value();
}
void TPlusMemoU::SetTopOrigin(int y) {
    verticalScrollBar()->setValue(y);
}
void TPlusMemoU::ScrollInView() {
    ensureCursorVisible();
}
void TPlusMemoU::Update() {
    // repaint() draws at once instead of queueing a later update.
    viewport()->repaint();
}

// --- Appearance -------------------------------------------------------------------------------

void TPlusMemoU::ApplyInteraction() {
    if (m_displayOnly)
        setTextInteractionFlags(Qt::NoTextInteraction);
    else
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TPlusMemoU::ApplyPalette() {
    QPalette p = palette();
    const QPalette normal = QApplication::palette(this);
    // The same colours go into all three groups, so a disabled or unfocused editor looks the same.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, m_color);
        p.setColor(group, QPalette::Text, m_fontColor);
        if (m_options & pmoWindowsSelColors) {
            p.setColor(group, QPalette::Highlight, m_selBack);
            p.setColor(group, QPalette::HighlightedText, m_selText);
        } else {
            // The normal selection colours come from the application's palette: the editor's
            // own palette may still hold the program's colours from before. The active ones are
            // used in every group, so the selection stays visible when the editor loses focus.
            p.setColor(group, QPalette::Highlight,
                       normal.color(QPalette::Active, QPalette::Highlight));
            p.setColor(group, QPalette::HighlightedText,
                       normal.color(QPalette::Active, QPalette::HighlightedText));
        }
    }
    setPalette(p);
    // Extra selections carry their own colours and are rebuilt with the new options.
    RefreshExtraSelections();
}

void TPlusMemoU::RefreshExtraSelections() {
    QList<QTextEdit::ExtraSelection> list;
    // Range ends are model positions mapped to the view on each rebuild; an invalid text colour
    // keeps the normal text colour.
    for (const Range &r : m_ranges) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(document());
        s.cursor.setPosition(ToQt(r.a));
        s.cursor.setPosition(ToQt(r.b), QTextCursor::KeepAnchor);
        if (r.text.isValid())
            s.format.setForeground(r.text);
        s.format.setBackground(r.back);
        list << s;
    }
    // With the program's selection colours on, the selection (the spoken word) is drawn in
    // them even while the editor shows no caret.
    if ((m_options & pmoWindowsSelColors) && m_text.SelLength() != 0) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(document());
        s.cursor.setPosition(ToQt(m_text.SelMin()));
        s.cursor.setPosition(ToQt(m_text.SelMax()), QTextCursor::KeepAnchor);
        s.format.setForeground(m_selText);
        s.format.setBackground(m_selBack);
        list << s;
    }
    // Replaces all extra selections at once, including any from earlier calls.
    setExtraSelections(list);
}

void TPlusMemoU::SetSelBackColor(const QColor &c) {
    m_selBack = c;
    ApplyPalette();
}

void TPlusMemoU::SetSelTextColor(const QColor &c) {
    m_selText = c;
    ApplyPalette();
}

void TPlusMemoU::SetOptions(int options) {
    m_options = options;
    ApplyPalette();
}

void TPlusMemoU::SetDisplayOnly(bool on) {
    // Unchanged, nothing is reapplied.
    if (m_displayOnly == on)
        return;
    m_displayOnly = on;
    ApplyInteraction();
    // After the interaction flags change, the view's caret and extra selections are taken again
    // from the model.
    ModelSelMoved();
}

void TPlusMemoU::SetColor(const QColor &c) {
    m_color = c;
    ApplyPalette();
}

void TPlusMemoU::SetFont(const QFont &f, const QColor &color) {
    m_fontColor = color;
    setFont(f);
    // The document's default font is set too, since the text is laid out with it.
    document()->setDefaultFont(f);
    ApplyPalette();
}

void TPlusMemoU::SetAltFont(const QFont &f) {
    m_styles->SetAltFont(f);
}

void TPlusMemoU::SetRangeColors(int a, int b, const QColor &text, const QColor &background) {
    // Ends are put in order, and ranges build up until ClearRangeColors.
    m_ranges.push_back(Range{std::min(a, b), std::max(a, b), text, background});
    RefreshExtraSelections();
}

void TPlusMemoU::ClearRangeColors() {
    m_ranges.clear();
    RefreshExtraSelections();
}

void TPlusMemoU::SetHighlighter(QSyntaxHighlighter *h) {
    if (m_highlighter == h)
        return;
    // The previous highlighter is detached from the document, not deleted.
    if (m_highlighter)
        m_highlighter->setDocument(nullptr);
    m_highlighter = h;
    if (h)
        h->setDocument(document());
}

void TPlusMemoU::ReApplyHighlighting() {
    // The style highlighter is redone first, then the optional link highlighter over it.
    m_styles->rehighlight();
    if (m_highlighter)
        m_highlighter->rehighlight();
}

} // namespace lectavo
