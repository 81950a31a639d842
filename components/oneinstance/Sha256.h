// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lectavo {

// SHA-256 (FIPS 180-4) of a byte string, without Qt, so that the launcher names the hand-off
// socket exactly as the window program does.
std::array<std::uint8_t, 32> Sha256(std::string_view bytes);

// The digest as lower-case hexadecimal digits (64 of them).
std::string Sha256Hex(std::string_view bytes);

} // namespace lectavo
