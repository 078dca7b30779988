#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The one rule by which numbers are read from text: leading blanks (U+0020 only), at most one
// sign, then decimal digits within the signed 32-bit range, or a hexadecimal number after "$",
// "x", "X", "0x" or "0X" of at most 32 bits read as two's complement; nothing may follow.
// Plain C++, so that the launcher reads a control word's number as the dialog reads its files.
std::optional<std::int32_t> integerFromText(std::u16string_view text);
