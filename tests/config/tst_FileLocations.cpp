#include "config/FileLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(FileLocations)

class tst_FileLocations : public QObject {
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
    void systemFactsOfAWritableDirectory();
    void userFolderIsMadeWithItsParents();
    void userFolderFailsUnderAFile();
};

namespace {
const QByteArray Program = "/usr/libexec/tindravel/";
const QByteArray User = "/home/ann/.config/tindravel/";
const QByteArray Xdg = "/srv/conf/tindravel/";
} // namespace

// The rule with made-up facts: which files exist decides only for a read-only program directory.
void tst_FileLocations::choose_data() {
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<FileLocations>("expected");

    const FileLocations beside{
        Program + "setting.ini", Program + "setting.ini", {}, Program + "beep.txt"};
    const QByteArray home = "/home/ann";
    QTest::newRow("writable copy keeps everything beside the program")
        << true << QByteArray() << home << QStringList{User + "setting.ini", User + "beep.txt"}
        << beside;
    QTest::newRow("first run of a system install")
        << false << QByteArray() << home << QStringList{Program + "beep.txt"}
        << FileLocations{User + "setting.ini", User + "setting.ini", User, Program + "beep.txt"};
    QTest::newRow("administrator's settings are the starting point")
        << false << QByteArray() << home << QStringList{Program + "setting.ini"}
        << FileLocations{Program + "setting.ini", User + "setting.ini", User, Program + "beep.txt"};
    QTest::newRow("user's own files win")
        << false << QByteArray() << home
        << QStringList{Program + "setting.ini", User + "setting.ini", User + "beep.txt"}
        << FileLocations{User + "setting.ini", User + "setting.ini", User, User + "beep.txt"};
    QTest::newRow("XDG_CONFIG_HOME replaces ~/.config")
        << false << QByteArray("/srv/conf") << home << QStringList{Xdg + "beep.txt"}
        << FileLocations{Xdg + "setting.ini", Xdg + "setting.ini", Xdg, Xdg + "beep.txt"};
    QTest::newRow("XDG_CONFIG_HOME with a trailing slash")
        << false << QByteArray("/srv/conf/") << home << QStringList{}
        << FileLocations{Xdg + "setting.ini", Xdg + "setting.ini", Xdg, Program + "beep.txt"};
    QTest::newRow("relative XDG_CONFIG_HOME is ignored")
        << false << QByteArray("conf") << home << QStringList{}
        << FileLocations{User + "setting.ini", User + "setting.ini", User, Program + "beep.txt"};
    QTest::newRow("no home at all keeps the program directory")
        << false << QByteArray() << QByteArray() << QStringList{} << beside;
    const QByteArray odd = "/home/\xff\xfe/";
    QTest::newRow("home that is no valid text stays as bytes")
        << false << QByteArray() << QByteArray("/home/\xff\xfe") << QStringList{}
        << FileLocations{odd + ".config/tindravel/setting.ini",
                         odd + ".config/tindravel/setting.ini", odd + ".config/tindravel/",
                         Program + "beep.txt"};
}

void tst_FileLocations::choose() {
    QFETCH(bool, writable);
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, home);
    QFETCH(QStringList, existing);
    QFETCH(FileLocations, expected);

    QSet<QByteArray> files;
    for (const QString& file : existing)
        files.insert(file.toLatin1());
    const LocationFacts facts{Program, writable, configHome, home,
                              [&](const QByteArray& path) { return files.contains(path); }};
    const FileLocations chosen = ChooseFileLocations(facts);
    QCOMPARE(chosen.SettingsToRead, expected.SettingsToRead);
    QCOMPARE(chosen.SettingsToSave, expected.SettingsToSave);
    QCOMPARE(chosen.UserFolder, expected.UserFolder);
    QCOMPARE(chosen.BeepList, expected.BeepList);
}

void tst_FileLocations::systemFactsOfAWritableDirectory() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QByteArray directory = QFile::encodeName(program.path()) + '/';
    QFile beep(program.filePath("beep.txt"));
    QVERIFY(beep.open(QIODevice::WriteOnly));
    beep.close();
    qputenv("XDG_CONFIG_HOME", "/nonexistent/conf");

    const LocationFacts facts = SystemLocationFacts(directory);
    QVERIFY(facts.ProgramDirectoryWritable);
    QCOMPARE(facts.ConfigHome, QByteArray("/nonexistent/conf"));
    QVERIFY(facts.Exists(directory + "beep.txt"));
    QVERIFY(!facts.Exists(directory + "setting.ini"));
    QCOMPARE(FindFileLocations(directory).SettingsToSave, directory + "setting.ini");
}

void tst_FileLocations::userFolderIsMadeWithItsParents() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QByteArray folder = QFile::encodeName(root.path()) + "/conf/tindravel/";
    QVERIFY(MakeUserFolder(folder));
    QVERIFY(QFileInfo(QFile::decodeName(folder)).isDir());
    struct stat status;
    QCOMPARE(::stat(folder.constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
    // A second save finds it there.
    QVERIFY(MakeUserFolder(folder));
}

void tst_FileLocations::userFolderFailsUnderAFile() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QFile blocker(root.filePath("conf"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!MakeUserFolder(QFile::encodeName(root.path()) + "/conf/tindravel/"));
}

QTEST_APPLESS_MAIN(tst_FileLocations)
#include "tst_FileLocations.moc"
