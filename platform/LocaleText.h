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

// DecodeLocaleBytes for many texts with one converter: opening one costs far more than
// decoding a short line, and a file that does not decode whole is decoded line by line.
class LocaleDecoder {
public:
    LocaleDecoder();
    ~LocaleDecoder();
    LocaleDecoder(const LocaleDecoder&) = delete;
    LocaleDecoder& operator=(const LocaleDecoder&) = delete;

    DecodedLocaleText decode(std::string_view bytes);

private:
    void* Handle; // an iconv_t, or (iconv_t)-1 when not even UTF-8 could be had
};
// Characters the charset cannot hold, lone surrogates included, become '?'; never an error.
std::string EncodeLocaleChars(std::u16string_view text);
