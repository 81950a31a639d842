// SPDX-License-Identifier: GPL-3.0-or-later
// The DOCX reader. A zip input is read as it is; any other input is cut into parts that become
// the main document, the styles, the core properties and the relationships of a document made
// in memory.
#include "fuzz/FuzzDocuments.h"

using namespace lectavo;
using namespace lectavo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QuietLogging();
    const TReadDocumentOptions options = FuzzOptions();
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!bytes.startsWith("PK")) {
        QList<QByteArray> parts = SplitParts(data, size);
        while (parts.size() < 4)
            parts.append(QByteArray());
        QList<std::pair<const char *, QByteArray>> entries{{"word/document.xml", parts[0]},
                                                           {"word/styles.xml", parts[1]},
                                                           {"docProps/core.xml", parts[2]}};
        if (!parts[3].isEmpty())
            entries.append({"_rels/.rels", parts[3]});
        bytes = ZipInMemory(entries);
    }
    CheckResult(ReadDocumentBytes(bytes, TDocumentFormat::Docx, options), options);
    return 0;
}
