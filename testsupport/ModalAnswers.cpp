// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>

namespace lectavo::testing {

ModalAnswers::ModalAnswers(const QStringList &answers, const QString &folder)
    : m_answers(answers), m_folder(folder) {
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::Check);
    m_timer.start(10);
}

void ModalAnswers::Check() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) {
        m_last = nullptr;
        return;
    }
    if (w == m_last)
        return;
    m_last = w;
    // A window nobody expected is recorded and closed, so that the test goes on.
    const QString answer =
        m_answers.isEmpty() ? QStringLiteral("unexpected") : m_answers.takeFirst();
    // Answered from a fresh timer, so that a dialog the answer opens in turn (a question
    // inside the file dialog) finds this timer free to answer it.
    QTimer::singleShot(0, this, [this, dialog = QPointer<QWidget>(w), answer] {
        if (dialog)
            Apply(dialog, answer);
    });
}

void ModalAnswers::Apply(QWidget *w, const QString &answer) {
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        Texts << box->text();
        const QMap<QString, QMessageBox::StandardButton> buttons{
            {QStringLiteral("yes"), QMessageBox::Yes},
            {QStringLiteral("no"), QMessageBox::No},
            {QStringLiteral("cancel"), QMessageBox::Cancel},
            {QStringLiteral("ok"), QMessageBox::Ok}};
        QAbstractButton *b =
            buttons.contains(answer) ? box->button(buttons.value(answer)) : nullptr;
        if (!b) {
            Errors << QStringLiteral("no button %1 in \"%2\"").arg(answer, box->text());
            box->reject();
            return;
        }
        b->click();
    } else if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
        if (answer.startsWith(QStringLiteral("file:"))) {
            QString name = answer.mid(5);
            if (!name.startsWith(u'/'))
                name = m_folder + name;
            // Typed into the name box, as a user would: selectFile() leaves a focused box
            // as it is.
            const QFileInfo info(name);
            dialog->setDirectory(info.absolutePath());
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(info.fileName());
            else
                dialog->selectFile(name);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
        } else {
            if (answer != QStringLiteral("dismiss"))
                Errors << QStringLiteral("file dialog answered with %1").arg(answer);
            dialog->reject();
        }
    } else {
        Errors << QStringLiteral("unexpected modal window %1").arg(w->objectName());
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
    }
}

} // namespace lectavo::testing
