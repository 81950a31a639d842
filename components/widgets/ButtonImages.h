// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

namespace lectavo {

// The pictures of the control buttons, the menus and the hints (the image list imgVCRButtons),
// and the pictures of the clipboard-mode menu (ImgListPastePlayMenu).
//
// Icon() takes a picture from the desktop's icon theme when the theme has one under the
// freedesktop name, and otherwise the program's own drawing, which is always there (SVG files
// in the library's resources). OwnIcon() always gives the program's own drawing.
class ButtonImages {
public:
    // Indexes of imgVCRButtons; the menus use 0 to 6 and 9.
    enum Index {
        biPlay = 0,
        biPause = 1,
        biStop = 2,
        biPastePlay = 3, // clipboard and play
        biPlayBegin = 4, // play from the beginning
        biFastForward = 5,
        biFastBackward = 6,
        biClip = 7,          // the clipboard alone
        biSpeaker = 8,       // a loudspeaker, for voices
        biPlaySelection = 9, // play the selection
        biFacePrevious = 10, // small arrow to the left
        biFaceNext = 11,     // small arrow to the right
    };
    static constexpr int Count = 12;

    // Indexes of ImgListPastePlayMenu, in the order of the clipboard modes. Index + 5 is the
    // same picture drawn faded, for a button that is not under the mouse.
    enum PastePlayIndex {
        ppOff = 0,
        ppPasteAtBeginning = 1,
        ppPasteAtEnd = 2,
        ppClearAndPaste = 3,
        ppPasteAtEndNoPlay = 4,
    };
    static constexpr int PastePlayModeCount = 5;
    static constexpr int PastePlayCount = 10;

    // The picture at index; a null icon for an index out of range.
    static QIcon Icon(int index);
    static QIcon OwnIcon(int index);
    // Whether the icon theme of this name is one the desktop chose, whose pictures Icon() asks
    // for: not the fallback theme "hicolor", which Qt names when there is no desktop theme.
    static bool IsDesktopIconTheme(const QString &themeName);
    // The freedesktop icon name tried first for index; empty when the theme is not asked.
    static QString ThemeName(int index);
    // Resource path of the program's own drawing for index (":/..."); empty when out of range.
    static QString ResourcePath(int index);

    // The clipboard-mode pictures, 0 to 9; a null icon out of range. Always our own drawings.
    static QIcon PastePlayIcon(int index);
    static QString PastePlayResourcePath(int index);

    // Renders a picture at the given size in pixels; a null image out of range.
    static QImage Image(int index, int size);
};

} // namespace lectavo
