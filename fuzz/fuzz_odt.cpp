// SPDX-License-Identifier: GPL-3.0-or-later
// The ODT reader. A zip input is read as it is; any other input is cut into parts that become
// the content and the meta part of a document made in memory.
#include "fuzz/FuzzDocuments.h"

using namespace lectavo;
using namespace lectavo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QuietLogging();
    const TReadDocumentOptions options = FuzzOptions();
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!bytes.startsWith("PK")) {
        QList<QByteArray> parts = SplitParts(data, size);
        while (parts.size() < 2)
            parts.append(QByteArray());
        bytes = ZipInMemory({{"mimetype", "application/vnd.oasis.opendocument.text"},
                             {"content.xml", parts[0]},
                             {"meta.xml", parts[1]}});
    }
    CheckResult(ReadDocumentBytes(bytes, TDocumentFormat::Odt, options), options);
    return 0;
}
