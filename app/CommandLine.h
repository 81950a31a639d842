// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/base/AppTypes.h"

#include <QString>
#include <QStringList>

namespace lectavo {

// What one command-line argument is.
enum TSwitchKind : int {
    swNone = 0,
    swFile = 1,
    swState = 2,
    swAction = 3,
    swClip = 4,
    swText = 5
};

struct TSwitch {
    TSwitchKind Kind = swNone;
    QString Value;
};

// Classifies an argument by its switch name (ASCII letters in any case) and takes its value from
// the argument itself, so values keep their case. /FILE= and /TEXT= values lose one leading and one
// trailing double quote.
TSwitch ParseSwitch(const QString &argument);
// The window state a /STATE= value asks for: its first character.
TCmdWindowState StateFromSwitch(const QString &value);
// The action an /ACTION= value asks for: the whole value, any letter case.
TAfterReadingAction ActionFromSwitch(const QString &value);

// Makes the file names of document arguments absolute against the given folder, so that a copy
// running in another folder opens the file the user meant.
QStringList AbsoluteDocumentArguments(const QStringList &args, const QString &folder);

// The text printed by --help.
QString CommandLineHelp(const QString &programName);

// What --help (or its short form -h) or --version among the arguments (without the program
// name) asks to print, the first of them deciding; a null string when none is given.
QString InfoSwitchAnswer(const QStringList &args, const QString &programName);

// Prints InfoSwitchAnswer() on standard output; true when there was one, and the program then
// ends without a window and without a hand-off.
bool AnswerInfoSwitches(int argc, char **argv);

} // namespace lectavo
