// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace lectavo {

// Arguments, folder names and the program's path reach the launcher as bytes; the running copy
// receives them as the UTF-16 text Qt makes of them. These convert without Qt, the way Qt 6 does
// on Linux (QString::fromLocal8Bit, QString::toUtf8), so both ends agree for every input.

// UTF-8 to UTF-16. Each byte that does not start a well-formed sequence (a stray continuation
// byte, an overlong form, a surrogate, a value past U+10FFFF, a sequence cut short) becomes one
// U+FFFD and decoding goes on with the byte after it. A byte order mark at the start is dropped.
std::u16string DecodeUtf8(std::string_view bytes);

// UTF-16 to UTF-8. A surrogate without its partner becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

} // namespace lectavo
