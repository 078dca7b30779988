#pragma once

#include <QString>

// The four styles a label font can carry, as the settings file codes them: "1010" is bold
// underlined, one character per style in this order.
struct FontStyles {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const FontStyles&) const = default;
};

QString FontStyleToCode(const FontStyles& styles);
// Only a code of exactly four characters sets styles, and only where a character is "1".
FontStyles CodeToFontStyle(const QString& code);
