// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/base/LoadedModule.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace lectavo {

namespace {

// The folder of the running program, whether or not an application object exists yet.
QString ProgramFolder() {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

QString ModuleFileName(const QString &module) {
    return module + QStringLiteral(".so");
}

QString ModuleFile(const QString &module) {
    return ProgramFolder() + u'/' + ModuleFileName(module);
}

QFunctionPointer ResolveModuleFunction(const QString &module, const char *symbol, QString *error) {
    return ResolveModuleFunctionIn(ProgramFolder(), module, symbol, error);
}

QFunctionPointer ResolveModuleFunctionIn(const QString &folder, const QString &module,
                                         const char *symbol, QString *error) {
    const QString path = folder + u'/' + ModuleFileName(module);
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("The file %1 is missing.").arg(path);
        return nullptr;
    }
    // Loaded once and never unloaded: objects the module made may live until the program ends.
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        if (error)
            *error = QStringLiteral("%1 could not be loaded: %2").arg(path, library.errorString());
        return nullptr;
    }
    const QFunctionPointer function = library.resolve(symbol);
    if (!function && error)
        *error = QStringLiteral("%1 has no function %2.").arg(path, QLatin1String(symbol));
    return function;
}

} // namespace lectavo
