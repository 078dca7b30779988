#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A broken invariant ends the run like a crash, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The control words' message numbers as the wire carries them, written out here so that the
// targets check the program's table of words instead of restating it.
constexpr std::uint32_t EndMessage = 2011;
constexpr std::uint32_t StopMessage = 2012;
constexpr std::uint32_t RestartMessage = 2013;
constexpr std::uint32_t StatusMessage = 2014;
constexpr std::uint32_t AddMessage = 2015;
constexpr std::uint32_t StatusJsonMessage = 2016;
constexpr std::uint32_t WatchMessage = 2017;
constexpr std::uint32_t WatchJsonMessage = 2018;

// Text for the parsers that take text: an odd first byte reads the rest as raw UTF-16LE code
// units (unpaired surrogates and NULs included), an even one as UTF-8, which keeps seeds legible.
inline QString fuzzText(const uint8_t* data, size_t size) {
    if (size == 0)
        return QString();
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t restSize = size - 1;
    if ((data[0] & 1) == 0)
        return QString::fromUtf8(rest, static_cast<qsizetype>(restSize));
    QString text(static_cast<qsizetype>(restSize / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto low = static_cast<unsigned char>(rest[2 * i]);
        const auto high = static_cast<unsigned char>(rest[2 * i + 1]);
        text[i] = QChar(char16_t(high << 8 | low));
    }
    return text;
}

// A 32-bit little-endian number at offset.
inline std::uint32_t littleEndianAt(const std::string& bytes, size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Strict UTF-8 (no overlong forms, no encoded surrogates, nothing above U+10FFFF): the length of
// the sequence at the start of bytes and its code point, or 0 when no valid sequence starts there.
inline size_t utf8SequenceAt(const uint8_t* bytes, size_t size, char32_t& point) {
    const uint8_t lead = bytes[0];
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (size < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const uint8_t next = bytes[k];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
        point = point << 6 | (next & 0x3F);
    }
    return length;
}
