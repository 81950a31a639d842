// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/oneinstance/Utf16Text.h"

#include <cstddef>
#include <cstdint>

namespace lectavo {

namespace {

constexpr char16_t kReplacement = 0xfffd;

// Matches bytes of the form 10xxxxxx, which only ever follow a lead byte.
bool IsContinuation(unsigned char b) {
    return (b & 0xc0) == 0x80;
}

// The caller passes only scalar values up to U+10FFFF, so the four-byte branch never gets more
// than three bits of c into its lead byte. For example, U+00E9 becomes 0xc3 0xa9.
void AppendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

} // namespace

std::u16string DecodeUtf8(std::string_view bytes) {
    std::u16string out;
    // Each input byte yields at most one UTF-16 unit, and a four-byte sequence yields two, so the
    // output never outgrows the input's size.
    out.reserve(bytes.size());
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // A byte order mark at the start is dropped, as Qt drops it.
    if (n >= 3 && s[0] == 0xef && s[1] == 0xbb && s[2] == 0xbf)
        i = 3;
    while (i < n) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        }
        std::size_t need = 0; // continuation bytes after the lead
        char32_t c = 0;
        char32_t least = 0;
        // Leads 0xc0 and 0xc1 could only start overlong forms, and leads from 0xf5 up could only
        // exceed U+10FFFF. Those, and stray continuation bytes, leave need at 0 and so fail below.
        if (lead >= 0xc2 && lead < 0xe0) {
            need = 1;
            c = lead & 0x1f;
            least = 0x80;
        } else if (lead >= 0xe0 && lead < 0xf0) {
            need = 2;
            c = lead & 0x0f;
            least = 0x800;
        } else if (lead >= 0xf0 && lead < 0xf5) {
            need = 3;
            c = lead & 0x07;
            least = 0x10000;
        }
        // A sequence cut short by the end of the bytes is as bad as a broken one.
        bool ok = need > 0 && i + need < n;
        for (std::size_t k = 1; ok && k <= need; ++k) {
            if (!IsContinuation(s[i + k]))
                ok = false;
            else
                c = (c << 6) | (s[i + k] & 0x3f);
        }
        // least rejects overlong forms: e0 80 af gives 0x2f, which is below 0x800.
        if (ok && (c < least || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff))
            ok = false;
        if (!ok) {
            // Only the lead byte is taken; what follows is read again on its own.
            out += kReplacement;
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // For example, U+1F600: 0xF600 >> 10 is 0x3D, giving 0xD83D; 0xF600 & 0x3ff is 0x200,
            // giving 0xDE00.
            out += char16_t(0xd800 + ((c - 0x10000) >> 10));
            out += char16_t(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out += char16_t(c);
        }
        i += need + 1;
    }
    return out;
}

std::string EncodeUtf8(std::u16string_view text) {
    std::string out;
    // A single unit needs at most three bytes, and a pair needs four for two units.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xd800 && u <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
            text[i + 1] <= 0xdfff) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xd800) << 10) + (text[i + 1] - 0xdc00));
            ++i;
        } else if (u >= 0xd800 && u <= 0xdfff) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

} // namespace lectavo
