#include "platform/DurableFile.h"

#include "../config/FileBytes.h"
#include "../config/OrdinaryUser.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"
#include "platform/LocaleCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every name in a folder, hidden ones included: a failed save must leave no temporary file.
QStringList entriesOf(const QString& path) {
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The message of the AppError the call raises, or nothing when it raises none.
template <typename Call> std::optional<QString> errorOf(Call call) {
    try {
        call();
    } catch (const AppError& error) {
        return error.message();
    }
    return std::nullopt;
}

int fileMode(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return status.st_mode & 07777;
}

// The error of a save of a longer text under a file-size limit, which makes write() fail part
// way on a real file, as a full disk would.
std::optional<QString> saveUnderSizeLimit(const QString& path, rlim_t limit) {
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return QStringLiteral("<no file-size limit>");
    rlimit small = saved;
    small.rlim_cur = limit;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
        return QStringLiteral("<no file-size limit>");
    const std::optional<QString> error = errorOf(
        [&] { writeFileDurably(QFile::encodeName(path), "[window]\r\nleft=100\r\ntop=200\r\n"); });
    const bool restored = ::setrlimit(RLIMIT_FSIZE, &saved) == 0;
    std::signal(SIGXFSZ, previousHandler);
    return restored ? error : QStringLiteral("<the file-size limit stayed>");
}

struct FileIdentity {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    int mode = -1;
    nlink_t links = 0;
};

FileIdentity identityOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_ino, status.st_uid, status.st_gid, int(status.st_mode & 07777),
            status.st_nlink};
}

// A tool of the acl and attr packages, as users set and read access lists and attributes; its
// standard output, or a text saying it failed.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(tool.readAllStandardError()));
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// Everything of a file beside its text that a save keeps: the access list with the mode's bits,
// and every extended attribute. The file's name is left out of the listings.
QString accessAndAttributesOf(const QString& path) {
    return runTool(QStringLiteral("getfacl"), {QStringLiteral("--omit-header"), path}) +
           runTool(QStringLiteral("getfattr"),
                   {QStringLiteral("--absolute-names"), QStringLiteral("--dump"),
                    QStringLiteral("-m-"), path})
               .remove(QStringLiteral("# file: ") + path);
}

QStringList temporariesIn(const QString& path) {
    return QDir(path).entryList({QStringLiteral(".*.tmp-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class tst_DurableFile : public QObject {
    Q_OBJECT

private slots:
    void readErrors_data();
    void readErrors();
    void readsEveryByte();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void writeErrorKeepsOldFile();

    void writePermissions_data();
    void writePermissions();
    void writeKeepsOwnerAndSetIdBits();
    void writeReplacesLongerFile();
    void writeThroughSymlink();
    void writeThroughDanglingSymlink();
    void pathIsBytesNotText();

    void writeKeepsAccessListAndAttributes_data();
    void writeKeepsAccessListAndAttributes();
    void writeKeepsOwnerAndGroup_data();
    void writeKeepsOwnerAndGroup();
    void writeKeepsHardLinks();
    void inPlaceWriteErrorKeepsOldFile();
    void writeInPlaceWhereFolderRefusesNewFile();
    void writeRemovesStaleTemporaries();
};

void tst_DurableFile::readErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("errorNumber");

    QTest::newRow("missing file") << QStringLiteral("missing.txt") << ENOENT;
    QTest::newRow("missing directory") << QStringLiteral("nowhere/file.txt") << ENOENT;
    QTest::newRow("directory") << QStringLiteral("folder") << EISDIR;
    QTest::newRow("unreadable file") << QStringLiteral("secret.txt") << EACCES;
    // Not regular files: a FIFO without a writer would block the read for ever.
    QTest::newRow("fifo") << QStringLiteral("pipe") << EINVAL;
    QTest::newRow("character device") << QStringLiteral("null") << EINVAL;
}

void tst_DurableFile::readErrors() {
    QFETCH(QString, name);
    QFETCH(int, errorNumber);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    writeBytes(dir.filePath(QStringLiteral("secret.txt")), "a\r\n");
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("secret.txt")), {}));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600),
             0);
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("null"))));

    QVERIFY(OrdinaryUser::giveFolder(dir.path()));

    const QString path = dir.filePath(name);
    QCOMPARE(OrdinaryUser::errorOf([&] { readWholeFile(QFile::encodeName(path)); }),
             fileOpenError(path, errorNumber).message());
}

// Bytes as they are, NULs and all, and more than one read's worth.
void tst_DurableFile::readsEveryByte() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes.append(char(i * 7));
    const QString path = dir.filePath(QStringLiteral("large"));
    writeBytes(path, bytes);
    QCOMPARE(readWholeFile(QFile::encodeName(path)), bytes);
    writeBytes(path, {});
    QCOMPARE(readWholeFile(QFile::encodeName(path)), QByteArray());
}

void tst_DurableFile::failedWriteKeepsOldFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("errorNumber");

    QTest::newRow("new file in a read-only directory")
        << QStringLiteral("locked/new.txt") << EACCES;
    QTest::newRow("read-only file") << QStringLiteral("readonly.txt") << EACCES;
    QTest::newRow("missing directory") << QStringLiteral("nowhere/new.txt") << ENOENT;
    QTest::newRow("target is a directory") << QStringLiteral("folder") << EISDIR;
    QTest::newRow("symbolic link loop") << QStringLiteral("loop") << ELOOP;
}

void tst_DurableFile::failedWriteKeepsOldFile() {
    QFETCH(QString, name);
    QFETCH(int, errorNumber);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray old("old\r\ncontent\r\n");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    writeBytes(dir.filePath(QStringLiteral("locked/old.txt")), old);
    writeBytes(dir.filePath(QStringLiteral("readonly.txt")), old);
    QCOMPARE(::symlink("loop", QFile::encodeName(dir.filePath(QStringLiteral("loop"))).constData()),
             0);
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("readonly.txt")),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                  QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QVERIFY(OrdinaryUser::giveFolder(dir.path()));
    const QStringList entriesBefore = entriesOf(dir.path());
    const QStringList lockedBefore = entriesOf(dir.filePath(QStringLiteral("locked")));

    const QString path = dir.filePath(name);
    QCOMPARE(OrdinaryUser::errorOf([&] { writeFileDurably(QFile::encodeName(path), "new"); }),
             fileCreateError(path, errorNumber).message());

    QCOMPARE(readBytes(dir.filePath(QStringLiteral("locked/old.txt"))), old);
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("readonly.txt"))), old);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    QCOMPARE(entriesOf(dir.path()), entriesBefore);
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral("locked"))), lockedBefore);
}

// A write that fails part way leaves the old file.
void tst_DurableFile::writeErrorKeepsOldFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    const QByteArray old("[window]\r\nleft=1\r\n");
    writeBytes(path, old);

    QCOMPARE(saveUnderSizeLimit(path, 8), writeError().message());
    QCOMPARE(readBytes(path), old);
    QCOMPARE(entriesOf(dir.path()), QStringList{"setting.ini"});
}

void tst_DurableFile::writePermissions_data() {
    QTest::addColumn<int>("oldMode"); // -1: no old file
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");

    QTest::newRow("new file, umask 022") << -1 << 022 << 0644;
    QTest::newRow("new file, umask 077") << -1 << 077 << 0600;
    QTest::newRow("old file 0600 under umask 022") << 0600 << 022 << 0600;
    QTest::newRow("old file 0666 under umask 022") << 0666 << 022 << 0666;
    QTest::newRow("old file 0751") << 0751 << 077 << 0751;
}

void tst_DurableFile::writePermissions() {
    QFETCH(int, oldMode);
    QFETCH(int, mask);
    QFETCH(int, mode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    if (oldMode >= 0) {
        writeBytes(path, "old\r\n");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), oldMode), 0);
    }
    const mode_t previousMask = ::umask(mask);
    const std::optional<QString> error =
        errorOf([&] { writeFileDurably(QFile::encodeName(path), "new\r\n"); });
    ::umask(previousMask);

    QCOMPARE(error, std::nullopt);
    QCOMPARE(fileMode(path), mode);
    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
}

// Root saving another user's file (a sudo run, an administrator's script) gives the new file
// back to that user; the change of owner clears the set-id bits, which the mode then restores.
void tst_DurableFile::writeKeepsOwnerAndSetIdBits() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("setting.ini")));
    writeBytes(QFile::decodeName(path), "old\r\n");
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? OrdinaryUser::id : ::geteuid();
    const gid_t group = root ? OrdinaryUser::id : ::getegid();
    QCOMPARE(::chown(path.constData(), owner, group), 0);
    QCOMPARE(::chmod(path.constData(), 06754), 0);

    writeFileDurably(path, "new\r\n");

    struct stat status {};
    QCOMPARE(::stat(path.constData(), &status), 0);
    QCOMPARE(status.st_uid, owner);
    QCOMPARE(status.st_gid, group);
    QCOMPARE(int(status.st_mode & 07777), 06754);
    QCOMPARE(readBytes(QFile::decodeName(path)), QByteArray("new\r\n"));
}

void tst_DurableFile::writeReplacesLongerFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("longer.txt"));
    writeBytes(path, QByteArray(1000, 'x'));
    writeFileDurably(QFile::encodeName(path), "short\r\n");
    QCOMPARE(readBytes(path), QByteArray("short\r\n"));
    QCOMPARE(entriesOf(dir.path()), QStringList{"longer.txt"});
}

void tst_DurableFile::writeThroughSymlink() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/setting.ini"));
    writeBytes(target, "old\r\n");
    const QString link = dir.filePath(QStringLiteral("setting.ini"));
    // A relative link, as a user would make it, resolved from the link's own folder.
    QCOMPARE(::symlink("real/setting.ini", QFile::encodeName(link).constData()), 0);

    writeFileDurably(QFile::encodeName(link), "new\r\n");

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(target), QByteArray("new\r\n"));
    QCOMPARE(entriesOf(dir.path()), (QStringList{"real", "setting.ini"}));
    QCOMPARE(entriesOf(dir.filePath(QStringLiteral("real"))), QStringList{"setting.ini"});
}

void tst_DurableFile::writeThroughDanglingSymlink() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    const QString target = dir.filePath(QStringLiteral("target.ini"));
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
             0);

    writeFileDurably(QFile::encodeName(link), "new\r\n");

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(target), QByteArray("new\r\n"));
}

// A directory name that is no valid UTF-8 (Latin-1 "café") still names the same directory:
// paths stay bytes down to open(), and only the error text decodes them.
void tst_DurableFile::pathIsBytesNotText() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xE9";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray path = folder + "/setting.ini";
    // QTemporaryDir cannot remove a name that is no text.
    const auto removeFolder = qScopeGuard([&] {
        ::unlink(path.constData());
        ::rmdir(folder.constData());
    });

    writeFileDurably(path, "[timer]\r\ntime=5\r\n");
    QCOMPARE(readWholeFile(path), QByteArray("[timer]\r\ntime=5\r\n"));

    const QByteArray missing = folder + "/beep.txt";
    QCOMPARE(errorOf([&] { readWholeFile(missing); }),
             fileOpenError(decodeLocaleText(missing).text, ENOENT).message());
    const QByteArray unreachable = folder + "/nowhere/setting.ini";
    QCOMPARE(errorOf([&] { writeFileDurably(unreachable, "x"); }),
             fileCreateError(decodeLocaleText(unreachable).text, ENOENT).message());
}

void tst_DurableFile::writeKeepsAccessListAndAttributes_data() {
    QTest::addColumn<bool>("byOwner"); // the owner saves, else root
    QTest::addColumn<QStringList>("folderAcl");
    QTest::addColumn<QStringList>("fileAcl");
    QTest::addColumn<QStringList>("attribute"); // name and value, or nothing

    const QStringList none;
    const QStringList otherUser{QStringLiteral("-m"), QStringLiteral("u:1234:rw")};
    const QStringList note{QStringLiteral("user.note"), QStringLiteral("kept")};
    QTest::newRow("access list and attribute, saved by the owner")
        << true << none << otherUser << note;
    QTest::newRow("access list and attribute, saved by root") << false << none << otherUser << note;
    QTest::newRow("attribute alone") << true << none << none << note;
    // A new file would take the folder's default list, which the old file never had.
    QTest::newRow("no access list in a folder with a default one")
        << true
        << QStringList{QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:1234:rwx")}
        << none << none;
}

// Mode 0640 with an entry for another user: the entry stays, and the group bits stay what they
// were rather than become the list's mask.
void tst_DurableFile::writeKeepsAccessListAndAttributes() {
    QFETCH(bool, byOwner);
    QFETCH(QStringList, folderAcl);
    QFETCH(QStringList, fileAcl);
    QFETCH(QStringList, attribute);
    if (byOwner)
        TINDRAVEL_REQUIRE_ROOT("save as another user");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    writeBytes(path, "old\r\n");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    if (!folderAcl.isEmpty())
        QCOMPARE(runTool(QStringLiteral("setfacl"), folderAcl << dir.path()), QString());
    if (!fileAcl.isEmpty())
        QCOMPARE(runTool(QStringLiteral("setfacl"), fileAcl << path), QString());
    if (!attribute.isEmpty())
        QCOMPARE(runTool(QStringLiteral("setfattr"), {QStringLiteral("-n"), attribute[0],
                                                      QStringLiteral("-v"), attribute[1], path}),
                 QString());
    if (byOwner)
        QVERIFY(OrdinaryUser::giveFolder(dir.path()));
    const QString before = accessAndAttributesOf(path);
    const FileIdentity old = identityOf(path);

    const auto save = [&] { writeFileDurably(QFile::encodeName(path), "new\r\n"); };
    QCOMPARE(byOwner ? OrdinaryUser::errorOf(save) : errorOf(save), std::nullopt);

    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    QCOMPARE(accessAndAttributesOf(path), before);
    QCOMPARE(identityOf(path).mode, old.mode);
    QCOMPARE(identityOf(path).owner, old.owner);
    // All of it carried over to a new file, so the save stayed atomic.
    QVERIFY(identityOf(path).inode != old.inode);
    QCOMPARE(temporariesIn(dir.path()), QStringList());
}

void tst_DurableFile::writeKeepsOwnerAndGroup_data() {
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<uint>("saver");
    QTest::addColumn<QList<uint>>("saverGroups"); // the first is the primary one

    // Another user's file, writable to a group the saver belongs to.
    QTest::newRow("another user's file") << 4343u << 4242u << 4242u << QList<uint>{4242};
    QTest::newRow("another user's file, a group not the saver's primary one")
        << 4343u << 4444u << 4242u << QList<uint>{4242, 4444};
    // The saver's own file in a group of another: only a member may give a file its group.
    QTest::newRow("own file, another's group") << 4242u << 4545u << 4242u << QList<uint>{4242};
    QTest::newRow("own file, a group the saver is in")
        << 4242u << 4444u << 4242u << QList<uint>{4242, 4444};
}

// Whatever can and cannot be replaced, the file's owner, group and mode stay, and other users
// who share its folder keep their access to it.
void tst_DurableFile::writeKeepsOwnerAndGroup() {
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(uint, saver);
    QFETCH(QList<uint>, saverGroups);
    TINDRAVEL_REQUIRE_ROOT("set up another user's file");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    writeBytes(path, "old\r\n");
    const QByteArray file = QFile::encodeName(path);
    QCOMPARE(::chown(file.constData(), owner, group), 0);
    QCOMPARE(::chmod(file.constData(), 0664), 0);

    const OrdinaryUser::Identity identity{
        saver, saverGroups.first(), std::vector<gid_t>(saverGroups.begin(), saverGroups.end())};
    QCOMPARE(OrdinaryUser::errorAs(identity, [&] { writeFileDurably(file, "new\r\n"); }),
             std::nullopt);

    const FileIdentity now = identityOf(path);
    QCOMPARE(now.owner, uid_t(owner));
    QCOMPARE(now.group, gid_t(group));
    QCOMPARE(now.mode, 0664);
    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    QCOMPARE(temporariesIn(dir.path()), QStringList());
}

// Both names show the new text: the save writes the one file they name.
void tst_DurableFile::writeKeepsHardLinks() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    writeBytes(path, QByteArray(100, 'x'));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const FileIdentity old = identityOf(path);

    writeFileDurably(QFile::encodeName(path), "new\r\n");

    QCOMPARE(identityOf(path).inode, old.inode);
    QCOMPARE(identityOf(path).links, nlink_t(2));
    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    QCOMPARE(readBytes(other), QByteArray("new\r\n"));
    QCOMPARE(entriesOf(dir.path()), (QStringList{"other.ini", "setting.ini"}));
}

// A write in place that fails part way (here a file-size limit above the old text and below
// the new one) puts the old text back.
void tst_DurableFile::inPlaceWriteErrorKeepsOldFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    const QByteArray old("[window]\r\nleft=1\r\n");
    writeBytes(path, old);
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(dir.filePath(QStringLiteral("other.ini"))).constData()),
             0);

    QCOMPARE(saveUnderSizeLimit(path, old.size() + 4), writeError().message());
    QCOMPARE(readBytes(path), old);
    QCOMPARE(entriesOf(dir.path()), (QStringList{"other.ini", "setting.ini"}));
}

// A writable file in a folder of root's: the file is written in place, as creating it anew would.
void tst_DurableFile::writeInPlaceWhereFolderRefusesNewFile() {
    TINDRAVEL_REQUIRE_ROOT("set up a folder of root's");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    writeBytes(path, QByteArray(100, 'x'));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const FileIdentity old = identityOf(path);

    QCOMPARE(OrdinaryUser::errorOf([&] { writeFileDurably(QFile::encodeName(path), "new\r\n"); }),
             std::nullopt);

    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    QCOMPARE(identityOf(path).inode, old.inode);
    QCOMPARE(identityOf(path).owner, old.owner);
    QCOMPARE(identityOf(path).mode, 0666);
    QCOMPARE(entriesOf(dir.path()), QStringList{"setting.ini"});
}

// Temporary files that saves killed before their rename left behind: those of a process that is
// gone, and any older than a save could take. One of a running process that is fresh may be a
// save under way, and the temporary files of other files are theirs.
void tst_DurableFile::writeRemovesStaleTemporaries() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    QVERIFY(gone > 0);
    QCOMPARE(::waitpid(gone, nullptr, 0), gone);
    const QString goneName = QStringLiteral(".setting.ini.tmp-%1-0-k3").arg(gone);
    const QString runningName = QStringLiteral(".setting.ini.tmp-1-4-z9");
    const QString oldName = QStringLiteral(".setting.ini.tmp-1-5-a1");
    const QStringList kept{".other.ini.tmp-99999999-0-a", runningName, "notes.txt", "setting.ini"};
    for (const QString& name : kept + QStringList{goneName, oldName})
        writeBytes(dir.filePath(name), "partial");
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    QCOMPARE(
        ::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(oldName)).constData(), hourAgo, 0), 0);

    writeFileDurably(QFile::encodeName(dir.filePath(QStringLiteral("setting.ini"))), "new\r\n");

    QStringList expected = kept;
    expected.sort();
    QCOMPARE(entriesOf(dir.path()), expected);
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("setting.ini"))), QByteArray("new\r\n"));
}

QTEST_GUILESS_MAIN(tst_DurableFile)
#include "tst_DurableFile.moc"
