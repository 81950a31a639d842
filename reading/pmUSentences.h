// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

#include "components/core/PlusMemoText.h"

namespace lectavo {

// Cuts the editor's text into the sentences that are read aloud.
//
// The navigator works on the editor's own text through two editor cursors and copies nothing but
// the current sentence. The current sentence runs from FStartNav up to, not including, FEndNav.
// While both cursors stand at the same position p the sentence is "unresolved": it is the sentence
// around p and its bounds have not been computed yet; GetStart, GetEnd and GetText resolve it.
//
// A sentence ends just after a terminator that stands at least FMinLength positions after the
// sentence start and is the last character of its paragraph or followed by a space or another
// terminator (a full stop after one of FAbbreviations does not count); or after a paragraph break
// (the CR LF belongs to the sentence before it) when the next paragraph is empty, or is longer
// than FMinLength and starts with a capital A to Z; or at the end of the text. A sentence never
// starts on a paragraph end.
class TpmuSentences {
public:
    explicit TpmuSentences(TPlusMemoText &memo);
    // Hands the two cursors back to the editor when it still exists.
    ~TpmuSentences();

    TpmuSentences(const TpmuSentences &) = delete;
    TpmuSentences &operator=(const TpmuSentences &) = delete;

    // Both cursors to pos: the sentence around pos becomes current, unresolved.
    void SetPosition(int pos);
    int GetStart();
    int GetEnd();
    // The current sentence with the excluded characters removed (see StripExcluded).
    void GetText(QString &text);
    QString GetText();
    // The following sentence becomes current; false, keeping the current one, when there is none.
    // It steps one position past the current sentence's end (past a paragraph break and any empty
    // paragraphs after it) and takes the sentence around that position, so a lone blank or
    // terminator left between a sentence and a paragraph break or the end of the text is passed
    // over: there is nothing in it to speak.
    bool Next();
    // The preceding sentence becomes current; false when there is none.
    bool Previous();
    // Removes the characters of FExcluded from text and records FRemovedMask for SpokenToSource.
    void StripExcluded(const QString &text, QString &result);
    // Maps character index k of the text last handed out (after removal) to the index in that
    // text before removal: the index just after the k-th kept character. Never beyond the text.
    int SpokenToSource(int k) const;

    bool Unresolved() const { return FStartNav->Pos() == FEndNav->Pos(); }

    // --- The steps of the cutting, public so that they can be checked on their own -------------
    // Puts C on the first terminator at or after it in its paragraph (true), else on the
    // paragraph end (false).
    bool FindTerminator(TPlusNavigatorU &C) const;
    // With C on a full stop: the index in FAbbreviations of the ASCII-letter word directly before
    // it in its paragraph, or -1.
    int AbbreviationIndex(const TPlusNavigatorU &C) const;
    // Moves C forward past the next sentence end of a sentence that starts at F; true when an end
    // was found and C stands at or before Lim.
    bool ScanForEnd(TPlusNavigatorU &C, int F, int Lim) const;
    // Computes the start of the sentence around FStartNav (the last sentence end at or before it,
    // cutting from the first paragraph of its block) and/or its end, scanned from FEndNav.
    void Resolve(bool findStart, bool findEnd);

    // --- State ------------------------------------------------------------------------------
    TPlusNavigatorU *FStartNav;
    TPlusNavigatorU *FEndNav;
    QString FTerminators = QStringLiteral("!.?");
    int FMinLength = 4;
    QStringList FAbbreviations{QStringLiteral("U"), QStringLiteral("S")};
    QString FExcluded = QStringLiteral("<>");
    // The text last given to StripExcluded with every removed character replaced by the code 1.
    // A code 1 that was kept (the editor's italic switch) is recorded as U+FFFD instead, so that
    // the mask never confuses a kept character with a removed one.
    QString FRemovedMask;
    // Remember the sentence ends of the block being read (see ChainMemo). Switching it off gives
    // the same sentences, only slower; it is there to check exactly that.
    bool FRememberCuts = true;

private:
    TPlusMemoText &Memo() const { return *m_text; }
    // Moves C off paragraph ends, the way a sentence start is placed.
    void SkipParEnds(TPlusNavigatorU &C) const;

    // Where a sentence starts when its chain point (an end found by the cutting, or the block
    // start) is c: past any paragraph ends.
    int StartOf(int c) const;
    // Where Next lands after a sentence that ends at e.
    int LandingAfter(int e) const;
    bool QuickPrevious(int origin);

    // Sentence ends depend only on the text of a block and on where the block starts, so the
    // ends found while resolving starts are remembered, in order from the block start, and a
    // later start in the same block resumes from the last one at or before it instead of cutting
    // the block again from its first paragraph. The memo is dropped whenever the text or the
    // cutting rules change.
    struct ChainMemo {
        bool valid = false;
        quint64 generation = 0;
        int blockPar = 0;        // first paragraph of the block
        int checkedPar = 0;      // paragraphs blockPar .. checkedPar - 1 are known to be non-empty
        std::vector<int> points; // the block start, then the sentence ends found, in order
        QString terminators;
        int minLength = 0;
        QStringList abbreviations;
    };
    bool ChainMemoUsable(int origin, int originPar);

    TPlusMemoText *m_text;
    QPointer<TPlusMemoText> m_alive; // null once the editor is gone
    ChainMemo m_chain;
};

} // namespace lectavo
