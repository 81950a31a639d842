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
