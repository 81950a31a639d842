// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace lectavo {

// An open dialog with a preview pane beside the file list: the file under the cursor is shown as a
// picture when the picture loader can read it, otherwise as the beginning of its text. Files whose
// extension is in PreviewExtensions() are left to the owner instead: the dialog emits Preview()
// and the handler fills the pane with SetPreviewText().
//
// Use it like the other common dialogs: set the properties, call Execute(), read FileName().
class TPBOpenPreviewDialog : public QFileDialog {
    Q_OBJECT
public:
    // How much of a file the text preview reads.
    static constexpr qint64 kPreviewBytes = 64 * 1024;

    explicit TPBOpenPreviewDialog(QWidget *parent = nullptr);
    ~TPBOpenPreviewDialog() override;

    // Filter in the classic form "Description|*.a;*.b|All files|*.*".
    void SetFilter(const QString &filter);
    QString Filter() const { return m_filter; }
    // The same filter in QFileDialog's form ("Description (*.a *.b)"), one entry per pair.
    static QStringList ConvertFilter(const QString &filter);

    void SetInitialDir(const QString &dir) { m_initialDir = dir; }
    QString InitialDir() const { return m_initialDir; }
    void SetFileName(const QString &name) { m_fileName = name; }
    // The chosen file after Execute() returned true; empty after a cancel.
    QString FileName() const { return m_fileName; }
    void SetTitle(const QString &title) { setWindowTitle(title); }

    void SetShowPreview(bool on);
    bool ShowPreview() const { return m_showPreview; }
    void SetWordWrap(bool on);
    bool WordWrap() const { return m_wordWrap; }
    // Scaling on: a picture is shrunk or enlarged to fill the pane, keeping its proportions; off:
    // it is shown at its own size (shrunk only when larger than the pane).
    void SetScaling(bool on) { m_scaling = on; }
    bool Scaling() const { return m_scaling; }

    // Extensions (lower case, without the dot) whose preview the owner provides.
    void SetPreviewExtensions(const QStringList &extensions) { m_previewExtensions = extensions; }
    QStringList PreviewExtensions() const { return m_previewExtensions; }

    // Shows the dialog; true when a file was chosen.
    bool Execute();

    // The file the preview pane shows; empty when none.
    QString PreviewFile() const { return m_previewFile; }
    // Fills the pane with text (for the Preview() handler).
    void SetPreviewText(const QString &text);
    // What the pane shows now: a picture (true) or text (false).
    bool PreviewIsPicture() const;
    QString PreviewedText() const;
    QSize PreviewPictureSize() const;

    // Updates the pane for path; called when the current file of the list changes.
    void UpdatePreview(const QString &path);

    // Sized at the first showing only (see GiveFileDialogItsFirstSize).
    void setVisible(bool visible) override;

public Q_SLOTS:
    // Closes the name box's completion list with the dialog.
    void done(int result) override;

Q_SIGNALS:
    // The file under the cursor has one of the PreviewExtensions(); extension is lower case.
    void Preview(const QString &extension);

private:
    void ShowPicture(const QImage &image);
    void ClearPreview();

    QString m_filter;
    QString m_initialDir;
    QString m_fileName;
    QString m_previewFile;
    QStringList m_previewExtensions;
    bool m_showPreview = true;
    bool m_wordWrap = true;
    bool m_scaling = true;
    bool m_sized = false;

    QWidget *m_pane = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_picture = nullptr;
    QPlainTextEdit *m_text = nullptr;
};

} // namespace lectavo
