// SPDX-License-Identifier: GPL-3.0-or-later
// File > "Save as audio...": what Play reads (or the selection, as Play selection reads it) in
// the current voice, speed and pitch, written to an audio file with subtitles beside it. The
// work is done by the window-free export library on a worker thread; this file asks where to
// save, shows the progress and reports the outcome.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/dialogs/FileDialogFit.h"
#include "components/editor/PlusMemoU.h"
#include "components/speech/TTS.h"
#include "export/AudioExport.h"
#include "reading/LVUXLang.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

namespace lectavo {

namespace {

struct FormatFilter {
    const char *Filter;
    const char *Suffix;
};
constexpr FormatFilter kFilters[] = {
    {"MP3 audio (*.mp3)", "mp3"},
    {"Opus audio (*.opus)", "opus"},
    {"Ogg Vorbis audio (*.ogg)", "ogg"},
    {"FLAC audio, lossless (*.flac)", "flac"},
    {"WAV audio, uncompressed (*.wav)", "wav"},
};

QString Minutes(double seconds) {
    const qint64 s = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// One export in progress: owns the worker thread. A child of the window, so closing the window
// cancels the export and waits for the worker (which then removes its partial file).
class TAudioExportJob final : public QObject {
public:
    TAudioExportJob(QWidget *window, QWidget *editor, TExportRequest request)
        : QObject(window), m_window(window), m_editor(editor), m_request(std::move(request)) {
        setObjectName(QStringLiteral("AudioExportJob"));
    }

    ~TAudioExportJob() override {
        m_cancel = true;
        if (m_worker.joinable())
            m_worker.join();
    }

    void Start() {
        const QString name = QFileInfo(m_request.OutputPath).fileName();
        m_progress = new QProgressDialog(m_window);
        m_progress->setWindowTitle(QStringLiteral("Save as audio"));
        m_progress->setLabelText(QStringLiteral("Saving %1...").arg(name));
        m_progress->setRange(0, 1000);
        m_progress->setMinimumDuration(0);
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setAccessibleName(QStringLiteral("Saving as audio"));
        m_progress->setAccessibleDescription(
            QStringLiteral("Shows how much of the reading has been saved to %1 and the time left; "
                           "Cancel stops and removes the unfinished file")
                .arg(name));
        connect(m_progress, &QProgressDialog::canceled, this, [this] { m_cancel = true; });
        m_progress->show();

        m_worker = std::thread([this] {
            const TExportResult result = RunExport(
                m_request,
                [this](const TExportProgress &p) {
                    QMetaObject::invokeMethod(
                        this, [this, p] { ShowProgress(p); }, Qt::QueuedConnection);
                },
                &m_cancel);
            QMetaObject::invokeMethod(
                this, [this, result] { Finish(result); }, Qt::QueuedConnection);
        });
    }

private:
    void ShowProgress(const TExportProgress &p) {
        if (!m_progress || m_cancel)
            return;
        const QString name = QFileInfo(m_request.OutputPath).fileName();
        const QString left = p.SecondsLeft < 0
                                 ? QString()
                                 : QStringLiteral(", about %1 left").arg(Minutes(p.SecondsLeft));
        m_progress->setLabelText(
            QStringLiteral("Saving %1: %2% done%3").arg(name).arg(int(p.Done * 100)).arg(left));
        // Last: on a modal dialog setValue handles pending events, the end of the export among
        // them.
        m_progress->setValue(int(p.Done * 1000));
    }

    void Finish(const TExportResult &result) {
        if (m_worker.joinable())
            m_worker.join();
        // Later, not now: this may run inside the dialog's own setValue.
        if (m_progress) {
            m_progress->hide();
            m_progress->deleteLater();
        }
        if (!result.Ok && !result.Cancelled)
            TApplication::ShowException(result.Error);
        // The progress dialog had the keyboard; it goes back to the text.
        if (m_editor && m_window->isVisible() && !m_window->isMinimized()) {
            m_window->activateWindow();
            m_editor->setFocus();
        }
        deleteLater();
    }

    QWidget *m_window;
    QPointer<QWidget> m_editor;
    TExportRequest m_request;
    QPointer<QProgressDialog> m_progress;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};

} // namespace

void TfrmMain::ConnectExport() {
    SaveAsAudio1 = new QAction(QStringLiteral("Save as a&udio..."), File1);
    SaveAsAudio1->setObjectName(QStringLiteral("SaveAsAudio1"));
    const QString about = QStringLiteral(
        "Saves the reading as an audio file (MP3, Opus, Ogg Vorbis, FLAC or WAV) in the current "
        "voice, with subtitles if you like: the whole text, or the selection when there is one");
    SaveAsAudio1->setStatusTip(about);
    SaveAsAudio1->setWhatsThis(about);
    SaveAsAudio1->setToolTip(about);
    // Right after "Save As...".
    const QList<QAction *> items = File1->actions();
    const qsizetype at = items.indexOf(SaveAs1);
    File1->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, SaveAsAudio1);
    connect(SaveAsAudio1, &QAction::triggered, this, &TfrmMain::SaveAsAudio1Click);
    // One export at a time.
    connect(File1, &QMenu::aboutToShow, this, [this] {
        SaveAsAudio1->setEnabled(
            !findChild<QObject *>(QStringLiteral("AudioExportJob"), Qt::FindDirectChildrenOnly));
    });
}

void TfrmMain::SaveAsAudio1Click() {
    if (findChild<QObject *>(QStringLiteral("AudioExportJob"), Qt::FindDirectChildrenOnly))
        return;

    // What Play, or Play selection, would read, as the reading would speak it now.
    TExportRequest request;
    const int selStart = PlusMemo1->SelStart();
    const int selLength = PlusMemo1->SelLength();
    // A selection is saved from the part on screen; otherwise the whole document, every part.
    request.Text = selLength != 0 ? PlusMemo1->Lines().Text() : DocumentText();
    request.SelectionOnly = selLength != 0;
    request.From = request.SelectionOnly ? std::min(selStart, selStart + selLength) : 0;
    request.To = request.SelectionOnly ? std::max(selStart, selStart + selLength) : -1;
    if (FLanguage)
        request.Excluded = FLanguage->Exclude();
    // Nothing to speak: the user is told before being asked for a file, and none is written.
    if (!HasSomethingToRead(request)) {
        QMessageBox::information(this, TApplication::Title(), QString::fromLatin1(kNothingToRead));
        // The window had the keyboard before the box; it may not get it back by itself.
        activateWindow();
        PlusMemo1->setFocus();
        return;
    }

    // Where to save, in which format, with which subtitles.
    QFileDialog dialog(this, QStringLiteral("Save as audio"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAccessibleName(QStringLiteral("Save as audio"));
    dialog.setAccessibleDescription(
        QStringLiteral("Choose the audio file's folder, name and format; the subtitles are "
                       "chosen below"));
    QStringList filters;
    for (const FormatFilter &f : kFilters)
        filters << QString::fromLatin1(f.Filter);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    dialog.setDefaultSuffix(QString::fromLatin1(kFilters[0].Suffix));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString &f) {
        const qsizetype i = filters.indexOf(f);
        if (i >= 0)
            dialog.setDefaultSuffix(QString::fromLatin1(kFilters[i].Suffix));
    });
    const QString base = FDocumentFile.isEmpty() ? QStringLiteral("Reading")
                                                 : QFileInfo(FDocumentFile).completeBaseName();
    const QString folder =
        FDocumentFile.isEmpty() ? FReadingsDir : QFileInfo(FDocumentFile).absolutePath();
    dialog.setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
    dialog.selectFile(base + QStringLiteral(".mp3"));

    auto *subtitles = new QComboBox(&dialog);
    subtitles->setObjectName(QStringLiteral("SubtitlesChoice"));
    subtitles->addItem(QStringLiteral("None"), int(TSubtitleFormat::None));
    subtitles->addItem(QStringLiteral("SRT, one line per sentence (.srt)"),
                       int(TSubtitleFormat::Srt));
    subtitles->addItem(QStringLiteral("WebVTT, one cue per sentence (.vtt)"),
                       int(TSubtitleFormat::WebVtt));
    subtitles->addItem(QStringLiteral("LRC with the time of every word (.lrc)"),
                       int(TSubtitleFormat::Lrc));
    subtitles->setAccessibleName(QStringLiteral("Subtitles"));
    subtitles->setAccessibleDescription(
        QStringLiteral("Writes the words beside the audio file, timed to the sound, in a file of "
                       "the same name"));
    auto *label = new QLabel(QStringLiteral("Su&btitles:"), &dialog);
    label->setBuddy(subtitles);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(subtitles, row, 1);
    }
    // It opens at the size the user left it at this run, or else big enough for the folder's
    // path, the list's columns and the format list.
    if (FExportDialogSize.isValid())
        dialog.resize(FExportDialogSize);
    else
        GiveFileDialogItsFirstSize(&dialog);
    connect(&dialog, &QDialog::finished, this, [this, &dialog] {
        CloseFileNameCompletion(&dialog);
        FExportDialogSize = dialog.size();
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().front();
    TAudioFormat format;
    if (!AudioFormatForFile(path, format)) {
        // A name typed without one of the formats' extensions takes the chosen filter's.
        const qsizetype i = filters.indexOf(dialog.selectedNameFilter());
        path += u'.' + QString::fromLatin1(kFilters[std::max<qsizetype>(i, 0)].Suffix);
    }

    if (FVoice) {
        request.Voice = FVoice->ModeName();
        request.Speed = FVoice->CurrentSpeed();
        request.Pitch = FVoice->CurrentPitch();
    }
    request.ParagraphPauseMs = TimerParDelay->interval();
    request.Lexicon = TTS1->Lexicon();
    request.OutputPath = path;
    request.Subtitles = TSubtitleFormat(subtitles->currentData().toInt());

    auto *job = new TAudioExportJob(this, PlusMemo1, std::move(request));
    job->Start();
}

} // namespace lectavo
