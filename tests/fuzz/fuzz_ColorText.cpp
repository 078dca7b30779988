// Colour text both ways. Any text: a colour it gives writes as a text that reads back as that
// colour, and text the integer rule accepts is a colour unless it is a name. Any 32-bit value
// (the first four bytes): written and read back, it is itself.
#include "config/ColorText.h"
#include "config/IntegerText.h"

#include "platform/AppError.h"

#include "FuzzSupport.h"

namespace {

bool looksLikeName(const QString& text) {
    return text.size() >= 2 && (text[0] == u'c' || text[0] == u'C') &&
           (text[1] == u'l' || text[1] == u'L');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4) {
        ColorValue value = 0;
        std::memcpy(&value, data, 4);
        const QString written = colorToText(value);
        FUZZ_CHECK(textToColor(written) == value);
        // A name, or "$" and eight upper-case hex digits.
        if (!looksLikeName(written)) {
            FUZZ_CHECK(written.size() == 9 && written[0] == u'$');
            for (qsizetype i = 1; i < 9; ++i)
                FUZZ_CHECK(QStringLiteral("0123456789ABCDEF").contains(written[i]));
        }
    }

    const QString text = fuzzText(data, size);
    const std::optional<qint32> number = parseIntegerText(text);
    std::optional<ColorValue> color;
    try {
        color = textToColor(text);
    } catch (const AppError&) {
    }
    if (number && !looksLikeName(text))
        FUZZ_CHECK(color == number);
    if (!number && !looksLikeName(text))
        FUZZ_CHECK(!color);
    if (color) {
        const QString written = colorToText(*color);
        FUZZ_CHECK(textToColor(written) == *color);
        // A text that is no number was a name, read in any letter case of A-Z.
        if (!number)
            FUZZ_CHECK(written.compare(text, Qt::CaseInsensitive) == 0);
    }
    return 0;
}
