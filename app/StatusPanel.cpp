// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusPanel.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace lectavo {

TStatusPanel::TStatusPanel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // As wide as the bar allows, never wider: a long message must not widen the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TStatusPanel::ShowMessage(const QString &text) {
    setText(text);
    UpdateToolTip();
}

QString TStatusPanel::OneLine() const {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    QString line = text();
    return line.replace(breaks, QStringLiteral(" "));
}

QString TStatusPanel::ShownText() const {
    return fontMetrics().elidedText(OneLine(), Qt::ElideRight,
                                    std::max(0, contentsRect().width() - 2 * margin()));
}

QSize TStatusPanel::minimumSizeHint() const {
    // Room for a cut message's "…"; the bar gives the panel the rest of its width.
    const QSize hint = QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…")) + m.left() + m.right() +
                2 * margin(),
            hint.height()};
}

void TStatusPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), ShownText(), foregroundRole());
}

void TStatusPanel::resizeEvent(QResizeEvent *e) {
    QLabel::resizeEvent(e);
    UpdateToolTip();
}

void TStatusPanel::UpdateToolTip() {
    setToolTip(Elided() ? text() : QString());
}

} // namespace lectavo
