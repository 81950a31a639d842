// SPDX-License-Identifier: GPL-3.0-or-later
// The HTML and Markdown readers (QTextDocument) and plain text: the first byte chooses the
// format, the rest is the document. Plain text must come back as the program's decoder gives it.
#include "components/core/TextCodec.h"
#include "fuzz/FuzzDocuments.h"

using namespace lectavo;
using namespace lectavo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QuietLogging();
    EnsureGuiApplication();
    if (size == 0)
        return 0;
    const TReadDocumentOptions options = FuzzOptions();
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1),
                           static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
        CheckResult(ReadDocumentBytes(bytes, TDocumentFormat::Html, options), options);
        break;
    case 1:
        CheckResult(ReadDocumentBytes(bytes, TDocumentFormat::Markdown, options), options);
        break;
    default: {
        const TReadDocumentResult r = ReadDocumentBytes(bytes, TDocumentFormat::PlainText, options);
        CheckResult(r, options, true);
        FUZZ_CHECK(r.Ok && r.Text == DecodeText(bytes));
        break;
    }
    }
    return 0;
}
