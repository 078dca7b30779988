/*
 * Checks the exchange of CR LF line breaks for the text <br> and back, which lets a message of
 * several lines stand on a single line. The general replaceAll has a table of its own;
 * decodeLineBreaks and encodeLineBreaks are then checked against fixed pairs, whose two columns
 * swap places between the tables. The last test chains both functions and expects the message it
 * began with. The tables are filled by the _data functions, which Qt Test calls before the test of
 * the same name.
 */
#include "config/LineBreakEscape.h"

#include <QTest>

class tst_LineBreakEscape : public QObject {
    Q_OBJECT

private slots:
    void replaceAll_data();
    void replaceAll();
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void encodeThenDecode_data();
    void encodeThenDecode();
};

void tst_LineBreakEscape::replaceAll_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one") << "a-b"
                         << "-"
                         << "+"
                         << "a+b";
    QTest::newRow("every occurrence") << "-a--b-"
                                      << "-"
                                      << "=="
                                      << "==a====b==";
    QTest::newRow("none") << "abc"
                          << "x"
                          << "y"
                          << "abc";
    QTest::newRow("longer pattern and replacement") << "one two one"
                                                    << "one"
                                                    << "three"
                                                    << "three two three";
    QTest::newRow("removal") << "a<br>b"
                             << "<br>"
                             << ""
                             << "ab";
    // The search goes on after the text it has matched: the first two letters become X and the
    // single a that remains is too short to match.
    QTest::newRow("matches do not overlap") << "aaa"
                                            << "aa"
                                            << "X"
                                            << "Xa";
    QTest::newRow("counted from the left") << "aaaa"
                                           << "aa"
                                           << "X"
                                           << "XX";
    // Two letters in, four out. Searching the output again would never end here, because each
    // replacement holds a new match.
    QTest::newRow("replacement holding the pattern is not rescanned") << "aa"
                                                                      << "a"
                                                                      << "aa"
                                                                      << "aaaa";
    // The match is at index 1, so the result is a, then the replacement a, then b. The replacement
    // and the b after it now spell the pattern, but that pair was not in the input and stays.
    QTest::newRow("replacement does not join the rest into a match") << "aabb"
                                                                     << "ab"
                                                                     << "a"
                                                                     << "aab";
    QTest::newRow("case matters") << "A a"
                                  << "a"
                                  << "b"
                                  << "A b";
    // The text holds the accented letter twice, first as e with a combining accent, then as one
    // character. They look alike, but only the second equals the pattern unit by unit.
    QTest::newRow("no normalisation")
        << QStringLiteral("e\u0301 \u00E9") << QStringLiteral("\u00E9") << "E"
        << QStringLiteral("e\u0301 E");
    QTest::newRow("pattern longer than text") << "ab"
                                              << "abc"
                                              << "x"
                                              << "ab";
    QTest::newRow("whole text") << "abc"
                                << "abc"
                                << "x"
                                << "x";
    // An empty pattern matches at every position, so a search that did not single it out would
    // insert the replacement everywhere or never move on.
    QTest::newRow("empty pattern") << "abc"
                                   << ""
                                   << "x"
                                   << "abc";
    QTest::newRow("empty text") << ""
                                << "a"
                                << "x"
                                << "";
    // Position 0 of an empty text also matches an empty pattern; the result must still be empty
    // and not x.
    QTest::newRow("empty text and pattern") << ""
                                            << ""
                                            << "x"
                                            << "";
}

void tst_LineBreakEscape::replaceAll() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);

    // Without the leading :: the name would find this class's own slot, which takes no arguments,
    // and the call would not compile.
    QCOMPARE(::replaceAll(text, pattern, replacement), expected);
}

void tst_LineBreakEscape::decode_data() {
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("message");

    QTest::newRow("between words") << "Tea<br>time"
                                   << "Tea\r\ntime";
    QTest::newRow("two in a row") << "a<br><br>b"
                                  << "a\r\n\r\nb";
    QTest::newRow("escape alone") << "<br>"
                                  << "\r\n";
    // Only the lower-case form is an escape; other spellings pass through as ordinary text.
    QTest::newRow("upper case") << "a<BR>b"
                                << "a<BR>b";
    QTest::newRow("mixed case") << "a<Br>b<bR>"
                                << "a<Br>b<bR>";
    QTest::newRow("no closing bracket") << "a<br b"
                                        << "a<br b";
    // Just the inner four characters are replaced. The search must try again at the second bracket
    // after the first one fails to start a match.
    QTest::newRow("brackets around") << "<<br>>"
                                     << "<\r\n>";
    // Decoding does not tidy up line ends that are already there: a single LF or CR stays what it
    // is.
    QTest::newRow("lone line breaks untouched") << "a\nb\rc"
                                                << "a\nb\rc";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_LineBreakEscape::decode() {
    QFETCH(QString, escaped);
    QFETCH(QString, message);

    QCOMPARE(decodeLineBreaks(escaped), message);
}

void tst_LineBreakEscape::encode_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("two lines") << "Tea\r\ntime"
                               << "Tea<br>time";
    QTest::newRow("begins and ends with a break") << "\r\nmid\r\n"
                                                  << "<br>mid<br>";
    QTest::newRow("two breaks in a row") << "a\r\n\r\nb"
                                         << "a<br><br>b";
    // A break is a CR directly followed by LF. The first CR has another CR after it and stays; the
    // second goes into the <br> with the LF.
    QTest::newRow("CR CR LF") << "a\r\r\nb"
                              << "a\r<br>b";
    QTest::newRow("lone LF") << "a\nb"
                             << "a\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\rb";
    QTest::newRow("LF CR") << "a\n\rb"
                           << "a\n\rb";
    // The first LF has no CR before it and stays, and the CR LF after it becomes <br>. Taking LF
    // CR as a break would leave the last LF over.
    QTest::newRow("LF CR LF") << "a\n\r\nb"
                              << "a\n<br>b";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_LineBreakEscape::encode() {
    QFETCH(QString, message);
    QFETCH(QString, escaped);

    QCOMPARE(encodeLineBreaks(message), escaped);
}

// None of these messages holds a literal <br>. Decoding turns that text into CR LF wherever it
// came from, so the round trip is checked for messages without it.
void tst_LineBreakEscape::encodeThenDecode_data() {
    QTest::addColumn<QString>("message");

    QTest::newRow("one line") << "plain";
    QTest::newRow("two lines") << "Tea\r\ntime";
    QTest::newRow("breaks at both ends and doubled") << "\r\na\r\n\r\nb\r\n";
    // The encoded text is <<br>>x<<br>, so decoding has to tell the message's own brackets from
    // those of the escape.
    QTest::newRow("brackets next to breaks") << "<\r\n>x<\r\n";
    QTest::newRow("only breaks") << "\r\n\r\n\r\n";
    QTest::newRow("empty") << "";
}

void tst_LineBreakEscape::encodeThenDecode() {
    QFETCH(QString, message);

    // Two functions that both did nothing would pass here too; it is the fixed pairs in the tables
    // above that pin down the escaped form.
    QCOMPARE(decodeLineBreaks(encodeLineBreaks(message)), message);
}

QTEST_GUILESS_MAIN(tst_LineBreakEscape)
#include "tst_LineBreakEscape.moc"
