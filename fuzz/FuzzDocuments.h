// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the document readers' fuzz targets: archives built in memory from fuzzed
// parts, and the checks every reader's result must pass.
#pragma once

#include "documents/formats/DocumentFormats.h"
#include "fuzz/FuzzUtil.h"

#include <QGuiApplication>
#include <QList>
#include <utility>
#include <zip.h>

namespace lectavo::fuzz {

// Small caps, so a run finds faults rather than spending its time on large inputs.
inline TReadDocumentOptions FuzzOptions() {
    TReadDocumentOptions options;
    options.MaxTextChars = 2 * 1024 * 1024;
    options.MaxUnpackedBytes = 8 * 1024 * 1024;
    return options;
}

// The parts of an input: its bytes cut at each "\0\xFF\0" marker.
inline QList<QByteArray> SplitParts(const uint8_t *data, size_t size) {
    const QByteArray all(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    static const QByteArray marker("\0\xFF\0", 3);
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (qsizetype at = all.indexOf(marker); at >= 0; at = all.indexOf(marker, from)) {
        parts.append(all.mid(from, at - from));
        from = at + marker.size();
    }
    parts.append(all.mid(from));
    return parts;
}

// A zip archive of the named entries, made in memory with libzip.
inline QByteArray ZipInMemory(const QList<std::pair<const char *, QByteArray>> &entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *zip = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (buffer)
            zip_source_free(buffer);
        return {};
    }
    zip_source_keep(buffer);
    for (const auto &[name, data] : entries) {
        zip_source_t *s =
            zip_source_buffer(zip, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name, s, ZIP_FL_OVERWRITE);
        if (index < 0)
            zip_source_free(s);
        else if (QByteArray(name) == "mimetype")
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    QByteArray out;
    if (zip_close(zip) == 0 && zip_source_open(buffer) == 0) {
        char chunk[65536];
        for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
            out.append(chunk, static_cast<qsizetype>(n));
        zip_source_close(buffer);
    } else {
        zip_discard(zip);
    }
    zip_source_free(buffer);
    return out;
}

// What every result must be: a failure has a message and no text; a success has text within the
// cap, chapters in order inside it, and paragraphs separated by exactly one empty line.
inline void CheckResult(const TReadDocumentResult &r, const TReadDocumentOptions &options,
                        bool plainText = false) {
    if (!r.Ok) {
        FUZZ_CHECK(!r.Error.isEmpty());
        FUZZ_CHECK(r.Text.isEmpty());
        FUZZ_CHECK(r.Chapters.isEmpty());
        return;
    }
    FUZZ_CHECK(r.Text.size() <= options.MaxTextChars);
    qsizetype last = 0;
    for (const TDocumentChapter &c : r.Chapters) {
        FUZZ_CHECK(c.Position >= last);
        FUZZ_CHECK(c.Position <= r.Text.size());
        FUZZ_CHECK(!c.Title.isEmpty());
        last = c.Position;
    }
    if (!plainText) {
        FUZZ_CHECK(!r.Text.contains(QLatin1String("\n\n\n")));
        FUZZ_CHECK(!r.Text.startsWith(u'\n') && !r.Text.endsWith(u'\n'));
        FUZZ_CHECK(!r.Text.contains(QChar(0x00AD)));
        FUZZ_CHECK(!r.Text.contains(u'\r'));
    }
}

// QTextDocument (HTML, Markdown, EPUB pages that are not XML) needs a QGuiApplication.
inline void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

} // namespace lectavo::fuzz
