// SPDX-License-Identifier: GPL-3.0-or-later
// The text codec and the editor's line splitting. Arbitrary bytes are decoded and checked
// against a reference decoder written here from the rules (valid UTF-8 sequences by Qt's own
// decoder, every other byte its Windows-1252 character); valid UTF-8 must come back byte for
// byte, and any text without lone surrogates must survive encoding and decoding. The decoded
// text is then loaded into the editor's document, whose paragraphs, positions (a paragraph break
// counting two) and text parts must match a reference splitting.
#include "components/core/PlusMemoText.h"
#include "components/core/TextCodec.h"
#include "fuzz/FuzzUtil.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

using namespace lectavo;
using lectavo::fuzz::HasLoneSurrogate;

namespace {

// The one code point of a complete, valid UTF-8 sequence of exactly len bytes, or none.
bool ValidSequence(const char *p, int len, QString &out) {
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString s = utf8.decode(QByteArrayView(p, len));
    if (utf8.hasError() || s.isEmpty())
        return false;
    const int units = s[0].isHighSurrogate() ? 2 : 1;
    if (s.size() != units || s.toUtf8() != QByteArray(p, len))
        return false;
    out = s;
    return true;
}

QString ReferenceDecode(const QByteArray &bytes) {
    static QStringDecoder cp1252("windows-1252");
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString out;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += QChar(b);
            ++i;
            continue;
        }
        QString one;
        bool found = false;
        for (int len = 2; len <= 4 && i + len <= bytes.size() && !found; ++len)
            found = ValidSequence(bytes.constData() + i, len, one);
        if (found) {
            out += one;
            i += one.toUtf8().size();
            continue;
        }
        // The fallback: Latin-1 above 0x9F, the code page's characters below, where the code
        // page leaves a byte undefined the control character of the same value.
        QChar c(b);
        if (b <= 0x9F && cp1252.isValid()) {
            const QString viaQt = cp1252.decode(QByteArrayView(bytes.constData() + i, 1));
            if (viaQt.size() == 1 && viaQt[0] != QChar::ReplacementCharacter)
                c = viaQt[0];
        }
        out += c;
        ++i;
    }
    return out;
}

// Every CR, LF, CR LF and LF CR as one paragraph break, written CR LF.
QString ReferenceBreaks(const QString &text, int &breaks) {
    QString out;
    breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            const QChar pair = c == u'\r' ? QChar(u'\n') : QChar(u'\r');
            if (i + 1 < text.size() && text[i + 1] == pair)
                ++i;
            out += QStringLiteral("\r\n");
            ++breaks;
        } else {
            out += c;
        }
    }
    return out;
}

void CheckDocument(const QString &text, FuzzedDataProvider &in) {
    TPlusMemoText memo;
    memo.SetText(text);
    int breaks = 0;
    const QString expected = ReferenceBreaks(text, breaks);
    FUZZ_CHECK(memo.Text() == expected);
    FUZZ_CHECK(memo.CharCount() == expected.size());
    FUZZ_CHECK(memo.ParagraphCount() == breaks + 1);
    FUZZ_CHECK(memo.SelStart() == 0 && memo.SelLength() == 0);
    int pos = 0;
    for (int p = 0; p < memo.ParagraphCount(); ++p) {
        FUZZ_CHECK(memo.ParagraphStart(p) == pos);
        const QString &par = memo.ParagraphText(p);
        FUZZ_CHECK(!par.contains(u'\r') && !par.contains(u'\n'));
        FUZZ_CHECK(expected.mid(pos, par.size()) == par);
        FUZZ_CHECK(memo.ParagraphAt(pos) == p);
        pos += static_cast<int>(par.size()) + 2;
    }
    // Any part read back is the same part of the reference; a break is never split apart.
    const int count = memo.CharCount();
    for (int k = 0; k < 8 && in.remaining_bytes() > 0; ++k) {
        const int a = in.ConsumeIntegralInRange(-2, count + 2);
        const int b = in.ConsumeIntegralInRange(-2, count + 2);
        const int lo = std::clamp(a, 0, count), hi = std::clamp(b, 0, count);
        FUZZ_CHECK(memo.GetTextPart(a, b) == (lo < hi ? expected.mid(lo, hi - lo) : QString()));
        const QChar c = memo.CharAt(a);
        FUZZ_CHECK(c == (a >= 0 && a < count ? expected[a] : QChar(0)));
        TPlusNavigatorU *nav = memo.NewNavigator();
        nav->SetPos(a);
        FUZZ_CHECK(nav->Pos() == lo);
        FUZZ_CHECK(nav->ParStart() <= lo && lo <= nav->ParStart() + nav->ParLength() + 1);
        FUZZ_CHECK(nav->Char() == memo.CharAt(lo));
        memo.FreeNavigator(nav);
    }
    // Setting the text it holds changes nothing; saving and opening it again neither.
    memo.SetText(memo.Text());
    FUZZ_CHECK(memo.Text() == expected);
    FUZZ_CHECK(DecodeText(EncodeText(memo.Text())) == memo.Text() ||
               HasLoneSurrogate(memo.Text()) || memo.Text().startsWith(QChar(0xFEFF)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString decoded = DecodeText(bytes);
    FUZZ_CHECK(decoded == ReferenceDecode(bytes));
    // Each byte gives at most one UTF-16 unit.
    FUZZ_CHECK(decoded.size() <= bytes.size());

    // Valid UTF-8 without a byte-order mark comes back byte for byte.
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                      QStringDecoder::Flag::ConvertInitialBom);
        const QString strict = utf8.decode(bytes);
        if (!utf8.hasError() && !bytes.startsWith("\xEF\xBB\xBF") && strict.toUtf8() == bytes) {
            FUZZ_CHECK(decoded == strict);
            FUZZ_CHECK(EncodeText(decoded) == bytes);
        }
    }
    // The same bytes taken as UTF-16 text: encoded and decoded, the text is unchanged.
    {
        QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
        std::memcpy(text.data(), data, 2 * (size / 2));
        if (!HasLoneSurrogate(text) && !text.startsWith(QChar(0xFEFF))) {
            FUZZ_CHECK(DecodeText(EncodeText(text)) == text);
        }
    }

    FuzzedDataProvider in(data, size);
    CheckDocument(decoded, in);
    return 0;
}
