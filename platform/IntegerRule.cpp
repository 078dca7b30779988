/*
 * Reads a signed 32-bit number from text in one pass, left to right. integerFromText skips blanks,
 * notes the sign, picks the base from the prefix and passes the remaining digits on to hexadecimal
 * or decimal. Both return nothing for an empty digit string, a foreign character or too large a
 * value, and that result reaches the caller unchanged.
 */
#include "platform/IntegerRule.h"

namespace {

int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Only ASCII digits count: full-width and other scripts' digits stay out.
bool isDecimalDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

std::optional<std::int32_t> hexadecimal(std::u16string_view digits, bool negative) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char16_t c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + std::uint64_t(digit);
        // Checked after each digit, so value stays below 2^32 before the next multiplication and
        // the 64-bit arithmetic cannot wrap, however long the text.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // Negating in unsigned arithmetic wraps, so -$80000000 stays -2147483648 without signed
    // overflow.
    std::uint32_t bits = std::uint32_t(value);
    if (negative)
        bits = 0u - bits;
    // Bit 31 becomes the sign: $FFFFFFFF gives -1, and -$FFFFFFFF gives 1.
    return std::int32_t(bits);
}

std::optional<std::int32_t> decimal(std::u16string_view digits, bool negative) {
    if (digits.empty())
        return std::nullopt;
    // One more than INT32_MAX is allowed in magnitude, for -2147483648.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (const char16_t c : digits) {
        if (!isDecimalDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + std::uint64_t(c - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    // Negated in 64 bits, since 2147483648 itself does not fit std::int32_t.
    return negative ? std::int32_t(-std::int64_t(magnitude)) : std::int32_t(magnitude);
}

} // namespace

std::optional<std::int32_t> integerFromText(std::u16string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    // A second sign or a blank after the sign stays in rest and fails as a non-digit: "+-5" and "-
    // 5" give nothing.
    const std::u16string_view rest = text.substr(pos);
    if (rest.starts_with(u"0x") || rest.starts_with(u"0X"))
        return hexadecimal(rest.substr(2), negative);
    if (rest.starts_with(u'$') || rest.starts_with(u'x') || rest.starts_with(u'X'))
        return hexadecimal(rest.substr(1), negative);
    return decimal(rest, negative);
}
