/*
 * Checks reading, changing and writing of ini files down to their exact bytes. Most tests put
 * bytes into one setting.ini in a shared temporary folder, open it as a document, change it in
 * memory and compare its lines or the file after updateFile. The others cover missing, unreadable
 * and damaged files, text that cannot be decoded, and the encoding kept on saving. Bytes without a
 * mark are decoded by the locale, so initTestCase has to set that first.
 */
#include "config/IniDocument.h"

#include "FileBytes.h"
#include "OrdinaryUser.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <limits>

// Needed for the encoding column of updateKeepsEncoding_data, whose values travel by meta type.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Differs from every value in the files, so a result equal to it shows that the key was not found.
const QString Default = QStringLiteral("<default>");

QByteArray encode(const QString& text, QStringConverter::Encoding encoding) {
    // WriteBom puts the encoding's mark in front, the mark by which the document recognises the
    // encoding when it opens the file.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

class tst_IniDocument : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void write_data();
    void write();
    void writeInteger_data();
    void writeInteger();

    void openWithoutFile_data();
    void openWithoutFile();
    void newDocumentWrittenToNewPath();
    void unreadableFileRaises();
    void damagedFileIsNotLossless_data();
    void damagedFileIsNotLossless();
    void undecodableLineKeptWhileUnchanged_data();
    void undecodableLineKeptWhileUnchanged();
    void savedAsAnotherFile();
    void updateKeepsEncoding_data();
    void updateKeepsEncoding();

private:
    IniDocument openText(const QByteArray& bytes);

    QTemporaryDir m_dir;
};

void tst_IniDocument::initTestCase() {
    // setlocale returns null if the environment names a locale the system lacks; then the
    // expectations for unmarked files would not hold.
    QVERIFY(std::setlocale(LC_ALL, "")); // files without a mark are UTF-8 under CTest
    QVERIFY(m_dir.isValid());
}

// Overwrites the same setting.ini each time, so no test sees another's content. Tests that save
// read the result back from this path.
IniDocument tst_IniDocument::openText(const QByteArray& bytes) {
    const QString path = m_dir.filePath(QStringLiteral("setting.ini"));
    writeBytes(path, bytes);
    return IniDocument::open(QFile::encodeName(path));
}

void tst_IniDocument::readString_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[window]\r\nleft=10\r\n") << "window"
                           << "left"
                           << "10";
    QTest::newRow("blanks around equals") << QByteArray("[window]\r\nleft  =  10 \r\n") << "window"
                                          << "left"
                                          << "10";
    // Control characters count as blanks at both ends: the bytes 01 and 1F around the 10 are
    // trimmed along with the tabs.
    QTest::newRow("tabs and control characters at the ends")
        << QByteArray("[window]\n\tleft\t=\x01 10\x1f\t\n") << "window"
        << "left"
        << "10";
    QTest::newRow("capitalised names") << QByteArray("[Window]\nLEFT=5\n") << "window"
                                       << "left"
                                       << "5";
    // Plain literals in a QString column are read as UTF-8, so the names asked for are "äRGER" and
    // "Ö", against "Ärger" and "ö" in the file.
    QTest::newRow("non-ASCII names ignore case")
        << QByteArray("[\xC3\x84rger]\n\xC3\xB6=1\n") << "\xC3\xA4RGER"
        << "\xC3\x96"
        << "1";
    // One UTF-16 unit at a time: the ligature U+FB06 is not the two letters "ST".
    QTest::newRow("ligature is not two letters") << QByteArray("[timer]\nbeep_\xEF\xAC\x86"
                                                               "art=1\n")
                                                 << "timer"
                                                 << "beep_start" << Default;
    // Upper-casing a whole string would turn ß into SS and make the names match. The literal is
    // split because the e after \x9F would be taken as another hex digit.
    QTest::newRow("sharp s is not SS") << QByteArray("[a]\nstra\xC3\x9F"
                                                     "e=1\n")
                                       << "a"
                                       << "STRASSE" << Default;
    QTest::newRow("missing section") << QByteArray("[window]\nleft=5\n") << "timer"
                                     << "left" << Default;
    QTest::newRow("missing key") << QByteArray("[window]\nleft=5\n") << "window"
                                 << "top" << Default;
    // A key that is present without a value gives the empty string; the default is for keys that
    // are missing.
    QTest::newRow("empty value is not the default") << QByteArray("[window]\nleft=\n") << "window"
                                                    << "left" << QString("");
    QTest::newRow("duplicate key: the second is read") << QByteArray("[a]\nk=1\nK=2\n") << "a"
                                                       << "k"
                                                       << "2";
    // The names [a] and [A] are the same section, and j is taken from the later one.
    QTest::newRow("duplicate section: the later is read")
        << QByteArray("[a]\nk=1\nj=1\n[b]\n[A]\nj=2\n") << "a"
        << "j"
        << "2";
    // The later section hides the earlier one completely: k exists, but only in the first [a], so
    // the default comes back.
    QTest::newRow("duplicate section: the earlier is not searched")
        << QByteArray("[a]\nk=1\n[A]\nj=2\n") << "a"
        << "k" << Default;
    // The first equals sign separates key from value; later ones, and the blanks around them,
    // belong to the value.
    QTest::newRow("equals inside the value") << QByteArray("[a]\nk = x=y = z\n") << "a"
                                             << "k"
                                             << "x=y = z";
    QTest::newRow("semicolon after a value is value") << QByteArray("[a]\nk=v ; note\n") << "a"
                                                      << "k"
                                                      << "v ; note";
    QTest::newRow("blanks inside a key name") << QByteArray("[a]\nmy key = v\n") << "a"
                                              << "my key"
                                              << "v";
    QTest::newRow("comment line") << QByteArray("[a]\n;k=1\n") << "a"
                                  << "k" << Default;
    QTest::newRow("indented comment line") << QByteArray("[a]\n  ;k=1\n") << "a"
                                           << "k" << Default;
    // A key above the first header belongs to no section and cannot be reached by name.
    QTest::newRow("key before the first header") << QByteArray("k=1\n[a]\nj=2\n") << "a"
                                                 << "k" << Default;
    QTest::newRow("blanks inside the brackets") << QByteArray("[ \twindow ]\nleft=1\n") << "window"
                                                << "left"
                                                << "1";
    QTest::newRow("indented header") << QByteArray("\t [a] \t\nk=1\n") << "a"
                                     << "k"
                                     << "1";
    // The line [b] x does not end in a bracket, so it opens no section and k still belongs to [a].
    QTest::newRow("text after the bracket is no header") << QByteArray("[a]\n[b] x\nk=1\n") << "a"
                                                         << "k"
                                                         << "1";
    // The name runs from the first bracket to the last one on the line, here a]b.
    QTest::newRow("brackets span the whole line") << QByteArray("[a]b]\nk=1\n") << "a]b"
                                                  << "k"
                                                  << "1";
}

void tst_IniDocument::readString() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(openText(file).readString(section, key, Default), value);
}

void tst_IniDocument::readInteger_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint32>("value");

    QTest::newRow("decimal") << QByteArray("v=60") << 60;
    QTest::newRow("negative") << QByteArray("v=-5") << -5;
    QTest::newRow("0x") << QByteArray("v=0x3C") << 60;
    QTest::newRow("0X lower-case digits") << QByteArray("v=0X3c") << 60;
    QTest::newRow("dollar") << QByteArray("v=$3C") << 60;
    // The digits fill all 32 bits and are taken as a signed number, so FFFFFFFF is -1 and not an
    // overflow that gives the default.
    QTest::newRow("0x all bits") << QByteArray("v=0xFFFFFFFF") << -1;
    // A text that is not an integer from start to end gives the default, 7; no leading part is
    // used, so 12px is not 12.
    QTest::newRow("0x alone") << QByteArray("v=0x") << 7;
    QTest::newRow("exponent") << QByteArray("v=1e3") << 7;
    QTest::newRow("empty value") << QByteArray("v=") << 7;
    QTest::newRow("trailing text") << QByteArray("v=12px") << 7;
    QTest::newRow("missing key") << QByteArray("w=1") << 7;
}

void tst_IniDocument::readInteger() {
    QFETCH(QByteArray, line);
    QFETCH(qint32, value);
    const IniDocument document = openText("[timer]\r\n" + line + "\r\n");
    // The default 7 is not the value of any row's number, so a 7 in the table means that nothing
    // was parsed.
    QCOMPARE(document.readInteger(QStringLiteral("timer"), QStringLiteral("v"), 7), value);
}

void tst_IniDocument::write_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The whole document after the write. Each section is followed by an empty line, hence the ""
    // at the end of every list.
    QTest::addColumn<QStringList>("lines");

    // The line is rebuilt from the caller's key and value but keeps its place before top.
    QTest::newRow("replace takes the caller's case, header keeps its own")
        << QByteArray("[Window]\r\nLEFT = 1\r\ntop=2\r\n") << "window"
        << "left"
        << "5" << QStringList{"[Window]", "left=5", "top=2", ""};
    // The new line goes before the empty line that closes the section, not after it.
    QTest::newRow("new key goes to the end of its section")
        << QByteArray("[a]\nk=1\n[b]\nj=2\n") << "a"
        << "new"
        << "3" << QStringList{"[a]", "k=1", "new=3", "", "[b]", "j=2", ""};
    QTest::newRow("new section goes to the end")
        << QByteArray("[a]\nk=1\n") << "Timer"
        << "time"
        << "240" << QStringList{"[a]", "k=1", "", "[Timer]", "time=240", ""};
    // Writing changes the line that reading would return, the later of the two, so the first k=1
    // stays as it is.
    QTest::newRow("duplicate key: the second is replaced")
        << QByteArray("[a]\nk=1\nK=2\nj=3\n") << "a"
        << "k"
        << "9" << QStringList{"[a]", "k=1", "k=9", "j=3", ""};
    // k exists only in the earlier section, but that one is not searched. The key is therefore
    // added to the later [A], where a read will find it.
    QTest::newRow("duplicate section: the later is changed")
        << QByteArray("[a]\nk=1\n[A]\nj=2\n") << "a"
        << "k"
        << "9" << QStringList{"[a]", "k=1", "", "[A]", "j=2", "k=9", ""};
    // The write goes to [b], which shows that the tidying also reaches sections that are not
    // written to: k = 1 in [a] becomes k=1.
    QTest::newRow("comments, empty lines and lines before the header go")
        << QByteArray("orphan=1\r\n; about\r\n\r\n[a]\r\n\r\n  ;k=0\r\nk = 1\r\n") << "b"
        << "x"
        << "1" << QStringList{"[a]", "k=1", "", "[b]", "x=1", ""};
    // Such lines lose their outer blanks but are not dropped. [b] x is one of them and starts no
    // section, so no empty line comes before it.
    QTest::newRow("lines without equals stay in place")
        << QByteArray("[a]\n  plain text  \nk=1\n[b] x\n") << "a"
        << "k"
        << "2" << QStringList{"[a]", "plain text", "k=2", "[b] x", ""};
    QTest::newRow("header name trimmed, blanks around equals dropped")
        << QByteArray("[ a ]\n k = x = y \n") << "b"
        << "z"
        << "1" << QStringList{"[a]", "k=x = y", "", "[b]", "z=1", ""};
    // The open document gives the value back with its blanks. Once saved and opened again it would
    // read as v=w, since reading trims the ends.
    QTest::newRow("value with equals and blanks is written as given")
        << QByteArray("[a]\n") << "a"
        << "k"
        << " v=w " << QStringList{"[a]", "k= v=w ", ""};
}

void tst_IniDocument::write() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, lines);

    IniDocument document = openText(file);
    document.writeString(section, key, value);
    QCOMPARE(document.lines(), lines);
    QCOMPARE(document.readString(section, key, Default), value);

    // What updateFile writes is those lines, each ending in CR LF.
    document.updateFile();
    // The last entry in lines is empty, so the file ends in two CR LF pairs. Files that came with
    // bare LF are written with CR LF too.
    QCOMPARE(readBytes(m_dir.filePath(QStringLiteral("setting.ini"))),
             (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

void tst_IniDocument::writeInteger_data() {
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("positive") << 240 << "240";
    QTest::newRow("negative") << -30 << "-30";
    // Its magnitude, 2147483648, does not fit in a qint32, so the text cannot be had by negating
    // the number first.
    QTest::newRow("smallest") << std::numeric_limits<qint32>::min() << "-2147483648";
}

void tst_IniDocument::writeInteger() {
    QFETCH(qint32, value);
    QFETCH(QString, text);
    IniDocument document = openText("[timer]\ntime=0x10\n");
    document.writeInteger(QStringLiteral("timer"), QStringLiteral("time"), value);
    // The old 0x10 is replaced by decimal text. The extra parentheses keep the commas inside the
    // braces from splitting the macro's arguments.
    QCOMPARE(document.lines(), (QStringList{"[timer]", "time=" + text, ""}));
    QCOMPARE(document.readInteger(QStringLiteral("timer"), QStringLiteral("time"), 7), value);
}

void tst_IniDocument::openWithoutFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.ini";
    QTest::newRow("missing directory") << "nowhere/setting.ini";
    // A directory at the path is treated like a missing file, not raised as an error.
    QTest::newRow("directory") << "folder";
}

void tst_IniDocument::openWithoutFile() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    const IniDocument document = IniDocument::open(QFile::encodeName(dir.filePath(name)));
    // Having no file is a normal start: an empty document that counts as lossless, because nothing
    // was there to lose.
    QCOMPARE(document.lines(), QStringList());
    QCOMPARE(document.encoding(), TextEncoding::Locale);
    QVERIFY(document.lossless());
    QCOMPARE(document.readString(QStringLiteral("window"), QStringLiteral("left"), Default),
             Default);
}

void tst_IniDocument::newDocumentWrittenToNewPath() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));

    IniDocument document = IniDocument::open(QFile::encodeName(path));
    document.writeInteger(QStringLiteral("timer"), QStringLiteral("time"), 240);
    document.writeString(QStringLiteral("window"), QStringLiteral("caption"),
                         QStringLiteral("お茶"));
    // [window] was created in between, yet this key still joins the existing [timer]. Sections
    // stand in the order of their first write.
    document.writeInteger(QStringLiteral("timer"), QStringLiteral("beep_start"), 30);
    document.updateFile();

    // The bytes after caption= are お茶 in UTF-8. A new document has the locale's encoding, so no
    // mark comes before [timer].
    QCOMPARE(readBytes(path), QByteArray("[timer]\r\ntime=240\r\nbeep_start=30\r\n\r\n"
                                         "[window]\r\ncaption=\xE3\x81\x8A\xE8\x8C\xB6\r\n\r\n"));
}

void tst_IniDocument::unreadableFileRaises() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    writeBytes(path, "[a]\r\n");
    // Without any permission bits an ordinary user's open fails with EACCES. They do not stop
    // root, so the open below goes through OrdinaryUser instead of being called directly.
    QVERIFY(QFile::setPermissions(path, {}));
    QVERIFY(OrdinaryUser::giveFolder(dir.path()));

    QCOMPARE(OrdinaryUser::errorOf([&] { IniDocument::open(QFile::encodeName(path)); }),
             fileOpenError(path, EACCES).message());
}

void tst_IniDocument::damagedFileIsNotLossless_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lines");

    // The mark declares UTF-8, so the single byte FF makes the whole text invalid and even the
    // sound [a] line is given up.
    QTest::newRow("bad UTF-8 after the mark gives nothing")
        << QByteArray("\xEF\xBB\xBF[a]\r\nk=\xFF\r\n") << QStringList();
    // The length is passed because a plain literal would end at its NUL: 5 + 5 + 6 + 5 = 21 bytes.
    // The text is cut at the NUL, which leaves j as a line without equals and drops [b].
    QTest::newRow("NUL keeps what came before")
        << QByteArray("[a]\r\nk=1\r\nj\0=2\r\n[b]\r\n", 21) << QStringList{"[a]", "k=1", "j", ""};
}

void tst_IniDocument::damagedFileIsNotLossless() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lines);
    const IniDocument document = openText(file);
    QCOMPARE(document.lines(), lines);
    QVERIFY(!document.lossless());
    // Part of the content is gone, so the document is not whole. Undecodable bytes in an unmarked
    // file, tested below, leave it whole but not lossless.
    QVERIFY(!document.whole());
}

// Latin-1 bytes under a UTF-8 locale: the header, an unknown key and the value of a key that is
// written keep their bytes as long as the value written is the one read.
void tst_IniDocument::undecodableLineKeptWhileUnchanged_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line"); // what the key's line becomes

    // The value written equals the value read, so the line keeps its byte E9 and also its capitals
    // and blanks.
    QTest::newRow("value as read") << "title"
                                   << "Caf\uFFFD" << QByteArray(" TITLE = Caf\xE9 ");
    // A new value rebuilds the line in the usual form, and the byte E9 goes with the old text.
    QTest::newRow("new value") << "title"
                               << "Tea" << QByteArray("title=Tea");
    // The value is unchanged here too, but this line can be decoded, so it gets no special
    // treatment: LEFT=5 becomes left=5.
    QTest::newRow("decodable line") << "left"
                                    << "5" << QByteArray("left=5");
    // Holds two lines because the new key is added behind LEFT=5, the text that the test replaces.
    QTest::newRow("new key") << "top"
                             << "7" << QByteArray("LEFT=5\r\ntop=7");
}

void tst_IniDocument::undecodableLineKeptWhileUnchanged() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, line);

    IniDocument document =
        openText("[F\xEAte]\r\nk=\xE9\r\n[window]\r\n TITLE = Caf\xE9 \r\nLEFT=5\r\n");
    // Every line is present, though three of them contain a byte that is not valid UTF-8.
    QVERIFY(document.whole());
    QVERIFY(!document.lossless());
    // The lone byte E9 reads as one replacement character, U+FFFD.
    QCOMPARE(document.readString(QStringLiteral("window"), QStringLiteral("title"), Default),
             QStringLiteral("Caf\uFFFD"));
    document.writeString(QStringLiteral("window"), key, value);
    QCOMPARE(document.readString(QStringLiteral("window"), key, Default), value);
    document.updateFile();

    // The file as it would be saved with no key written: the original bytes plus an empty line
    // after each section.
    QByteArray expected =
        "[F\xEAte]\r\nk=\xE9\r\n\r\n[window]\r\n TITLE = Caf\xE9 \r\nLEFT=5\r\n\r\n";
    // Puts the row's line in place of the one that the write affects; for the new key that is
    // LEFT=5, followed by the addition.
    expected.replace(key == "title" ? " TITLE = Caf\xE9 " : "LEFT=5", line);
    QCOMPARE(readBytes(m_dir.filePath(QStringLiteral("setting.ini"))), expected);
}

// The administrator's document becomes the user's file: the same lines, encoding and mark.
void tst_IniDocument::savedAsAnotherFile() {
    const QByteArray stored =
        ::encode(QStringLiteral("[extra]\r\nk=値\r\n"), QStringConverter::Utf16LE);
    IniDocument document = openText(stored);
    document.writeInteger(QStringLiteral("timer"), QStringLiteral("time"), 60);
    const QString copy = m_dir.filePath(QStringLiteral("copy.ini"));
    document.saveAs(QFile::encodeName(copy));

    // Saving under another name must leave the source alone, including the change made in memory.
    QCOMPARE(readBytes(m_dir.filePath(QStringLiteral("setting.ini"))), stored);
    QCOMPARE(readBytes(copy),
             ::encode(QStringLiteral("[extra]\r\nk=値\r\n\r\n[timer]\r\ntime=60\r\n\r\n"),
                      QStringConverter::Utf16LE));
}

void tst_IniDocument::updateKeepsEncoding_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("written");

    // Saving also tidies the untouched k = 1 to k=1, adds v at the end of the section and closes
    // it with an empty line. The characters outside ASCII make a wrong encoding show.
    const QString before = QStringLiteral("[窓]\r\nk = 1\r\n");
    const QString after = QStringLiteral("[窓]\r\nk=1\r\nv=値\r\n\r\n");
    QTest::newRow("UTF-16 LE") << ::encode(before, QStringConverter::Utf16LE)
                               << TextEncoding::Utf16LE
                               << ::encode(after, QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 BE") << ::encode(before, QStringConverter::Utf16BE)
                               << TextEncoding::Utf16BE
                               << ::encode(after, QStringConverter::Utf16BE);
    QTest::newRow("UTF-8 with mark")
        << ::encode(before, QStringConverter::Utf8) << TextEncoding::Utf8
        << ::encode(after, QStringConverter::Utf8);
    // Without a mark the encoding is the locale's, and the saved file gets no mark either.
    QTest::newRow("no mark") << before.toUtf8() << TextEncoding::Locale << after.toUtf8();
}

void tst_IniDocument::updateKeepsEncoding() {
    QFETCH(QByteArray, file);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, written);

    IniDocument document = openText(file);
    // Checked before saving, so that a wrongly recognised encoding fails here and not as a
    // difference in bytes.
    QCOMPARE(document.encoding(), encoding);
    QVERIFY(document.lossless());
    document.writeString(QStringLiteral("窓"), QStringLiteral("v"), QStringLiteral("値"));
    document.updateFile();
    QCOMPARE(readBytes(m_dir.filePath(QStringLiteral("setting.ini"))), written);
}

QTEST_GUILESS_MAIN(tst_IniDocument)
#include "tst_IniDocument.moc"
