/*
 * Checks where a program reads its setting.ini and beep.txt and where it saves settings, given its
 * own directory, its write permission, the XDG variables and the home directory. The table test
 * feeds the rule made-up facts and touches no disk. Two tests then take the facts from temporary
 * directories and from environment variables, which they change for the whole process. The last
 * three create the user's folder and compare the result, 0 or an errno value.
 */
#include "config/FileLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// addColumn and QFETCH carry values by their meta type, so the struct needs one to serve as the
// "expected" column.
Q_DECLARE_METATYPE(FileLocations)

class tst_FileLocations : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs this with choose() by its _data suffix and runs choose() once for each row
    // added here.
    void choose_data();
    void choose();
    void systemFactsOfAWritableDirectory();
    void installedLayoutOnDisk();
    void userFolderIsMadeWithItsParents();
    void userFolderFailsUnderAFile();
    void userFolderRefusedNamesTheCause();
};

namespace {
// Every directory here ends in a slash, so a file name can be appended directly.
const QByteArray Program = "/usr/libexec/tindravel/";
const QByteArray Share = "/usr/share/tindravel/"; // makes Program an installed program
const QByteArray User = "/home/ann/.config/tindravel/";
// What the rows with a configHome of "/srv/conf" should lead to.
const QByteArray Xdg = "/srv/conf/tindravel/";
const QByteArray Admin = "/etc/xdg/tindravel/";
} // namespace

// The rule with made-up facts: the layout tells an install from a copy; which files exist
// decides where each is read from.
void tst_FileLocations::choose_data() {
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("configDirs");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<FileLocations>("expected");

    // The four fields are the settings to read, the settings to save, the user folder and the beep
    // list. An empty user folder goes with saving beside the program.
    const FileLocations beside{
        Program + "setting.ini", Program + "setting.ini", {}, Program + "beep.txt"};
    const QByteArray home = "/home/ann";
    const QByteArray none;

    // A copy: libexec/tindravel/ without share/tindravel/ beside it.
    QTest::newRow("writable copy keeps everything beside the program")
        << Program << true << none << none << home
        << QStringList{User + "setting.ini", User + "beep.txt"} << beside;
    // No setting.ini exists anywhere, so the path to read falls back to the path to save, although
    // that file is not there yet.
    QTest::newRow("first run of a read-only copy")
        << Program << false << none << none << home << QStringList{Program + "beep.txt"}
        << FileLocations{User + "setting.ini", User + "setting.ini", User, Program + "beep.txt"};
    // Reading and saving part here: the settings come from the copy, but changes go to the user's
    // folder. The beep list names the copy's path even though that file is not listed as existing.
    QTest::newRow("read-only copy starts from its own settings")
        << Program << false << none << none << home << QStringList{Program + "setting.ini"}
        << FileLocations{Program + "setting.ini", User + "setting.ini", User, Program + "beep.txt"};
    QTest::newRow("user's own files win over a read-only copy's")
        << Program << false << none << none << home
        << QStringList{Program + "setting.ini", User + "setting.ini", User + "beep.txt"}
        << FileLocations{User + "setting.ini", User + "setting.ini", User, User + "beep.txt"};
    QTest::newRow("XDG_CONFIG_HOME replaces ~/.config")
        << Program << false << QByteArray("/srv/conf") << none << home
        << QStringList{Xdg + "beep.txt"}
        << FileLocations{Xdg + "setting.ini", Xdg + "setting.ini", Xdg, Xdg + "beep.txt"};
    // The slash must not be doubled: "/srv/conf/" gives /srv/conf/tindravel/, just as "/srv/conf"
    // does.
    QTest::newRow("XDG_CONFIG_HOME with a trailing slash")
        << Program << false << QByteArray("/srv/conf/") << none << home << QStringList{}
        << FileLocations{Xdg + "setting.ini", Xdg + "setting.ini", Xdg, Program + "beep.txt"};
    // A relative value counts as unset, so the folder comes from home plus /.config again.
    QTest::newRow("relative XDG_CONFIG_HOME is ignored")
        << Program << false << QByteArray("conf") << none << home << QStringList{}
        << FileLocations{User + "setting.ini", User + "setting.ini", User, Program + "beep.txt"};
    // With neither configHome nor home there is no user folder to turn to, so the result is the
    // same as for a writable copy, although writable is false.
    QTest::newRow("no home at all keeps the copy's directory")
        << Program << false << none << none << none << QStringList{} << beside;
    const QByteArray odd = "/home/\xff\xfe/.config/tindravel/";
    // The bytes FF FE are not valid UTF-8. Paths stay QByteArray so that such a home is not
    // altered by a trip through QString.
    QTest::newRow("home that is no valid text stays as bytes")
        << Program << false << none << none << QByteArray("/home/\xff\xfe") << QStringList{}
        << FileLocations{odd + "setting.ini", odd + "setting.ini", odd, Program + "beep.txt"};

    // An install: never beside the program, whoever may write there.
    const FileLocations userFirstRun{User + "setting.ini", User + "setting.ini", User,
                                     Share + "beep.txt"};
    QTest::newRow("installed program writable by its user (root)")
        << Program << true << none << none << home << QStringList{Share} << userFirstRun;
    // The same result as the row before: files beside an installed program do not count, even when
    // they exist and the folder is writable.
    QTest::newRow("installed program ignores files in its own folder")
        << Program << true << none << none << home
        << QStringList{Share, Program + "setting.ini", Program + "beep.txt"} << userFirstRun;
    // With configDirs empty the search goes to /etc/xdg. Those files are read, but saving still
    // goes to the user's folder.
    QTest::newRow("administrators' files in /etc/xdg")
        << Program << false << none << none << home
        << QStringList{Share, Admin + "setting.ini", Admin + "beep.txt"}
        << FileLocations{Admin + "setting.ini", User + "setting.ini", User, Admin + "beep.txt"};
    // The two searches are independent. For setting.ini, /site/a has none and the relative
    // site/rel is skipped, so /site/b supplies it; beep.txt is already found in /site/a, and the
    // one in /site/b is not reached.
    QTest::newRow("first found in XDG_CONFIG_DIRS, each file on its own")
        << Program << false << none << QByteArray("/site/a:site/rel:/site/b/") << home
        << QStringList{Share,
                       "/site/b/tindravel/setting.ini",
                       "/site/rel/tindravel/beep.txt",
                       "/site/a/tindravel/beep.txt",
                       "/site/b/tindravel/beep.txt",
                       Admin + "setting.ini"}
        << FileLocations{"/site/b/tindravel/setting.ini", User + "setting.ini", User,
                         "/site/a/tindravel/beep.txt"};
    // A list that is set but holds no usable folder does not bring /etc/xdg back: Admin's
    // setting.ini exists and is still not chosen.
    QTest::newRow("XDG_CONFIG_DIRS of relative folders only")
        << Program << false << none << QByteArray("site/a") << home
        << QStringList{Share, Admin + "setting.ini", "site/a/tindravel/setting.ini"}
        << userFirstRun;
    QTest::newRow("user's own files win over the administrators'")
        << Program << true << none << none << home
        << QStringList{Share, User + "setting.ini", User + "beep.txt", Admin + "setting.ini",
                       Admin + "beep.txt"}
        << FileLocations{User + "setting.ini", User + "setting.ini", User, User + "beep.txt"};
    const QByteArray staged = "/tmp/stage/usr/";
    // The share folder is found relative to the program, not under a fixed /usr:
    // /tmp/stage/usr/libexec/tindravel/ leads to /tmp/stage/usr/share/tindravel/.
    QTest::newRow("staged or relocated install")
        << QByteArray(staged + "libexec/tindravel/") << true << QByteArray("/srv/conf") << none
        << home << QStringList{staged + "share/tindravel/"}
        << FileLocations{Xdg + "setting.ini", Xdg + "setting.ini", Xdg,
                         staged + "share/tindravel/beep.txt"};
    // Unlike a copy, an install without a home does not fall back to its own folder. The path to
    // save is empty, while reading still works.
    QTest::newRow("installed without any home saves nowhere")
        << Program << true << none << none << none << QStringList{Share, Admin + "setting.ini"}
        << FileLocations{Admin + "setting.ini", {}, {}, Share + "beep.txt"};
}

void tst_FileLocations::choose() {
    QFETCH(QByteArray, program);
    QFETCH(bool, writable);
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, configDirs);
    QFETCH(QByteArray, home);
    QFETCH(QStringList, existing);
    QFETCH(FileLocations, expected);

    // The names went through QString and come back as Latin-1, so rows may list ASCII paths only.
    // Matching is by exact bytes: the share folder is found when asked for with its trailing
    // slash.
    QSet<QByteArray> files;
    for (const QString& file : existing)
        files.insert(file.toLatin1());
    // The lambda refers to the local set, which therefore has to outlive facts.
    const LocationFacts facts{
        program,    writable, configHome,
        configDirs, home,     [&](const QByteArray& path) { return files.contains(path); }};
    const FileLocations chosen = chooseFileLocations(facts);
    // Comparing field by field makes a failure name the location that is wrong.
    QCOMPARE(chosen.settingsToRead, expected.settingsToRead);
    QCOMPARE(chosen.settingsToSave, expected.settingsToSave);
    QCOMPARE(chosen.userFolder, expected.userFolder);
    QCOMPARE(chosen.beepList, expected.beepList);
}

void tst_FileLocations::systemFactsOfAWritableDirectory() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    // path() has no slash at its end, but the program directory is expected to have one.
    const QByteArray directory = QFile::encodeName(program.path()) + '/';
    QFile beep(program.filePath("beep.txt"));
    QVERIFY(beep.open(QIODevice::WriteOnly));
    beep.close();
    // Folders that do not exist keep the machine's own configuration out of the result. The values
    // stay set for the tests that run after this one.
    qputenv("XDG_CONFIG_HOME", "/nonexistent/conf");
    qputenv("XDG_CONFIG_DIRS", "/nonexistent/site");

    const LocationFacts facts = systemLocationFacts(directory);
    QVERIFY(facts.programDirectoryWritable);
    QCOMPARE(facts.configHome, QByteArray("/nonexistent/conf"));
    QCOMPARE(facts.configDirs, QByteArray("/nonexistent/site"));
    QVERIFY(facts.exists(directory + "beep.txt"));
    QVERIFY(!facts.exists(directory + "setting.ini"));
    // No setting.ini exists, yet its path is chosen: a writable copy saves beside itself.
    QCOMPARE(findFileLocations(directory).settingsToSave, directory + "setting.ini");
}

// The same folders on disk: an install that its user may write to (root's, or one under the
// user's home) still keeps the settings out of the program's folder.
void tst_FileLocations::installedLayoutOnDisk() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QByteArray prefix = QFile::encodeName(root.path()) + "/usr/";
    QVERIFY(QDir().mkpath(QFile::decodeName(prefix + "libexec/tindravel")));
    const QByteArray program = prefix + "libexec/tindravel/";
    qputenv("XDG_CONFIG_HOME", "/nonexistent/conf");
    qputenv("XDG_CONFIG_DIRS", "/nonexistent/site");
    // Without the share folder the same layout is still a copy. This check has to come before the
    // folder is made below, which turns it into an install.
    QCOMPARE(findFileLocations(program).settingsToSave, program + "setting.ini");

    QVERIFY(QDir().mkpath(QFile::decodeName(prefix + "share/tindravel")));
    const FileLocations installed = findFileLocations(program);
    QCOMPARE(installed.settingsToSave, QByteArray("/nonexistent/conf/tindravel/setting.ini"));
    // No beep.txt was created; the share folder's path is the last resort.
    QCOMPARE(installed.beepList, prefix + "share/tindravel/beep.txt");
}

void tst_FileLocations::userFolderIsMadeWithItsParents() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QByteArray folder = QFile::encodeName(root.path()) + "/conf/tindravel/";
    // Both conf and tindravel are missing at this point, so two levels have to be made.
    QCOMPARE(makeUserFolder(folder), 0);
    QVERIFY(QFileInfo(QFile::decodeName(folder)).isDir());
    struct stat status;
    QCOMPARE(::stat(folder.constData(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: access for the owner alone.
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
    // A second save finds it there.
    QCOMPARE(makeUserFolder(folder), 0);
}

void tst_FileLocations::userFolderFailsUnderAFile() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QFile blocker(root.filePath("conf"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The file stands in the middle of the path here, and in the next call it is the last part.
    // There, a name that already exists must not pass for success, because it is not a directory.
    QCOMPARE(makeUserFolder(QFile::encodeName(root.path()) + "/conf/tindravel/"), ENOTDIR);
    QCOMPARE(makeUserFolder(QFile::encodeName(root.path()) + "/conf/"), ENOTDIR);
}

// In a folder the user may not write, the cause is mkdir's. Root may write anywhere, so as root
// the attempt runs in a child that has become nobody.
void tst_FileLocations::userFolderRefusedNamesTheCause() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir("locked"));
    const QByteArray locked = QFile::encodeName(root.filePath("locked"));
    QCOMPARE(::chmod(locked.constData(), 0555), 0);
    // Declared after root, so it runs before root removes the tree, also when a failed check
    // returns early.
    const auto unlock = qScopeGuard([&] { ::chmod(locked.constData(), 0755); });
    // QTemporaryDir makes its folder for the owner alone. Without this, the child would already be
    // stopped at root and never reach the locked folder.
    if (::geteuid() == 0)
        QCOMPARE(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child leaves by _exit on both paths, so no destructors run in it; otherwise its copy of
    // root would delete the folder the parent is still using.
    if (child == 0) {
        // The user ID goes last, because changing groups needs the privileges that setuid gives
        // up. The code 255 differs from EACCES, so a failed switch fails the test.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(255);
        ::_exit(makeUserFolder(locked + "/conf/tindravel/"));
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit. It holds eight bits, enough for
    // EACCES.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), EACCES);
    // The refused attempt must leave nothing behind, not even the first level.
    QVERIFY(!QFileInfo::exists(QFile::decodeName(locked + "/conf")));
}

QTEST_APPLESS_MAIN(tst_FileLocations)
#include "tst_FileLocations.moc"
