// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/SkEasterEgg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace lectavo {

TSkEasterEgg::TSkEasterEgg(QWidget *form, const QString &word)
    : QObject(form), m_form(form), m_word(word.toUpper()) {
    // The form must see every key before its controls do, whichever control has the focus, so
    // the component listens to the application and keeps only what reaches the form.
    qApp->installEventFilter(this);
}

TSkEasterEgg::~TSkEasterEgg() {
    qApp->removeEventFilter(this);
}

void TSkEasterEgg::SetActive(bool active) {
    m_active = active;
    m_typed.clear();
}

bool TSkEasterEgg::Watches(QObject *watched) const {
    if (!watched->isWidgetType())
        return false;
    const auto *w = static_cast<QWidget *>(watched);
    return w == m_form || m_form->isAncestorOf(w);
}

bool TSkEasterEgg::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !m_active || m_word.isEmpty() || !Watches(watched))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // A key a control leaves unused travels on to its parents and passes this filter again for
    // each of them; it counts once.
    auto *widget = static_cast<QWidget *>(watched);
    const bool passedOn = event == m_lastEvent && m_lastReceiver &&
                          widget->isAncestorOf(m_lastReceiver) && key->key() == m_lastKey;
    m_lastEvent = event;
    m_lastReceiver = widget;
    m_lastKey = key->key();
    if (passedOn)
        return false;
    // Alt itself going down is no letter and keeps what was typed so far.
    if (key->key() == Qt::Key_Alt || key->isAutoRepeat())
        return false;
    const bool altOnly =
        (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) ==
        Qt::AltModifier;
    const bool letter = key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z;
    if (!altOnly || !letter) {
        m_typed.clear();
        return false;
    }
    m_typed += QChar(u'A' + (key->key() - Qt::Key_A));
    if (m_typed.size() > m_word.size())
        m_typed.remove(0, m_typed.size() - m_word.size());
    if (m_typed == m_word) {
        m_typed.clear();
        Q_EMIT OnEgg();
    }
    // Letters typed with Alt go on to the controls as usual (they may be a button's mnemonic).
    return false;
}

} // namespace lectavo
