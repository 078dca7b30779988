/*
 * Tests two parts that let a program run as a single instance: InstanceLock::tryAcquire, which
 * takes a lock on a file, and prepareRuntimeDirectory, which picks and creates a private folder.
 * The lock needs a second process, so LockHolder forks a child that holds it while the test
 * process probes. The folder tests plant directories of various modes and owners in a temporary
 * directory, or change XDG_RUNTIME_DIR, and compare the path that comes back. The environment, the
 * working directory and the umask belong to the whole process, so init() records the first two and
 * sets the third before a test, and cleanup() puts the recorded two back.
 */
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
    // Returns only after the child has tried the lock, because the read on the pipe blocks until
    // the child writes its byte or dies. A test can therefore probe right away without sleeping.
    explicit LockHolder(const QByteArray& lockPath) {
        int fds[2];
        // Without a pipe no child is started: m_pid stays -1 and m_outcome stays empty.
        if (::pipe(fds) != 0)
            return;
        // The child is a copy of the test process and must never return from this constructor, or
        // it would go on running the tests a second time.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            // The result travels as a single byte, and the parent casts it back to the enum.
            const char outcome =
                static_cast<char>(InstanceLock::tryAcquire(lockPath.toStdString()));
            [[maybe_unused]] const ssize_t written = ::write(fds[1], &outcome, 1);
            // pause() returns after a handled signal, hence the loop. The process has to stay
            // alive because its end would release the lock.
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        // The parent has closed its own write end by now, so a child that dies before reporting
        // gives end of file (read returns 0) instead of blocking forever, and m_outcome stays
        // empty.
        char outcome = -1;
        if (m_pid > 0 && ::read(fds[0], &outcome, 1) == 1)
            m_outcome = static_cast<InstanceLock::Result>(outcome);
        ::close(fds[0]);
    }

    ~LockHolder() { kill(); }

    // Waits for the child after the signal, so that it is gone, and its lock with it, when this
    // returns. SIGKILL also keeps the child from running destructors, such as that of the
    // QTemporaryDir it inherited.
    void kill() {
        // A pid of 0 or -1 would address a whole group of processes instead of one child.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // Makes the destructor's call do nothing after an explicit kill().
        m_pid = -1;
    }

    pid_t m_pid = -1;
    // Empty when the child could not be started or ended without reporting.
    std::optional<InstanceLock::Result> m_outcome;
};

// The descriptor the lock keeps open, found by its target, so its flags can be checked.
// The runtime directory in the type the checks below compare with.
std::optional<QByteArray> runtimeDirectoryBytes() {
    // Called without arguments, so the tests that come through here steer it by XDG_RUNTIME_DIR.
    const std::optional<std::string> directory = prepareRuntimeDirectory();
    if (!directory)
        return std::nullopt;
    return QByteArray::fromStdString(*directory);
}

int findOpenDescriptor(const QByteArray& path) {
    // QDir::System is needed to list links whose targets are not files on disk, as those of pipes
    // and sockets are. The names are collected before any link is read.
    const QStringList names =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System);
    for (const QString& name : names) {
        char target[PATH_MAX];
        const QByteArray link = "/proc/self/fd/" + name.toLatin1();
        // readlink adds no terminating zero, so the target is built from the returned length. An
        // entry that is no link gives -1 and is passed over.
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, length) == path)
            return name.toInt();
    }
    return -1;
}

// Looks at the path itself and not at what a symlink points to. Gives 0 if there is nothing there,
// which fails both S_ISDIR and any comparison with a real mode.
mode_t modeOf(const QByteArray& path) {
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
    QByteArray m_savedRuntimeDir;
    // Tells an unset variable from an empty one; qgetenv gives an empty array for both.
    bool m_hadRuntimeDir = false;
    QString m_savedCurrentDir;
};

// Runs before every test row. The fixed umask makes the modes of new files and folders independent
// of the shell that started the test.
void tst_InstanceLock::init() {
    m_hadRuntimeDir = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    m_savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
    m_savedCurrentDir = QDir::currentPath();
    ::umask(022);
}

void tst_InstanceLock::cleanup() {
    if (m_hadRuntimeDir)
        qputenv("XDG_RUNTIME_DIR", m_savedRuntimeDir);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    // runtimeDirectoryFallback moves into its temporary directory, which is gone by the time this
    // runs.
    QDir::setCurrent(m_savedCurrentDir);
}

void tst_InstanceLock::heldUntilHolderDies() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray lockPath = QFile::encodeName(dir.filePath(QStringLiteral("lock")));

    LockHolder holder(lockPath);
    QVERIFY(holder.m_pid > 0);
    QVERIFY(holder.m_outcome.has_value());
    QCOMPARE(*holder.m_outcome, InstanceLock::Result::Acquired);
    // The lock file is for its owner alone, whatever the umask of 022 would have allowed.
    QCOMPARE(modeOf(lockPath) & 0777, mode_t(0600));

    // Probing twice must not disturb the holder either.
    QCOMPARE(InstanceLock::tryAcquire(lockPath.toStdString()), InstanceLock::Result::HeldByOther);
    QCOMPARE(InstanceLock::tryAcquire(lockPath.toStdString()), InstanceLock::Result::HeldByOther);
    // A refused attempt must close the descriptor it opened, or each probe would leave one behind.
    QCOMPARE(findOpenDescriptor(lockPath), -1);

    // The kernel releases the lock however the holder ends.
    holder.kill();
    // The file still exists from the dead holder, so this also shows that a left-over file does
    // not count as a held lock.
    QCOMPARE(InstanceLock::tryAcquire(lockPath.toStdString()), InstanceLock::Result::Acquired);

    // Kept open for the life of the process, and not handed on to programs it starts.
    const int fd = findOpenDescriptor(lockPath);
    QVERIFY(fd >= 0);
    QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    // A second attempt is refused even within the process that holds the lock, so a caller cannot
    // take it twice.
    QCOMPARE(InstanceLock::tryAcquire(lockPath.toStdString()), InstanceLock::Result::HeldByOther);
}

// Each name is relative to the temporary directory that failures() fills. The cases must give
// Failed and not HeldByOther, since no other process is involved.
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
    // The link dangles: its target is not created, so the check at the end can tell whether the
    // lock was opened through it.
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("target")), dir.filePath(QStringLiteral("link"))));

    const QByteArray lockPath = QFile::encodeName(dir.filePath(name));
    QCOMPARE(InstanceLock::tryAcquire(lockPath.toStdString()), InstanceLock::Result::Failed);
    // Nothing is created through a planted symlink.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("target"))));
}

void tst_InstanceLock::runtimeDirectoryCreated() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // QTemporaryDir creates its folder with mode 0700, which makes it acceptable as a private
    // runtime directory.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));

    const QByteArray expected = QFile::encodeName(dir.path()) + "/tindravel/";
    QCOMPARE(runtimeDirectoryBytes(), std::optional<QByteArray>(expected));
    // The trailing slash is cut off because lstat would follow a symlink in a path that ends in
    // one. The mask 07777 below also covers the setuid, setgid and sticky bits.
    const mode_t mode = modeOf(expected.chopped(1));
    QVERIFY(S_ISDIR(mode));
    QCOMPARE(mode & 07777, mode_t(0700));

    // A second start finds the directory already there and uses it.
    QCOMPARE(runtimeDirectoryBytes(), std::optional<QByteArray>(expected));

    // A trailing slash on the variable does not double up.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()) + '/');
    QCOMPARE(runtimeDirectoryBytes(), std::optional<QByteArray>(expected));
}

namespace {

// Makes what a runtime directory test finds at path: nothing ("none"), a directory of this
// user's ("dir") or of another user's ("foreign") with the mode given, a symlink to a directory
// of that mode ("symlink") or a regular file ("file").
void plant(const QByteArray& path, const QString& kind, int mode) {
    if (kind == QLatin1String("none"))
        return;
    if (kind == QLatin1String("dir") || kind == QLatin1String("foreign")) {
        // chmod sets the exact mode, which mkdir would not: under the umask of 022 a wanted 0702
        // would come out as 0700, and 0770 as 0750.
        QCOMPARE(::mkdir(path.constData(), 0700), 0);
        QCOMPARE(::chmod(path.constData(), mode), 0);
        if (kind == QLatin1String("foreign"))
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    } else if (kind == QLatin1String("symlink")) {
        const QByteArray elsewhere = path + "-elsewhere";
        QCOMPARE(::mkdir(elsewhere.constData(), mode), 0);
        QCOMPARE(::symlink(elsewhere.constData(), path.constData()), 0);
    } else {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

} // namespace

void tst_InstanceLock::runtimeDirectoryChecked_data() {
    // What each place holds (see Plant) and its mode: $XDG_RUNTIME_DIR, the folder in it, and
    // the private fallback; then which of the two folders is chosen, if any.
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("baseMode");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<int>("fallbackMode");
    QTest::addColumn<QString>("chosen"); // "runtime", "fallback" or "none"

    // The rows fall into three groups: a folder refused for its own mode, type or owner, a base
    // refused before anything is made in it, and a fallback that is itself reused or refused. With
    // both places refused, no directory is returned at all.
    const QString dir = QStringLiteral("dir");
    const QString foreign = QStringLiteral("foreign");
    const QString none = QStringLiteral("none");
    const QString runtime = QStringLiteral("runtime");
    const QString fallback = QStringLiteral("fallback");
    QTest::newRow("own 0700 directory") << dir << 0700 << dir << 0700 << none << 0 << runtime;
    QTest::newRow("made here") << dir << 0700 << none << 0 << none << 0 << runtime;
    QTest::newRow("readable by all") << dir << 0700 << dir << 0755 << none << 0 << fallback;
    QTest::newRow("group may read") << dir << 0700 << dir << 0740 << none << 0 << fallback;
    QTest::newRow("group may enter") << dir << 0700 << dir << 0710 << none << 0 << fallback;
    QTest::newRow("others may write") << dir << 0700 << dir << 0702 << none << 0 << fallback;
    QTest::newRow("symlink to a 0700 directory")
        << dir << 0700 << QStringLiteral("symlink") << 0700 << none << 0 << fallback;
    QTest::newRow("regular file") << dir << 0700 << QStringLiteral("file") << 0600 << none << 0
                                  << fallback;
    // After a start under sudo -E the folder is root's, and the user must not share it.
    QTest::newRow("made by another user")
        << dir << 0700 << foreign << 0700 << none << 0 << fallback;
    QTest::newRow("runtime dir open to all") << dir << 0755 << none << 0 << none << 0 << fallback;
    QTest::newRow("runtime dir group-writable")
        << dir << 0770 << none << 0 << none << 0 << fallback;
    QTest::newRow("runtime dir of another user")
        << foreign << 0700 << none << 0 << none << 0 << fallback;
    QTest::newRow("fallback already there") << dir << 0755 << none << 0 << dir << 0700 << fallback;
    QTest::newRow("fallback open to all") << dir << 0755 << none << 0 << dir << 0755 << none;
    QTest::newRow("fallback made by another user")
        << dir << 0700 << dir << 0755 << foreign << 0700 << none;
    QTest::newRow("fallback is a file")
        << dir << 0755 << none << 0 << QStringLiteral("file") << 0600 << none;
}

void tst_InstanceLock::runtimeDirectoryChecked() {
    QFETCH(QString, base);
    QFETCH(int, baseMode);
    QFETCH(QString, folder);
    QFETCH(int, mode);
    QFETCH(QString, fallback);
    QFETCH(int, fallbackMode);
    QFETCH(QString, chosen);

    const QString foreign = QStringLiteral("foreign");
    // Only root may give a folder away with chown, so these rows are skipped for ordinary users.
    if ((base == foreign || folder == foreign || fallback == foreign) && ::geteuid() != 0)
        QSKIP("needs root to make a folder of another user's");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray runtimeDir = QFile::encodeName(dir.filePath(QStringLiteral("run")));
    const QByteArray planted = runtimeDir + "/tindravel";
    const QByteArray fallbackDir = QFile::encodeName(dir.filePath(QStringLiteral("fallback")));
    plant(runtimeDir, base == foreign ? QStringLiteral("dir") : base, baseMode);
    plant(planted, folder, mode);
    if (base == foreign)
        QCOMPARE(::chown(runtimeDir.constData(), 65534, 65534), 0);
    plant(fallbackDir, fallback, fallbackMode);
    // A failed check inside plant() returns only from plant(), so the failure has to be picked up
    // here.
    if (QTest::currentTestFailed())
        return;

    // Both places are passed in, which keeps this test away from the real fallback under /tmp.
    const std::optional<std::string> result =
        prepareRuntimeDirectory(runtimeDir.constData(), fallbackDir.toStdString());
    std::optional<QByteArray> expected;
    if (chosen == QLatin1String("runtime"))
        expected = planted + '/';
    else if (chosen == QLatin1String("fallback"))
        expected = fallbackDir + '/';
    QCOMPARE(result ? std::optional<QByteArray>(QByteArray::fromStdString(*result)) : std::nullopt,
             expected);
    if (expected)
        QCOMPARE(modeOf(expected->chopped(1)) & 07777, mode_t(0700));
    // A refused folder is left as it was: not repaired, not replaced; and none is made in a
    // runtime directory that is not the user's alone.
    if (folder == QLatin1String("dir") || folder == foreign)
        QCOMPARE(int(modeOf(planted) & 07777), mode);
    // The same holds for a planted fallback: one with mode 0755 is refused and still has 0755
    // afterwards.
    if (fallback == QLatin1String("dir") || fallback == foreign)
        QCOMPARE(int(modeOf(fallbackDir) & 07777), fallbackMode);
    if (folder == QLatin1String("none") && chosen != QLatin1String("runtime"))
        QVERIFY(!QFileInfo::exists(QFile::decodeName(planted)));
}

void tst_InstanceLock::runtimeDirectoryFallback_data() {
    QTest::addColumn<QString>("runtimeDir");

    // The null string stands for an unset variable. The marker <tmp> in the rows below is replaced
    // in the test, as the temporary directory does not exist yet when the rows are made.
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

    // This is the real fallback of the user running the test, so the test first looks at what is
    // there.
    const QByteArray fallback = "/tmp/tindravel-" + QByteArray::number(::geteuid());
    struct stat before {};
    const bool existed = ::lstat(fallback.constData(), &before) == 0;
    // A folder left there with, say, mode 0755 gives 0755 & 077 = 055 and would be refused, which
    // says nothing about the variable under test. Mode 0700 gives 0 and the test goes on.
    if (existed &&
        (!S_ISDIR(before.st_mode) || before.st_uid != ::geteuid() || (before.st_mode & 077) != 0))
        QSKIP("/tmp holds an unusable tindravel directory of this user's name");

    const std::optional<QByteArray> result = runtimeDirectoryBytes();
    // Removes only what this run made, and does so before the comparison, which leaves the
    // function if it fails.
    if (!existed)
        ::rmdir(fallback.constData());
    QCOMPARE(result, std::optional<QByteArray>(fallback + '/'));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("relative/tindravel"))));
}

// No GUI is needed, so the tests run without a display. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_InstanceLock)
#include "tst_InstanceLock.moc"
