// SPDX-License-Identifier: GPL-3.0-or-later
// ReadDocumentFile for the window program: the readers are in the module lectavo-formats, loaded
// the first time a document that is not plain text is opened. Without the module the user is
// told so, and the program carries on. The window reads documents on a worker thread: the module
// is loaded by one thread at a time, and its function is kept once found.
#include "components/base/LoadedModule.h"
#include "documents/formats/FormatsModule.h"

#include <QFileInfo>

#include <mutex>

namespace lectavo {

TReadDocumentResult ReadDocumentFile(const QString &path, const TReadDocumentOptions &options) {
    if (std::optional<TReadDocumentResult> plain = ReadPlainTextDocument(path))
        return *plain;
    static std::mutex loading;
    static TReadDocumentFunction loaded = nullptr;
    QString why;
    TReadDocumentFunction read = nullptr;
    {
        const std::lock_guard lock(loading);
        if (!loaded)
            loaded = reinterpret_cast<TReadDocumentFunction>(ResolveModuleFunction(
                QString::fromLatin1(kFormatsModule), kReadDocumentFunction, &why));
        read = loaded;
    }
    TReadDocumentResult result;
    if (!read) {
        result.Error =
            QStringLiteral("Cannot open %1: the document readers could not be loaded. %2")
                .arg(QFileInfo(path).fileName(), why);
        return result;
    }
    read(path, options, &result);
    return result;
}

} // namespace lectavo
