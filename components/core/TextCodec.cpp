// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/TextCodec.h"

#include "components/core/FolderSync.h"
#include "components/core/SafeRead.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lectavo {

namespace {

// Windows-1252 characters for the bytes 0x80 to 0x9F; the five bytes the code page leaves
// undefined map to the C1 control of the same value, as the platform itself does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Cp1252(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F)
        return kCp1252High[b - 0x80];
    return b;
}

// Length of the valid UTF-8 sequence starting at p (at most n bytes available), and its code
// point; 0 when the bytes there do not form one.
int Utf8Sequence(const unsigned char *p, qsizetype n, char32_t &cp) {
    const unsigned char b0 = p[0];
    int len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// The encoding a byte-order mark at the start of bytes names, and the mark's length; false when
// bytes start with no UTF-16 or UTF-32 mark. UTF-32 LE is tested first: its mark begins with the
// UTF-16 LE one.
bool WideEncoding(const QByteArray &bytes, QStringConverter::Encoding &encoding, int &bom) {
    static const struct {
        const char *mark;
        int length;
        QStringConverter::Encoding encoding;
    } kMarks[] = {
        {"\xFF\xFE\x00\x00", 4, QStringConverter::Utf32LE},
        {"\x00\x00\xFE\xFF", 4, QStringConverter::Utf32BE},
        {"\xFF\xFE", 2, QStringConverter::Utf16LE},
        {"\xFE\xFF", 2, QStringConverter::Utf16BE},
    };
    for (const auto &m : kMarks) {
        if (bytes.startsWith(QByteArrayView(m.mark, m.length))) {
            encoding = m.encoding;
            bom = m.length;
            return true;
        }
    }
    return false;
}

} // namespace

QString DecodeText(const QByteArray &bytes) {
    // A file saved as UTF-16 or UTF-32 by another editor carries a byte-order mark; what follows
    // it is decoded in that encoding (a broken unit becomes U+FFFD).
    QStringConverter::Encoding wide;
    int bom = 0;
    if (WideEncoding(bytes, wide, bom)) {
        QStringDecoder decoder(wide, QStringConverter::Flag::ConvertInitialBom |
                                         QStringConverter::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(bytes.constData() + bom, bytes.size() - bom));
        // A surrogate without its partner is no character: it becomes U+FFFD like any other
        // broken unit.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QChar::ReplacementCharacter;
        }
        return text;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    qsizetype n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        p += 3;
        n -= 3;
    }
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        char32_t cp;
        const int len = Utf8Sequence(p + i, n - i, cp);
        if (len == 0) {
            out.append(QChar(Cp1252(p[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += len;
    }
    return out;
}

QByteArray EncodeText(const QString &text) {
    return text.toUtf8();
}

bool ReadTextFile(const QString &path, QString &text, QString *error) {
    QByteArray bytes;
    if (!ReadFileBytes(path, kMaxTextFileBytes, bytes, error))
        return false;
    text = DecodeText(bytes);
    return true;
}

bool WriteTextFile(const QString &path, const QString &text, QString *error) {
    return WriteFileAtomically(path, EncodeText(text), error);
}

} // namespace lectavo
