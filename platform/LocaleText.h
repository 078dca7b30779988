#pragma once

#include <string>
#include <string_view>

// Text in the locale's character set (nl_langinfo(CODESET)), through iconv, as UTF-16 without
// any GUI toolkit, so the launcher can decode its arguments too. A C/POSIX locale counts as
// UTF-8, since plain ASCII would lose every other character.
struct DecodedLocaleText {
    std::u16string Text;
    bool Lossless = true; // false when some bytes were not valid and became U+FFFD
};

std::string LocaleCharset();
// Bytes that do not decode become U+FFFD, one for each byte; never an error.
DecodedLocaleText DecodeLocaleBytes(std::string_view bytes);
// Characters the charset cannot hold, lone surrogates included, become '?'; never an error.
std::string EncodeLocaleChars(std::u16string_view text);
