/*
 * These Qt tests fix the byte-level contract of loadTextFile() and saveTextFile(): how a
 * byte-order mark selects the encoding, how line ends and NULs split or cut the text, and what
 * happens to bytes that do not decode. The tables feed raw bytes through files in one temporary
 * directory. Loading is checked alone, saving is checked by its bytes and by reading them back,
 * and a load followed by a save must reproduce the file, for which the bytes kept beside
 * undecodable lines are handed on.
 */
#include "config/TextFile.h"

#include "FileBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

// Lets QTest columns and QFETCH carry the enum in a QVariant. The macro has to stand outside any
// namespace and ahead of the first use.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Together the two halves encode U+1F600: 0x10000 + (0x3D << 10) + 0x200. They are separate so
// that rows can also use one half alone, which is not valid Unicode text.
const QChar HighSurrogate(0xD83D);
const QChar LowSurrogate(0xDE00);

} // namespace

class tst_TextFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void load_data();
    void load();
    void save_data();
    void save();
    void resaveKeepsBytes_data();
    void resaveKeepsBytes();
    void undecodableLinesKeepTheirBytes_data();
    void undecodableLinesKeepTheirBytes();

private:
    // Shared by all tests, each of which writes a file name of its own; the directory is removed
    // with the object.
    QTemporaryDir m_dir;
};

// Runs before the other tests, and a failure here keeps them from running. setlocale() returns
// null if the environment names a locale that is not installed, and the expectations for unmarked
// files would then mean nothing.
void tst_TextFile::initTestCase() {
    // Files without a byte-order mark are read in the locale's charset: UTF-8 under CTest.
    QVERIFY(std::setlocale(LC_ALL, ""));
    QVERIFY(m_dir.isValid());
}

void tst_TextFile::load_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("lossless");

    const auto locale = TextEncoding::Locale;
    const auto utf8 = TextEncoding::Utf8;
    const auto le = TextEncoding::Utf16LE;
    const auto be = TextEncoding::Utf16BE;
    const QString emoji = QString(HighSurrogate) + LowSurrogate;

    // Line rules.
    QTest::newRow("empty file") << QByteArray() << QStringList() << locale << true;
    // A line end closes a line and does not separate two, so this file has one line, not two.
    QTest::newRow("one CR LF is one empty line")
        << QByteArray("\r\n") << QStringList{""} << locale << true;
    QTest::newRow("CR LF, LF and CR mixed")
        << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"} << locale << true;
    QTest::newRow("line end at the end adds no line")
        << QByteArray("a\nb\r\n") << QStringList{"a", "b"} << locale << true;
    // CR LF counts as one end only in that order. Here LF closes "a" and CR closes an empty line.
    QTest::newRow("LF CR ends two lines")
        << QByteArray("a\n\rb") << QStringList{"a", "", "b"} << locale << true;
    // The first CR stands alone and closes "a"; the second pairs with the LF and closes an empty
    // line.
    QTest::newRow("CR CR LF ends two lines")
        << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"} << locale << true;
    QTest::newRow("empty lines kept")
        << QByteArray("\n\nx\n\n") << QStringList{"", "", "x", ""} << locale << true;
    QTest::newRow("blanks and tabs are text")
        << QByteArray(" a \t\r\n\t") << QStringList{" a \t", "\t"} << locale << true;
    // The length is given because the constructor would otherwise stop at the NUL. What precedes
    // the NUL on its line is kept as "b"; the rest, later lines included, is dropped.
    QTest::newRow("NUL in a line ends the text")
        << QByteArray("a\r\nb\0c\r\nd", 9) << QStringList{"a", "b"} << locale << false;
    // No text stands between the line end and the NUL, so no empty second line appears.
    QTest::newRow("NUL after a line end")
        << QByteArray("a\r\n\0b", 5) << QStringList{"a"} << locale << false;
    QTest::newRow("NUL first") << QByteArray("\0abc", 4) << QStringList() << locale << false;

    // No mark: the locale's charset, which decodes leniently.
    QTest::newRow("UTF-8 without mark is the locale's")
        << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\r\n") << QStringList{"日本"} << locale << true;
    // Without a mark a bad byte costs only itself: it becomes U+FFFD and the other line survives,
    // but lossless turns false.
    QTest::newRow("locale text with a bad byte")
        << QByteArray("a\xFF\r\nb") << QStringList{"a\uFFFD", "b"} << locale << false;
    QTest::newRow("lone FF is shorter than a mark")
        << QByteArray("\xFF") << QStringList{"\uFFFD"} << locale << false;
    // Each of the two bytes gets a replacement character of its own.
    QTest::newRow("EF BB without BF is no mark")
        << QByteArray("\xEF\xBB") << QStringList{"\uFFFD\uFFFD"} << locale << false;

    // UTF-8 with a mark, decoded strictly.
    QTest::newRow("UTF-8 mark and ASCII") << QByteArray("\xEF\xBB\xBF"
                                                        "a\r\nb")
                                          << QStringList{"a", "b"} << utf8 << true;
    QTest::newRow("UTF-8 mark alone")
        << QByteArray("\xEF\xBB\xBF") << QStringList() << utf8 << true;
    QTest::newRow("UTF-8 japanese and emoji")
        << QByteArray("\xEF\xBB\xBF\xE6\x97\xA5\n\xF0\x9F\x98\x80") << QStringList{"日", emoji}
        << utf8 << true;
    // Only the first mark is removed; a second one is decoded as the character U+FEFF.
    QTest::newRow("UTF-8 second mark is text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QStringList{QStringLiteral("\uFEFFx")} << utf8
        << true;
    // After a mark, one bad byte discards even the good lines before it, while the encoding is
    // still reported as UTF-8. The literal is split because a hex escape takes in every hex digit
    // that follows, and the "a" would become part of \xBF.
    QTest::newRow("UTF-8 bad byte on a later line empties all") << QByteArray("\xEF\xBB\xBF"
                                                                              "a\r\nb\xFF\r\nc")
                                                                << QStringList() << utf8 << false;
    QTest::newRow("UTF-8 stray continuation byte") << QByteArray("\xEF\xBB\xBF"
                                                                 "a\x80")
                                                   << QStringList() << utf8 << false;
    // C0 AF would spell "/" (0x2F) in two bytes where one is enough, which strict UTF-8 forbids.
    QTest::newRow("UTF-8 overlong")
        << QByteArray("\xEF\xBB\xBF\xC0\xAF") << QStringList() << utf8 << false;
    // ED A0 80 works out to U+D800, a surrogate, which UTF-8 must not encode.
    QTest::newRow("UTF-8 encoded surrogate")
        << QByteArray("\xEF\xBB\xBF\xED\xA0\x80") << QStringList() << utf8 << false;
    // F4 90 80 80 works out to U+110000, one past the last code point.
    QTest::newRow("UTF-8 beyond U+10FFFF")
        << QByteArray("\xEF\xBB\xBF\xF4\x90\x80\x80") << QStringList() << utf8 << false;
    // E6 97 begins a three-byte character whose last byte is absent.
    QTest::newRow("UTF-8 cut off at the end") << QByteArray("\xEF\xBB\xBF"
                                                            "ab\xE6\x97")
                                              << QStringList() << utf8 << false;

    // UTF-16.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                             "a\0\r\0\n\0\xE5\x65",
                                             10)
                               << QStringList{"a", "日"} << le << true;
    // The same text as the little-endian row with the bytes of each unit swapped: U+65E5 is 65 E5
    // here and E5 65 there.
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0a\0\r\0\n\x65\xE5", 10)
                               << QStringList{"a", "日"} << be << true;
    QTest::newRow("UTF-16 LE mark alone") << QByteArray("\xFF\xFE") << QStringList() << le << true;
    QTest::newRow("UTF-16 BE mark alone") << QByteArray("\xFE\xFF") << QStringList() << be << true;
    // A unit needs two bytes, so the final 62 forms no character and is dropped; lossless is
    // expected to stay true.
    QTest::newRow("UTF-16 LE odd last byte is lost")
        << QByteArray::fromHex("fffe 6100 62") << QStringList{"a"} << le << true;
    QTest::newRow("UTF-16 BE odd last byte is lost")
        << QByteArray::fromHex("feff 0061 00") << QStringList{"a"} << be << true;
    QTest::newRow("UTF-16 LE surrogate pair")
        << QByteArray::fromHex("fffe 3dd8 00de") << QStringList{emoji} << le << true;
    // Surrogates are not checked for pairing, so the half passes through unchanged and counts as
    // lossless.
    QTest::newRow("UTF-16 LE lone surrogate kept")
        << QByteArray::fromHex("fffe 3dd8 7800") << QStringList{HighSurrogate + QString("x")} << le
        << true;
    // Only a whole zero unit ends the text; the zero byte inside 6100 is part of "a".
    QTest::newRow("UTF-16 LE NUL ends the text")
        << QByteArray::fromHex("fffe 6100 0000 6200") << QStringList{"a"} << le << false;
    // The mark FF FE 00 00 starts with the UTF-16 LE mark. The two zero bytes after it are then a
    // NUL unit, which ends the text before any line.
    QTest::newRow("UTF-32 LE mark reads as UTF-16 LE and NUL")
        << QByteArray("\xFF\xFE\0\0a\0\0\0", 8) << QStringList() << le << false;
}

void tst_TextFile::load() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    QFETCH(bool, lossless);

    const QString path = m_dir.filePath(QStringLiteral("load.txt"));
    writeBytes(path, bytes);
    const TextFileContent content = loadTextFile(QFile::encodeName(path));
    QCOMPARE(content.lines, lines);
    QCOMPARE(content.encoding, encoding);
    QCOMPARE(content.lossless, lossless);
}

// Every line, the last one too, is written with a CR LF behind it, and a mark is written even when
// there are no lines.
void tst_TextFile::save_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    const QString emoji = QString(HighSurrogate) + LowSurrogate;
    QTest::newRow("locale, no mark")
        << QStringList{"a", "b"} << TextEncoding::Locale << QByteArray("a\r\nb\r\n");
    QTest::newRow("locale, no lines") << QStringList() << TextEncoding::Locale << QByteArray();
    // One empty line and no lines at all must stay distinct on disk: two bytes against none.
    QTest::newRow("locale, one empty line")
        << QStringList{""} << TextEncoding::Locale << QByteArray("\r\n");
    QTest::newRow("locale japanese is UTF-8 here")
        << QStringList{"日", ""} << TextEncoding::Locale << QByteArray("\xE6\x97\xA5\r\n\r\n");
    QTest::newRow("UTF-8 with mark") << QStringList{"a", emoji} << TextEncoding::Utf8
                                     << QByteArray("\xEF\xBB\xBF"
                                                   "a\r\n\xF0\x9F\x98\x80\r\n");
    QTest::newRow("UTF-8, no lines is the mark")
        << QStringList() << TextEncoding::Utf8 << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("UTF-16 LE with mark") << QStringList{"a", "日"} << TextEncoding::Utf16LE
                                         << QByteArray("\xFF\xFE"
                                                       "a\0\r\0\n\0\xE5\x65\r\0\n\0",
                                                       14);
    QTest::newRow("UTF-16 BE with mark") << QStringList{"a", "日"} << TextEncoding::Utf16BE
                                         << QByteArray("\xFE\xFF\0a\0\r\0\n\x65\xE5\0\r\0\n", 14);
    // The lone half is written as the plain unit 00 DE, without a replacement character.
    QTest::newRow("UTF-16 LE keeps a lone surrogate")
        << QStringList{QString(LowSurrogate)} << TextEncoding::Utf16LE
        << QByteArray("\xFF\xFE\x00\xDE\r\0\n\0", 8);
}

void tst_TextFile::save() {
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);

    const QString path = m_dir.filePath(QStringLiteral("save.txt"));
    // All rows use this path. Removing the previous row's file ensures that the bytes read back
    // come from this save.
    QFile::remove(path);
    saveTextFile(QFile::encodeName(path), lines, encoding);
    QCOMPARE(readBytes(path), bytes);

    // What was written reads back as the same lines in the same encoding.
    const TextFileContent content = loadTextFile(QFile::encodeName(path));
    QCOMPARE(content.lines, lines);
    QCOMPARE(content.encoding, encoding);
    QVERIFY(content.lossless);
}

void tst_TextFile::resaveKeepsBytes_data() {
    QTest::addColumn<QByteArray>("bytes");

    // All samples end each line, the last included, with CR LF. Saving writes no other line end,
    // so a file with bare LF would not come back byte for byte.
    QTest::newRow("locale") << QByteArray("[window]\r\nleft=1\r\n\r\n");
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF[\xE7\xAA\x93]\r\nk=\xE5\x80\xA4\r\n");
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE[\0w\0]\0\r\0\n\0k\0=\0\xE5\x65\r\0\n\0", 22);
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0[\0w\0]\0\r\0\n\0k\0=\x65\xE5\0\r\0\n", 22);
    // Bytes the locale's charset (UTF-8 here) cannot decode come back as they were.
    QTest::newRow("Latin-1 byte") << QByteArray("[window]\r\nmessage=Caf\xE9\r\n\r\n");
    // The second bytes 5E, 43 and 7D are ASCII characters while 83 is invalid on its own, so the
    // text of the line mixes real and replacement characters and cannot restore the bytes.
    QTest::newRow("Shift-JIS") << QByteArray("[\x83\x5E\x83\x43\x83\x7D]\r\nk=\x82\xA0\r\n");
}

void tst_TextFile::resaveKeepsBytes() {
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("resave.txt"));
    writeBytes(path, bytes);
    const TextFileContent content = loadTextFile(QFile::encodeName(path));
    // The fourth argument is what makes the last two rows pass: from the text alone, E9 would be
    // saved as U+FFFD, that is EF BF BD.
    saveTextFile(QFile::encodeName(path), content.lines, content.encoding, content.lineBytes);
    QCOMPARE(readBytes(path), bytes);
}

// A file the locale's charset cannot decode whole: each line that does not decode keeps its
// bytes beside its text; only what a NUL cut off (or bad UTF-8 after the mark) is not read.
void tst_TextFile::undecodableLinesKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Empty when every line decoded; otherwise it runs parallel to lines, with an empty entry for
    // each line that did decode.
    QTest::addColumn<QList<QByteArray>>("lineBytes");
    // Differs from lossless: an undecodable byte in an unmarked file leaves whole true because the
    // line's bytes are kept, and it turns false once part of the file is not represented at all.
    QTest::addColumn<bool>("whole");

    QTest::newRow("decodable file has no bytes beside")
        << QByteArray("a\r\nb") << QStringList{"a", "b"} << QList<QByteArray>() << true;
    // The kept bytes exclude the line end, here a CR, so the original kind of line end is not
    // recorded in them.
    QTest::newRow("Latin-1 byte, LF and CR ends")
        << QByteArray("a\nCaf\xE9\rb\r\n") << QStringList{"a", "Caf\uFFFD", "b"}
        << QList<QByteArray>{{}, "Caf\xE9", {}} << true;
    QTest::newRow("Shift-JIS kana") << QByteArray("k=\x82\xA0") << QStringList{"k=\uFFFD\uFFFD"}
                                    << QList<QByteArray>{"k=\x82\xA0"} << true;
    QTest::newRow("bad byte, then a NUL")
        << QByteArray("a\xFF\r\nb\0c\r\nd", 11) << QStringList{"a\uFFFD", "b"}
        << QList<QByteArray>{"a\xFF", {}} << false;
    // Everything before the NUL decodes, so no bytes are kept, yet whole is false: an empty
    // lineBytes does not mean that the whole file was read.
    QTest::newRow("NUL alone") << QByteArray("a\r\n\0b", 5) << QStringList{"a"}
                               << QList<QByteArray>() << false;
    // Strict decoding leaves no line to attach bytes to, so neither the text nor the bytes of this
    // file are available afterwards.
    QTest::newRow("bad UTF-8 after the mark") << QByteArray("\xEF\xBB\xBF"
                                                            "a\xFF")
                                              << QStringList() << QList<QByteArray>() << false;
}

void tst_TextFile::undecodableLinesKeepTheirBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QList<QByteArray>, lineBytes);
    QFETCH(bool, whole);

    const QString path = m_dir.filePath(QStringLiteral("undecodable.txt"));
    writeBytes(path, bytes);
    const TextFileContent content = loadTextFile(QFile::encodeName(path));
    QCOMPARE(content.lines, lines);
    QCOMPARE(content.lineBytes, lineBytes);
    QCOMPARE(content.whole, whole);
}

QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_TextFile.moc"
