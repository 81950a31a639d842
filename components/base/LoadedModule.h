// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace lectavo {

// Parts of the window program that its first frame does not need, and that bring large
// libraries with them, are built as modules of their own (shared libraries loaded the first time
// the part is used): the sound device output (Qt Multimedia and the sound server's client) and
// the help window (Qt Help and Qt SQL). A module lies beside the program that loads it: in the
// build folder, in a portable copy and, when installed, in libexec/lectavo/ with the window
// program.

// The module's file name ("lectavo-sound.so" for "lectavo-sound").
QString ModuleFileName(const QString &module);

// The module's path beside the running program.
QString ModuleFile(const QString &module);

// The function `symbol` of the module, which is loaded first if it is not yet (and then stays
// loaded until the program ends). nullptr when the module or the function is missing, with a
// message in *error that names the file and the reason.
QFunctionPointer ResolveModuleFunction(const QString &module, const char *symbol,
                                       QString *error = nullptr);
// The same for the module in folder.
QFunctionPointer ResolveModuleFunctionIn(const QString &folder, const QString &module,
                                         const char *symbol, QString *error = nullptr);

} // namespace lectavo
