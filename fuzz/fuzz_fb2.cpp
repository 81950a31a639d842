// SPDX-License-Identifier: GPL-3.0-or-later
// The FB2 reader on arbitrary bytes.
#include "fuzz/FuzzDocuments.h"

using namespace lectavo;
using namespace lectavo::fuzz;

// Each input is the whole FB2 file, passed as it stands with no wrapping or splitting; CheckResult
// then applies the shared checks to whatever the reader returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QuietLogging();
    const TReadDocumentOptions options = FuzzOptions();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    CheckResult(ReadDocumentBytes(bytes, TDocumentFormat::Fb2, options), options);
    return 0;
}
