// SPDX-License-Identifier: GPL-3.0-or-later
// File > "Save as audio...": what Play reads (or the selection, as Play selection reads it) in
// the current voice, speed and pitch, written to an audio file with subtitles beside it; a
// document with chapters carries them as chapter marks, or is saved one file per chapter into a
// folder. The work is done by the window-free export library on a worker thread; this file asks
// where to save, shows the progress and reports the outcome.

#include "app/Application.h"
#include "app/MainFormU.h"
#include "components/dialogs/FileDialogFit.h"
#include "components/editor/PlusMemoU.h"
#include "components/speech/TTS.h"
#include "export/AudioBook.h"
#include "export/AudioExport.h"
#include "reading/LVUXLang.h"

#include <QAction>
#include <QCheckBox>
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
#include <QPushButton>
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
    {"M4B audiobook, AAC with chapter marks (*.m4b)", "m4b"},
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
// cancels the export and waits for the worker (which then removes its partial file). A book
// saved in chapters (m_book.Folder set) writes one file per chapter and the playlist.
class TAudioExportJob final : public QObject {
public:
    TAudioExportJob(QWidget *window, QWidget *editor, TExportRequest request,
                    TBookExportRequest book = {})
        : QObject(window), m_window(window), m_editor(editor), m_request(std::move(request)),
          m_book(std::move(book)) {
        setObjectName(QStringLiteral("AudioExportJob"));
    }

    ~TAudioExportJob() override {
        m_cancel = true;
        if (m_worker.joinable())
            m_worker.join();
    }

    void Start() {
        const bool chapters = !m_book.Folder.isEmpty();
        const QString name = QFileInfo(chapters ? m_book.Folder : m_request.OutputPath).fileName();
        m_progress = new QProgressDialog(m_window);
        m_progress->setObjectName(QStringLiteral("AudioExportProgress"));
        m_progress->setWindowTitle(QStringLiteral("Save as audio"));
        m_progress->setLabelText(chapters
                                     ? QStringLiteral("Saving the chapters into %1...").arg(name)
                                     : QStringLiteral("Saving %1...").arg(name));
        m_progress->setRange(0, 1000);
        m_progress->setMinimumDuration(0);
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setAccessibleName(QStringLiteral("Saving as audio"));
        m_progress->setAccessibleDescription(
            chapters ? QStringLiteral("Shows which chapter is being saved into the folder %1, how "
                                      "much of the book is done, the time left and the speed; "
                                      "Cancel stops, keeps the chapters finished and removes the "
                                      "unfinished one")
                           .arg(name)
                     : QStringLiteral("Shows how much of the reading has been saved to %1 and the "
                                      "time left; Cancel stops and removes the unfinished file")
                           .arg(name));
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_progress);
        cancel->setObjectName(QStringLiteral("CancelExport"));
        cancel->setAccessibleName(QStringLiteral("Cancel saving"));
        cancel->setAccessibleDescription(
            chapters ? QStringLiteral("Stops saving; the chapter files finished so far stay")
                     : QStringLiteral("Stops saving and leaves no file behind"));
        m_progress->setCancelButton(cancel);
        connect(m_progress, &QProgressDialog::canceled, this, [this] { m_cancel = true; });
        m_progress->show();

        if (chapters) {
            m_worker = std::thread([this] {
                const TBookExportResult result = RunBookExport(
                    m_book,
                    [this](const TBookProgress &p) {
                        QMetaObject::invokeMethod(
                            this, [this, p] { ShowBookProgress(p); }, Qt::QueuedConnection);
                    },
                    &m_cancel);
                TExportResult outcome;
                outcome.Ok = result.Ok;
                outcome.Cancelled = result.Cancelled;
                outcome.Error = result.Error;
                QMetaObject::invokeMethod(
                    this, [this, outcome] { Finish(outcome); }, Qt::QueuedConnection);
            });
            return;
        }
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

    // The terminal's progress line: the chapter, the share of the book, the time left, the
    // speed.
    void ShowBookProgress(const TBookProgress &p) {
        if (!m_progress || m_cancel)
            return;
        m_progress->setLabelText(
            QStringLiteral("Saving the chapters into %1:\n%2")
                .arg(QFileInfo(m_book.Folder).fileName(), FormatBookProgress(p)));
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
    TBookExportRequest m_book;
    QPointer<QProgressDialog> m_progress;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};

} // namespace

void TfrmMain::ConnectExport() {
    SaveAsAudio1 = new QAction(QStringLiteral("Save as a&udio..."), File1);
    SaveAsAudio1->setObjectName(QStringLiteral("SaveAsAudio1"));
    const QString about = QStringLiteral(
        "Saves the reading as an audio file (MP3, M4B audiobook, Opus, Ogg Vorbis, FLAC or WAV) in "
        "the current voice, with subtitles if you like: the whole text, or the selection when "
        "there is one; a book's chapters become chapter marks, or one file each");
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

    // The document's chapters, moved to the text as it stands now: chapter marks in one file,
    // or one file per chapter when the user asks for that.
    const QString bookTitle = !FBook.Title.isEmpty() ? CleanCueText(FBook.Title)
                              : FDocumentFile.isEmpty()
                                  ? QStringLiteral("Reading")
                                  : QFileInfo(FDocumentFile).completeBaseName();
    QList<TBookChapterStart> chapterStarts;
    std::vector<TBookChapter> planned;
    if (!request.SelectionOnly && !FBook.Chapters.isEmpty()) {
        QList<TBookChapterStart> starts;
        for (const TChapterStart &c : std::as_const(FBook.Chapters))
            starts.push_back({c.Title, c.Position});
        const QString loaded = BookText(FBook.Text, starts);
        QList<TChapterStart> moved;
        for (const TBookChapterStart &s : std::as_const(starts))
            moved.push_back({s.Position, s.Title});
        for (const TChapterStart &c : MoveChapterStarts(loaded, request.Text, moved))
            chapterStarts.push_back({c.Title, c.Position});
        planned = PlanBookChapters(request.Text, chapterStarts, bookTitle, request.Excluded);
    }
    const bool hasChapters = planned.size() >= 2;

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
    QCheckBox *perChapter = nullptr;
    if (hasChapters) {
        perChapter = new QCheckBox(QStringLiteral("One file per &chapter (%1 chapters), in a "
                                                  "folder named like the file")
                                       .arg(planned.size()),
                                   &dialog);
        perChapter->setObjectName(QStringLiteral("ChaptersChoice"));
        perChapter->setAccessibleName(QStringLiteral("One file per chapter"));
        perChapter->setAccessibleDescription(
            QStringLiteral("Saves each chapter as a file of its own, numbered and titled, with a "
                           "playlist that plays them in order, into a folder named like the file "
                           "without its extension; unchecked, one file with chapter marks"));
    }
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(subtitles, row, 1);
        if (perChapter)
            grid->addWidget(perChapter, row + 1, 1);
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
    // A whole document is tagged as the book it is, with its cover.
    if (!request.SelectionOnly) {
        request.Tags.Title = bookTitle;
        request.Tags.Album = bookTitle;
        request.Tags.Artist = CleanCueText(FBook.Author);
        request.Tags.Cover = FBook.Cover;
    }

    if (perChapter && perChapter->isChecked()) {
        const QFileInfo chosen(path);
        TBookExportRequest book;
        book.Author = request.Tags.Artist;
        book.Base = std::move(request); // the book's text is held once
        book.Chapters = chapterStarts;
        book.Folder = chosen.absolutePath() + u'/' + chosen.completeBaseName();
        if (!AudioFormatForFile(path, book.Format))
            book.Format = TAudioFormat::Mp3;
        book.Title = bookTitle;
        auto *job = new TAudioExportJob(this, PlusMemo1, TExportRequest(), std::move(book));
        job->Start();
        return;
    }
    if (hasChapters) {
        for (const TBookChapter &chapter : planned)
            request.MarkChapters.push_back({CleanCueText(chapter.Title), chapter.From});
    }
    auto *job = new TAudioExportJob(this, PlusMemo1, std::move(request));
    job->Start();
}

} // namespace lectavo
