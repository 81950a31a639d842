// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Answers the modal dialogs and message boxes a command opens, in order, as a user would.
// A timer looks for the next modal window while the command's own dialog loop runs.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace lectavo::testing {

class ModalAnswers : public QObject {
public:
    // Each answer is one word: "yes", "no", "cancel", "ok" press that button of a message box;
    // "file:NAME" picks NAME (relative to folder, or absolute) in a file dialog; "dismiss"
    // cancels a file dialog.
    ModalAnswers(const QStringList &answers, const QString &folder);
    // Answers not used; a test expects none left.
    QStringList Left() const { return m_answers; }
    QStringList Texts;  // texts of the message boxes answered, in order
    QStringList Errors; // a dialog that did not match its answer

private:
    void Check();
    void Apply(QWidget *w, const QString &answer);

    QStringList m_answers;
    QString m_folder;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

} // namespace lectavo::testing
