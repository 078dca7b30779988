/*
 * Converts font styles to and from a four-character code, where a character's position selects the
 * style.
 */
#include "config/FontStyleCode.h"

QString FontStyleToCode(const FontStyles& styles) {
    QString code(4, u'0');
    if (styles.Bold)
        code[0] = u'1';
    if (styles.Italic)
        code[1] = u'1';
    if (styles.Underline)
        code[2] = u'1';
    if (styles.StrikeOut)
        code[3] = u'1';
    return code;
}

FontStyles CodeToFontStyle(const QString& code) {
    FontStyles styles;
    // Checked before indexing; "101" therefore yields no styles at all, not a partial result.
    if (code.size() != 4)
        return styles;
    styles.Bold = code[0] == u'1';
    styles.Italic = code[1] == u'1';
    styles.Underline = code[2] == u'1';
    styles.StrikeOut = code[3] == u'1';
    return styles;
}
