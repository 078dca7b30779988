/*
 * Checks the conversion of text between the bytes of the active locale and QString, in both
 * directions, for UTF-8, ISO-8859-1, EUC-JP and TSCII. The character set is state of the whole
 * process: initTestCase() finds or compiles the three legacy locales once, a test activates the
 * one it needs through switchTo(), and cleanup() returns to the environment's locale after every
 * row. The rows pair bytes with text, and where decoding can fail they also say whether it was
 * lossless. Undecodable bytes are expected as U+FFFD and characters the charset lacks as a
 * question mark. The last test compares a reused LocaleTextDecoder with a fresh decoding of each
 * text.
 */
#include "platform/LocaleCodec.h"
#include "platform/LocaleText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

namespace {

// Together the two form U+1F600: 0x10000 + (0x3D << 10) + 0x200. In UTF-8 that is F0 9F 98 80, the
// bytes used in the rows below. Alone, either one is not a valid character.
const QChar HighSurrogate(0xD83D);
const QChar LowSurrogate(0xDE00);

// A locale to switch to; LocalePath is set when the locale was compiled for this test run.
struct TestLocale {
    // Empty when the locale is neither installed nor could be built; switchTo() fails the test in
    // that case.
    QByteArray name;
    QByteArray localePath;
};

} // namespace

// The codec follows whatever locale is active, so the tests switch locales with setlocale and
// cleanup() puts back the one from the environment (C.UTF-8 under CTest).
class tst_LocaleCodec : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void asciiLocalesCountAsUtf8_data();
    void asciiLocalesCountAsUtf8();
    void decodeUtf8_data();
    void decodeUtf8();
    void decodeUtf8AsIconvDoes_data();
    void decodeUtf8AsIconvDoes();
    void encodeUtf8_data();
    void encodeUtf8();

    void decodeLatin1_data();
    void decodeLatin1();
    void encodeLatin1_data();
    void encodeLatin1();
    void decodeEucJp_data();
    void decodeEucJp();
    void encodeEucJp_data();
    void encodeEucJp();
    void decodeTscii_data();
    void decodeTscii();
    void oneDecoderForManyTexts_data();
    void oneDecoderForManyTexts();

private:
    TestLocale findOrBuildLocale(const QString& installedPattern, const QString& source,
                                 const QString& charmap);
    void switchTo(const TestLocale& locale, const QByteArray& expectedCharset);

    // A member because the compiled locales have to stay on disk until the last test has run.
    QTemporaryDir m_compiledLocales;
    TestLocale m_latin1;
    TestLocale m_eucJp;
    TestLocale m_tscii;
};

void tst_LocaleCodec::initTestCase() {
    QVERIFY(std::setlocale(LC_ALL, ""));
    // The UTF-8 tests do not switch locales, so they depend on the environment providing this one.
    QVERIFY2(localeCharsetName() == "UTF-8", "run the test under a UTF-8 locale (LC_ALL=C.UTF-8)");
    QVERIFY(m_compiledLocales.isValid());
    // The patterns are anchored at the end so that a longer charset name does not match:
    // en_US.iso88591 is taken, en_US.iso885915 is not. A locale that cannot be found is no failure
    // yet; only the tests that need it fail.
    m_latin1 = findOrBuildLocale(QStringLiteral(R"(\.(iso-?8859-?1|latin-?1)$)"),
                                 QStringLiteral("en_US"), QStringLiteral("ISO-8859-1"));
    m_eucJp = findOrBuildLocale(QStringLiteral(R"(\.euc-?jp$)"), QStringLiteral("ja_JP"),
                                QStringLiteral("EUC-JP"));
    m_tscii = findOrBuildLocale(QStringLiteral(R"(\.tscii$)"), QStringLiteral("ta_IN"),
                                QStringLiteral("TSCII"));
}

void tst_LocaleCodec::cleanup() {
    // Has to come before setlocale, which reads LOCPATH when it looks for a locale and would
    // otherwise search the folder of compiled ones.
    qunsetenv("LOCPATH");
    QVERIFY(std::setlocale(LC_ALL, ""));
}

// An installed locale with the charset, else one compiled with localedef into a temporary
// folder (reached through LOCPATH), else none. Most machines have only C and C.UTF-8
// installed; localedef needs the locale sources and charmaps of the package locales.
TestLocale tst_LocaleCodec::findOrBuildLocale(const QString& installedPattern,
                                              const QString& source, const QString& charmap) {
    QProcess list;
    list.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    // If the program is missing or too slow, the search is skipped and the locale is compiled
    // instead.
    if (list.waitForFinished(10000)) {
        const QRegularExpression pattern(installedPattern,
                                         QRegularExpression::CaseInsensitiveOption);
        const QStringList names = QString::fromLocal8Bit(list.readAllStandardOutput()).split(u'\n');
        for (const QString& name : names) {
            // The first match will do, whatever its language, since only the charset matters here.
            // The empty path means that LOCPATH is not needed.
            if (pattern.match(name.trimmed()).hasMatch())
                return {name.trimmed().toLocal8Bit(), {}};
        }
    }
    const QString name = source + u'.' + charmap;
    QProcess build;
    // The output name contains a slash, which makes localedef write a folder there instead of
    // adding to the system's locale archive, so no special rights are needed.
    build.start(QStringLiteral("localedef"), {QStringLiteral("-i"), source, QStringLiteral("-f"),
                                              charmap, m_compiledLocales.filePath(name)});
    // A timeout, a crash and a nonzero exit code all count as having no locale.
    if (!build.waitForFinished(60000) || build.exitStatus() != QProcess::NormalExit ||
        build.exitCode() != 0)
        return {};
    // LOCPATH must name the parent folder, and the locale's name is the folder inside it, for
    // example en_US.ISO-8859-1.
    return {name.toLocal8Bit(), QFile::encodeName(m_compiledLocales.path())};
}

// A locale that cannot be had fails the test rather than skipping it: the legacy charsets are
// what these tests are for, and every machine that runs them has the package locales
// (scripts/install-deps.sh), from which localedef builds any of them. The callers return when
// this fails, so that no comparison runs in the wrong locale.
void tst_LocaleCodec::switchTo(const TestLocale& locale, const QByteArray& expectedCharset) {
    QVERIFY2(!locale.name.isEmpty(),
             qPrintable("no locale with the character set " + expectedCharset +
                        " is installed and localedef could not build one (is the package "
                        "locales installed? scripts/install-deps.sh installs it)"));
    // Set before setlocale, which could not find a compiled locale without it.
    if (!locale.localePath.isEmpty())
        qputenv("LOCPATH", locale.localePath);
    QVERIFY2(std::setlocale(LC_ALL, locale.name.constData()),
             qPrintable("the locale " + locale.name + " cannot be activated"));
    // Activating the locale is not enough: this makes sure that the codec sees the charset the
    // rows were written for.
    QCOMPARE(localeCharsetName(), expectedCharset);
}

void tst_LocaleCodec::asciiLocalesCountAsUtf8_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("C") << QByteArray("C");
    QTest::newRow("POSIX") << QByteArray("POSIX");
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8");
}

// Under C and POSIX the codec is expected to report UTF-8 although these locales are nominally
// ASCII, so non-ASCII text is not lost when no locale is configured.
void tst_LocaleCodec::asciiLocalesCountAsUtf8() {
    QFETCH(QByteArray, locale);
    QVERIFY(std::setlocale(LC_ALL, locale.constData()));
    QCOMPARE(localeCharsetName(), QByteArray("UTF-8"));
    // Not ASCII: characters beyond it survive both ways.
    const DecodedText decoded = decodeLocaleText("caf\xC3\xA9 \xE6\x97\xA5");
    QCOMPARE(decoded.text, QStringLiteral("café 日"));
    QVERIFY(decoded.lossless);
    QCOMPARE(encodeLocaleText(u"café 日"), QByteArray("caf\xC3\xA9 \xE6\x97\xA5"));
}

// A broken sequence gives one U+FFFD for each of its bytes, not one for the whole sequence, and
// decoding resumes at the next byte that fits.
void tst_LocaleCodec::decodeUtf8_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lossless");

    QTest::newRow("empty") << QByteArray() << QString() << true;
    QTest::newRow("ascii with line ends")
        << QByteArray("a=1\r\nb") << QStringLiteral("a=1\r\nb") << true;
    QTest::newRow("japanese") << QByteArray("\xE3\x81\x82\xE6\x97\xA5") << QStringLiteral("あ日")
                              << true;
    QTest::newRow("outside the BMP is a surrogate pair")
        << QByteArray("\xF0\x9F\x98\x80") << (QString(HighSurrogate) + LowSurrogate) << true;
    // The mark is not stripped, so decoding and encoding again keeps the bytes of a file.
    QTest::newRow("a leading byte-order mark is text")
        << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx") << true;
    QTest::newRow("stray continuation byte")
        << QByteArray("a\x80z") << QStringLiteral("a\uFFFDz") << false;
    QTest::newRow("byte never used in UTF-8") << QByteArray("a\xFF"
                                                            "b")
                                              << QStringLiteral("a\uFFFDb") << false;
    // E3 announces three bytes but only two are there, and each of them is replaced.
    QTest::newRow("sequence cut off at the end")
        << QByteArray("a\xE3\x81") << QStringLiteral("a\uFFFD\uFFFD") << false;
    QTest::newRow("sequence cut off before ascii")
        << QByteArray("\xE3\x81z") << QStringLiteral("\uFFFD\uFFFDz") << false;
    // C0 AF would be the slash, 2F, spread over two bytes. UTF-8 allows only the shortest form, so
    // neither byte is accepted.
    QTest::newRow("overlong slash")
        << QByteArray("\xC0\xAF") << QStringLiteral("\uFFFD\uFFFD") << false;
    // ED A0 80 works out to U+D800, a surrogate, which is not allowed in UTF-8 even though the bit
    // pattern is well formed.
    QTest::newRow("encoded surrogate")
        << QByteArray("\xED\xA0\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD") << false;
    QTest::newRow("valid text after a bad byte")
        << QByteArray("\xFE\xE3\x81\x82") << QStringLiteral("\uFFFDあ") << false;
    // U+FFFE and U+FFFF are valid code points in UTF-8, unlike surrogates, and must not be taken
    // for errors.
    QTest::newRow("noncharacters are text")
        << QByteArray("\xEF\xBF\xBE\xEF\xBF\xBF") << QStringLiteral("\uFFFE\uFFFF") << true;
    // F4 8F BF BF is U+10FFFF, the pair DBFF DFFF in UTF-16. The next row is one higher, 0x110000,
    // and is refused byte by byte.
    QTest::newRow("the last code point")
        << QByteArray("\xF4\x8F\xBF\xBF") << (QString(QChar(0xDBFF)) + QChar(0xDFFF)) << true;
    QTest::newRow("beyond the last code point")
        << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD") << false;
}

void tst_LocaleCodec::decodeUtf8() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, lossless);
    const DecodedText decoded = decodeLocaleText(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.lossless, lossless);
}

// Valid UTF-8 is decoded without iconv; what it gives must be what iconv gives.
void tst_LocaleCodec::decodeUtf8AsIconvDoes_data() {
    // Shares the rows, broken ones included, so both routes are also compared on the number of
    // replacement characters and on the lossless flag.
    decodeUtf8_data();
}

void tst_LocaleCodec::decodeUtf8AsIconvDoes() {
    QFETCH(QByteArray, bytes);
    // The expected text of the row is not fetched: the result of decodeLocaleBytes is the
    // reference here.
    const DecodedLocaleText byIconv =
        decodeLocaleBytes(std::string_view(bytes.constData(), size_t(bytes.size())));
    const DecodedText decoded = decodeLocaleText(bytes);
    QCOMPARE(decoded.text, QStringView(byIconv.text).toString());
    QCOMPARE(decoded.lossless, byIconv.lossless);
}

void tst_LocaleCodec::encodeUtf8_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("japanese") << QStringLiteral("あ日") << QByteArray("\xE3\x81\x82\xE6\x97\xA5");
    QTest::newRow("surrogate pair")
        << (QString(HighSurrogate) + LowSurrogate) << QByteArray("\xF0\x9F\x98\x80");
    // A surrogate without its partner becomes one question mark, and the character after it must
    // not be swallowed as if it were the second half.
    QTest::newRow("lone high surrogate")
        << (u'a' + QString(HighSurrogate) + u'b') << QByteArray("a?b");
    QTest::newRow("lone low surrogate") << (QString(LowSurrogate) + u'b') << QByteArray("?b");
    QTest::newRow("high surrogate at the end")
        << (u'a' + QString(HighSurrogate)) << QByteArray("a?");
}

void tst_LocaleCodec::encodeUtf8() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeLocaleText(text), bytes);
}

void tst_LocaleCodec::decodeLatin1_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QByteArray high;
    QString highText;
    // The counter is an int because an 8-bit one could never go past 0xFF and the loop would not
    // end. ISO-8859-1 maps every byte to the code point of the same number, so E9 is U+00E9.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        high.append(char(byte));
        highText.append(QChar(byte));
    }
    QTest::newRow("every byte above ASCII") << high << highText;
    QTest::newRow("accented word") << QByteArray("caf\xE9\r\n") << QStringLiteral("café\r\n");
    // These two bytes are é in UTF-8. Getting two characters proves that the decoder follows the
    // locale and does not try UTF-8 first.
    QTest::newRow("UTF-8 bytes are two Latin-1 characters")
        << QByteArray("\xC3\xA9") << QStringLiteral("Ã©");
}

void tst_LocaleCodec::decodeLatin1() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    switchTo(m_latin1, "ISO-8859-1");
    if (QTest::currentTestFailed())
        return;
    const DecodedText decoded = decodeLocaleText(bytes);
    QCOMPARE(decoded.text, text);
    // Needs no column in the rows, because no byte is invalid in ISO-8859-1.
    QVERIFY(decoded.lossless);
}

void tst_LocaleCodec::encodeLatin1_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("accents") << QStringLiteral("café ÿ") << QByteArray("caf\xE9 \xFF");
    // ISO-8859-1 has no euro sign, so it is replaced while the digit before it is kept.
    QTest::newRow("euro sign") << QStringLiteral("5€") << QByteArray("5?");
    QTest::newRow("japanese") << QStringLiteral("日本x") << QByteArray("??x");
    // The pair takes two QChars but is one character, so it gives one question mark and not two.
    QTest::newRow("surrogate pair is one character")
        << (u'a' + QString(HighSurrogate) + LowSurrogate + u'b') << QByteArray("a?b");
    QTest::newRow("lone high surrogate")
        << (u'a' + QString(HighSurrogate) + u'b') << QByteArray("a?b");
    QTest::newRow("lone low surrogate") << (QString(LowSurrogate) + u'b') << QByteArray("?b");
    QTest::newRow("high surrogate at the end")
        << (u'a' + QString(HighSurrogate)) << QByteArray("a?");
    // None of the 100 characters exists in the charset, so the whole result is made of
    // substitutes.
    QTest::newRow("many substitutes grow the buffer")
        << QString(100, QChar(0x65E5)) << QByteArray(100, '?');
}

void tst_LocaleCodec::encodeLatin1() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    switchTo(m_latin1, "ISO-8859-1");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(encodeLocaleText(text), bytes);
}

void tst_LocaleCodec::decodeEucJp_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lossless");

    QTest::newRow("hiragana and kanji")
        << QByteArray("\xA4\xA2\xC6\xFC") << QStringLiteral("あ日") << true;
    // 8E introduces a half-width katakana, which takes a second byte; B1 alone would not mean the
    // same.
    QTest::newRow("half-width katakana") << QByteArray("\x8E\xB1") << QStringLiteral("ｱ") << true;
    // The lead byte A4 expects a second byte that z cannot be. Only A4 is replaced, and z is
    // decoded on its own.
    QTest::newRow("lead byte before ascii")
        << QByteArray("a\xA4z") << QStringLiteral("a\uFFFDz") << false;
    QTest::newRow("lead byte at the end")
        << QByteArray("\xA4\xA2\xA4") << QStringLiteral("あ\uFFFD") << false;
    // The bad byte costs one replacement character, and the pair after it is still read from its
    // proper start.
    QTest::newRow("byte never used")
        << QByteArray("\xFF\xA4\xA2") << QStringLiteral("\uFFFDあ") << false;
}

void tst_LocaleCodec::decodeEucJp() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, lossless);
    switchTo(m_eucJp, "EUC-JP");
    if (QTest::currentTestFailed())
        return;
    const DecodedText decoded = decodeLocaleText(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.lossless, lossless);
}

void tst_LocaleCodec::encodeEucJp_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("hiragana and kanji") << QStringLiteral("あ日") << QByteArray("\xA4\xA2\xC6\xFC");
    // EUC-JP has no such character, so the pair becomes a single question mark and the hiragana
    // after it is unharmed.
    QTest::newRow("outside the BMP")
        << (QString(HighSurrogate) + LowSurrogate + QStringLiteral("あ"))
        << QByteArray("?\xA4\xA2");
    // Checks that the converter goes on correctly after a substitute, with two-byte characters on
    // both sides of it.
    QTest::newRow("lone surrogate between kanji")
        << (QStringLiteral("日") + HighSurrogate + QStringLiteral("日"))
        << QByteArray("\xC6\xFC?\xC6\xFC");
}

void tst_LocaleCodec::encodeEucJp() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    switchTo(m_eucJp, "EUC-JP");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(encodeLocaleText(text), bytes);
}

// TSCII has bytes that stand for three characters, more than the room first set aside; the
// rows run out of room at each point of such a byte (found by fuzzing: glibc's converter lost
// a character when only one of the three fitted).
void tst_LocaleCodec::decodeTscii_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lossless");

    // The three code points that the single byte 87 decodes to.
    const QString ksha = QStringLiteral("\u0B95\u0BCD\u0BB7");
    QTest::newRow("one byte, three characters") << QByteArray("\x87") << ksha << true;
    // A row of n such bytes plus the line end has n + 2 bytes and 3n + 2 characters: 10 bytes give
    // 26 characters for n = 8, and 16 give 44 for n = 14. The line end shows that nothing after
    // the last triple is lost.
    for (int count = 8; count <= 14; ++count) {
        QTest::addRow("%d such bytes and a line end", count)
            << (QByteArray(count, '\x87') + "\r\n")
            << (ksha.repeated(count) + QStringLiteral("\r\n")) << true;
    }
    // The 17 bytes give 36 + 1 + 12 = 49 characters. The replacement character must come after all
    // three characters of the twelfth byte, and the four bytes behind it must still decode in
    // full.
    QTest::newRow("a bad byte among them")
        << (QByteArray(12, '\x87') + '\xFF' + QByteArray(4, '\x87'))
        << (ksha.repeated(12) + QChar(0xFFFD) + ksha.repeated(4)) << false;
}

void tst_LocaleCodec::decodeTscii() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, lossless);
    switchTo(m_tscii, "TSCII");
    if (QTest::currentTestFailed())
        return;
    const DecodedText decoded = decodeLocaleText(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.lossless, lossless);
}

// A file that does not decode whole is decoded line by line with one converter: what one text
// leaves behind (a lead byte cut off, characters a byte still owes) must not reach the next.
void tst_LocaleCodec::oneDecoderForManyTexts_data() {
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QList<QByteArray>>("texts");

    // If the A4 at the end of the first text were remembered, the A2 of the second would complete
    // it to あ instead of being decoded by itself.
    QTest::newRow("EUC-JP lead byte at the end, then its second byte")
        << QByteArray("EUC-JP") << QList<QByteArray>{"\xA4\xA2\xA4", "\xA2", "a", "\xC6\xFC"};
    // 8F starts a three-byte form, and AF would be its third byte. The last text is a complete
    // character and shows that the decoder works normally again.
    QTest::newRow("EUC-JP three-byte form cut after two")
        << QByteArray("EUC-JP") << QList<QByteArray>{"\x8F\xA2", "\xAF", "\x8E\xB1"};
    // The lengths differ from text to text, so characters still owed by one would show up at the
    // start of the next.
    QTest::newRow("TSCII bytes of three characters, a bad byte between")
        << QByteArray("TSCII")
        << QList<QByteArray>{QByteArray(9, '\x87'), "\xFF", "\x87", QByteArray(13, '\x87') + 'x'};
}

void tst_LocaleCodec::oneDecoderForManyTexts() {
    QFETCH(QByteArray, charset);
    QFETCH(QList<QByteArray>, texts);
    switchTo(charset == "TSCII" ? m_tscii : m_eucJp, charset);

    LocaleTextDecoder decoder;
    for (const QByteArray& text : texts) {
        // The rows carry no expected text: decoding each text on its own gives the reference, and
        // the shared decoder has to agree in both text and flag.
        const DecodedText alone = decodeLocaleText(text);
        const DecodedText inTurn = decoder.decode(text);
        QCOMPARE(inTurn.text, alone.text);
        QCOMPARE(inTurn.lossless, alone.lossless);
    }
}

QTEST_GUILESS_MAIN(tst_LocaleCodec)
#include "tst_LocaleCodec.moc"
