#include "platform/DurableFile.h"

#include "../config/FileBytes.h"
#include "../config/OrdinaryUser.h"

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
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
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

    QTest::newRow("read-only directory") << QStringLiteral("locked/old.txt") << EACCES;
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

// A file-size limit makes write() fail part way on a real file, as a full disk would.
void tst_DurableFile::writeErrorKeepsOldFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    const QByteArray old("[window]\r\nleft=1\r\n");
    writeBytes(path, old);

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 8;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::optional<QString> error = errorOf(
        [&] { writeFileDurably(QFile::encodeName(path), "[window]\r\nleft=100\r\ntop=200\r\n"); });
    const int restored = ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    QCOMPARE(restored, 0);

    QCOMPARE(error, writeError().message());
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

QTEST_GUILESS_MAIN(tst_DurableFile)
#include "tst_DurableFile.moc"
