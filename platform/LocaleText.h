#pragma once

#include <string>
#include <string_view>

// Text in the locale's character set (nl_langinfo(CODESET)), through iconv, as UTF-16 without
// any GUI toolkit, so the launcher can decode its arguments too. A C/POSIX locale counts as
// UTF-8, since plain ASCII would lose every other character.
struct DecodedLocaleText {
    std::u16string text;
    bool lossless = true; // false when some bytes were not valid and became U+FFFD
};

std::string localeCharset();
// Bytes that do not decode become U+FFFD, one for each byte; never an error.
DecodedLocaleText decodeLocaleBytes(std::string_view bytes);

// decodeLocaleBytes for many texts with one converter: opening one costs far more than
// decoding a short line, and a file that does not decode whole is decoded line by line.
class LocaleDecoder {
public:
    LocaleDecoder();
    ~LocaleDecoder();
    LocaleDecoder(const LocaleDecoder&) = delete;
    LocaleDecoder& operator=(const LocaleDecoder&) = delete;

    DecodedLocaleText decode(std::string_view bytes);

private:
    void* m_handle; // an iconv_t, or (iconv_t)-1 when not even UTF-8 could be had
};
// Characters the charset cannot hold, lone surrogates included, become '?'; never an error.
std::string encodeLocaleChars(std::u16string_view text);
