// SPDX-License-Identifier: GPL-3.0-or-later
// Paste-and-play: the clipboard's text goes into the document as the clipboard mode says, and
// is read as one piece with the heard words highlighted.

#include "app/MainFormU.h"
#include "components/core/Logging.h"
#include "components/widgets/TSpeedButton.h"

#include <QApplication>
#include <QClipboard>

namespace lectavo {

void TfrmMain::WMClipboardPlay(TMessageEvent *) {
    // While a document file is being read, nothing is pasted or played.
    if (DocumentReadUnderWay()) {
        if (!FReading)
            ReleasePlayButtons();
        return;
    }
    // The program's own Copy or Cut put that text there: this one request is dropped.
    if (FOwnCopy) {
        FOwnCopy = false;
        sbtnVCRPastePlay->SetDown(false);
        return;
    }
    // The text as the editor will hold it, so its length counts the positions it takes.
    const QString text = NormaliseBreaks(QApplication::clipboard()->text());
    const int n = static_cast<int>(text.size());
    const QString crlf = QStringLiteral("\r\n");
    TPlusMemoText &doc = PlusMemo1->Model();
    const TAutoClipboardMode mode = ClipboardMode();
    qCDebug(lcReading) << "paste and play, mode" << mode << "length" << n;
    // The caret after the paste is the user's own: a reading stopped from outside leaves it
    // there.
    const auto read = [this](int from, int to) {
        m_userSelStart = PlusMemo1->SelStart();
        m_userSelLength = 0;
        StartReading(from, to);
    };
    switch (mode) {
    case acPasteAtEnd:
    case acPasteAtEndNoPlay: {
        PlusMemo1->SetSelStart(PlusMemo1->CharCount());
        if (!doc.ParagraphText(doc.ParagraphCount() - 1).isEmpty())
            PlusMemo1->SetSelText(crlf);
        const int s = PlusMemo1->CharCount() + 2;
        PlusMemo1->SetSelText(crlf + text);
        if (mode == acPasteAtEnd)
            read(s, PlusMemo1->CharCount());
        else
            sbtnVCRPastePlay->SetDown(false);
        break;
    }
    case acPasteAtBeginning:
        PlusMemo1->SetSelStart(0);
        if (!doc.ParagraphText(0).isEmpty()) {
            PlusMemo1->SetSelText(crlf);
            PlusMemo1->SetSelStart(0);
        }
        PlusMemo1->SetSelText(text + crlf);
        read(0, n);
        break;
    case acClearAndPaste:
        // Unsaved text is kept in the recovery copy; Undo brings it back.
        KeepTextForOutsideRequest();
        PlusMemo1->SelectAll();
        PlusMemo1->SetSelText(text);
        ShowRecoveryNote();
        read(0, PlusMemo1->CharCount());
        break;
    case acOff:
    default:
        PlusMemo1->SetSelText(text);
        read(PlusMemo1->SelStart() - n, PlusMemo1->SelStart());
        break;
    }
}

} // namespace lectavo
