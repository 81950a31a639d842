// SPDX-License-Identifier: GPL-3.0-or-later
// The EPUB reader. An input that is a zip archive is read as it is; any other input is cut into
// parts (see SplitParts) that become the container, the package, two pages and the navigation
// document of a book made in memory, so the fuzzer works on the XML rather than on the zip's
// checksums.
#include "fuzz/FuzzDocuments.h"

using namespace lectavo;
using namespace lectavo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QuietLogging();
    EnsureGuiApplication();
    const TReadDocumentOptions options = FuzzOptions();
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!bytes.startsWith("PK")) {
        QList<QByteArray> parts = SplitParts(data, size);
        while (parts.size() < 5)
            parts.append(QByteArray());
        if (parts[0].isEmpty())
            parts[0] = "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/>"
                       "</rootfiles></container>";
        bytes = ZipInMemory({{"mimetype", "application/epub+zip"},
                             {"META-INF/container.xml", parts[0]},
                             {"OEBPS/content.opf", parts[1]},
                             {"OEBPS/a.xhtml", parts[2]},
                             {"OEBPS/b.xhtml", parts[3]},
                             {"OEBPS/nav.xhtml", parts[4]}});
    }
    CheckResult(ReadDocumentBytes(bytes, TDocumentFormat::Epub, options), options);
    return 0;
}
