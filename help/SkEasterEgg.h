// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A hidden word typed while Alt is held: the component watches the key presses that reach a
// window (or any of its controls) and reports once the last letters typed with Alt down spell
// its word. A letter typed without Alt, or any other key, starts the word again.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace lectavo {

class TSkEasterEgg : public QObject {
    Q_OBJECT
public:
    // Watches the key presses of form and its controls; the word compares without regard to case.
    TSkEasterEgg(QWidget *form, const QString &word);
    ~TSkEasterEgg() override;

    bool Active() const { return m_active; }
    void SetActive(bool active);
    QString Word() const { return m_word; }

Q_SIGNALS:
    // The word was typed with Alt held.
    void OnEgg();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Watches(QObject *watched) const;

    QWidget *m_form;
    QString m_word;
    QString m_typed;
    bool m_active = true;
    // The last key press seen, to tell a key passed on to a parent from a new one.
    const QEvent *m_lastEvent = nullptr;
    QPointer<QWidget> m_lastReceiver;
    int m_lastKey = 0;
};

} // namespace lectavo
