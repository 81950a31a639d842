// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The document readers as a module of their own (components/base/LoadedModule.h): the window
// program loads them, with poppler and libzip, the first time a document that is not plain text
// is opened, so its start does not pay for them.

#include "documents/formats/DocumentFormats.h"

#include <optional>

namespace lectavo {

inline constexpr const char *kFormatsModule = "lectavo-formats";
inline constexpr const char *kReadDocumentFunction = "LectavoReadDocument";
// The module's function: ReadDocument(path, options) into *result.
using TReadDocumentFunction = void (*)(const QString &path, const TReadDocumentOptions &options,
                                       TReadDocumentResult *result);

// A plain text file read as the program has always read text (ReadTextFile: at most 8 MB, the
// UTF-8 and Windows-1252 rule), or a file that cannot be read at all, as a finished result;
// nothing for a document that needs a reader. Needs no reader, so plain text never loads them.
std::optional<TReadDocumentResult> ReadPlainTextDocument(const QString &path);

// Reads a document of any format for the window and the export program; plain text through
// ReadPlainTextDocument. Every other format: the readers are linked into the tests and the export
// program, and loaded from the module by the window program. When the module is missing, the result
// says so in Error.
TReadDocumentResult ReadDocumentFile(const QString &path, const TReadDocumentOptions &options = {});

} // namespace lectavo
