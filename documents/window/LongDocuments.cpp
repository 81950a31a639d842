// SPDX-License-Identifier: GPL-3.0-or-later
// A document longer than the editor holds, kept in parts: the File menu's "Next part",
// "Previous part" and "Chapters", the whole text for saving and for the close question, a
// reading that goes on from one part into the next, and the place where the listener stopped.

#include "app/MainFormU.h"

#include "components/core/Logging.h"
#include "components/editor/PlusMemoU.h"
#include "components/speech/TTS.h"
#include "documents/ReadingPlaces.h"
#include "reading/pmUSentences.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

namespace lectavo {

namespace {

// A chapter title as a menu item shows it: "&" would otherwise mark a key.
QString MenuText(const QString &title) {
    // simplified() trims the ends and collapses runs of whitespace to one space, so an all-blank
    // title becomes "(untitled)"; a title "Tom & Jerry" becomes "Tom && Jerry", which the menu
    // shows as "Tom & Jerry".
    QString text = title.simplified();
    if (text.isEmpty())
        text = QStringLiteral("(untitled)");
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

void TfrmMain::ConnectParts() {
    QAction *before = InsertFile1;
    NextPart1 = new QAction(QStringLiteral("Ne&xt part"), File1);
    NextPart1->setObjectName(QStringLiteral("NextPart1"));
    NextPart1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    NextPart1->setShortcutContext(Qt::WidgetShortcut);
    NextPart1->setStatusTip(QStringLiteral("Shows the next part of a long document"));
    PreviousPart1 = new QAction(QStringLiteral("Pre&vious part"), File1);
    PreviousPart1->setObjectName(QStringLiteral("PreviousPart1"));
    PreviousPart1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    PreviousPart1->setShortcutContext(Qt::WidgetShortcut);
    PreviousPart1->setStatusTip(QStringLiteral("Shows the previous part of a long document"));
    mnuChapters = new QMenu(QStringLiteral("C&hapters"), File1);
    mnuChapters->setObjectName(QStringLiteral("mnuChapters"));
    mnuChapters->menuAction()->setStatusTip(
        QStringLiteral("Shows the part where a chapter of the document starts"));
    // Each insert goes before the same action, so the File menu shows Next part, Previous part,
    // Chapters and then a separator, all above Insert File.
    File1->insertAction(before, NextPart1);
    File1->insertAction(before, PreviousPart1);
    File1->insertMenu(before, mnuChapters);
    File1->insertSeparator(before);
    // At the last part this asks for a part past the end; ShowPart ignores any part out of range,
    // and the same holds for Previous at part 0.
    connect(NextPart1, &QAction::triggered, this, [this] { ShowPart(FParts.Current() + 1); });
    connect(PreviousPart1, &QAction::triggered, this, [this] { ShowPart(FParts.Current() - 1); });
    // The chapter list is made when the menu opens, with the chapter on screen ticked.
    connect(mnuChapters, &QMenu::aboutToShow, this, [this] {
        // The items of the previous opening are dropped with their connections before the list is
        // rebuilt.
        mnuChapters->clear();
        const QList<TChapterEntry> chapters = FParts.Chapters();
        // The ticked chapter is the last one whose Part is at or before the shown part: with
        // chapters starting in parts 0, 2 and 5 and part 3 shown, index 1 is ticked; -1 ticks
        // none.
        qsizetype current = -1;
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            if (chapters[i].Part <= FParts.Current())
                current = i;
        }
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            QAction *item = mnuChapters->addAction(MenuText(chapters[i].Title));
            item->setCheckable(true);
            item->setChecked(i == current);
            const int part = chapters[i].Part;
            connect(item, &QAction::triggered, this, [this, part] { ShowPart(part); });
        }
    });
    // The commands start out matching whatever FParts holds before any document is loaded.
    UpdatePartCommands();
}

void TfrmMain::UpdatePartCommands() {
    NextPart1->setEnabled(FParts.IsLong() && FParts.Current() + 1 < FParts.Count());
    PreviousPart1->setEnabled(FParts.IsLong() && FParts.Current() > 0);
    mnuChapters->setEnabled(!FParts.Chapters().isEmpty());
}

void TfrmMain::LoadDocumentText(const QString &text, const QList<TChapterStart> &chapters,
                                QList<TDocumentPart> parts) {
    FBook = TBookInfo{text, chapters, {}, {}, {}};
    // Parts already cut by the reader are taken as they are; otherwise FParts cuts the text
    // itself.
    if (parts.isEmpty())
        FParts.Load(text, chapters);
    else
        FParts.LoadCut(std::move(parts));
    if (!FParts.IsLong()) {
        // A document the editor holds whole: the editor alone keeps its text.
        FParts.LoadSingle(QString());
        PlusMemo1->Lines().SetText(text);
        PlusMemo1->SetModified(false);
        UpdatePartCommands();
        ShowNewDocumentStatus();
        return;
    }
    // A long document opens at its first part with the caret at the start.
    PlusMemo1->Lines().SetText(FParts.Part(0).Text);
    // Undo must never bring back a text from outside this part.
    PlusMemo1->Model().ClearUndo();
    PlusMemo1->SetModified(false);
    PlusMemo1->SetSelStart(0);
    PlusMemo1->SetSelLength(0);
    UpdatePartCommands();
    StatusPanel0->ShowMessage(FParts.StatusText());
    qCDebug(lcApp) << "long document in" << FParts.Count() << "parts";
}

void TfrmMain::ClearDocument() {
    FBook = TBookInfo();
    FParts.LoadSingle(QString());
    PlusMemo1->Clear();
    UpdatePartCommands();
}

void TfrmMain::ShowPart(int part, int caret) {
    // A move away from a long document, or to a part out of range, does nothing.
    if (!FParts.IsLong() || part < 0 || part >= FParts.Count())
        return;
    // The user moved: a running reading stops; Play starts it again in the new part.
    if (FReading)
        btnResetClick();
    ShowPartText(part, caret);
}

void TfrmMain::ShowPartText(int part, int caret) {
    // Keep must come before SetCurrent: it stores the editor's text and modified flag into the
    // part being left, so edits survive the move and OthersModified can see them.
    FParts.Keep(PlusMemo1->Lines().Text(), PlusMemo1->Modified());
    FParts.SetCurrent(part);
    const TDocumentPart &shown = FParts.Part(FParts.Current());
    PlusMemo1->Lines().SetText(shown.Text);
    PlusMemo1->Model().ClearUndo();
    // Each part brings back its own modified flag, and the caret is clamped into the new text.
    PlusMemo1->SetModified(shown.Modified);
    PlusMemo1->SetSelStart(std::clamp(caret, 0, PlusMemo1->CharCount()));
    PlusMemo1->SetSelLength(0);
    UpdatePartCommands();
    StatusPanel0->ShowMessage(FParts.StatusText());
}

QString TfrmMain::DocumentText() const {
    // For a long document, the editor's text stands in for its part's stored copy, so unkept edits
    // in the shown part are saved too.
    return FParts.IsLong() ? FParts.WholeTextWith(PlusMemo1->Lines().Text())
                           : PlusMemo1->Lines().Text();
}

bool TfrmMain::HasUnsavedText() const {
    if (FParts.IsLong())
        return PlusMemo1->Modified() || FParts.OthersModified();
    // In a short document, an empty editor never counts as unsaved, even when it is marked
    // modified; in a long one, any modified part counts.
    return PlusMemo1->Modified() && PlusMemo1->CharCount() > 0;
}

void TfrmMain::SetDocumentSaved() {
    PlusMemo1->SetModified(false);
    // Both flags are cleared, so HasUnsavedText is false until the next edit.
    FParts.SetAllSaved();
}

bool TfrmMain::ContinueInNextPart() {
    // The reading goes on only when the range reached the end of the shown part and a next part
    // exists; a reading that stopped earlier returns false.
    if (!FParts.IsLong() || FParts.Current() + 1 >= FParts.Count() ||
        FRangeEnd < PlusMemo1->CharCount())
        return false;
    ShowPartText(FParts.Current() + 1, 0);
    // The range becomes the whole new part, read from its first sentence.
    FRangeEnd = PlusMemo1->CharCount();
    FSentences->SetPosition(0);
    FAdvanceOnDone = true;
    // The next part starts a paragraph: the usual pause, then its first sentence.
    TTS1->SetActive(true);
    TimerParDelay->start();
    qCDebug(lcReading) << "reading goes on in part" << FParts.Current() + 1;
    return true;
}

void TfrmMain::RememberReadingPlace() {
    // Nothing is kept without a file name, a store, or a file that still exists; the place is
    // keyed by absolute path and file size, and a failed write is only logged.
    if (FPlaceFile.isEmpty() || FPlacesStore.isEmpty())
        return;
    const QFileInfo file(FPlaceFile);
    if (!file.exists())
        return;
    QString error;
    if (!TReadingPlaces(FPlacesStore)
             .Remember(file.absoluteFilePath(), file.size(),
                       {FParts.Current(), PlusMemo1->SelStart()}, &error))
        qCWarning(lcApp) << "where the listener stopped was not kept:" << error;
}

void TfrmMain::ReturnToReadingPlace() {
    if (FPlaceFile.isEmpty() || FPlacesStore.isEmpty())
        return;
    const QFileInfo file(FPlaceFile);
    const std::optional<TReadingPlace> place =
        TReadingPlaces(FPlacesStore).Find(file.absoluteFilePath(), file.size());
    // A place at part 0, caret 0 is where a document opens anyway; a part beyond the document's
    // count is ignored.
    if (!place || (place->Part == 0 && place->Caret == 0) || place->Part >= FParts.Count())
        return;
    // Moving to another part places the caret through ShowPartText; otherwise the caret is clamped
    // into the text on screen.
    if (FParts.IsLong() && place->Part != FParts.Current())
        ShowPartText(place->Part, place->Caret);
    else
        PlusMemo1->SetSelStart(std::clamp(place->Caret, 0, PlusMemo1->CharCount()));
    PlusMemo1->SetSelLength(0);
    QString note = QStringLiteral("Back where you stopped");
    if (FParts.IsLong())
        note += QStringLiteral(": ") + FParts.StatusText();
    StatusPanel0->ShowMessage(note);
}

} // namespace lectavo
