// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a dialog or subsystem outside the main window may ask of the window: the reading, the
// voices, the display and the start-up choices. The main window implements it; the options
// dialog uses nothing else of the window, so it builds without the window's header.

#include "display/DisplayScheme.h"

#include <QString>

namespace lectavo {

class TLVUXLanguage;
class TLVUXVoice;
class TTTS;

// A voice to speak a text aside in: the engine's name for it, and its pitch and speed.
struct TAsideVoice {
    QString EngineName;
    int Pitch = 0;
    int Speed = 0;
};

// The display choices of the options dialog.
struct TDisplayOptions {
    TDisplayScheme Scheme;
    bool StayOnTop = false;
    bool TrayIcon = false; // minimizing goes to the tray
    bool LargeButtons = false;
    // The window may grow past its normal largest size and be maximised.
    bool AllowLargeWindow = false;
};

// The start-up choices of the options dialog (THomeKind and TStartupState values).
struct TStartupOptions {
    int HomeKind = 0;
    QString HomeFile;
    bool ReadOnStartup = false;
    bool PromptSave = false;
    int StartupState = 0;
};

class TWindowHost {
public:
    virtual ~TWindowHost() = default;

    // --- The reading ------------------------------------------------------------------------
    // True from Play until the reading has ended and its buttons are released.
    virtual bool ReadingUnderWay() const = 0;
    // Stops the reading as Stop does and waits for its end. A wait that runs out is logged, the
    // engine is silenced and the reading ends anyway; false then.
    virtual bool StopReadingAndWait() = 0;
    // Stops the reading, then speaks text aside from the document in the given voice. Raises
    // EError with the reason when the engine cannot be opened. An empty text is not spoken.
    virtual void SpeakAside(const QString &text, const TAsideVoice &voice) = 0;
    // A text spoken aside is still speaking.
    virtual bool SpeakingAside() const = 0;
    // Silences a text spoken aside, if any, and releases the engine.
    virtual void StopAside() = 0;
    // Gives the engine back the current voice after texts were spoken aside in others. Raises
    // EError when the engine has no such voice.
    virtual void UseCurrentVoiceAgain() = 0;
    // The speech component, for the engine's lexicon.
    virtual TTTS &Speech() = 0;

    // --- Voices -----------------------------------------------------------------------------
    // The voice catalogue of the language in use, and its current voice (null when none).
    virtual TLVUXLanguage *Language() const = 0;
    virtual TLVUXVoice *CurrentVoice() const = 0;
    // Makes voice `row` of the language the current one, as the window's face buttons do; a
    // reading under way goes on in it. Raises EError when the engine has no such voice.
    virtual void SelectVoice(int row) = 0;
    // The current voice's picture or name changed: the window shows them again.
    virtual void CurrentVoiceFaceChanged() = 0;
    // The characters the reading skips, for the sentences being read now.
    virtual void SetExcludedCharacters(const QString &text) = 0;
    // The pause after a paragraph, in milliseconds, in use now.
    virtual int ParagraphPause() const = 0;
    virtual void SetParagraphPause(int ms) = 0;

    // --- Display ----------------------------------------------------------------------------
    virtual TDisplayOptions DisplayOptions() const = 0;
    // Applies the scheme to the editor, then the window's style, the tray choice, the button
    // size and the window's size limit.
    virtual void ApplyDisplay(const TDisplayOptions &options) = 0;

    // --- Start-up ---------------------------------------------------------------------------
    virtual TStartupOptions StartupOptions() const = 0;
    virtual void SetStartupOptions(const TStartupOptions &options) = 0;
    // The folder of the program file and the folder of the home text, each with a trailing
    // separator.
    virtual QString ProgramDir() const = 0;
    virtual QString HomeTextDir() const = 0;

    // --- Messages ---------------------------------------------------------------------------
    // The program's title, for dialog captions, and an error shown to the user.
    virtual QString ProgramTitle() const = 0;
    virtual void ShowError(const QString &text) = 0;
};

} // namespace lectavo
