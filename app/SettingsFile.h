// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AppTypes.h"
#include "MemIniFile.h"

#include <QColor>

namespace lectavo {

// The settings the main window writes at exit, in the order they are written.
struct TExitSettings {
    int Language = 0;
    int Voice = 0;
    int ParDelay = 300;
    int ClipboardType = 0;
    TDisplayScheme Scheme;
    bool StayOnTop = false;
    bool TrayIcon = false;
    int HomeKind = hkFile;
    QString HomeFile;
    QString HomeInternet;
    int State = stCentered;
    int FaceCount = 0;
    bool ReadOnStartup = false;
    bool PromptSave = false;
    int Height = 500;
    int Width = 600;
    int Left = 0;
    int Top = 0;
    bool LargeButtons = false;
};

// The longest pause after a paragraph the reading makes, in milliseconds: far above what the
// options offer, short enough that a reading never seems to have stopped.
inline constexpr int kMaxParDelay = 2000;

// The pause after a paragraph that a stored ParDelay gives: a hand-edited value below 0 or
// above kMaxParDelay (a timer cannot wait a negative time, and a pause of days stops the reading
// for good) is brought to the nearest end of that range.
inline int ParDelayInUse(int stored) {
    return stored < 0 ? 0 : stored > kMaxParDelay ? kMaxParDelay : stored;
}

// The ParDelay written at exit: the value read at start-up as it was, unless the pause in use
// was changed since (in the options); then the pause in use.
inline int ParDelayToStore(int stored, int inUse) {
    return inUse == ParDelayInUse(stored) ? stored : inUse;
}

// Reads the display scheme from a section, each key with its default.
void ReadDisplayScheme(const TMemIniFile &ini, const QString &section, TDisplayScheme &scheme);
// Writes the display scheme keys in their fixed order.
void WriteDisplayScheme(TMemIniFile &ini, const QString &section, const TDisplayScheme &scheme);
// Sets every key the program keeps, in the order of a file created from nothing.
void WriteExitSettings(TMemIniFile &ini, const TExitSettings &s);

// The platform colour value (0x00BBGGRR) as a QColor and back.
QColor ColorFromValue(int bgr);
int ValueFromColor(const QColor &c);

// The file a start-up loads for a home kind; empty for a blank start.
QString HomeDocumentPath(int homeKind, const QString &homeTextDir, const QString &homeFile);

// Top-left corner that centres a window of the given outer size on a screen of the given size
// (division truncating toward zero).
inline int CentredCoordinate(int screen, int window) {
    return (screen - window) / 2;
}

} // namespace lectavo
