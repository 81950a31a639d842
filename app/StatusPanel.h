// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace lectavo {

// The status bar's message: one line as wide as the bar. A message that fits is shown whole;
// one that does not is cut at the end with "…", and its whole text is then the tooltip. text()
// and the accessible name are always the whole message, so a screen reader reads it all.
class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget *parent = nullptr);

    // Shows a message in place of the one before.
    void ShowMessage(const QString &text);
    // What is drawn now, "…" included when the message is cut.
    QString ShownText() const;
    bool Elided() const { return ShownText() != OneLine(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The message on one line: line breaks become spaces.
    QString OneLine() const;
    void UpdateToolTip();
};

} // namespace lectavo
