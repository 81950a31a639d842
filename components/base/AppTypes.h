// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The modes and states the settings file, the command line and the window share, each stored
// as its number.

namespace lectavo {

// What the editor holds at start-up (stored as its number).
enum THomeKind : int { hkBlank = 0, hkHomeText = 1, hkFile = 2 };

// The window state at start-up (stored as its number).
enum TStartupState : int { stLastPosition = 0, stMinimized = 1, stCentered = 2 };

// Window state asked for by a /STATE= switch.
enum TCmdWindowState : int { cwMinimized = 0, cwCentered = 1, cwNormal = 2, cwOther = 4 };

// What happens when the current reading ends.
enum TAfterReadingAction : int { aaNone = 0, aaClose = 1, aaMinimize = 2 };

// The auto-clipboard modes; the number is the position of the ticked clipboard menu item.
enum TAutoClipboardMode : int {
    acOff = 0,
    acPasteAtBeginning = 1,
    acPasteAtEnd = 2,
    acClearAndPaste = 3,
    acPasteAtEndNoPlay = 4,
};

} // namespace lectavo
