/*
 * Reads a 32-bit integer from text in one pass, left to right: blanks, sign, prefix, then digits
 * to the very end. The prefix chooses between a hexadecimal branch that yields a bit pattern and a
 * decimal branch that yields a magnitude. IntegerTextOr swaps a rejected text for the caller's
 * fallback, so its caller cannot tell a rejection from text that spells the fallback.
 */
#include "config/IntegerText.h"

namespace {

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Only ASCII digits count: QChar::isDigit would let full-width and other scripts' digits in.
bool IsDecimalDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<qint32> ParseIntegerText(QStringView text) {
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && text[pos] == u' ')
        ++pos;

    bool negative = false;
    if (pos < size && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }

    const QStringView rest = text.sliced(pos);
    qsizetype prefixLength = 0;
    if (rest.startsWith(u"0x") || rest.startsWith(u"0X"))
        prefixLength = 2;
    else if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X'))
        prefixLength = 1;

    if (prefixLength > 0) {
        const QStringView digits = rest.sliced(prefixLength);
        if (digits.isEmpty())
            return std::nullopt;
        quint64 value = 0;
        for (const QChar c : digits) {
            const int digit = HexDigitValue(c.unicode());
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + quint64(digit);
            // Checked after each digit, so value fits 32 bits before the next multiplication and
            // cannot wrap however long the text is: $100000000 is rejected at its ninth digit.
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Negating in unsigned arithmetic wraps, so -$80000000 stays -2147483648 without
        // signed overflow.
        quint32 bits = quint32(value);
        if (negative)
            bits = 0u - bits;
        // $FFFFFFFF gives -1, and -$FFFFFFFF gives 1.
        return qint32(bits);
    }

    // Empty text, blanks alone and a lone sign all end here.
    if (rest.isEmpty())
        return std::nullopt;
    // One more than INT32_MAX is allowed in magnitude, for -2147483648.
    const quint64 limit = negative ? 2147483648u : 2147483647u;
    quint64 magnitude = 0;
    for (const QChar c : rest) {
        if (!IsDecimalDigit(c.unicode()))
            return std::nullopt;
        magnitude = magnitude * 10 + quint64(c.unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    // Negated in 64 bits because 2147483648 fits qint32 only once it carries its minus sign.
    return negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
}

qint32 IntegerTextOr(QStringView text, qint32 fallback) {
    return ParseIntegerText(text).value_or(fallback);
}
