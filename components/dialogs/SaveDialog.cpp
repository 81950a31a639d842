// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/SaveDialog.h"

#include "components/dialogs/FileDialogFit.h"
#include "components/dialogs/PBOpenPreviewDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace lectavo {

TSaveDialog::TSaveDialog(QWidget *parent) : QFileDialog(parent) {
    // The dialog's own widgets are used so the first sizing and the closing of the completion list
    // below have widgets to act on.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // No extension is added to a name typed without one.
    setDefaultSuffix(QString());
    setWindowTitle(QStringLiteral("Save As"));
    setAccessibleName(QStringLiteral("Save As"));
    setAccessibleDescription(QStringLiteral("Choose the folder and the name of the file to write"));
}

void TSaveDialog::SetFilter(const QString &filter) {
    m_filter = filter;
    const QStringList filters = TPBOpenPreviewDialog::ConvertFilter(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
}

bool TSaveDialog::Execute() {
    if (!m_initialDir.isEmpty())
        setDirectory(m_initialDir);
    // An absolute name picks its folder, replacing m_initialDir: "/docs/a.txt" opens /docs with
    // "a.txt" in the name box, while "a.txt" opens m_initialDir.
    if (!m_fileName.isEmpty()) {
        const QFileInfo info(m_fileName);
        if (info.isAbsolute())
            setDirectory(info.absolutePath());
        selectFile(info.fileName());
    }
    if (exec() == QDialog::Accepted && !selectedFiles().isEmpty()) {
        m_fileName = selectedFiles().constFirst();
        return true;
    }
    // A cancel leaves m_fileName as it was, unlike the open dialog, which clears it.
    return false;
}

void TSaveDialog::setVisible(bool visible) {
    if (visible && !m_sized) {
        m_sized = true;
        GiveFileDialogItsFirstSize(this);
    }
    QFileDialog::setVisible(visible);
}

void TSaveDialog::done(int result) {
    CloseFileNameCompletion(this);
    QFileDialog::done(result);
}

void TSaveDialog::accept() {
    // The folder of the chosen name must exist; the dialog stays open otherwise.
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo info(files.constFirst());
        // Returning before the base accept() keeps the dialog open: "missing/a.txt" typed in a
        // folder without "missing" shows the warning instead of closing.
        if (!info.absoluteDir().exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The folder %1 does not exist.")
                                     .arg(QDir::toNativeSeparators(info.absolutePath())));
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace lectavo
