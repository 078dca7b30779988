#include "config/IntegerText.h"

#include "platform/IntegerRule.h"

std::optional<qint32> ParseIntegerText(QStringView text) {
    return integerFromText(std::u16string_view(text.utf16(), std::size_t(text.size())));
}

qint32 IntegerTextOr(QStringView text, qint32 fallback) {
    return ParseIntegerText(text).value_or(fallback);
}
