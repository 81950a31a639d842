// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The document readers as a module of their own (components/base/LoadedModule.h): the window
// program loads them, with poppler and libzip, the first time a document that is not plain text
// is opened, so its start does not pay for them.

#include "documents/formats/DocumentFormats.h"

namespace lectavo {

inline constexpr const char *kFormatsModule = "lectavo-formats";
inline constexpr const char *kReadDocumentFunction = "LectavoReadDocument";
// The module's function: ReadDocument(path, options) into *result.
using TReadDocumentFunction = void (*)(const QString &path, const TReadDocumentOptions &options,
                                       TReadDocumentResult *result);

// Reads a document for the window: the readers are linked into the tests and the export program,
// and loaded from the module by the window program. When the module is missing, the result says
// so in Error.
TReadDocumentResult ReadDocumentFile(const QString &path, const TReadDocumentOptions &options = {});

} // namespace lectavo
