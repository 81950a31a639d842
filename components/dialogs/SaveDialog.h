// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QString>

namespace lectavo {

// A save dialog used like the other common dialogs: set the properties, call Execute(), read
// FileName(). It asks before an existing file is replaced, refuses a folder that does not exist,
// adds no extension of its own, and keeps the last name chosen in it for its next showing. It is
// Qt's own widget dialog, so it works the same under any desktop or none.
class TSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TSaveDialog(QWidget *parent = nullptr);

    // Filter in the classic form "Description|*.a;*.b|All files|*.*".
    void SetFilter(const QString &filter);
    QString Filter() const { return m_filter; }
    void SetInitialDir(const QString &dir) { m_initialDir = dir; }
    QString InitialDir() const { return m_initialDir; }
    void SetFileName(const QString &name) { m_fileName = name; }
    // The chosen file after Execute() returned true; after a cancel, the name it had before.
    QString FileName() const { return m_fileName; }

    // Shows the dialog; true when a file was chosen.
    bool Execute();

    // Sized at the first showing only (see GiveFileDialogItsFirstSize).
    void setVisible(bool visible) override;

public Q_SLOTS:
    void accept() override;
    // Closes the name box's completion list with the dialog.
    void done(int result) override;

private:
    QString m_filter;
    QString m_initialDir;
    QString m_fileName;
    bool m_sized = false;
};

} // namespace lectavo
