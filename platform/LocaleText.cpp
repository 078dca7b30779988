#include "platform/LocaleText.h"

#include <bit>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <optional>
#include <utility>

namespace {

constexpr char16_t ReplacementCharacter = 0xFFFD;

// iconv's name for char16_t in this machine's byte order, without a byte-order mark.
constexpr const char* NativeUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Closes the descriptor on every way out of a conversion.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (isOpen())
            iconv_close(m_handle);
    }
    IconvHandle(IconvHandle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, reinterpret_cast<iconv_t>(-1))) {}
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool isOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_handle; }
    // Gives the converter up without closing it.
    iconv_t release() { return std::exchange(m_handle, reinterpret_cast<iconv_t>(-1)); }

private:
    iconv_t m_handle;
};

// One conversion into the given room; nothing when the room runs out.
std::optional<DecodedLocaleText> decodeWithRoom(iconv_t handle, std::string_view bytes,
                                                size_t room) {
    DecodedLocaleText result;
    std::u16string& text = result.text;
    text.resize(room);
    size_t used = 0;

    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    bool flushing = false;
    for (;;) {
        char* out = reinterpret_cast<char*>(text.data() + used);
        size_t outLeft = static_cast<size_t>(text.size() - used) * sizeof(char16_t);
        const size_t rc = flushing ? iconv(handle, nullptr, nullptr, &out, &outLeft)
                                   : iconv(handle, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        used = text.size() - outLeft / sizeof(char16_t);
        if (rc != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            flushing = true; // a stateful charset may still owe characters
            continue;
        }
        if (error == E2BIG)
            return std::nullopt;
        if (flushing)
            break;
        // EILSEQ or EINVAL (cut off at the end): give up this one byte and start afresh after it.
        if (used == text.size())
            text.resize(text.size() * 2 + 16);
        text[used++] = ReplacementCharacter;
        result.lossless = false;
        ++in;
        --inLeft;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    text.resize(used);
    return result;
}

// Most charsets give at most one UTF-16 unit per byte. When the room runs out, the conversion
// starts over with twice the room instead of going on: glibc's TSCII converter garbles a
// character when a byte that stands for three characters finds room for only one.
DecodedLocaleText decodeWithIconv(iconv_t handle, std::string_view bytes) {
    for (size_t room = bytes.size() + 16;; room = room * 2 + 16) {
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        if (std::optional<DecodedLocaleText> result = decodeWithRoom(handle, bytes, room))
            return std::move(*result);
    }
}

std::string encodeWithIconv(iconv_t handle, std::u16string_view text) {
    std::string result;
    result.resize(text.size() + 16);
    size_t used = 0;

    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    // The substitute goes through the same converter so that a stateful charset stays in step.
    char16_t question = u'?';
    bool substituting = false;
    char* resumeIn = nullptr;
    size_t resumeLeft = 0;
    bool flushing = false;
    for (;;) {
        char* out = result.data() + used;
        size_t outLeft = static_cast<size_t>(result.size() - used);
        const size_t rc = flushing ? iconv(handle, nullptr, nullptr, &out, &outLeft)
                                   : iconv(handle, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        used = result.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            if (substituting) {
                substituting = false;
                in = resumeIn;
                inLeft = resumeLeft;
                continue;
            }
            flushing = true;
            continue;
        }
        if (error == E2BIG) {
            result.resize(result.size() * 2 + 16);
            continue;
        }
        if (flushing || substituting)
            break; // cannot happen for '?'; stop rather than loop
        // EILSEQ: a character this charset lacks, or a lone surrogate; EINVAL: a high surrogate
        // at the very end. Either way one character becomes '?'.
        const auto* unit = reinterpret_cast<const char16_t*>(in);
        size_t skip = sizeof(char16_t);
        if (isHighSurrogate(unit[0]) && inLeft >= 2 * sizeof(char16_t) && isLowSurrogate(unit[1]))
            skip = 2 * sizeof(char16_t);
        resumeIn = in + skip;
        resumeLeft = inLeft - skip;
        in = reinterpret_cast<char*>(&question);
        inLeft = sizeof(char16_t);
        substituting = true;
    }
    result.resize(used);
    return result;
}

// A charset iconv does not know: UTF-8 is the best guess for a modern system.
IconvHandle openLocaleConverter(bool decoding) {
    const std::string charset = localeCharset();
    IconvHandle handle(decoding ? NativeUtf16 : charset.c_str(),
                       decoding ? charset.c_str() : NativeUtf16);
    if (handle.isOpen())
        return handle;
    return IconvHandle(decoding ? NativeUtf16 : "UTF-8", decoding ? "UTF-8" : NativeUtf16);
}

} // namespace

std::string localeCharset() {
    const std::string name = nl_langinfo(CODESET);
    // The C/POSIX locale names plain ASCII, which would lose every other character.
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "US-ASCII" || name == "646" ||
        name == "ASCII")
        return "UTF-8";
    return name;
}

DecodedLocaleText decodeLocaleBytes(std::string_view bytes) {
    return LocaleDecoder().decode(bytes);
}

LocaleDecoder::LocaleDecoder() : m_handle(openLocaleConverter(true).release()) {}

LocaleDecoder::~LocaleDecoder() {
    if (m_handle != reinterpret_cast<iconv_t>(-1))
        iconv_close(m_handle);
}

DecodedLocaleText LocaleDecoder::decode(std::string_view bytes) {
    if (m_handle == reinterpret_cast<iconv_t>(-1)) { // not even UTF-8: keep what is ASCII
        DecodedLocaleText result;
        for (const char byte : bytes)
            result.text.push_back(static_cast<unsigned char>(byte) < 0x80 ? byte
                                                                          : ReplacementCharacter);
        result.lossless = result.text.find(ReplacementCharacter) == std::u16string::npos;
        return result;
    }
    return decodeWithIconv(m_handle, bytes);
}

std::string encodeLocaleChars(std::u16string_view text) {
    const IconvHandle handle = openLocaleConverter(false);
    if (!handle.isOpen()) { // not even UTF-8: keep what is ASCII
        std::string result;
        for (const char16_t unit : text)
            result.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        return result;
    }
    return encodeWithIconv(handle.get(), text);
}
