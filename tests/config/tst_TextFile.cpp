/*
 * Checks how LoadTextFile and SaveTextFile turn the bytes of a file into lines and back, and what
 * they do about errors, permissions, symbolic links and paths that are not valid text. Most tests
 * write or read the raw bytes themselves, so a mistake made alike in loading and saving does not
 * cancel out. initTestCase must set the locale first, because files without a mark are decoded
 * with it. Simple tests share one temporary folder under different file names; those that list a
 * folder or change permissions or links make their own.
 */
#include "config/TextFile.h"

#include "FileBytes.h"
#include "OrdinaryUser.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"
#include "platform/LocaleCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets QTest carry a TextEncoding in a data column; it must stand before the first addColumn or
// QFETCH that uses the type.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Together the two halves are U+1F600, which is F0 9F 98 80 in UTF-8. They are kept apart so that
// tests can also use one half alone.
const QChar HighSurrogate(0xD83D);
const QChar LowSurrogate(0xDE00);

// Every name in a folder, hidden ones included: a failed save must leave no temporary file.
QStringList EntriesOf(const QString& path) {
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The message of the AppError the call raises, or nothing when it raises none.
template <typename Call> std::optional<QString> ErrorOf(Call call) {
    try {
        call();
    } catch (const AppError& error) {
        // Only AppError is turned into a value; any other exception leaves this function.
        return error.Message();
    }
    return std::nullopt;
}

// Returns -1 when stat() fails, which no real mode can equal. stat() follows links, so a link
// gives the mode of its target.
int FileMode(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
    // becomes 0644.
    return status.st_mode & 07777;
}

} // namespace

class tst_TextFile : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before the tests and skips them all if it fails. A slot ending in _data
    // fills the rows for the slot of the same name without that ending.
    void initTestCase();

    void load_data();
    void load();
    void save_data();
    void save();
    void resaveKeepsBytes_data();
    void resaveKeepsBytes();
    void undecodableLinesKeepTheirBytes_data();
    void undecodableLinesKeepTheirBytes();

    void loadErrors_data();
    void loadErrors();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void writeErrorKeepsOldFile();

    void savePermissions_data();
    void savePermissions();
    void saveReplacesLongerFile();
    void saveThroughSymlink();
    void saveThroughDanglingSymlink();
    void pathIsBytesNotText();

private:
    // Lives as long as the test object and is deleted with its contents. Each test that uses it
    // has its own file name in it.
    QTemporaryDir Dir;
};

void tst_TextFile::initTestCase() {
    // Files without a byte-order mark are read in the locale's charset: UTF-8 under CTest.
    QVERIFY(std::setlocale(LC_ALL, ""));
    QVERIFY(Dir.isValid());
}

void tst_TextFile::load_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    // False when bytes were replaced, text was cut off at a NUL or bad UTF-8 emptied the result.
    // It stays true when UTF-16 loses an odd last byte.
    QTest::addColumn<bool>("lossless");

    const auto locale = TextEncoding::Locale;
    const auto utf8 = TextEncoding::Utf8;
    const auto le = TextEncoding::Utf16LE;
    const auto be = TextEncoding::Utf16BE;
    const QString emoji = QString(HighSurrogate) + LowSurrogate;

    // Line rules.
    QTest::newRow("empty file") << QByteArray() << QStringList() << locale << true;
    // A line end closes a line, so this file has one line while an empty file has none. Saving
    // relies on the same difference.
    QTest::newRow("one CR LF is one empty line")
        << QByteArray("\r\n") << QStringList{""} << locale << true;
    QTest::newRow("CR LF, LF and CR mixed")
        << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"} << locale << true;
    QTest::newRow("line end at the end adds no line")
        << QByteArray("a\nb\r\n") << QStringList{"a", "b"} << locale << true;
    // Only CR LF in this order is one line end. Here LF ends "a" and CR then ends an empty line.
    QTest::newRow("LF CR ends two lines")
        << QByteArray("a\n\rb") << QStringList{"a", "", "b"} << locale << true;
    // The first CR stands alone and ends "a"; the second pairs with the LF and ends an empty line.
    QTest::newRow("CR CR LF ends two lines")
        << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"} << locale << true;
    QTest::newRow("empty lines kept")
        << QByteArray("\n\nx\n\n") << QStringList{"", "", "x", ""} << locale << true;
    QTest::newRow("blanks and tabs are text")
        << QByteArray(" a \t\r\n\t") << QStringList{" a \t", "\t"} << locale << true;
    // The length is given because QByteArray would otherwise stop at the NUL. The part of the line
    // before the NUL is kept as "b", and all that follows is dropped.
    QTest::newRow("NUL in a line ends the text")
        << QByteArray("a\r\nb\0c\r\nd", 9) << QStringList{"a", "b"} << locale << false;
    // With no text between the line end and the NUL, no empty line is added.
    QTest::newRow("NUL after a line end")
        << QByteArray("a\r\n\0b", 5) << QStringList{"a"} << locale << false;
    QTest::newRow("NUL first") << QByteArray("\0abc", 4) << QStringList() << locale << false;

    // No mark: the locale's charset, which decodes leniently.
    QTest::newRow("UTF-8 without mark is the locale's")
        << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\r\n") << QStringList{"日本"} << locale << true;
    // Without a mark a bad byte costs only itself: it becomes U+FFFD and the next line is still
    // read.
    QTest::newRow("locale text with a bad byte")
        << QByteArray("a\xFF\r\nb") << QStringList{"a\uFFFD", "b"} << locale << false;
    QTest::newRow("lone FF is shorter than a mark")
        << QByteArray("\xFF") << QStringList{"\uFFFD"} << locale << false;
    // Each of the two bytes gets its own U+FFFD, although together they begin one character.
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
    // Only the first mark is taken off; the second stays in the line as U+FEFF.
    QTest::newRow("UTF-8 second mark is text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QStringList{QStringLiteral("\uFEFFx")} << utf8
        << true;
    // With a mark one bad byte discards every line, even "a", which came before it and was good.
    QTest::newRow("UTF-8 bad byte on a later line empties all") << QByteArray("\xEF\xBB\xBF"
                                                                              "a\r\nb\xFF\r\nc")
                                                                << QStringList() << utf8 << false;
    QTest::newRow("UTF-8 stray continuation byte") << QByteArray("\xEF\xBB\xBF"
                                                                 "a\x80")
                                                   << QStringList() << utf8 << false;
    // C0 AF is a two-byte form of "/", which must be written as the single byte 2F.
    QTest::newRow("UTF-8 overlong")
        << QByteArray("\xEF\xBB\xBF\xC0\xAF") << QStringList() << utf8 << false;
    // ED A0 80 would be U+D800, a surrogate, which UTF-8 does not allow.
    QTest::newRow("UTF-8 encoded surrogate")
        << QByteArray("\xEF\xBB\xBF\xED\xA0\x80") << QStringList() << utf8 << false;
    // F4 90 80 80 would be U+110000, one past the last code point.
    QTest::newRow("UTF-8 beyond U+10FFFF")
        << QByteArray("\xEF\xBB\xBF\xF4\x90\x80\x80") << QStringList() << utf8 << false;
    // E6 97 are the first two bytes of a three-byte character.
    QTest::newRow("UTF-8 cut off at the end") << QByteArray("\xEF\xBB\xBF"
                                                            "ab\xE6\x97")
                                              << QStringList() << utf8 << false;

    // UTF-16.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                             "a\0\r\0\n\0\xE5\x65",
                                             10)
                               << QStringList{"a", "日"} << le << true;
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0a\0\r\0\n\x65\xE5", 10)
                               << QStringList{"a", "日"} << be << true;
    QTest::newRow("UTF-16 LE mark alone") << QByteArray("\xFF\xFE") << QStringList() << le << true;
    QTest::newRow("UTF-16 BE mark alone") << QByteArray("\xFE\xFF") << QStringList() << be << true;
    // 62 is half a code unit and is dropped, yet the result still counts as lossless.
    QTest::newRow("UTF-16 LE odd last byte is lost")
        << QByteArray::fromHex("fffe 6100 62") << QStringList{"a"} << le << true;
    QTest::newRow("UTF-16 BE odd last byte is lost")
        << QByteArray::fromHex("feff 0061 00") << QStringList{"a"} << be << true;
    QTest::newRow("UTF-16 LE surrogate pair")
        << QByteArray::fromHex("fffe 3dd8 00de") << QStringList{emoji} << le << true;
    // UTF-16 units are taken over without checking for pairs, unlike UTF-8 with a mark, where a
    // surrogate empties the result.
    QTest::newRow("UTF-16 LE lone surrogate kept")
        << QByteArray::fromHex("fffe 3dd8 7800") << QStringList{HighSurrogate + QString("x")} << le
        << true;
    QTest::newRow("UTF-16 LE NUL ends the text")
        << QByteArray::fromHex("fffe 6100 0000 6200") << QStringList{"a"} << le << false;
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 LE mark, so the next two bytes are a NUL
    // that ends the text before its first line.
    QTest::newRow("UTF-32 LE mark reads as UTF-16 LE and NUL")
        << QByteArray("\xFF\xFE\0\0a\0\0\0", 8) << QStringList() << le << false;
}

void tst_TextFile::load() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    QFETCH(bool, lossless);

    const QString path = Dir.filePath(QStringLiteral("load.txt"));
    WriteBytes(path, bytes);
    const TextFileContent content = LoadTextFile(QFile::encodeName(path));
    QCOMPARE(content.Lines, lines);
    QCOMPARE(content.Encoding, encoding);
    QCOMPARE(content.Lossless, lossless);
}

void tst_TextFile::save_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    const QString emoji = QString(HighSurrogate) + LowSurrogate;
    // Every line is written with CR LF after it, the last one included.
    QTest::newRow("locale, no mark")
        << QStringList{"a", "b"} << TextEncoding::Locale << QByteArray("a\r\nb\r\n");
    QTest::newRow("locale, no lines") << QStringList() << TextEncoding::Locale << QByteArray();
    QTest::newRow("locale, one empty line")
        << QStringList{""} << TextEncoding::Locale << QByteArray("\r\n");
    QTest::newRow("locale japanese is UTF-8 here")
        << QStringList{"日", ""} << TextEncoding::Locale << QByteArray("\xE6\x97\xA5\r\n\r\n");
    QTest::newRow("UTF-8 with mark") << QStringList{"a", emoji} << TextEncoding::Utf8
                                     << QByteArray("\xEF\xBB\xBF"
                                                   "a\r\n\xF0\x9F\x98\x80\r\n");
    // The mark is written even without lines, so the encoding is still known when the file is
    // loaded again.
    QTest::newRow("UTF-8, no lines is the mark")
        << QStringList() << TextEncoding::Utf8 << QByteArray("\xEF\xBB\xBF");
    // 2 bytes of mark and twice three units of 2 bytes make 14.
    QTest::newRow("UTF-16 LE with mark") << QStringList{"a", "日"} << TextEncoding::Utf16LE
                                         << QByteArray("\xFF\xFE"
                                                       "a\0\r\0\n\0\xE5\x65\r\0\n\0",
                                                       14);
    QTest::newRow("UTF-16 BE with mark") << QStringList{"a", "日"} << TextEncoding::Utf16BE
                                         << QByteArray("\xFE\xFF\0a\0\r\0\n\x65\xE5\0\r\0\n", 14);
    QTest::newRow("UTF-16 LE keeps a lone surrogate")
        << QStringList{QString(LowSurrogate)} << TextEncoding::Utf16LE
        << QByteArray("\xFF\xFE\x00\xDE\r\0\n\0", 8);
}

void tst_TextFile::save() {
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);

    const QString path = Dir.filePath(QStringLiteral("save.txt"));
    // Each row starts without a file, so what an earlier row saved cannot pass for this row's
    // output.
    QFile::remove(path);
    SaveTextFile(QFile::encodeName(path), lines, encoding);
    QCOMPARE(ReadBytes(path), bytes);

    // What was written reads back as the same lines in the same encoding.
    const TextFileContent content = LoadTextFile(QFile::encodeName(path));
    QCOMPARE(content.Lines, lines);
    QCOMPARE(content.Encoding, encoding);
    QVERIFY(content.Lossless);
}

void tst_TextFile::resaveKeepsBytes_data() {
    QTest::addColumn<QByteArray>("bytes");

    // Each sample ends in CR LF because saving puts one after every line; a file ending in plain
    // "b" would come back two bytes longer.
    QTest::newRow("locale") << QByteArray("[window]\r\nleft=1\r\n\r\n");
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF[\xE7\xAA\x93]\r\nk=\xE5\x80\xA4\r\n");
    // The mark and ten units of 2 bytes make 22.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE[\0w\0]\0\r\0\n\0k\0=\0\xE5\x65\r\0\n\0", 22);
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0[\0w\0]\0\r\0\n\0k\0=\x65\xE5\0\r\0\n", 22);
    // Bytes the locale's charset (UTF-8 here) cannot decode come back as they were.
    QTest::newRow("Latin-1 byte") << QByteArray("[window]\r\nmessage=Caf\xE9\r\n\r\n");
    QTest::newRow("Shift-JIS") << QByteArray("[\x83\x5E\x83\x43\x83\x7D]\r\nk=\x82\xA0\r\n");
}

void tst_TextFile::resaveKeepsBytes() {
    QFETCH(QByteArray, bytes);
    const QString path = Dir.filePath(QStringLiteral("resave.txt"));
    WriteBytes(path, bytes);
    const TextFileContent content = LoadTextFile(QFile::encodeName(path));
    // LineBytes is what brings undecodable lines back. Saved from its text alone, the byte E9
    // would return as U+FFFD, which is EF BF BD in UTF-8.
    SaveTextFile(QFile::encodeName(path), content.Lines, content.Encoding, content.LineBytes);
    QCOMPARE(ReadBytes(path), bytes);
}

// A file the locale's charset cannot decode whole: each line that does not decode keeps its
// bytes beside its text; only what a NUL cut off (or bad UTF-8 after the mark) is not read.
void tst_TextFile::undecodableLinesKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Either empty, when every line decoded, or one entry for each line, where an empty entry
    // means that the text of the line is enough.
    QTest::addColumn<QList<QByteArray>>("lineBytes");
    // Not the same as lossless: a line with a bad byte is still whole, since its bytes are kept,
    // but text cut off at a NUL is not.
    QTest::addColumn<bool>("whole");

    QTest::newRow("decodable file has no bytes beside")
        << QByteArray("a\r\nb") << QStringList{"a", "b"} << QList<QByteArray>() << true;
    // The kept bytes leave out the line end, and the good lines on both sides have empty entries
    // so that places match those in Lines.
    QTest::newRow("Latin-1 byte, LF and CR ends")
        << QByteArray("a\nCaf\xE9\rb\r\n") << QStringList{"a", "Caf\uFFFD", "b"}
        << QList<QByteArray>{{}, "Caf\xE9", {}} << true;
    QTest::newRow("Shift-JIS kana") << QByteArray("k=\x82\xA0") << QStringList{"k=\uFFFD\uFFFD"}
                                    << QList<QByteArray>{"k=\x82\xA0"} << true;
    QTest::newRow("bad byte, then a NUL")
        << QByteArray("a\xFF\r\nb\0c\r\nd", 11) << QStringList{"a\uFFFD", "b"}
        << QList<QByteArray>{"a\xFF", {}} << false;
    QTest::newRow("NUL alone") << QByteArray("a\r\n\0b", 5) << QStringList{"a"}
                               << QList<QByteArray>() << false;
    // Strict decoding gives no lines at all, so there are no bytes to keep beside them either.
    QTest::newRow("bad UTF-8 after the mark") << QByteArray("\xEF\xBB\xBF"
                                                            "a\xFF")
                                              << QStringList() << QList<QByteArray>() << false;
}

void tst_TextFile::undecodableLinesKeepTheirBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QList<QByteArray>, lineBytes);
    QFETCH(bool, whole);

    const QString path = Dir.filePath(QStringLiteral("undecodable.txt"));
    WriteBytes(path, bytes);
    const TextFileContent content = LoadTextFile(QFile::encodeName(path));
    QCOMPARE(content.Lines, lines);
    QCOMPARE(content.LineBytes, lineBytes);
    QCOMPARE(content.Whole, whole);
}

void tst_TextFile::loadErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("errorNumber");

    QTest::newRow("missing file") << QStringLiteral("missing.txt") << ENOENT;
    QTest::newRow("missing directory") << QStringLiteral("nowhere/file.txt") << ENOENT;
    QTest::newRow("directory") << QStringLiteral("folder") << EISDIR;
    QTest::newRow("unreadable file") << QStringLiteral("secret.txt") << EACCES;
    // Not regular files: a FIFO without a writer would block the read for ever.
    QTest::newRow("fifo") << QStringLiteral("pipe") << EINVAL;
    // The name is a link to /dev/null, so the check for a regular file has to look at what the
    // link leads to.
    QTest::newRow("character device") << QStringLiteral("null") << EINVAL;
}

void tst_TextFile::loadErrors() {
    QFETCH(QString, name);
    QFETCH(int, errorNumber);

    // Every row builds the whole set of targets and then loads one by name; "missing.txt" and
    // "nowhere" are deliberately not made.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    WriteBytes(dir.filePath(QStringLiteral("secret.txt")), "a\r\n");
    // Takes away all permission bits, so that even the owner may not read the file.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("secret.txt")), {}));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600),
             0);
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("null"))));
    QVERIFY(OrdinaryUser::GiveFolder(dir.path()));

    const QString path = dir.filePath(name);
    // Root can read a file whatever its permission bits, so the EACCES row depends on the load
    // running without root's rights. The row passes only if the message names this path and this
    // error.
    QCOMPARE(OrdinaryUser::ErrorOf([&] { LoadTextFile(QFile::encodeName(path)); }),
             FileOpenError(path, errorNumber).Message());
}

void tst_TextFile::failedSaveKeepsOldFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("errorNumber");

    // Only the folder is locked; no permission is taken from old.txt itself. The save must fail
    // because nothing can be created beside it.
    QTest::newRow("read-only directory") << QStringLiteral("locked/old.txt") << EACCES;
    // The reverse case: the folder is writable. Renaming a new file over the old one needs only
    // that, so the save has to respect the mode of the old file by itself.
    QTest::newRow("read-only file") << QStringLiteral("readonly.txt") << EACCES;
    QTest::newRow("missing directory") << QStringLiteral("nowhere/new.txt") << ENOENT;
    QTest::newRow("target is a directory") << QStringLiteral("folder") << EISDIR;
}

void tst_TextFile::failedSaveKeepsOldFile() {
    QFETCH(QString, name);
    QFETCH(int, errorNumber);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray old("old\r\ncontent\r\n");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    WriteBytes(dir.filePath(QStringLiteral("locked/old.txt")), old);
    WriteBytes(dir.filePath(QStringLiteral("readonly.txt")), old);
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("readonly.txt")),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Comes after old.txt is written, because without write permission no file can be added to the
    // folder.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                  QFile::ReadOwner | QFile::ExeOwner));
    // QTemporaryDir cannot delete old.txt from a locked folder. The guard is declared after dir,
    // so it runs before dir is destroyed, also when a failed check returns early.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QVERIFY(OrdinaryUser::GiveFolder(dir.path()));
    // Both listings are taken after the setup and compared after the save, so a leftover temporary
    // file in either folder fails the test.
    const QStringList entriesBefore = EntriesOf(dir.path());
    const QStringList lockedBefore = EntriesOf(dir.filePath(QStringLiteral("locked")));

    const QString path = dir.filePath(name);
    QCOMPARE(OrdinaryUser::ErrorOf(
                 [&] { SaveTextFile(QFile::encodeName(path), {"new"}, TextEncoding::Locale); }),
             FileCreateError(path, errorNumber).Message());

    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("locked/old.txt"))), old);
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("readonly.txt"))), old);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    QCOMPARE(EntriesOf(dir.path()), entriesBefore);
    QCOMPARE(EntriesOf(dir.filePath(QStringLiteral("locked"))), lockedBefore);
}

// A file-size limit makes write() fail part way on a real file, as a full disk would.
void tst_TextFile::writeErrorKeepsOldFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    const QByteArray old("[window]\r\nleft=1\r\n");
    WriteBytes(path, old);

    // The limit holds for the whole process, so the old one is kept to be put back.
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The new text has 10 + 10 + 9 = 29 bytes and cannot fit into 8. Only the soft limit is
    // lowered, since an ordinary process could not raise the hard one again.
    small.rlim_cur = 8;
    // By default SIGXFSZ ends the process. When it is ignored, write() returns an error instead,
    // which SaveTextFile can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::optional<QString> error = ErrorOf([&] {
        SaveTextFile(QFile::encodeName(path), {"[window]", "left=100", "top=200"},
                     TextEncoding::Locale);
    });
    // Put back before any result is checked: a failing QCOMPARE returns at once and would leave
    // the limit on for the tests that follow.
    const int restored = ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    QCOMPARE(restored, 0);

    // Fails as well when the save raised nothing, because an empty optional equals no message.
    QCOMPARE(error, WriteError().Message());
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(EntriesOf(dir.path()), QStringList{"setting.ini"});
}

void tst_TextFile::savePermissions_data() {
    QTest::addColumn<int>("oldMode"); // -1: no old file
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");

    // A new file gets 0666 without the bits of the mask: 022 leaves 0644, and 077 in the next row
    // leaves 0600.
    QTest::newRow("new file, umask 022") << -1 << 022 << 0644;
    QTest::newRow("new file, umask 077") << -1 << 077 << 0600;
    QTest::newRow("old file 0600 under umask 022") << 0600 << 022 << 0600;
    // The old mode wins over the mask. Creating a file under umask 022 would give 0644, so the
    // save has to set the mode explicitly.
    QTest::newRow("old file 0666 under umask 022") << 0666 << 022 << 0666;
    QTest::newRow("old file 0751") << 0751 << 077 << 0751;
}

void tst_TextFile::savePermissions() {
    QFETCH(int, oldMode);
    QFETCH(int, mask);
    QFETCH(int, mode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    if (oldMode >= 0) {
        WriteBytes(path, "old\r\n");
        // chmod() is not subject to the umask, so the old file has exactly the mode of the row.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), oldMode), 0);
    }
    // The mask also belongs to the whole process. ErrorOf turns an AppError into a value, so the
    // line that restores the mask is reached before the checks.
    const mode_t previousMask = ::umask(mask);
    const std::optional<QString> error =
        ErrorOf([&] { SaveTextFile(QFile::encodeName(path), {"new"}, TextEncoding::Locale); });
    ::umask(previousMask);

    // Checked first, so that a failed save shows its own message and not just a wrong mode.
    QCOMPARE(error, std::nullopt);
    QCOMPARE(FileMode(path), mode);
    QCOMPARE(ReadBytes(path), QByteArray("new\r\n"));
}

void tst_TextFile::saveReplacesLongerFile() {
    const QString path = Dir.filePath(QStringLiteral("longer.txt"));
    WriteBytes(path, QByteArray(1000, 'x'));
    // The new text is 7 bytes. Writing over the old 1000 without cutting the file would leave 993
    // of them behind.
    SaveTextFile(QFile::encodeName(path), {"short"}, TextEncoding::Locale);
    QCOMPARE(ReadBytes(path), QByteArray("short\r\n"));
}

void tst_TextFile::saveThroughSymlink() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/setting.ini"));
    WriteBytes(target, "old\r\n");
    const QString link = dir.filePath(QStringLiteral("setting.ini"));
    // A relative link, as a user would make it, resolved from the link's own folder.
    QCOMPARE(::symlink("real/setting.ini", QFile::encodeName(link).constData()), 0);

    SaveTextFile(QFile::encodeName(link), {"new"}, TextEncoding::Locale);

    // Renaming a new file onto the link's own path would replace the link with a regular file and
    // leave the target old.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(target), QByteArray("new\r\n"));
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    QCOMPARE(EntriesOf(dir.path()), (QStringList{"real", "setting.ini"}));
    // The target's folder is checked too, as a temporary file could have been left there as well
    // as beside the link.
    QCOMPARE(EntriesOf(dir.filePath(QStringLiteral("real"))), QStringList{"setting.ini"});
}

void tst_TextFile::saveThroughDanglingSymlink() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    const QString target = dir.filePath(QStringLiteral("target.ini"));
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
             0);

    // The target does not exist yet: the save must create it through the link, neither failing nor
    // replacing the link.
    SaveTextFile(QFile::encodeName(link), {"new"}, TextEncoding::Locale);

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(target), QByteArray("new\r\n"));
}

// A directory name that is no valid UTF-8 (Latin-1 "café") still names the same directory:
// paths stay bytes down to open(), and only the error text decodes them.
void tst_TextFile::pathIsBytesNotText() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Joined as bytes, because E9 alone is not valid UTF-8 and would not survive a way through
    // QString.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xE9";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray path = folder + "/setting.ini";
    // QTemporaryDir cannot remove a name that is no UTF-8; left behind, it would stay in /tmp.
    const auto removeFolder = qScopeGuard([&] {
        ::unlink(path.constData());
        ::rmdir(folder.constData());
    });

    SaveTextFile(path, {"[timer]", "time=5"}, TextEncoding::Utf8);
    QCOMPARE(LoadTextFile(path).Lines, (QStringList{"[timer]", "time=5"}));

    const QByteArray missing = folder + "/beep.txt";
    // The message is text, so the expected path is decoded the way DecodeLocaleText does it, while
    // the call itself gets the bytes.
    QCOMPARE(ErrorOf([&] { LoadTextFile(missing); }),
             FileOpenError(DecodeLocaleText(missing).Text, ENOENT).Message());
}

QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_TextFile.moc"
