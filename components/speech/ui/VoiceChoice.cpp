// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/ui/VoiceChoice.h"

#include "components/speech/EngineNames.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStandardItemModel>

namespace lectavo {

void FillVoiceChoice(QComboBox *box, const QStringList &names, const QString &current) {
    // The blocker silences the box's signals until the function returns, so clearing and refilling
    // emit no index changes to connected slots.
    const QSignalBlocker quiet(box);
    box->clear();
    QStringList all = names;
    // A current name missing from the list goes before the first name of its engine. When no name
    // shares its engine, at runs to the end and the name is appended.
    if (!current.isEmpty() && !all.contains(current)) {
        // First of its engine's voices.
        const QString engine = SplitEngineName(current).Engine;
        qsizetype at = 0;
        while (at < all.size() && SplitEngineName(all.at(at)).Engine != engine)
            ++at;
        all.insert(at, current);
    }
    // When the box has a model other than a QStandardItemModel, headings are still added but
    // remain selectable and plain.
    auto *model = qobject_cast<QStandardItemModel *>(box->model());
    for (const TEngineVoiceGroup &group : GroupVoicesByEngine(all)) {
        // Heading items carry no data, so ChosenVoice gives an empty string for them.
        box->addItem(group.Title + QStringLiteral(" voices"));
        if (model) {
            QStandardItem *heading = model->item(box->count() - 1);
            heading->setFlags(heading->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            QFont bold = box->font();
            bold.setBold(true);
            heading->setFont(bold);
        }
        for (const QString &name : group.Names) {
            // The shown text is indented two spaces, while the data holds the bare name that
            // ChosenVoice returns.
            box->addItem(QStringLiteral("  ") + name, name);
            box->setItemData(box->count() - 1,
                             QStringLiteral("%1, %2 voice").arg(name, group.Title),
                             Qt::AccessibleTextRole);
            // When current is empty or matches no name, the first item, a heading, stays current,
            // and ChosenVoice is empty.
            if (name == current)
                box->setCurrentIndex(box->count() - 1);
        }
    }
    // The open list is as wide as its longest line, headings included.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
}

// currentData() reads Qt::UserRole, where addItem stored each voice's bare name.
QString ChosenVoice(const QComboBox *box) {
    return box->currentData().toString();
}

} // namespace lectavo
