#include "platform/InstanceLock.h"
#include "platform/RuntimeDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process that takes the lock, reports the outcome on a pipe and then waits to be
// killed, standing in for a running dialog.
class LockHolder {
public:
    explicit LockHolder(const QByteArray& lockPath) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        Pid = ::fork();
        if (Pid == 0) {
            ::close(fds[0]);
            const char outcome =
                static_cast<char>(InstanceLock::TryAcquire(lockPath.toStdString()));
            [[maybe_unused]] const ssize_t written = ::write(fds[1], &outcome, 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char outcome = -1;
        if (Pid > 0 && ::read(fds[0], &outcome, 1) == 1)
            Outcome = static_cast<InstanceLock::Result>(outcome);
        ::close(fds[0]);
    }

    ~LockHolder() { Kill(); }

    void Kill() {
        if (Pid <= 0)
            return;
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
        Pid = -1;
    }

    pid_t Pid = -1;
    std::optional<InstanceLock::Result> Outcome;
};

// The descriptor the lock keeps open, found by its target, so its flags can be checked.
// The runtime directory in the type the checks below compare with.
std::optional<QByteArray> RuntimeDirectoryBytes() {
    const std::optional<std::string> directory = PrepareRuntimeDirectory();
    if (!directory)
        return std::nullopt;
    return QByteArray::fromStdString(*directory);
}

int FindOpenDescriptor(const QByteArray& path) {
    const QStringList names =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System);
    for (const QString& name : names) {
        char target[PATH_MAX];
        const QByteArray link = "/proc/self/fd/" + name.toLatin1();
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, length) == path)
            return name.toInt();
    }
    return -1;
}

mode_t ModeOf(const QByteArray& path) {
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 ? status.st_mode : 0;
}

} // namespace

class tst_InstanceLock : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void heldUntilHolderDies();
    void failures_data();
    void failures();

    void runtimeDirectoryCreated();
    void runtimeDirectoryChecked_data();
    void runtimeDirectoryChecked();
    void runtimeDirectoryFallback_data();
    void runtimeDirectoryFallback();

private:
    QByteArray SavedRuntimeDir;
    bool HadRuntimeDir = false;
    QString SavedCurrentDir;
};

void tst_InstanceLock::init() {
    HadRuntimeDir = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    SavedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
    SavedCurrentDir = QDir::currentPath();
    ::umask(022);
}

void tst_InstanceLock::cleanup() {
    if (HadRuntimeDir)
        qputenv("XDG_RUNTIME_DIR", SavedRuntimeDir);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    QDir::setCurrent(SavedCurrentDir);
}

void tst_InstanceLock::heldUntilHolderDies() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray lockPath = QFile::encodeName(dir.filePath(QStringLiteral("lock")));

    LockHolder holder(lockPath);
    QVERIFY(holder.Pid > 0);
    QVERIFY(holder.Outcome.has_value());
    QCOMPARE(*holder.Outcome, InstanceLock::Result::Acquired);
    QCOMPARE(ModeOf(lockPath) & 0777, mode_t(0600));

    // Probing twice must not disturb the holder either.
    QCOMPARE(InstanceLock::TryAcquire(lockPath.toStdString()), InstanceLock::Result::HeldByOther);
    QCOMPARE(InstanceLock::TryAcquire(lockPath.toStdString()), InstanceLock::Result::HeldByOther);
    QCOMPARE(FindOpenDescriptor(lockPath), -1);

    // The kernel releases the lock however the holder ends.
    holder.Kill();
    QCOMPARE(InstanceLock::TryAcquire(lockPath.toStdString()), InstanceLock::Result::Acquired);

    // Kept open for the life of the process, and not handed on to programs it starts.
    const int fd = FindOpenDescriptor(lockPath);
    QVERIFY(fd >= 0);
    QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    QCOMPARE(InstanceLock::TryAcquire(lockPath.toStdString()), InstanceLock::Result::HeldByOther);
}

void tst_InstanceLock::failures_data() {
    QTest::addColumn<QString>("name");

    QTest::newRow("directory missing") << QStringLiteral("missing/lock");
    QTest::newRow("symlink") << QStringLiteral("link");
    QTest::newRow("a directory") << QStringLiteral("subdir");
}

void tst_InstanceLock::failures() {
    QFETCH(QString, name);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("subdir")));
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("target")), dir.filePath(QStringLiteral("link"))));

    const QByteArray lockPath = QFile::encodeName(dir.filePath(name));
    QCOMPARE(InstanceLock::TryAcquire(lockPath.toStdString()), InstanceLock::Result::Failed);
    // Nothing is created through a planted symlink.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("target"))));
}

void tst_InstanceLock::runtimeDirectoryCreated() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));

    const QByteArray expected = QFile::encodeName(dir.path()) + "/tindravel/";
    QCOMPARE(RuntimeDirectoryBytes(), std::optional<QByteArray>(expected));
    const mode_t mode = ModeOf(expected.chopped(1));
    QVERIFY(S_ISDIR(mode));
    QCOMPARE(mode & 07777, mode_t(0700));

    // A second start finds the directory already there and uses it.
    QCOMPARE(RuntimeDirectoryBytes(), std::optional<QByteArray>(expected));

    // A trailing slash on the variable does not double up.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()) + '/');
    QCOMPARE(RuntimeDirectoryBytes(), std::optional<QByteArray>(expected));
}

void tst_InstanceLock::runtimeDirectoryChecked_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("own 0700 directory") << QStringLiteral("dir") << 0700 << true;
    QTest::newRow("readable by all") << QStringLiteral("dir") << 0755 << false;
    QTest::newRow("group may read") << QStringLiteral("dir") << 0740 << false;
    QTest::newRow("group may enter") << QStringLiteral("dir") << 0710 << false;
    QTest::newRow("others may write") << QStringLiteral("dir") << 0702 << false;
    QTest::newRow("symlink to a 0700 directory") << QStringLiteral("symlink") << 0700 << false;
    QTest::newRow("regular file") << QStringLiteral("file") << 0600 << false;
}

void tst_InstanceLock::runtimeDirectoryChecked() {
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(bool, accepted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QByteArray planted = QFile::encodeName(dir.filePath(QStringLiteral("tindravel")));

    if (kind == QLatin1String("dir")) {
        QCOMPARE(::mkdir(planted.constData(), 0700), 0);
        QCOMPARE(::chmod(planted.constData(), mode), 0);
    } else if (kind == QLatin1String("symlink")) {
        const QByteArray elsewhere = QFile::encodeName(dir.filePath(QStringLiteral("elsewhere")));
        QCOMPARE(::mkdir(elsewhere.constData(), mode), 0);
        QCOMPARE(::symlink(elsewhere.constData(), planted.constData()), 0);
    } else {
        QFile file(QFile::decodeName(planted));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const std::optional<QByteArray> result = RuntimeDirectoryBytes();
    if (accepted)
        QCOMPARE(result, std::optional<QByteArray>(planted + '/'));
    else
        QCOMPARE(result, std::nullopt);
    // A refused directory is left as it was: not repaired, not replaced.
    if (kind == QLatin1String("dir"))
        QCOMPARE(int(ModeOf(planted) & 07777), mode);
}

void tst_InstanceLock::runtimeDirectoryFallback_data() {
    QTest::addColumn<QString>("runtimeDir");

    QTest::newRow("unset") << QString();
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("relative") << QStringLiteral("relative");
    QTest::newRow("missing") << QStringLiteral("<tmp>/missing");
    QTest::newRow("a file") << QStringLiteral("<tmp>/file");
}

void tst_InstanceLock::runtimeDirectoryFallback() {
    QFETCH(QString, runtimeDir);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A relative name that does exist here must not be taken either.
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("relative")));

    if (runtimeDir.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv(
            "XDG_RUNTIME_DIR",
            QFile::encodeName(QString(runtimeDir).replace(QStringLiteral("<tmp>"), dir.path())));

    const QByteArray fallback = "/tmp/tindravel-" + QByteArray::number(::geteuid());
    struct stat before {};
    const bool existed = ::lstat(fallback.constData(), &before) == 0;
    if (existed &&
        (!S_ISDIR(before.st_mode) || before.st_uid != ::geteuid() || (before.st_mode & 077) != 0))
        QSKIP("/tmp holds an unusable tindravel directory of this user's name");

    const std::optional<QByteArray> result = RuntimeDirectoryBytes();
    if (!existed)
        ::rmdir(fallback.constData());
    QCOMPARE(result, std::optional<QByteArray>(fallback + '/'));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("relative/tindravel"))));
}

QTEST_GUILESS_MAIN(tst_InstanceLock)
#include "tst_InstanceLock.moc"
