/*
 * Checks the conversion between four font styles and a code of four characters, each 1 or 0.
 * Tables fix the position of each style in both directions and what a malformed code gives, and a
 * loop then sends all sixteen combinations to code and back.
 */
#include "config/FontStyleCode.h"

#include <QTest>

// So that a failed comparison shows which styles differ.
char* toString(const FontStyles& styles) {
    // QCOMPARE releases the returned text with delete[], so it must be a fresh heap copy, which
    // QTest::toString makes.
    return QTest::toString(QStringLiteral("{bold %1, italic %2, underline %3, strikeout %4}")
                               .arg(styles.bold)
                               .arg(styles.italic)
                               .arg(styles.underline)
                               .arg(styles.strikeOut));
}

class tst_FontStyleCode : public QObject {
    Q_OBJECT

private slots:
    void codeToStyle_data();
    void codeToStyle();
    void styleToCode_data();
    void styleToCode();
    void everyStyleRoundTrips();
};

namespace {
// The parameters stand in the order of the code's characters, so styles(true, false, true, false)
// is "1010". Callers write ::styles where a local variable of the same name would hide the
// function.
FontStyles styles(bool bold, bool italic, bool underline, bool strikeOut) {
    FontStyles styles;
    styles.bold = bold;
    styles.italic = italic;
    styles.underline = underline;
    styles.strikeOut = strikeOut;
    return styles;
}
} // namespace

void tst_FontStyleCode::codeToStyle_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<FontStyles>("styles");

    QTest::newRow("plain") << "0000" << FontStyles{};
    QTest::newRow("all") << "1111" << ::styles(true, true, true, true);
    QTest::newRow("italic and strikeout") << "0101" << ::styles(false, true, false, true);
    QTest::newRow("bold underline") << "1010" << ::styles(true, false, true, false);
    QTest::newRow("strikeout only") << "0001" << ::styles(false, false, false, true);
    // A wrong character costs only its own style: x leaves italic off, while bold and underline
    // still count.
    QTest::newRow("other character leaves its style out")
        << "1x10" << ::styles(true, false, true, false);
    QTest::newRow("only 1 counts") << "2 Ab" << FontStyles{};
    // From here on the length is not four, and the whole code is refused: "1" does not even give
    // bold.
    QTest::newRow("single character") << "1" << FontStyles{};
    QTest::newRow("three characters") << "111" << FontStyles{};
    QTest::newRow("five characters") << "11111" << FontStyles{};
    // The blank is not trimmed. It makes five characters, so the result is plain rather than all
    // four styles.
    QTest::newRow("four with a blank in front") << " 1111" << FontStyles{};
    QTest::newRow("empty") << "" << FontStyles{};
}

void tst_FontStyleCode::codeToStyle() {
    QFETCH(QString, code);
    QFETCH(FontStyles, styles);

    QCOMPARE(codeToFontStyle(code), styles);
}

void tst_FontStyleCode::styleToCode_data() {
    QTest::addColumn<FontStyles>("styles");
    QTest::addColumn<QString>("code");

    QTest::newRow("plain") << FontStyles{} << "0000";
    // One style at a time ties each to its position, which a swap in the code would break.
    QTest::newRow("bold") << ::styles(true, false, false, false) << "1000";
    QTest::newRow("italic") << ::styles(false, true, false, false) << "0100";
    QTest::newRow("underline") << ::styles(false, false, true, false) << "0010";
    QTest::newRow("strikeout") << ::styles(false, false, false, true) << "0001";
    QTest::newRow("bold underline") << ::styles(true, false, true, false) << "1010";
    QTest::newRow("all") << ::styles(true, true, true, true) << "1111";
}

void tst_FontStyleCode::styleToCode() {
    QFETCH(FontStyles, styles);
    QFETCH(QString, code);

    QCOMPARE(fontStyleToCode(styles), code);
}

void tst_FontStyleCode::everyStyleRoundTrips() {
    for (int bits = 0; bits < 16; ++bits) {
        // The bits follow the code's order: 10 is 8 + 2, so bold and underline, written as "1010".
        // A swap made alike in both directions would pass here; the tables above catch it.
        const FontStyles styles = ::styles(bits & 8, bits & 4, bits & 2, bits & 1);
        QCOMPARE(codeToFontStyle(fontStyleToCode(styles)), styles);
    }
}

QTEST_GUILESS_MAIN(tst_FontStyleCode)
#include "tst_FontStyleCode.moc"
