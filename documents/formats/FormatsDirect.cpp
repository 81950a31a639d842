// SPDX-License-Identifier: GPL-3.0-or-later
// ReadDocumentFile for programs that link the readers.
#include "documents/formats/FormatsModule.h"

namespace lectavo {

TReadDocumentResult ReadDocumentFile(const QString &path, const TReadDocumentOptions &options) {
    if (std::optional<TReadDocumentResult> plain = ReadPlainTextDocument(path))
        return *plain;
    return ReadDocument(path, options);
}

} // namespace lectavo
