/*
 * Checks how dialog settings are loaded from an INI file and saved back, comparing saved files
 * mainly byte for byte. A typical test writes a file into a fresh folder, loads it, changes values
 * as a run would, saves, and compares with the design file after a few text replacements. What a
 * save may write depends on the load before it: after a complete load every key, otherwise at most
 * the window geometry, and that only when the caller says the window moved. Further tests start
 * from one file and save to another.
 */
#include "config/SettingsFile.h"

#include "FileBytes.h"
#include "SettingsText.h"
#include "platform/AppError.h"
#include "platform/ErrorMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <memory>

namespace {

// What a first start writes when there is no file.
const QString DesignFile = designFile();

// What Load changes in the design values when the file holds nothing.
const QStringList MissingFileChanges = {
    "Title=TindRavel", "Message=message", "IconIndex=4", "TotalSeconds=180", "BeepStartSeconds=30",
};

// The lines of one section of a saved ASCII file, up to the next header.
QStringList sectionLines(const QString& text, const QString& section) {
    QStringList lines;
    // Each header sets the flag anew, so lines before the first header are left out and a section
    // that occurs twice gives the lines of both. The name must match exactly, case included.
    bool inside = false;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u'['))
            inside = line == u'[' + section + u']';
        else if (inside && !line.isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace

class tst_SettingsFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void missingFileAppliesDefaultsAndSavesAllKeys();
    void missingFileKeepsCurrentValuesWhereTheyAreTheDefault();
    void readsAndWritesBack_data();
    void readsAndWritesBack();
    void savesCurrentValuesThatReadBackTheSame();
    void capitalisedNamesFound();
    void unknownSectionsAndKeysKept();
    void startsFromOneFileAndSavesToAnother();
    void badColourStopsReading_data();
    void badColourStopsReading();
    void keysAfterBadColourKeepStoredText();
    void saveWithoutLoadWritesOnlyGeometry_data();
    void saveWithoutLoadWritesOnlyGeometry();
    void fileNotReadWholeLeftUntouched_data();
    void fileNotReadWholeLeftUntouched();
    void fileNotReadWholeCountsAsNeverRead();
    void undecodableFileSavesTheRunsChanges();
    void newFileCopiesTheStartingPointWhole();
    void failedStartCopiesTheStartingPointOnlyWhenMoved_data();
    void failedStartCopiesTheStartingPointOnlyWhenMoved();
    void saveFolderMadeOnlyToWrite();
    void keepsEncodingAndMark_data();
    void keepsEncodingAndMark();

private:
    // This gives only the name. Nothing exists there until a test writes the file or a save
    // creates it.
    QString settingPath() const { return m_dir->filePath(QStringLiteral("setting.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// QCoreApplication takes the locale from the environment when it is constructed; this runs later
// and so has the last word. setlocale returns null when the system lacks the locale, and a failure
// here keeps the tests from running at all.
void tst_SettingsFile::initTestCase() {
    // Files without a mark are in the locale's character set; pin it to UTF-8.
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
}

// Qt Test calls this before every test function and every data row. Replacing the object destroys
// the former one, which deletes its directory with the contents, so no row sees a file left by
// another.
void tst_SettingsFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_SettingsFile::missingFileAppliesDefaultsAndSavesAllKeys() {
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    settings.load(values);
    // The comparison is with freshly constructed design values, so it shows both that these five
    // fields change and that no other field does.
    QCOMPARE(differences(DialogSettings{}, values), MissingFileChanges);
    // Loading only reads: the file must not appear before the first save.
    QVERIFY(!QFile::exists(settingPath()));

    // The flag says the window did not move, yet the geometry is written too, because a load that
    // found no file still counts as complete.
    settings.save(values, false);
    QCOMPARE(readBytes(settingPath()), DesignFile.toUtf8());
}

// An absent key takes one of two kinds of default: the value the dialog holds now, or a fixed one.
// With design values the two can look alike, as for the beep interval, where both are 5000. Each
// field is therefore set to something else before the load.
void tst_SettingsFile::missingFileKeepsCurrentValuesWhereTheyAreTheDefault() {
    DialogSettings values;
    values.left = 40;
    values.color = 0x00FF8000;
    values.timeFont.name = QStringLiteral("DejaVu Sans Mono");
    values.timeFont.size = 30;
    values.title = QStringLiteral("Before");
    values.messageFont.style.bold = true;
    values.totalSeconds = 99;
    values.beepInterval = 1;

    SettingsFile(QFile::encodeName(settingPath())).load(values);

    QCOMPARE(values.left, 40);
    QCOMPARE(values.color, ColorValue(0x00FF8000));
    QCOMPARE(values.timeFont.name, QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(values.timeFont.size, 30);
    // Fixed defaults replace whatever the dialog held.
    QCOMPARE(values.title, QStringLiteral("TindRavel"));
    QVERIFY(values.messageFont.style == FontStyles{});
    QCOMPARE(values.totalSeconds, 180);
    QCOMPARE(values.beepInterval, 5000u);
}

void tst_SettingsFile::readsAndWritesBack_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");   // what Load gives, as Describe writes it
    QTest::addColumn<QString>("section"); // where Save writes it
    QTest::addColumn<QString>("savedLine");

    // Hexadecimal is understood on reading but not kept: 0x3C is 3 * 16 + 12 = 60 and is saved as
    // decimal.
    QTest::newRow("time hexadecimal") << QByteArray("[timer]\r\ntime=0x3C\r\n") << "TotalSeconds=60"
                                      << "timer"
                                      << "time=60";
    // This is not integer text, so it counts like an empty or absent key: 180 applies, and the
    // save puts it in place of the unusable text.
    QTest::newRow("time 1e3") << QByteArray("[timer]\r\ntime=1e3\r\n") << "TotalSeconds=180"
                              << "timer"
                              << "time=180";
    QTest::newRow("time empty") << QByteArray("[timer]\r\ntime=\r\n") << "TotalSeconds=180"
                                << "timer"
                                << "time=180";
    QTest::newRow("time absent") << QByteArray("[timer]\r\nbeep_start=7\r\n") << "TotalSeconds=180"
                                 << "timer"
                                 << "time=180";
    QTest::newRow("beep_start") << QByteArray("[timer]\r\nbeep_start=7\r\n") << "BeepStartSeconds=7"
                                << "timer"
                                << "beep_start=7";
    // The field is unsigned but its text is signed. -1 becomes 2^32 - 1 = 4294967295 on loading,
    // and the same bits are written as -1 again.
    QTest::newRow("beep_interval -1")
        << QByteArray("[timer]\r\nbeep_interval=-1\r\n") << "BeepInterval=4294967295"
        << "timer"
        << "beep_interval=-1";
    // Names are matched without regard to case and written back in one fixed spelling.
    QTest::newRow("colour name in lower case")
        << QByteArray("[window]\r\ncolor=clbtnface\r\n") << "Color=$FF00000F"
        << "window"
        << "color=clBtnFace";
    // 255 is $000000FF, which has a name, so the save prefers the name to the number that was
    // stored.
    QTest::newRow("colour number with a name")
        << QByteArray("[window]\r\ncolor=255\r\n") << "Color=$000000FF"
        << "window"
        << "color=clRed";
    // 16744448 is 255 * 65536 + 128 * 256, that is $00FF8000. It has no name and is written as
    // eight hex digits.
    QTest::newRow("colour number without a name")
        << QByteArray("[window]\r\ncolor=16744448\r\n") << "Color=$00FF8000"
        << "window"
        << "color=$00FF8000";
    QTest::newRow("font colour") << QByteArray("[time]\r\nfontcolor=$000000FF\r\n")
                                 << "TimeFont.Color=$000000FF"
                                 << "time"
                                 << "fontcolor=clRed";
    // The charset keeps only the low byte: 384 - 256 = 128, and in the next row -1 becomes 255.
    QTest::newRow("fontcharset 384")
        << QByteArray("[time]\r\nfontcharset=384\r\n") << "TimeFont.Charset=128"
        << "time"
        << "fontcharset=128";
    QTest::newRow("fontcharset -1")
        << QByteArray("[message]\r\nfontcharset=-1\r\n") << "MessageFont.Charset=255"
        << "message"
        << "fontcharset=255";
    QTest::newRow("fontsize") << QByteArray("[time]\r\nfontsize=36\r\n") << "TimeFont.Size=36"
                              << "time"
                              << "fontsize=36";
    // One character is not a full set of four flags, so none is set; the 1 is not taken as the
    // first flag.
    QTest::newRow("fontstyle of one character")
        << QByteArray("[message]\r\nfontstyle=1\r\n") << "MessageFont.Style=0000"
        << "message"
        << "fontstyle=0000";
    QTest::newRow("fontstyle 1111")
        << QByteArray("[message]\r\nfontstyle=1111\r\n") << "MessageFont.Style=1111"
        << "message"
        << "fontstyle=1111";
    // A mixed pattern is needed to notice flags read or written in the wrong order, which 1111
    // cannot show.
    QTest::newRow("fontstyle 0101")
        << QByteArray("[time]\r\nfontstyle=0101\r\n") << "TimeFont.Style=0101"
        << "time"
        << "fontstyle=0101";
    QTest::newRow("fontstyle with blanks")
        << QByteArray("[time]\r\nfontstyle=  1010  \r\n") << "TimeFont.Style=1010"
        << "time"
        << "fontstyle=1010";
    QTest::newRow("fontname") << QByteArray("[time]\r\nfontname=DejaVu Sans Mono\r\n")
                              << "TimeFont.Name=DejaVu Sans Mono"
                              << "time"
                              << "fontname=DejaVu Sans Mono";
    // An empty font name counts as absent and the name in use stays. An empty title or message,
    // further down, is a real value and is kept empty.
    QTest::newRow("fontname empty")
        << QByteArray("[message]\r\nfontname=\r\n") << "MessageFont.Name=MS UI Gothic"
        << "message"
        << "fontname=MS UI Gothic";
    // The stored icon applies to the run, but the save writes 4 and not the icon in use.
    QTest::newRow("index 2") << QByteArray("[icon]\r\nindex=2\r\n") << "IconIndex=2"
                             << "icon"
                             << "index=4";
    // Icons are 0 to 7: another index leaves the icon as it was, none before the settings.
    QTest::newRow("index 9") << QByteArray("[icon]\r\nindex=9\r\n") << "IconIndex=-1"
                             << "icon"
                             << "index=4";
    QTest::newRow("title empty") << QByteArray("[window]\r\ntitle=\r\n") << "Title="
                                 << "window"
                                 << "title=";
    QTest::newRow("title with blanks") << QByteArray("[window]\r\ntitle=  Tea  \r\n") << "Title=Tea"
                                       << "window"
                                       << "title=Tea";
    QTest::newRow("message empty") << QByteArray("[window]\r\nmessage=\r\n") << "Message="
                                   << "window"
                                   << "message=";
    // In memory the break is CR LF; in the file it has to be <br>, since a real line break would
    // end the value.
    QTest::newRow("message of two lines")
        << QByteArray("[window]\r\nmessage=Tea<br>time\r\n") << "Message=Tea\r\ntime"
        << "window"
        << "message=Tea<br>time";
}

void tst_SettingsFile::readsAndWritesBack() {
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    QFETCH(QString, section);
    QFETCH(QString, savedLine);

    writeBytes(settingPath(), file);
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    settings.load(values);
    // Only the row's own entry is looked for, so the defaults of the other keys need no mention in
    // the table. A failure prints the whole list.
    QVERIFY2(describe(values).contains(value), qPrintable(describe(values).join(u' ')));

    settings.save(values, false);
    // The section matters because [message] and [time] share key names: a fontstyle=0000 in one
    // must not pass for the other.
    const QStringList saved = sectionLines(QString::fromUtf8(readBytes(settingPath())), section);
    QVERIFY2(saved.contains(savedLine), qPrintable(saved.join(u' ')));
}

void tst_SettingsFile::savesCurrentValuesThatReadBackTheSame() {
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    settings.load(values);
    // What start-up options and the user may change during a run.
    values.title = QStringLiteral("Tea");
    values.message = QStringLiteral("Tea\r\ntime");
    // No replacement below mentions the icon, as the file is expected to keep index=4, and the
    // second load gives 4 again.
    values.iconIndex = 2;
    values.totalSeconds = 240;
    values.beepStartSeconds = -3;
    // The largest unsigned value has to survive being written as -1.
    values.beepInterval = 4294967295u;
    values.messageFont.style = FontStyles{true, false, true, false};
    values.timeFont.color = 0x00FF8000;
    values.width = 500;
    settings.save(values, false);

    // QString::replace changes every occurrence, and both font sections hold fontstyle=0000. Those
    // patterns therefore reach on to the next section's header, which makes them match once.
    QString expected = DesignFile;
    expected.replace(QStringLiteral("width=316"), QStringLiteral("width=500"))
        .replace(QStringLiteral("title=TindRavel"), QStringLiteral("title=Tea"))
        .replace(QStringLiteral("message=message"), QStringLiteral("message=Tea<br>time"))
        .replace(QStringLiteral("fontstyle=0000\r\n\r\n[time]"),
                 QStringLiteral("fontstyle=1010\r\n\r\n[time]"))
        .replace(QStringLiteral("fontcolor=clWindowText\r\nfontstyle=0000\r\n\r\n[timer]"),
                 QStringLiteral("fontcolor=$00FF8000\r\nfontstyle=0000\r\n\r\n[timer]"))
        .replace(QStringLiteral("time=180"), QStringLiteral("time=240"))
        .replace(QStringLiteral("beep_start=30"), QStringLiteral("beep_start=-3"))
        .replace(QStringLiteral("beep_interval=5000"), QStringLiteral("beep_interval=-1"));
    QCOMPARE(QString::fromUtf8(readBytes(settingPath())), expected);

    // A new object and new values make sure that the results come from the file and not from
    // anything the first object remembers.
    DialogSettings next;
    SettingsFile(QFile::encodeName(settingPath())).load(next);
    QCOMPARE(next.title, QStringLiteral("Tea"));
    QCOMPARE(next.message, QStringLiteral("Tea\r\ntime"));
    QCOMPARE(next.iconIndex, 4);
    QCOMPARE(next.totalSeconds, 240);
    QCOMPARE(next.beepStartSeconds, -3);
    QCOMPARE(next.beepInterval, 4294967295u);
    QVERIFY(next.messageFont.style == (FontStyles{true, false, true, false}));
    QCOMPARE(next.timeFont.color, ColorValue(0x00FF8000));
    QCOMPARE(next.width, 500);
}

void tst_SettingsFile::capitalisedNamesFound() {
    writeBytes(settingPath(), "[Window]\r\nLEFT=25\r\n");
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    settings.load(values);
    QCOMPARE(values.left, 25);

    settings.save(values, false);
    QString expected = DesignFile;
    // The stored header keeps its capital letter, while the key found as LEFT is written with the
    // program's own spelling, left.
    expected.replace(QStringLiteral("[window]\r\nleft=0"), QStringLiteral("[Window]\r\nleft=25"));
    QCOMPARE(QString::fromUtf8(readBytes(settingPath())), expected);
}

void tst_SettingsFile::unknownSectionsAndKeysKept() {
    writeBytes(settingPath(),
               "[extra]\r\nfoo=bar\r\n[window]\r\nzoom=2\r\nleft=5\r\nnot a key\r\n");
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    settings.load(values);
    settings.save(values, false);

    // Stored lines keep their places, even one without an equals sign, and left is updated where
    // it stood. Keys the file lacked follow at the end of their section, and missing sections come
    // after the stored ones.
    QString expected = DesignFile;
    expected.replace(QStringLiteral("[window]\r\nleft=0\r\n"),
                     QStringLiteral("[window]\r\nzoom=2\r\nleft=5\r\nnot a key\r\n"));
    expected.prepend(QStringLiteral("[extra]\r\nfoo=bar\r\n\r\n"));
    QCOMPARE(QString::fromUtf8(readBytes(settingPath())), expected);
}

// A user's first run of a system install: the administrator's file is the starting point, the
// user's own file receives the result, and the administrator's stays as it was.
void tst_SettingsFile::startsFromOneFileAndSavesToAnother() {
    const QString defaults = m_dir->filePath(QStringLiteral("defaults.ini"));
    const QByteArray stored = "[window]\r\nleft=25\r\n";
    writeBytes(defaults, stored);
    DialogSettings values;
    // The first path is where loading reads, the second where saving writes. Constructed with a
    // single path, the object uses it for both.
    SettingsFile settings(QFile::encodeName(defaults), QFile::encodeName(settingPath()));
    settings.load(values);
    QCOMPARE(values.left, 25);
    values.top = 7;

    settings.save(values, false);
    QString expected = DesignFile;
    expected.replace(QStringLiteral("left=0\r\ntop=0"), QStringLiteral("left=25\r\ntop=7"));
    QCOMPARE(QString::fromUtf8(readBytes(settingPath())), expected);
    QCOMPARE(readBytes(defaults), stored);
}

void tst_SettingsFile::badColourStopsReading_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("changes"); // from the keys before the bad one

    QTest::newRow("window colour word")
        << QByteArray("[window]\r\ncolor=red\r\n")
        << QStringLiteral("'red' is not a valid integer value") << QStringList{};
    // An empty number such as time= falls back to a default, but an empty colour is an error.
    QTest::newRow("window colour empty")
        << QByteArray("[window]\r\ncolor=\r\n") << QStringLiteral("'' is not a valid integer value")
        << QStringList{};
    // The digits make 33 bits, one more than a colour holds. By the time the message font is read,
    // the title, message and icon already have their defaults, which are the first three changes;
    // the timer values come later and are not reached.
    QTest::newRow("message font colour beyond 32 bits")
        << QByteArray("[message]\r\nfontcolor=$1FFFFFFFF\r\n")
        << QStringLiteral("'$1FFFFFFFF' is not a valid integer value")
        << MissingFileChanges.first(3);
    QTest::newRow("time font colour word")
        << QByteArray("[time]\r\nfontcolor=clNone!\r\n")
        << QStringLiteral("'clNone!' is not a valid integer value") << MissingFileChanges.first(3);
}

void tst_SettingsFile::badColourStopsReading() {
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    QFETCH(QStringList, changes);

    writeBytes(settingPath(), file);
    DialogSettings values;
    try {
        SettingsFile(QFile::encodeName(settingPath())).load(values);
        // This is reached only if load returns normally, so a missing exception fails the test
        // instead of passing unnoticed.
        QFAIL("Load did not raise the conversion error");
    } catch (const AppError& raised) {
        QCOMPARE(raised.message(), error);
    }
    // The values are filled in place, key by key, so what was set before the exception stays set
    // and nothing is rolled back.
    QCOMPARE(differences(DialogSettings{}, values), changes);
}

void tst_SettingsFile::keysAfterBadColourKeepStoredText() {
    // The bad colour stands between a key that is read, left, and keys that are not, title and
    // time.
    const QByteArray stored = "[window]\r\nleft=1\r\ncolor=red\r\ntitle=Mine\r\n\r\n"
                              "[timer]\r\ntime=600\r\n";
    writeBytes(settingPath(), stored);
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    // The same object is used for the save below, as it must remember that the load did not
    // finish.
    QVERIFY_THROWS_EXCEPTION(AppError, settings.load(values));
    QCOMPARE(values.left, 1);
    values.left = 77; // moved by the user
    const bool moved = true;

    settings.save(values, moved);
    // left changes where it stood and the other geometry keys are added after title. The title and
    // the time keep their stored text: writing the values in memory would replace Mine and 600
    // with values that never came from this file.
    QCOMPARE(readBytes(settingPath()),
             QByteArray("[window]\r\nleft=77\r\ncolor=red\r\ntitle=Mine\r\n"
                        "top=0\r\nwidth=316\r\nheight=115\r\n\r\n"
                        "[timer]\r\ntime=600\r\n\r\n"));
}

void tst_SettingsFile::saveWithoutLoadWritesOnlyGeometry_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("saved");

    // There is no blank line at the end, whereas a save closes every section with one. A rewritten
    // file is therefore longer by one CR LF than this text.
    const QByteArray stored(
        "[window]\r\nleft=10\r\ntop=20\r\nwidth=300\r\nheight=100\r\n"
        "color=clRed\r\ntitle=Mine\r\nmessage=a<br>b\r\n\r\n[icon]\r\nindex=2\r\n"
        "\r\n[time]\r\nfontname=Mono\r\n\r\n[timer]\r\ntime=600\r\n"
        "beep_start=10\r\n");
    QTest::newRow("no file, window moved")
        << false << true << QByteArray()
        << QByteArray("[window]\r\nleft=0\r\ntop=0\r\nwidth=316\r\nheight=115\r\n\r\n");
    // Nothing to write: no file is created (a null "saved").
    QTest::newRow("no file, window left alone") << false << false << QByteArray() << QByteArray();
    // Only the four geometry lines change, here to the design values, because nothing was loaded.
    // All other lines stay, including those whose values in memory differ.
    QTest::newRow("stored settings, window moved")
        << true << true << stored
        << QByteArray("[window]\r\nleft=0\r\ntop=0\r\nwidth=316\r\nheight=115\r\n"
                      "color=clRed\r\ntitle=Mine\r\nmessage=a<br>b\r\n\r\n[icon]\r\nindex=2\r\n"
                      "\r\n[time]\r\nfontname=Mono\r\n\r\n[timer]\r\ntime=600\r\n"
                      "beep_start=10\r\n\r\n");
    // Design geometry that never came from the file must not replace the stored one.
    QTest::newRow("stored settings, window left alone")
        << true << false << stored << QByteArray(stored + "\r\n");
}

void tst_SettingsFile::saveWithoutLoadWritesOnlyGeometry() {
    // As when the tone list failed to load and the settings were never read.
    QFETCH(bool, fileExists);
    QFETCH(bool, moved);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, saved);

    if (fileExists)
        writeBytes(settingPath(), stored);
    DialogSettings values;
    // This object never loads, so the moved flag alone decides whether there is anything to write.
    SettingsFile(QFile::encodeName(settingPath())).save(values, moved);
    // A default-constructed QByteArray is null, while one made from an empty literal is merely
    // empty. That lets the table tell no file from an empty file.
    if (saved.isNull())
        QVERIFY(!QFile::exists(settingPath()));
    else
        QCOMPARE(readBytes(settingPath()), saved);
}

void tst_SettingsFile::fileNotReadWholeLeftUntouched_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("title"); // as Load applies it
    // The byte FF cannot occur in UTF-8, and the mark in front leaves no doubt about which
    // encoding is meant.
    QByteArray invalidUtf8("\xEF\xBB\xBF[window]\r\ntitle=Mine\xFF\r\n[timer]\r\ntime=600\r\n");
    // The NUL is appended by itself because a QByteArray made from a string literal ends at the
    // first NUL.
    QByteArray cutByNul("[window]\r\ntitle=Mine\r\n");
    cutByNul.append('\0').append("[timer]\r\ntime=600\r\n");

    // With a mark, one invalid byte makes the whole text unusable, even the part before it, so the
    // title is the default.
    QTest::newRow("invalid UTF-8 after a mark") << invalidUtf8 << QStringLiteral("TindRavel");
    // Here the text before the NUL is used, so the title is Mine; the time after it is not, which
    // leaves 180.
    QTest::newRow("NUL in the middle") << cutByNul << QStringLiteral("Mine");
}

void tst_SettingsFile::fileNotReadWholeLeftUntouched() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, title);

    writeBytes(settingPath(), stored);
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    settings.load(values);
    QCOMPARE(values.title, title);
    QCOMPARE(values.totalSeconds, 180); // after the readable part
    values.left = 77;
    const bool moved = true;

    // Not even the moved window is saved: the file would be rebuilt from the part that was read,
    // and the rest would be lost.
    settings.save(values, moved);
    QCOMPARE(readBytes(settingPath()), stored);
}

void tst_SettingsFile::fileNotReadWholeCountsAsNeverRead() {
    // C3 begins a two-byte character, but a CR follows, so the text is invalid UTF-8.
    writeBytes(settingPath(), "\xEF\xBB\xBF[window]\r\ntitle=\xC3\r\n");
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    settings.load(values);
    // Mended by hand while the dialog runs: the defaults it holds were still never read.
    writeBytes(settingPath(), "[window]\r\ntitle=Mine\r\n[timer]\r\ntime=600\r\n");
    const bool moved = true; // only what the user did in this run is saved

    settings.save(values, moved);
    // The save works on the file as it stands now and merges the geometry into it. That the load
    // failed still counts, so Mine and 600 are not replaced by the defaults TindRavel and 180.
    QCOMPARE(readBytes(settingPath()),
             QByteArray("[window]\r\ntitle=Mine\r\nleft=0\r\ntop=0\r\nwidth=316\r\nheight=115\r\n"
                        "\r\n[timer]\r\ntime=600\r\n\r\n"));
}

// A file without a mark that the locale's charset (UTF-8 here) cannot decode: a Latin-1 byte,
// Shift-JIS copied from Windows. The run's changes are saved; lines whose values did not
// change keep their bytes.
void tst_SettingsFile::undecodableFileSavesTheRunsChanges() {
    // E9 begins a three-byte character in UTF-8 and a CR follows; 82 is a continuation byte that
    // cannot begin one. Neither line can be decoded.
    writeBytes(settingPath(), "[window]\r\nmessage=Caf\xE9\r\ntitle=Old\r\n[Sj]\r\nk=\x82\xA0\r\n");
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    settings.load(values);
    // Without a mark a bad byte does not end the reading: it becomes the replacement character and
    // the load counts as complete.
    QCOMPARE(values.message, QStringLiteral("Caf\uFFFD"));
    values.title = QStringLiteral("New"); // caption=New

    settings.save(values, false);
    QByteArray expected = DesignFile.toUtf8();
    // The message line must keep its single byte E9. Written from the value in memory, it would
    // hold the three bytes of U+FFFD instead, and the original letter would be lost. The unknown
    // section keeps its bytes in the same way.
    expected.replace(
        "[window]\r\nleft=0\r\ntop=0\r\nwidth=316\r\nheight=115\r\n"
        "color=clBtnFace\r\ntitle=TindRavel\r\nmessage=message\r\n\r\n",
        "[window]\r\nmessage=Caf\xE9\r\ntitle=New\r\nleft=0\r\ntop=0\r\n"
        "width=316\r\nheight=115\r\ncolor=clBtnFace\r\n\r\n[Sj]\r\nk=\x82\xA0\r\n\r\n");
    QCOMPARE(readBytes(settingPath()), expected);
}

// A user's first save: the administrator's document with the run's values, its own sections,
// its encoding and mark; the administrator's file stays as it was.
void tst_SettingsFile::newFileCopiesTheStartingPointWhole() {
    const QString defaults = m_dir->filePath(QStringLiteral("defaults.ini"));
    const QByteArray stored = "\xEF\xBB\xBF[site]\r\nowner=IT\r\n[timer]\r\ntime=600\r\n";
    writeBytes(defaults, stored);
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(defaults), QFile::encodeName(settingPath()));
    settings.load(values);
    values.title = QStringLiteral("Tea");

    settings.save(values, false);
    QString expected = DesignFile;
    expected.replace(QStringLiteral("TindRavel"), QStringLiteral("Tea"))
        .replace(QStringLiteral("time=180"), QStringLiteral("time=600"));
    // Sections of the starting file come first, in their stored order, and the missing ones
    // follow. So [timer], last in the design file, is cut off here and put behind [site].
    const qsizetype timer = expected.indexOf(QStringLiteral("[timer]"));
    const QString timerSection = expected.mid(timer);
    expected.truncate(timer);
    expected.prepend(QStringLiteral("[site]\r\nowner=IT\r\n\r\n") + timerSection);
    // The user's file did not exist, so the mark can only have come from the starting file.
    QCOMPARE(readBytes(settingPath()), "\xEF\xBB\xBF" + expected.toUtf8());
    QCOMPARE(readBytes(defaults), stored);
}

// A start that stopped before reading every key (a bad colour, or a missing beep.txt before
// any key) holds values that are not the administrator's. The user's file is created only for
// what the user did, the window moved, and then as a copy of the administrator's document.
void tst_SettingsFile::failedStartCopiesTheStartingPointOnlyWhenMoved_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("moved");

    QTest::newRow("bad colour, window left alone") << true << false;
    QTest::newRow("bad colour, window moved") << true << true;
    QTest::newRow("never read, window left alone") << false << false;
    QTest::newRow("never read, window moved") << false << true;
}

void tst_SettingsFile::failedStartCopiesTheStartingPointOnlyWhenMoved() {
    QFETCH(bool, loaded);
    QFETCH(bool, moved);

    const QString defaults = m_dir->filePath(QStringLiteral("defaults.ini"));
    // Every section already ends with a blank line, so a save adds no spacing and the replacement
    // below is the whole difference.
    const QByteArray stored = "[window]\r\nleft=25\r\ncolor=bad\r\ntitle=Site\r\n\r\n"
                              "[timer]\r\ntime=600\r\n\r\n[site]\r\nowner=IT\r\n\r\n";
    writeBytes(defaults, stored);
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(defaults), QFile::encodeName(settingPath()));
    if (loaded)
        QVERIFY_THROWS_EXCEPTION(AppError, settings.load(values));
    // Changing the value is not enough to have it saved: in the rows with moved false, the 77 is
    // dropped.
    values.left = 77;

    settings.save(values, moved);
    if (!moved) {
        QVERIFY(!QFile::exists(settingPath()));
    } else {
        // The expected text does not depend on whether the load was tried: a load that stopped and
        // one that never ran permit the same save.
        QByteArray expected = stored;
        expected.replace("left=25\r\ncolor=bad\r\ntitle=Site\r\n",
                         "left=77\r\ncolor=bad\r\ntitle=Site\r\ntop=0\r\nwidth=316\r\n"
                         "height=115\r\n");
        QCOMPARE(readBytes(settingPath()), expected);
    }
    QCOMPARE(readBytes(defaults), stored);
}

// The user's folder is made when a file is written there, and a folder that cannot be made is
// reported with the cause mkdir gave.
void tst_SettingsFile::saveFolderMadeOnlyToWrite() {
    const QString folder = m_dir->filePath(QStringLiteral("conf/tindravel"));
    const QString path = folder + QStringLiteral("/setting.ini");
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(path), QFile::encodeName(path),
                          QFile::encodeName(folder));
    settings.save(values, false); // never loaded, not moved: nothing to write
    // The upper folder is checked, not the lower one, so that a path made only in part is noticed
    // too.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("conf"))));

    // With the folder missing as well, loading still counts as finding no file, and the save now
    // has every key to write. It has to make two levels of folders for that.
    settings.load(values);
    settings.save(values, false);
    QCOMPARE(QString::fromUtf8(readBytes(path)), DesignFile);

    // A plain file stands where a folder is needed, so mkdir fails with ENOTDIR. Unlike a folder
    // without write permission, this also stops a test run as root.
    writeBytes(m_dir->filePath(QStringLiteral("file")), "");
    const QString blocked = m_dir->filePath(QStringLiteral("file/tindravel"));
    // It starts from the good file written above, so the load is complete and the save really
    // tries to write.
    SettingsFile under(QFile::encodeName(path), QFile::encodeName(blocked + "/setting.ini"),
                       QFile::encodeName(blocked));
    under.load(values);
    try {
        under.save(values, false);
        QFAIL("Save did not raise the file-create error");
    } catch (const AppError& raised) {
        // The error names the file to be saved rather than the folder, but carries the error
        // number of the failed mkdir.
        QCOMPARE(raised.message(),
                 fileCreateError(blocked + QStringLiteral("/setting.ini"), ENOTDIR).message());
    }
}

void tst_SettingsFile::keepsEncodingAndMark_data() {
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<int>("encoding"); // QStringConverter::Encoding

    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") << int(QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") << int(QStringConverter::Utf16BE);
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") << int(QStringConverter::Utf8);
}

void tst_SettingsFile::keepsEncodingAndMark() {
    QFETCH(QByteArray, mark);
    QFETCH(int, encoding);
    // QStringEncoder writes no byte order mark unless asked to, so the mark is put in front by
    // hand, both for the stored file and for the expected one.
    auto encode = [&](const QString& text) {
        QStringEncoder encoder(static_cast<QStringConverter::Encoding>(encoding));
        return QByteArray(encoder(text));
    };

    writeBytes(settingPath(), mark + encode(QStringLiteral("[window]\r\ntitle=お茶の時間\r\n")));
    DialogSettings values;
    SettingsFile settings(QFile::encodeName(settingPath()));
    settings.load(values);
    QCOMPARE(values.title, QStringLiteral("お茶の時間"));

    settings.save(values, false);
    QString expected = DesignFile;
    // The stored title keeps its place; the other keys follow it.
    expected.remove(QStringLiteral("title=TindRavel\r\n"))
        .replace(QStringLiteral("[window]\r\n"),
                 QStringLiteral("[window]\r\ntitle=お茶の時間\r\n"));
    // Comparing bytes instead of decoded text is what shows a changed byte order or a lost mark.
    QCOMPARE(readBytes(settingPath()), mark + encode(expected));
}

QTEST_GUILESS_MAIN(tst_SettingsFile)
#include "tst_SettingsFile.moc"
