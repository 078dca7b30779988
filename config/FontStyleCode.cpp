/*
 * Turns a font's four style flags into a text of 0s and 1s and back, each flag by its fixed
 * position.
 */
#include "config/FontStyleCode.h"

QString fontStyleToCode(const FontStyles& styles) {
    QString code(4, u'0');
    if (styles.bold)
        code[0] = u'1';
    if (styles.italic)
        code[1] = u'1';
    if (styles.underline)
        code[2] = u'1';
    if (styles.strikeOut)
        code[3] = u'1';
    return code;
}

FontStyles codeToFontStyle(const QString& code) {
    FontStyles styles;
    // Checked first, since the indexing below needs all four characters.
    if (code.size() != 4)
        return styles;
    styles.bold = code[0] == u'1';
    styles.italic = code[1] == u'1';
    styles.underline = code[2] == u'1';
    styles.strikeOut = code[3] == u'1';
    return styles;
}
