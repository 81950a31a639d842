// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QObject;
class QWidget;

namespace lectavo {

// Takes a purely decorative widget (a texture, a spacer strip, an activity light, a caption that
// repeats its control's name) out of what screen readers see: the plain container that holds it
// no longer reports it as a child. The widget is drawn and laid out as before.
void MarkDecorative(QWidget *widget);
bool IsDecorative(const QObject *object);

} // namespace lectavo
