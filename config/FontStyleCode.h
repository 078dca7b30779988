#pragma once

#include <QString>

// The four styles a label font can carry, as the settings file codes them: "1010" is bold
// underlined, one character per style in this order.
struct FontStyles {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const FontStyles&) const = default;
};

QString fontStyleToCode(const FontStyles& styles);
// Only a code of exactly four characters sets styles, and only where a character is "1".
FontStyles codeToFontStyle(const QString& code);
