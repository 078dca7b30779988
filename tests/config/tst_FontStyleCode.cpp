/*
 * Checks the four-character code for font styles in both directions. Fixed rows pin down which
 * character stands for which style and how malformed codes are read, and a final loop sends the 16
 * combinations of flags to text and back. The toString overload is picked up by QCOMPARE when two
 * FontStyles differ.
 */
#include "config/FontStyleCode.h"

#include <QTest>

// So that a failed comparison shows which styles differ.
char* toString(const FontStyles& styles) {
    // QTest::toString returns newly allocated text, which QCOMPARE deletes after printing it.
    return QTest::toString(QStringLiteral("{bold %1, italic %2, underline %3, strikeout %4}")
                               .arg(styles.Bold)
                               .arg(styles.Italic)
                               .arg(styles.Underline)
                               .arg(styles.StrikeOut));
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
// Takes the flags in the order of the code's characters, so "0101" is Styles(false, true, false,
// true).
FontStyles Styles(bool bold, bool italic, bool underline, bool strikeOut) {
    FontStyles styles;
    styles.Bold = bold;
    styles.Italic = italic;
    styles.Underline = underline;
    styles.StrikeOut = strikeOut;
    return styles;
}
} // namespace

void tst_FontStyleCode::codeToStyle_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<FontStyles>("styles");

    QTest::newRow("plain") << "0000" << FontStyles{};
    QTest::newRow("all") << "1111" << Styles(true, true, true, true);
    QTest::newRow("italic and strikeout") << "0101" << Styles(false, true, false, true);
    QTest::newRow("bold underline") << "1010" << Styles(true, false, true, false);
    QTest::newRow("strikeout only") << "0001" << Styles(false, false, false, true);
    // The x stands in the italic place and counts as off; the characters around it are still read.
    QTest::newRow("other character leaves its style out")
        << "1x10" << Styles(true, false, true, false);
    QTest::newRow("only 1 counts") << "2 Ab" << FontStyles{};
    // A code of any length but four gives the plain style, even where it holds a 1: "111" is not
    // read as bold, italic and underline.
    QTest::newRow("single character") << "1" << FontStyles{};
    QTest::newRow("three characters") << "111" << FontStyles{};
    QTest::newRow("five characters") << "11111" << FontStyles{};
    // The blank is not trimmed, so this is five characters long.
    QTest::newRow("four with a blank in front") << " 1111" << FontStyles{};
    QTest::newRow("empty") << "" << FontStyles{};
}

void tst_FontStyleCode::codeToStyle() {
    QFETCH(QString, code);
    QFETCH(FontStyles, styles);

    QCOMPARE(CodeToFontStyle(code), styles);
}

void tst_FontStyleCode::styleToCode_data() {
    QTest::addColumn<FontStyles>("styles");
    QTest::addColumn<QString>("code");

    QTest::newRow("plain") << FontStyles{} << "0000";
    // One style at a time fixes each character's place. If both directions swapped the same two
    // places, the round trip alone would not notice.
    QTest::newRow("bold") << Styles(true, false, false, false) << "1000";
    QTest::newRow("italic") << Styles(false, true, false, false) << "0100";
    QTest::newRow("underline") << Styles(false, false, true, false) << "0010";
    QTest::newRow("strikeout") << Styles(false, false, false, true) << "0001";
    QTest::newRow("bold underline") << Styles(true, false, true, false) << "1010";
    QTest::newRow("all") << Styles(true, true, true, true) << "1111";
}

void tst_FontStyleCode::styleToCode() {
    QFETCH(FontStyles, styles);
    QFETCH(QString, code);

    QCOMPARE(FontStyleToCode(styles), code);
}

void tst_FontStyleCode::everyStyleRoundTrips() {
    for (int bits = 0; bits < 16; ++bits) {
        // The bits read from left to right like the code: 10 is binary 1010, which is bold and
        // underline, written "1010".
        const FontStyles styles = Styles(bits & 8, bits & 4, bits & 2, bits & 1);
        QCOMPARE(CodeToFontStyle(FontStyleToCode(styles)), styles);
    }
}

QTEST_GUILESS_MAIN(tst_FontStyleCode)
#include "tst_FontStyleCode.moc"
