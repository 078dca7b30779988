/*
 * Converts colours to and from the text form used in settings, with one constant table serving
 * both directions. ColorToText searches it by value and falls back to hexadecimal; TextToColor
 * searches it by name and falls back to ParseIntegerText. Both scan linearly and keep no state
 * between calls. Named colours survive a round trip, though a name read in another case is written
 * back in the table's spelling.
 */
#include "config/ColorText.h"

#include "config/IntegerText.h"
#include "platform/AppError.h"
#include "platform/ErrorMessages.h"

#include <array>

namespace {

struct NamedColor {
    QStringView Name;
    quint32 Value;
};

// The top byte marks a system colour, so index 15 gives 0xFF00000F, which is negative once held in
// a ColorValue.
constexpr quint32 SystemColor(quint32 index) {
    return 0xFF000000u | index;
}

// Names and values must each stay unique: both lookups stop at the first match, so a later
// duplicate would never be found.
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
    {u"clScrollBar", SystemColor(0)},
    {u"clBackground", SystemColor(1)},
    {u"clActiveCaption", SystemColor(2)},
    {u"clInactiveCaption", SystemColor(3)},
    {u"clMenu", SystemColor(4)},
    {u"clWindow", SystemColor(5)},
    {u"clWindowFrame", SystemColor(6)},
    {u"clMenuText", SystemColor(7)},
    {u"clWindowText", SystemColor(8)},
    {u"clCaptionText", SystemColor(9)},
    {u"clActiveBorder", SystemColor(10)},
    {u"clInactiveBorder", SystemColor(11)},
    {u"clAppWorkSpace", SystemColor(12)},
    {u"clHighlight", SystemColor(13)},
    {u"clHighlightText", SystemColor(14)},
    {u"clBtnFace", SystemColor(15)},
    {u"clBtnShadow", SystemColor(16)},
    {u"clGrayText", SystemColor(17)},
    {u"clBtnText", SystemColor(18)},
    {u"clInactiveCaptionText", SystemColor(19)},
    {u"clBtnHighlight", SystemColor(20)},
    {u"cl3DDkShadow", SystemColor(21)},
    {u"cl3DLight", SystemColor(22)},
    {u"clInfoText", SystemColor(23)},
    {u"clInfoBk", SystemColor(24)},
    // Index 25 has no name.
    {u"clHotLight", SystemColor(26)},
    {u"clGradientActiveCaption", SystemColor(27)},
    {u"clGradientInactiveCaption", SystemColor(28)},
    {u"clMenuHighlight", SystemColor(29)},
    {u"clMenuBar", SystemColor(30)},
    {u"clNone", 0x1FFFFFFF},
    {u"clDefault", 0x20000000},
}};

char16_t AsciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Only A-Z fold: Qt's case-insensitive compare would also match the Kelvin sign to "k" and
// the like, which the settings file must not.
bool EqualsIgnoringAsciiCase(QStringView a, QStringView b) {
    // Equal lengths also keep the loop from indexing past the end of b.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

// Works on the unsigned bits so that a negative colour gets plain hex digits without a minus sign.
// 0x000000FF gives "clRed"; 0x00123456 matches no row and is padded to "$00123456".
QString ColorToText(ColorValue color) {
    const quint32 bits = quint32(color);
    for (const NamedColor& named : NamedColors) {
        if (named.Value == bits)
            return named.Name.toString();
    }
    return QLatin1Char('$') + QString::number(bits, 16).toUpper().rightJustified(8, u'0');
}

ColorValue TextToColor(const QString& text) {
    for (const NamedColor& named : NamedColors) {
        if (EqualsIgnoringAsciiCase(text, named.Name))
            return ColorValue(named.Value);
    }
    // Tested through the optional, not the number, so a parsed 0 is accepted as black.
    if (const std::optional<qint32> value = ParseIntegerText(text))
        return *value;
    throw ConversionError(text);
}
