// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF reader on arbitrary bytes: poppler's parsing, then the reading order, margins,
// paragraphs and outline; the result must pass the common checks.
#include "fuzz/FuzzDocuments.h"

using namespace lectavo;
using namespace lectavo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QuietLogging();
    const TReadDocumentOptions options = FuzzOptions();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    CheckResult(ReadDocumentBytes(bytes, TDocumentFormat::Pdf, options), options);
    return 0;
}
