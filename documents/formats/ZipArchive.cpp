// SPDX-License-Identifier: GPL-3.0-or-later
// Zip archives (EPUB, DOCX, ODT) read from memory with libzip. Nothing is ever written to disk,
// so a name inside the archive cannot reach a file outside it; what is unpacked is counted
// against a cap before and while each entry is inflated, since the sizes an archive declares
// may lie.
#include "documents/formats/FormatReaders.h"

#include <zip.h>

namespace lectavo::formats {

namespace {

constexpr zip_int64_t kMaxEntries = 20000;

QString TooMuchUnpacked(qint64 cap) {
    return QStringLiteral("The document unpacks to more than %1 MB, which the program refuses (it "
                          "may be a zip bomb).")
        .arg((cap + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

struct TZipArchive::TImpl {
    QByteArray Bytes; // libzip reads from this buffer; it must live as long as the archive
    zip_t *Archive = nullptr;
    qint64 Remaining = 0;
    qint64 Cap = 0;
    // Closed here, so an archive refused by the constructor is closed as well.
    ~TImpl() {
        if (Archive)
            zip_discard(Archive);
    }
};

TZipArchive::TZipArchive(const QByteArray &bytes, qint64 maxUnpackedBytes)
    : m_impl(std::make_unique<TImpl>()) {
    m_impl->Bytes = bytes;
    m_impl->Remaining = maxUnpackedBytes;
    m_impl->Cap = maxUnpackedBytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(
        m_impl->Bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (source)
        m_impl->Archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!m_impl->Archive) {
        if (source)
            zip_source_free(source);
        if (code == ZIP_ER_MEMORY)
            throw std::bad_alloc();
        if (code == ZIP_ER_NOZIP)
            Fail(QStringLiteral("The file is not a zip archive, as this format must be; it may be "
                                "damaged or truncated."));
        Fail(QStringLiteral("The file's zip archive is damaged or incomplete; the file may be "
                            "truncated."));
    }
    // No document holds this many parts; an archive that does is built to exhaust the reader.
    if (zip_get_num_entries(m_impl->Archive, 0) > kMaxEntries)
        Fail(QStringLiteral("The document's archive holds more than %1 files, which the program "
                            "refuses.")
                 .arg(kMaxEntries));
}

TZipArchive::~TZipArchive() = default;

bool TZipArchive::Contains(const QString &name) const {
    return zip_name_locate(m_impl->Archive, name.toUtf8().constData(), 0) >= 0;
}

QStringList TZipArchive::Names() const {
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(m_impl->Archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char *name = zip_get_name(m_impl->Archive, static_cast<zip_uint64_t>(i), 0))
            names.append(QString::fromUtf8(name));
    return names;
}

QByteArray TZipArchive::Read(const QString &name, bool required) {
    const zip_int64_t index = zip_name_locate(m_impl->Archive, name.toUtf8().constData(), 0);
    if (index < 0) {
        if (required)
            Fail(QStringLiteral("The document lacks its part \"%1\"; it may be damaged.")
                     .arg(name.left(200)));
        return {};
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_impl->Archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        Fail(QStringLiteral("The document's part \"%1\" is damaged.").arg(name.left(200)));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        Fail(QStringLiteral("The document's part \"%1\" is encrypted; the program cannot read "
                            "it.")
                 .arg(name.left(200)));
    // The declared size first: a bomb that says what it is refused without inflating anything.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(m_impl->Remaining))
        Fail(TooMuchUnpacked(m_impl->Cap));
    zip_file_t *file = zip_fopen_index(m_impl->Archive, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        Fail(QStringLiteral("The document's part \"%1\" cannot be unpacked: %2.")
                 .arg(name.left(200), QString::fromUtf8(zip_strerror(m_impl->Archive))));
    QByteArray out;
    if (stat.valid & ZIP_STAT_SIZE)
        out.reserve(static_cast<qsizetype>(stat.size));
    char chunk[64 * 1024];
    QString failure;
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            failure = QStringLiteral("The document's part \"%1\" is damaged or incomplete: %2.")
                          .arg(name.left(200), QString::fromUtf8(zip_file_strerror(file)));
            break;
        }
        if (n == 0)
            break;
        // And while inflating, whatever the header said.
        if (n > m_impl->Remaining) {
            failure = TooMuchUnpacked(m_impl->Cap);
            break;
        }
        m_impl->Remaining -= n;
        out.append(chunk, static_cast<qsizetype>(n));
    }
    zip_fclose(file);
    if (!failure.isEmpty())
        Fail(failure);
    return out;
}

} // namespace lectavo::formats
