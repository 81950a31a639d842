// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

namespace lectavo {

// Fills a list box with the voices of every engine that is present, grouped by engine: a heading
// per engine ("espeak-ng voices", "flite voices"; not selectable) and under it each voice by the
// name the catalogue and --voice take ("en-us", "flite:slt"), that name also as the item's data.
// current is selected; a name not in the list (an espeak-ng variant such as "en-us+f3", or a
// voice no longer installed) is added at the top of its engine's group so that it still shows.
void FillVoiceChoice(QComboBox *box, const QStringList &names, const QString &current);

// The engine name of the voice chosen in such a list box (empty when none is).
QString ChosenVoice(const QComboBox *box);

} // namespace lectavo
