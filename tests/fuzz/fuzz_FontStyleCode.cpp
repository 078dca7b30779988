// The font style code: exactly four characters, each "1" setting its style. Any code of four
// "0" and "1" is written back as itself, and any set of styles reads back from its code.
#include "config/FontStyleCode.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString code = fuzzText(data, size);
    const FontStyles styles = codeToFontStyle(code);
    const bool four = code.size() == 4;
    FUZZ_CHECK(styles.bold == (four && code[0] == u'1'));
    FUZZ_CHECK(styles.italic == (four && code[1] == u'1'));
    FUZZ_CHECK(styles.underline == (four && code[2] == u'1'));
    FUZZ_CHECK(styles.strikeOut == (four && code[3] == u'1'));

    const QString written = fontStyleToCode(styles);
    FUZZ_CHECK(written.size() == 4 && codeToFontStyle(written) == styles);
    bool binary = four;
    for (const QChar c : code)
        binary = binary && (c == u'0' || c == u'1');
    if (binary)
        FUZZ_CHECK(written == code);
    return 0;
}
