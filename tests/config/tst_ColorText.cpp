/*
 * Checks colorToText and textToColor against each other and against a table of names held here.
 * Named values must survive both directions; other accepted spellings are read and then written in
 * the one form the program uses; values without a name must come out as eight hexadecimal digits
 * and read back unchanged. Text that is neither a name nor a number must raise an AppError with an
 * exact message. Each _data function fills the rows that the test of the same name fetches by
 * column name.
 */
#include "config/ColorText.h"

#include "platform/AppError.h"

#include <QSet>
#include <QTest>

#include <limits>

// Qt Test finds the private slots through the meta-object and pairs each test with its _data slot
// by name, so the two must be renamed together.
class tst_ColorText : public QObject {
    Q_OBJECT

private slots:
    void namedColors_data();
    void namedColors();
    void namesAreDistinct();
    void textToColor_data();
    // Inside the class this name hides the free function under test, which is why the calls below
    // are written ::textToColor.
    void textToColor();
    void unnamedValues_data();
    void unnamedValues();
    void notAColor_data();
    void notAColor();
};

namespace {

struct Named {
    const char* name;
    // Unsigned, because a value such as 0xFF000000 does not fit a signed 32-bit field and would be
    // a narrowing error in the braces below.
    quint32 value;
};

// Kept apart from the program's own table on purpose, so a typo in either shows.
const Named Names[] = {
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

} // namespace

void tst_ColorText::namedColors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<ColorValue>("value");

    // The cast keeps the bit pattern: 0xFF00000F becomes -16777201 as a signed colour. The name
    // serves as the row's tag, so a failure tells which colour it was.
    for (const Named& named : Names)
        QTest::newRow(named.name) << QString::fromLatin1(named.name) << ColorValue(named.value);
}

void tst_ColorText::namedColors() {
    QFETCH(QString, name);
    QFETCH(ColorValue, value);

    // Writing must give the table's exact spelling, while reading must accept any case.
    QCOMPARE(colorToText(value), name);
    QCOMPARE(::textToColor(name), value);
    QCOMPARE(::textToColor(name.toLower()), value);
    QCOMPARE(::textToColor(name.toUpper()), value);
}

void tst_ColorText::namesAreDistinct() {
    QSet<QString> names;
    QSet<quint32> values;
    for (const Named& named : Names) {
        // Folded to lower case because reading ignores case: two names differing only in case
        // would be one name to the reader.
        names.insert(QString::fromLatin1(named.name).toLower());
        values.insert(named.value);
    }
    // Pins the size of the table, so a row dropped or added here shows; the two set sizes then
    // prove that no name and no value occurs twice.
    QCOMPARE(std::size(Names), size_t(52));
    QCOMPARE(names.size(), 52);
    QCOMPARE(values.size(), 52);
}

void tst_ColorText::textToColor_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<ColorValue>("value");
    // What the value is written back as, which need not be the text that was read.
    QTest::addColumn<QString>("written");

    QTest::newRow("name in lower case") << "clbtnface" << ColorValue(0xFF00000F) << "clBtnFace";
    QTest::newRow("name in odd case") << "CLbTNfACE" << ColorValue(0xFF00000F) << "clBtnFace";
    // 255 is 0x000000FF, the value of clRed, so a number that has a name is written as that name.
    QTest::newRow("decimal of a named colour") << "255" << ColorValue(255) << "clRed";
    QTest::newRow("decimal of an unnamed colour")
        << "16744448" << ColorValue(0x00FF8000) << "$00FF8000";
    QTest::newRow("hex of a system colour") << "$FF000005" << ColorValue(0xFF000005) << "clWindow";
    // -16777216 is 0xFF000000 in 32-bit two's complement, so a signed decimal reaches the system
    // colours too.
    QTest::newRow("negative decimal of a system colour")
        << "-16777216" << ColorValue(0xFF000000) << "clScrollBar";
    QTest::newRow("0x prefix") << "0x10" << ColorValue(16) << "$00000010";
    QTest::newRow("minus one") << "-1" << ColorValue(-1) << "$FFFFFFFF";
    // Blanks are allowed before a number but not before a name; notAColor has the opposite case, "
    // clRed".
    QTest::newRow("leading blanks of integer text") << "  255" << ColorValue(255) << "clRed";
}

void tst_ColorText::textToColor() {
    QFETCH(QString, text);
    QFETCH(ColorValue, value);
    QFETCH(QString, written);

    QCOMPARE(::textToColor(text), value);
    QCOMPARE(colorToText(value), written);
}

void tst_ColorText::unnamedValues_data() {
    QTest::addColumn<ColorValue>("value");
    QTest::addColumn<QString>("text");

    // Many of these rows sit right beside a named value, where a range check or an index off by
    // one would give a wrong name.
    QTest::newRow("orange") << ColorValue(0x00FF8000) << "$00FF8000";
    QTest::newRow("one") << ColorValue(1) << "$00000001";
    QTest::newRow("upper-case hex digits") << ColorValue(0x00ABCDEF) << "$00ABCDEF";
    // 0x19 is 25, the gap in the table between clInfoBk (0x18) and clHotLight (0x1A).
    QTest::newRow("system colour 25 has no name") << ColorValue(0xFF000019) << "$FF000019";
    // One past clMenuBar (0x1E), the last system colour with a name.
    QTest::newRow("system colour 31") << ColorValue(0xFF00001F) << "$FF00001F";
    QTest::newRow("next to clNone") << ColorValue(0x1FFFFFFE) << "$1FFFFFFE";
    QTest::newRow("largest") << std::numeric_limits<ColorValue>::max() << "$7FFFFFFF";
    // The hexadecimal form shows the bits without a sign, so the smallest signed value is
    // $80000000 and must read back as negative.
    QTest::newRow("smallest") << std::numeric_limits<ColorValue>::min() << "$80000000";
    QTest::newRow("minus one") << ColorValue(-1) << "$FFFFFFFF";
    QTest::newRow("minus two") << ColorValue(-2) << "$FFFFFFFE";
}

void tst_ColorText::unnamedValues() {
    QFETCH(ColorValue, value);
    QFETCH(QString, text);

    QCOMPARE(colorToText(value), text);
    QCOMPARE(::textToColor(text), value);
}

void tst_ColorText::notAColor_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // The message quotes the text exactly as given, blanks included, and speaks of an integer even
    // where a name was nearly right.
    QTest::newRow("plain colour word")
        << "red" << QStringLiteral("'red' is not a valid integer value");
    QTest::newRow("empty") << "" << QStringLiteral("'' is not a valid integer value");
    QTest::newRow("name with a trailing blank")
        << "clRed " << QStringLiteral("'clRed ' is not a valid integer value");
    QTest::newRow("name with a leading blank")
        << " clRed" << QStringLiteral("' clRed' is not a valid integer value");
    QTest::newRow("name cut short")
        << "clRe" << QStringLiteral("'clRe' is not a valid integer value");
    // U+212A KELVIN SIGN folds to "k" under Unicode rules; only A-Z may match here.
    QTest::newRow("Kelvin sign for k")
        << QStringLiteral("clBlac\u212A")
        << QStringLiteral("'clBlac\u212A' is not a valid integer value");
    // This is 2 to the power 32, nine digits: it must be refused, not cut to its low 32 bits,
    // which would be 0 and read as clBlack.
    QTest::newRow("hex beyond 32 bits")
        << "$100000000" << QStringLiteral("'$100000000' is not a valid integer value");
}

void tst_ColorText::notAColor() {
    QFETCH(QString, text);
    QFETCH(QString, message);

    try {
        const ColorValue value = ::textToColor(text);
        // Reached only when nothing was raised; it shows the number that was read and leaves the
        // test.
        QFAIL(qPrintable(QStringLiteral("read as %1").arg(value)));
    } catch (const AppError& error) {
        QCOMPARE(error.message(), message);
    }
}

// No GUI application is created, so the test needs no display.
QTEST_GUILESS_MAIN(tst_ColorText)
#include "tst_ColorText.moc"
