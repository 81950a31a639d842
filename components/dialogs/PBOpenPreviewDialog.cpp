// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/PBOpenPreviewDialog.h"

#include "components/core/SafeRead.h"
#include "components/core/TextCodec.h"
#include "components/dialogs/FileDialogFit.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lectavo {

namespace {

// Side of the square the picture is fitted into, and the minimum width of the text view.
constexpr int kPaneSize = 220;

} // namespace

TPBOpenPreviewDialog::TPBOpenPreviewDialog(QWidget *parent) : QFileDialog(parent) {
    // The preview pane needs the dialog's own widgets, so the platform dialog is not used.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Only a file that already exists can be accepted.
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);

    m_pane = new QWidget(this);
    m_pane->setObjectName(QStringLiteral("previewPane"));
    auto *box = new QVBoxLayout(m_pane);
    box->setContentsMargins(0, 0, 0, 0);
    // The stack holds the picture label and the text view; exactly one of them is on show at a
    // time.
    m_stack = new QStackedWidget(m_pane);
    m_picture = new QLabel(m_stack);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(kPaneSize, kPaneSize);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_text = new QPlainTextEdit(m_stack);
    m_text->setReadOnly(true);
    m_text->setMinimumWidth(kPaneSize);
    m_stack->addWidget(m_picture);
    m_stack->addWidget(m_text);
    box->addWidget(m_stack);
    // Applies m_wordWrap's starting value to the text view.
    SetWordWrap(m_wordWrap);

    // The pane is added in a new column to the right of the grid, spanning all its rows; without a
    // grid layout it is hidden.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_pane, 0, grid->columnCount(), grid->rowCount(), 1);
    else
        m_pane->hide();

    connect(this, &QFileDialog::currentChanged, this, &TPBOpenPreviewDialog::UpdatePreview);
    // A file selected by the program (selectFile) or by typing its name does not make it the
    // current one, so the views' selections are followed as well.
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>()) {
        // value(0) yields an empty path when nothing is selected, which UpdatePreview() turns into
        // an empty pane.
        if (QItemSelectionModel *selection = view->selectionModel())
            connect(selection, &QItemSelectionModel::selectionChanged, this,
                    [this] { UpdatePreview(selectedFiles().value(0)); });
    }
}

TPBOpenPreviewDialog::~TPBOpenPreviewDialog() = default;

void TPBOpenPreviewDialog::setVisible(bool visible) {
    // m_sized makes the sizing happen once; later showings keep whatever size the user left.
    if (visible && !m_sized) {
        m_sized = true;
        GiveFileDialogItsFirstSize(this);
    }
    QFileDialog::setVisible(visible);
}

void TPBOpenPreviewDialog::done(int result) {
    // The completion popup is hidden before the base class ends the dialog.
    CloseFileNameCompletion(this);
    QFileDialog::done(result);
}

// Example: "Text (*.txt)|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All (*)". A trailing
// description without a pattern part is dropped by the i + 1 bound.
QStringList TPBOpenPreviewDialog::ConvertFilter(const QString &filter) {
    QStringList out;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // QFileDialog reads the patterns from the last parentheses, so a description that lists
        // its patterns itself loses them.
        if (description.endsWith(u')')) {
            const qsizetype open = description.lastIndexOf(u'(');
            // open > 0 keeps a description that is nothing but parentheses, which would otherwise
            // become empty.
            if (open > 0)
                description = description.left(open).trimmed();
        }
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            // "*.*" would match only names that contain a dot; "*" lists every file.
            if (p == u"*.*")
                p = QStringLiteral("*");
        }
        out << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    }
    return out;
}

void TPBOpenPreviewDialog::SetFilter(const QString &filter) {
    m_filter = filter;
    const QStringList filters = ConvertFilter(filter);
    // An empty result leaves the name filters already set.
    if (!filters.isEmpty())
        setNameFilters(filters);
}

void TPBOpenPreviewDialog::SetShowPreview(bool on) {
    m_showPreview = on;
    m_pane->setVisible(on && m_pane->parentWidget() == this);
    if (!on)
        ClearPreview();
}

void TPBOpenPreviewDialog::SetWordWrap(bool on) {
    m_wordWrap = on;
    m_text->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// The starting folder is set before the file is selected, so a relative m_fileName is selected in
// that folder.
bool TPBOpenPreviewDialog::Execute() {
    if (!m_initialDir.isEmpty())
        setDirectory(m_initialDir);
    if (!m_fileName.isEmpty())
        selectFile(m_fileName);
    if (exec() == QDialog::Accepted && !selectedFiles().isEmpty()) {
        m_fileName = selectedFiles().constFirst();
        return true;
    }
    // After a cancel FileName() is empty, as the header promises.
    m_fileName.clear();
    return false;
}

void TPBOpenPreviewDialog::ClearPreview() {
    m_previewFile.clear();
    m_picture->clear();
    m_text->clear();
    m_stack->setCurrentWidget(m_picture);
}

void TPBOpenPreviewDialog::ShowPicture(const QImage &image) {
    QSize size = image.size();
    const QSize room(kPaneSize, kPaneSize);
    // With scaling on, 100x50 becomes 220x110; with it off it stays 100x50. 880x440 becomes
    // 220x110 either way.
    if (m_scaling || size.width() > room.width() || size.height() > room.height())
        size.scale(room, Qt::KeepAspectRatio);
    m_picture->setPixmap(
        QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_stack->setCurrentWidget(m_picture);
}

void TPBOpenPreviewDialog::SetPreviewText(const QString &text) {
    m_text->setPlainText(text);
    m_stack->setCurrentWidget(m_text);
}

bool TPBOpenPreviewDialog::PreviewIsPicture() const {
    // A cleared label has a null pixmap, so an empty pane counts as no picture.
    return m_stack->currentWidget() == m_picture && !m_picture->pixmap().isNull();
}

QString TPBOpenPreviewDialog::PreviewedText() const {
    return m_stack->currentWidget() == m_text ? m_text->toPlainText() : QString();
}

QSize TPBOpenPreviewDialog::PreviewPictureSize() const {
    return m_picture->pixmap().size();
}

void TPBOpenPreviewDialog::UpdatePreview(const QString &path) {
    // Clearing first means every early return below leaves an empty pane and an empty
    // PreviewFile().
    ClearPreview();
    const QFileInfo info(path);
    if (!m_showPreview || path.isEmpty() || !info.isFile())
        return;
    // Set before Preview() is emitted so the handler can read PreviewFile().
    m_previewFile = path;
    const QString extension = info.suffix().toLower();
    if (m_previewExtensions.contains(extension)) {
        Q_EMIT Preview(extension);
        return;
    }
    // Read through the safe open: a FIFO or device that took the place of the file since it was
    // listed must not hold the dialog up.
    QByteArray bytes;
    // Reading one byte past kMaxPictureBytes, cut there, shows whether the file exceeds the limit
    // without reading all of it.
    if (!ReadFileBytes(path, kMaxPictureBytes + 1, bytes, nullptr, TReadBound::Cut))
        return;
    // Only files within the limit are tried as pictures; larger ones, and ones the image reader
    // rejects, fall through to the text preview.
    if (bytes.size() <= kMaxPictureBytes) {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        if (reader.canRead()) {
            const QImage image = reader.read();
            if (!image.isNull()) {
                ShowPicture(image);
                return;
            }
        }
    }
    // Only the first kPreviewBytes are decoded, whatever the file's length.
    SetPreviewText(DecodeText(bytes.left(kPreviewBytes)));
}

} // namespace lectavo
