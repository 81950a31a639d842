// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QObject;
class QString;
class QWidget;

namespace lectavo {

// Takes a purely decorative widget (a texture, a spacer strip, an activity light, a caption that
// repeats its control's name) out of what screen readers see: the plain container that holds it
// no longer reports it as a child. The widget is drawn and laid out as before.
void MarkDecorative(QWidget *widget);
bool IsDecorative(const QObject *object);

// Gives a control its object name (what tests and the style sheet find it by) and the plain-text
// name and description a screen reader announces.
void NameControl(QWidget *widget, const char *objectName, const QString &name,
                 const QString &description);

} // namespace lectavo
