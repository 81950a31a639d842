// SPDX-License-Identifier: GPL-3.0-or-later
// Argument lists handed over by later starts: queued, and held back while a dialog is open.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/core/Errors.h"
#include "components/oneinstance/HandOffQueue.h"

#include <QApplication>
#include <QTimer>

namespace lectavo {

void TfrmMain::HandOffReceived(const QStringList &args) {
    if (!m_handOffs) {
        m_handOffs = new THandOffQueue(
            [this](const QStringList &list) {
                // A later start waits for this to return: an error is shown after.
                try {
                    OneInstance1InstanceStarted(list);
                } catch (const EError &e) {
                    const QString text = e.message();
                    QTimer::singleShot(0, qApp, [text] { TApplication::ShowException(text); });
                }
            },
            [this] {
                // A document file being read holds the requests back as a dialog does.
                return QApplication::activeModalWidget() != nullptr ||
                       QGuiApplication::modalWindow() != nullptr || DocumentReadUnderWay();
            },
            this);
    }
    // The window comes to the front at once, also when an open dialog holds the list back: the
    // user then sees what it waits for.
    RestoreApplication();
    m_handOffs->Add(args);
}

qsizetype TfrmMain::HandOffsWaiting() const {
    return m_handOffs ? m_handOffs->Waiting() : 0;
}

} // namespace lectavo
