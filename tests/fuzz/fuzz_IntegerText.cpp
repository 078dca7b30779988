// The integer-text rule against a second reading of it written another way (leading zeros
// stripped and the digits counted instead of an overflow check on the way), plus the
// properties every accepted text must have.
#include "config/IntegerText.h"

#include "FuzzSupport.h"

#include <optional>

namespace {

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::optional<qint32> referenceParse(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    QStringView rest = text.sliced(i);

    int base = 10;
    if (rest.startsWith(u"0x") || rest.startsWith(u"0X")) {
        base = 16;
        rest = rest.sliced(2);
    } else if (!rest.isEmpty() && (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X')) {
        base = 16;
        rest = rest.sliced(1);
    }
    if (rest.isEmpty())
        return std::nullopt;
    for (const QChar c : rest) {
        const int digit = hexValue(c.unicode());
        if (digit < 0 || digit >= base)
            return std::nullopt;
    }
    while (rest.size() > 1 && rest[0] == u'0')
        rest = rest.sliced(1);
    if (rest.size() > (base == 16 ? 8 : 10))
        return std::nullopt;
    qint64 magnitude = 0;
    for (const QChar c : rest)
        magnitude = magnitude * base + hexValue(c.unicode());
    if (base == 16) {
        const quint32 bits = negative ? 0u - quint32(magnitude) : quint32(magnitude);
        return qint32(bits);
    }
    if (magnitude > (negative ? 2147483648LL : 2147483647LL))
        return std::nullopt;
    return qint32(negative ? -magnitude : magnitude);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    const std::optional<qint32> parsed = parseIntegerText(text);

    FUZZ_CHECK(parsed == referenceParse(text));
    FUZZ_CHECK(integerTextOr(text, 12345) == parsed.value_or(12345));
    // A leading blank never changes the reading; anything after an accepted text spoils it.
    FUZZ_CHECK(parseIntegerText(u' ' + text) == parsed);
    if (parsed) {
        FUZZ_CHECK(!parseIntegerText(text + u' ').has_value());
        FUZZ_CHECK(!parseIntegerText(text + u'g').has_value());
    }

    // Whatever value the bytes spell, its decimal and "$" texts read back as that value.
    if (size >= 4) {
        qint32 value;
        std::memcpy(&value, data + size - 4, sizeof value);
        FUZZ_CHECK(parseIntegerText(QString::number(value)) == value);
        FUZZ_CHECK(parseIntegerText(u'$' + QString::number(quint32(value), 16)) == value);
        FUZZ_CHECK(parseIntegerText(QLatin1String("0X") +
                                    QString::number(quint32(value), 16).toUpper()) == value);
    }
    return 0;
}
