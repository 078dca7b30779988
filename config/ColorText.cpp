/*
 * Turns colour values into text and back through one table of names. Both directions scan the
 * table from the top: colorToText looks for the exact bits, textToColor for the name with ASCII
 * case folded. A value without a name is written as hex, while text that is no name goes to
 * parseIntegerText, and a conversion error is thrown if that yields nothing.
 */
#include "config/ColorText.h"

#include "config/IntegerText.h"
#include "platform/AppError.h"
#include "platform/ErrorMessages.h"

#include <array>

namespace {

struct NamedColor {
    QStringView name;
    quint32 value;
};

// Puts the index under a top byte of FF: systemColor(15) is 0xFF00000F, which as a signed
// ColorValue is -16777201.
constexpr quint32 systemColor(quint32 index) {
    return 0xFF000000u | index;
}

// The size must equal the number of rows. With a larger one the spare rows would have an empty
// name and value 0, so empty text would read as black instead of raising the error. Values must
// stay distinct too, since colorToText returns the first name that matches.
constexpr std::array<NamedColor, 52> NamedColors{{
    {u"clBlack", 0x00000000},
    {u"clMaroon", 0x00000080},
    {u"clGreen", 0x00008000},
    {u"clOlive", 0x00008080},
    {u"clNavy", 0x00800000},
    {u"clPurple", 0x00800080},
    {u"clTeal", 0x00808000},
    {u"clGray", 0x00808080},
    {u"clSilver", 0x00C0C0C0},
    {u"clRed", 0x000000FF},
    {u"clLime", 0x0000FF00},
    {u"clYellow", 0x0000FFFF},
    {u"clBlue", 0x00FF0000},
    {u"clFuchsia", 0x00FF00FF},
    {u"clAqua", 0x00FFFF00},
    {u"clWhite", 0x00FFFFFF},
    {u"clMoneyGreen", 0x00C0DCC0},
    {u"clSkyBlue", 0x00F0CAA6},
    {u"clCream", 0x00F0FBFF},
    {u"clMedGray", 0x00A4A0A0},
    {u"clScrollBar", systemColor(0)},
    {u"clBackground", systemColor(1)},
    {u"clActiveCaption", systemColor(2)},
    {u"clInactiveCaption", systemColor(3)},
    {u"clMenu", systemColor(4)},
    {u"clWindow", systemColor(5)},
    {u"clWindowFrame", systemColor(6)},
    {u"clMenuText", systemColor(7)},
    {u"clWindowText", systemColor(8)},
    {u"clCaptionText", systemColor(9)},
    {u"clActiveBorder", systemColor(10)},
    {u"clInactiveBorder", systemColor(11)},
    {u"clAppWorkSpace", systemColor(12)},
    {u"clHighlight", systemColor(13)},
    {u"clHighlightText", systemColor(14)},
    {u"clBtnFace", systemColor(15)},
    {u"clBtnShadow", systemColor(16)},
    {u"clGrayText", systemColor(17)},
    {u"clBtnText", systemColor(18)},
    {u"clInactiveCaptionText", systemColor(19)},
    {u"clBtnHighlight", systemColor(20)},
    {u"cl3DDkShadow", systemColor(21)},
    {u"cl3DLight", systemColor(22)},
    {u"clInfoText", systemColor(23)},
    {u"clInfoBk", systemColor(24)},
    // Index 25 has no name.
    {u"clHotLight", systemColor(26)},
    {u"clGradientActiveCaption", systemColor(27)},
    {u"clGradientInactiveCaption", systemColor(28)},
    {u"clMenuHighlight", systemColor(29)},
    {u"clMenuBar", systemColor(30)},
    {u"clNone", 0x1FFFFFFF},
    {u"clDefault", 0x20000000},
}};

char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Only A-Z fold: Qt's case-insensitive compare would also match the Kelvin sign to "k" and
// the like, which the settings file must not.
bool equalsIgnoringAsciiCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

QString colorToText(ColorValue color) {
    // Unsigned, so that negative colours compare with the table and print as plain hex: -1 becomes
    // $FFFFFFFF, with no minus sign.
    const quint32 bits = quint32(color);
    for (const NamedColor& named : NamedColors) {
        if (named.value == bits)
            return named.name.toString();
    }
    // Padding keeps the leading zeros: 0x00123456 gives $00123456.
    return QLatin1Char('$') + QString::number(bits, 16).toUpper().rightJustified(8, u'0');
}

ColorValue textToColor(const QString& text) {
    for (const NamedColor& named : NamedColors) {
        if (equalsIgnoringAsciiCase(text, named.name))
            return ColorValue(named.value);
    }
    // The optional is tested, not the number, so a parsed 0 counts as a colour.
    if (const std::optional<qint32> value = parseIntegerText(text))
        return *value;
    throw conversionError(text);
}
