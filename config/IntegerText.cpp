/*
 * Hands Qt text to the shared integer rule as a UTF-16 view, without copying it.
 */
#include "config/IntegerText.h"

#include "platform/IntegerRule.h"

std::optional<qint32> parseIntegerText(QStringView text) {
    return integerFromText(std::u16string_view(text.utf16(), std::size_t(text.size())));
}

qint32 integerTextOr(QStringView text, qint32 fallback) {
    return parseIntegerText(text).value_or(fallback);
}
