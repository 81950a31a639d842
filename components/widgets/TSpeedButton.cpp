// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/TSpeedButton.h"

#include "components/widgets/THTMLHint.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace lectavo {

namespace {
// Colours of the flat look, chosen for the dark grey panels the buttons sit on.
const QColor kEdgeLight(0x9A, 0x9A, 0x9A);
const QColor kEdgeDark(0x1E, 0x1E, 0x1E);
const QColor kDownFace(0x38, 0x38, 0x38);
const QColor kRaisedFace(0x5C, 0x5C, 0x5C);
const QColor kCaption(0xFF, 0xFF, 0xFF);
const QColor kCaptionDisabled(0x9C, 0x9C, 0x9C);
constexpr int kSpacing = 2; // between picture and caption
} // namespace

// The button starts as a plain push button; only SetGroupIndex() with a non-zero index makes it
// checkable.
TSpeedButton::TSpeedButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(24, 24));
    setCheckable(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, kCaption);
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, kCaption);
    // A disabled button keeps a grey caption, taken from the Disabled group when the caption is
    // drawn.
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, kCaptionDisabled);
    setPalette(pal);
    // clicked() comes only from a user's click (or click()), after nextCheckState() has set the
    // down state; setChecked() from SetDown() never emits it.
    connect(this, &QAbstractButton::clicked, this, [this](bool) { Q_EMIT OnClick(); });
}

// The constructor delegates so the palette and the clicked() connection are in place before the
// setters run; the setters then also fill the accessible texts.
TSpeedButton::TSpeedButton(const QString &caption, const QIcon &glyph, QWidget *parent)
    : TSpeedButton(parent) {
    SetCaption(caption);
    SetGlyph(glyph);
}

void TSpeedButton::SetCaption(const QString &caption) {
    setText(caption);
    // sizeHint() measures the caption, so layouts must ask for the size again.
    updateGeometry();
    UpdateAccessibleName();
}

void TSpeedButton::SetHint(const QString &hint) {
    setToolTip(hint);
    UpdateAccessibleName();
}

// The two m_auto* fields hold the last values this method set. When the current value no longer
// matches, someone else set it, and it is left alone. At first both the field and the property are
// empty, so the first call fills them.
void TSpeedButton::UpdateAccessibleName() {
    // The hint, as plain text with its key note, is the description; a button without a
    // caption takes the hint's first line as its name. A name or description someone set on
    // purpose stays.
    if (accessibleDescription() == m_autoAccessibleDescription) {
        m_autoAccessibleDescription = THTMLHint::PlainText(toolTip());
        setAccessibleDescription(m_autoAccessibleDescription);
    }
    if (accessibleName() != m_autoAccessibleName)
        return;
    QString name;
    if (text().isEmpty() && !toolTip().isEmpty()) {
        QTextDocument doc;
        if (Qt::mightBeRichText(toolTip()))
            doc.setHtml(toolTip());
        else
            doc.setPlainText(toolTip());
        // Only the text before the first line break of the hint's plain text is used, trimmed at
        // both ends.
        name = doc.toPlainText().trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    // A button with a caption gets an empty name. It is still recorded as the automatic one, so a
    // later hint or caption change can replace it.
    m_autoAccessibleName = name;
    setAccessibleName(name);
}

void TSpeedButton::SetGlyph(const QIcon &glyph) {
    setIcon(glyph);
    update();
}

void TSpeedButton::SetGlyphSize(const QSize &size) {
    setIconSize(size);
    updateGeometry();
}

void TSpeedButton::SetLayout(TButtonLayout layout) {
    if (layout == m_layout)
        return;
    m_layout = layout;
    updateGeometry();
    update();
}

void TSpeedButton::SetGroupIndex(int index) {
    if (index == m_groupIndex)
        return;
    // The down state is read first because setCheckable(false) clears it. Moving a down button
    // from group 1 to group 2 keeps it down and raises any down button in group 2.
    const bool wasDown = isChecked();
    m_groupIndex = index;
    // A plain push button cannot latch; setCheckable(false) also clears the down state.
    setCheckable(index != 0);
    if (index != 0 && wasDown) {
        setChecked(true);
        RaiseOthers();
    }
    update();
}

// AllowAllUp belongs to the whole group: every sibling with the same index gets the new value. For
// group 0 only this button's field changes.
void TSpeedButton::SetAllowAllUp(bool allow) {
    m_allowAllUp = allow;
    for (TSpeedButton *button : GroupButtons())
        button->m_allowAllUp = allow;
}

// An ungrouped button never latches. Unlike a user's click, this emits no OnClick().
void TSpeedButton::SetDown(bool down) {
    if (m_groupIndex == 0 || down == isChecked())
        return;
    if (!down && !m_allowAllUp)
        return; // a group without AllowAllUp keeps one button down
    ApplyDown(down);
}

void TSpeedButton::SetFlat(bool flat) {
    if (flat == m_flat)
        return;
    m_flat = flat;
    update();
}

// The group is this button plus its direct siblings under the same parent with the same index.
// Without a parent it is the button alone; for index 0 it is empty.
QList<TSpeedButton *> TSpeedButton::GroupButtons() const {
    QList<TSpeedButton *> result;
    if (m_groupIndex == 0)
        return result;
    QWidget *parent = parentWidget();
    if (!parent) {
        result.append(const_cast<TSpeedButton *>(this));
        return result;
    }
    const auto siblings = parent->findChildren<TSpeedButton *>(Qt::FindDirectChildrenOnly);
    for (TSpeedButton *button : siblings) {
        if (button->m_groupIndex == m_groupIndex)
            result.append(button);
    }
    return result;
}

// The others are raised before this button goes down, so the group never shows two buttons down.
void TSpeedButton::ApplyDown(bool down) {
    if (down)
        RaiseOthers();
    setChecked(down);
    update();
}

void TSpeedButton::RaiseOthers() {
    for (TSpeedButton *button : GroupButtons()) {
        if (button != this && button->isChecked()) {
            button->setChecked(false);
            button->update();
        }
    }
}

// This replaces QAbstractButton's plain toggle. A click on an up button puts it down; a click on a
// down button raises it only when AllowAllUp is set, otherwise it stays down.
void TSpeedButton::nextCheckState() {
    // Only reached for a user's click on a grouped button.
    if (!isChecked())
        ApplyDown(true);
    else if (m_allowAllUp)
        ApplyDown(false);
}

// The whole rectangle counts as a hit, frame included.
bool TSpeedButton::hitButton(const QPoint &pos) const {
    return rect().contains(pos);
}

void TSpeedButton::enterEvent(QEnterEvent *event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TSpeedButton::leaveEvent(QEvent *event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The 8 and 6 pixels leave room for the frame and padding. Example, side by side: a 24x24 glyph
// and a 30x14 caption give 24 + 2 + 30 + 8 = 64 wide and max(24, 14) + 6 = 30 high.
QSize TSpeedButton::sizeHint() const {
    const QSize glyph = icon().isNull() ? QSize(0, 0) : iconSize();
    if (text().isEmpty())
        return glyph + QSize(8, 6);
    const QFontMetrics fm(font());
    const QSize caption = fm.size(Qt::TextShowMnemonic, text());
    if (m_layout == blGlyphTop)
        return {qMax(glyph.width(), caption.width()) + 8,
                glyph.height() + kSpacing + caption.height() + 6};
    return {glyph.width() + kSpacing + caption.width() + 8,
            qMax(glyph.height(), caption.height()) + 6};
}

void TSpeedButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const bool latched = isChecked();
    // A latched grouped button is drawn pushed in just like one the mouse holds.
    const bool pressed = isDown() || latched; // isDown(): the mouse holds the button now
    const bool hot = m_hover && isEnabled();
    // r is one pixel smaller so the bottom and right lines fall on the last pixel row and column.
    const QRect r = rect().adjusted(0, 0, -1, -1);

    // Frame: a flat button shows one only under the mouse or while pressed or down.
    if (pressed) {
        // Sunken look: dark top and left edges, light bottom and right; the raised frame below
        // swaps them.
        p.fillRect(rect().adjusted(1, 1, -1, -1), kDownFace);
        p.setPen(kEdgeDark);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(kEdgeLight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    } else if (!m_flat || hot) {
        if (!m_flat)
            p.fillRect(rect().adjusted(1, 1, -1, -1), kRaisedFace);
        p.setPen(kEdgeLight);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(kEdgeDark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }

    // Contents, shifted by a pixel while pressed so the button looks pushed in.
    QRect content = rect().adjusted(2, 2, -2, -2);
    if (pressed)
        content.translate(1, 1);
    // Hover picks the icon's Active pixmaps; a disabled button uses the Disabled ones.
    const QIcon::Mode mode = isEnabled() ? (hot ? QIcon::Active : QIcon::Normal) : QIcon::Disabled;
    const QSize glyph = icon().isNull() ? QSize(0, 0) : iconSize();
    const QFontMetrics fm(font());
    const QSize caption = text().isEmpty() ? QSize(0, 0) : fm.size(Qt::TextShowMnemonic, text());
    const int textFlags = Qt::AlignCenter | Qt::TextShowMnemonic;

    QRect glyphRect;
    QRect captionRect;
    // With no caption the glyph is centred. It is shrunk to fit the content rectangle, never
    // enlarged.
    if (caption.isEmpty()) {
        // A picture larger than the button (the small arrow buttons) is drawn smaller.
        glyphRect = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter,
                                        glyph.boundedTo(content.size()), content);
    } else if (m_layout == blGlyphTop) {
        const int spacing = glyph.isEmpty() ? 0 : kSpacing;
        const int total = glyph.height() + spacing + caption.height();
        // Glyph and caption are centred as one block. Example: content 40 high with a 24 px glyph,
        // 2 px spacing and a 14 px caption, total 40, so the block starts at content.top().
        const int top = content.top() + (content.height() - total) / 2;
        glyphRect = QRect(content.left() + (content.width() - glyph.width()) / 2, top,
                          glyph.width(), glyph.height());
        captionRect = QRect(content.left(), top + glyph.height() + spacing, content.width(),
                            caption.height());
    } else {
        const int spacing = glyph.isEmpty() ? 0 : kSpacing;
        const int total = glyph.width() + spacing + caption.width();
        // The caption rectangle spans the full content height; AlignCenter in textFlags centres
        // the text vertically.
        const int left = content.left() + (content.width() - total) / 2;
        glyphRect = QRect(left, content.top() + (content.height() - glyph.height()) / 2,
                          glyph.width(), glyph.height());
        captionRect =
            QRect(left + glyph.width() + spacing, content.top(), caption.width(), content.height());
    }
    if (!glyph.isEmpty())
        icon().paint(&p, glyphRect, Qt::AlignCenter, mode, latched ? QIcon::On : QIcon::Off);
    if (!caption.isEmpty())
        style()->drawItemText(&p, captionRect, textFlags, palette(), isEnabled(), text(),
                              QPalette::ButtonText);
}

} // namespace lectavo
