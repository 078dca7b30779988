/*
 * Checks the conversion of decimal and hexadecimal text to a signed 32-bit integer, both through
 * parseIntegerText, which returns an optional, and through integerTextOr, which returns a fallback
 * for bad text. Qt Test calls a _data function to fill a table, then runs the test function of the
 * same name once per row. The accepted and the rejected table together draw the border of the
 * grammar: leading spaces, one optional sign, an optional hex prefix, then digits up to the very
 * end.
 */
#include "config/IntegerText.h"

#include <QTest>

#include <limits>

class tst_IntegerText : public QObject {
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void rejected_data();
    void rejected();
};

void tst_IntegerText::accepted_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");

    const qint32 min = std::numeric_limits<qint32>::min();
    const qint32 max = std::numeric_limits<qint32>::max();

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("decimal") << "123" << 123;
    QTest::newRow("plus") << "+123" << 123;
    QTest::newRow("minus") << "-123" << -123;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("leading blanks") << "   42" << 42;
    QTest::newRow("blanks before sign") << "  -42" << -42;
    QTest::newRow("leading zeros are not octal") << "010" << 10;
    // The value decides, not the length: there are far more digits here than the ten of the
    // largest number, yet the result fits.
    QTest::newRow("many leading zeros") << "0000000000000000000007" << 7;
    QTest::newRow("largest decimal") << "2147483647" << max;
    QTest::newRow("smallest decimal") << "-2147483648" << min;
    QTest::newRow("largest decimal, plus") << "+2147483647" << max;
    QTest::newRow("dollar") << "$FF" << 255;
    QTest::newRow("dollar lower-case digits") << "$ff" << 255;
    QTest::newRow("x") << "x1F" << 31;
    QTest::newRow("X mixed digits") << "XfF" << 255;
    QTest::newRow("0x") << "0x1F" << 31;
    QTest::newRow("0X") << "0X1f" << 31;
    QTest::newRow("hex zero") << "$0" << 0;
    QTest::newRow("hex leading zeros past 8 digits") << "$00000000FF" << 255;
    QTest::newRow("hex largest positive") << "$7FFFFFFF" << max;
    // Hex digits give a 32-bit pattern, not a magnitude. $80000000 is 2147483648 unsigned and
    // -2147483648 signed, so it is accepted, while the decimal text 2147483648 is rejected.
    QTest::newRow("hex 80000000 is the smallest") << "$80000000" << min;
    QTest::newRow("hex FFFFFFFF is -1") << "$FFFFFFFF" << -1;
    QTest::newRow("minus before dollar") << "-$10" << -16;
    QTest::newRow("minus before 0x") << "-0x10" << -16;
    QTest::newRow("plus before x") << "+x10" << 16;
    QTest::newRow("blanks, minus, X") << "  -X1" << -1;
    // The sign negates the value the bits stand for: $FFFFFFFF is -1, so a minus before it gives
    // 1.
    QTest::newRow("minus FFFFFFFF is 1") << "-$FFFFFFFF" << 1;
    // Negating -2147483648 gives 2147483648, which modulo 2^32 is the same bit pattern. A plain
    // signed negation would overflow, which C++ leaves undefined.
    QTest::newRow("minus 80000000 wraps to itself") << "-$80000000" << min;
}

void tst_IntegerText::accepted() {
    QFETCH(QString, text);
    QFETCH(qint32, value);

    const std::optional<qint32> parsed = parseIntegerText(text);
    // A failed QVERIFY leaves the function, so the next line dereferences the optional only when
    // it holds a value.
    QVERIFY(parsed.has_value());
    QCOMPARE(*parsed, value);
    // No accepted row has the value 777, so a fallback returned by mistake cannot pass.
    QCOMPARE(integerTextOr(text, 777), value);
}

void tst_IntegerText::rejected_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blanks alone") << "    ";
    QTest::newRow("plus alone") << "+";
    QTest::newRow("minus alone") << "-";
    QTest::newRow("blank and sign") << "  -";
    QTest::newRow("dollar alone") << "$";
    QTest::newRow("x alone") << "x";
    QTest::newRow("X alone") << "X";
    QTest::newRow("0x alone") << "0x";
    QTest::newRow("0X alone") << "0X";
    QTest::newRow("sign and prefix alone") << "-$";
    QTest::newRow("blank between sign and number") << "- 5";
    QTest::newRow("blank between prefix and digits") << "$ 5";
    QTest::newRow("two signs") << "+-5";
    QTest::newRow("two minus signs") << "--5";
    QTest::newRow("sign after prefix") << "$-5";
    QTest::newRow("sign after 0x") << "0x-5";
    QTest::newRow("trailing blank") << "5 ";
    QTest::newRow("trailing blank after hex") << "$FF ";
    QTest::newRow("trailing letter") << "12a";
    QTest::newRow("trailing x") << "5x";
    QTest::newRow("zero zero x") << "00x10";
    QTest::newRow("decimal point") << "1.0";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("non-hex digit") << "$1G";
    // Of the blanks, only the ordinary space may lead: a tab and a no-break space are refused.
    QTest::newRow("leading tab") << "\t5";
    QTest::newRow("leading no-break space") << QStringLiteral("\u00A05");
    // QChar::isDigit is true for such characters, so a test for digits has to compare with '0' to
    // '9' itself.
    QTest::newRow("full-width digits") << QStringLiteral("\uFF11\uFF12");
    QTest::newRow("full-width digit after ASCII") << QStringLiteral("1\uFF12");
    QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0663");
    QTest::newRow("full-width hex digit") << QStringLiteral("$\uFF21");
    QTest::newRow("decimal one above the range") << "2147483648";
    QTest::newRow("decimal one below the range") << "-2147483649";
    QTest::newRow("decimal far out of range") << "99999999999999999999999";
    // $100000000 is 2^32. Keeping just the low 32 bits would give 0, so the range must be checked
    // before the value is narrowed.
    QTest::newRow("hex of 33 bits") << "$100000000";
    QTest::newRow("hex of 36 bits") << "$FFFFFFFFF";
    QTest::newRow("negated hex of 33 bits") << "-$100000000";
    // A QString counts its characters, so the NUL is a second character after the 5; code that
    // stopped at a NUL would see a good number.
    QTest::newRow("embedded NUL") << QString(QStringLiteral("5") + QChar(0));
}

void tst_IntegerText::rejected() {
    QFETCH(QString, text);

    QVERIFY(!parseIntegerText(text).has_value());
    QCOMPARE(integerTextOr(text, 777), 777);
    // A second fallback shows that the caller's value comes back and not a fixed 777.
    QCOMPARE(integerTextOr(text, -5), -5);
}

QTEST_GUILESS_MAIN(tst_IntegerText)
#include "tst_IntegerText.moc"
