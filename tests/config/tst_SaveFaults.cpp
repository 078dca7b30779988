#include "config/TextFile.h"

#include "FileBytes.h"
#include "platform/AppError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Saving must never leave a damaged setting.ini behind: these tests make the write fail part
// way, and kill the saving process at random moments, and look at what is left on disk. Each
// fault happens in a forked child so that the limit or the kill cannot touch the test itself.
namespace {

const QString TargetName = QStringLiteral("setting.ini");

// Lines of about the given size in bytes, distinct per tag.
QStringList fillerLines(char tag, qsizetype bytes) {
    QStringList lines;
    const QString line = QString(98, QChar::fromLatin1(tag));
    for (qsizetype written = 0; written < bytes; written += line.size() + 2)
        lines.append(QString::number(lines.size()) + line);
    return lines;
}

// What saveTextFile writes for ASCII lines in UTF-8: the mark, then every line with CR LF.
QByteArray utf8FileBytes(const QStringList& lines) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

// Every entry of the directory except the target, hidden ones included.
QStringList leftovers(const QDir& directory) {
    QStringList names =
        directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(TargetName);
    return names;
}

// Reads what is in the pipe now, without waiting.
QByteArray drainPipe(int fd) {
    QByteArray bytes;
    char buffer[256];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return bytes;
        bytes.append(buffer, count);
    }
}

void sleepMicroseconds(long microseconds) {
    timespec delay{microseconds / 1000000, microseconds % 1000000 * 1000};
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

} // namespace

class tst_SaveFaults : public QObject {
    Q_OBJECT

private slots:
    void writeFailingPartWayKeepsOldFile_data();
    void writeFailingPartWayKeepsOldFile();
    void killWhileSavingLeavesOldOrNewFile();
};

void tst_SaveFaults::writeFailingPartWayKeepsOldFile_data() {
    QTest::addColumn<qint64>("sizeLimit"); // RLIMIT_FSIZE in bytes, or -1: the new size less one
    QTest::addColumn<bool>("fits");

    QTest::newRow("not one byte") << qint64(0) << false;
    QTest::newRow("the mark and no text") << qint64(3) << false;
    QTest::newRow("one page") << qint64(4096) << false;
    QTest::newRow("all but the last byte") << qint64(-1) << false;
    // The control row: the same child with room enough saves, so the failures above come from
    // the limit and not from the way the child runs.
    QTest::newRow("room for the whole file") << qint64(1 << 20) << true;
}

void tst_SaveFaults::writeFailingPartWayKeepsOldFile() {
    QFETCH(qint64, sizeLimit);
    QFETCH(bool, fits);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(TargetName);
    const QByteArray oldBytes = utf8FileBytes(fillerLines('o', 10 * 1024));
    writeBytes(path, oldBytes);
    const QStringList newLines = fillerLines('n', 200 * 1024);
    const QByteArray newBytes = utf8FileBytes(newLines);
    if (sizeLimit < 0)
        sizeLimit = newBytes.size() - 1;
    QVERIFY(sizeLimit < newBytes.size() || fits);

    int message[2];
    QCOMPARE(::pipe2(message, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    QVERIFY2(child >= 0, strerror(errno));
    if (child == 0) {
        ::close(message[0]);
        // Without this, going past the limit kills the process instead of failing the write.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(sizeLimit), rlim_t(sizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(10);
        try {
            saveTextFile(QFile::encodeName(path), newLines, TextEncoding::Utf8);
            ::_exit(0);
        } catch (const AppError& error) {
            const QByteArray text = error.message().toUtf8();
            [[maybe_unused]] const ssize_t written = ::write(message[1], text.data(), text.size());
            ::_exit(1);
        } catch (...) {
            ::_exit(2);
        }
    }
    ::close(message[1]);
    QByteArray reported;
    char buffer[256];
    for (ssize_t count; (count = ::read(message[0], buffer, sizeof buffer)) != 0;) {
        if (count > 0)
            reported.append(buffer, count);
        else if (errno != EINTR)
            break;
    }
    ::close(message[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the child did not end by itself");

    if (fits) {
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(reported.isEmpty());
        QVERIFY(readBytes(path) == newBytes);
    } else {
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(QString::fromUtf8(reported), QStringLiteral("Error writing to the stream"));
        QVERIFY2(readBytes(path) == oldBytes, "the old file was changed");
    }
    QCOMPARE(::leftovers(QDir(directory.path())), QStringList());
}

// A child saves version A and version B in turn, reporting each finished save with one byte on
// a pipe, and is killed at a random moment. setting.ini must then hold exactly the last version
// the child finished or the one it was saving (killed after the rename, before its report);
// the first line of every version names its round and save number, so a stale or mixed file
// cannot pass. Half of the rounds kill from the start of the child, half only after a first
// save has finished, so that kills also land while a complete file is being replaced.
void tst_SaveFaults::killWhileSavingLeavesOldOrNewFile() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QDir folder(directory.path());
    const QString path = directory.filePath(TargetName);

    const QStringList bodies[2] = {fillerLines('A', 200 * 1024), fillerLines('B', 200 * 1024)};
    auto version = [&](int round, int save) {
        return QStringList{QStringLiteral("round %1 save %2").arg(round).arg(save)} +
               bodies[save % 2];
    };
    QByteArray current = utf8FileBytes(QStringList{QStringLiteral("before the first round")});
    writeBytes(path, current);

    constexpr int MaximumRounds = 100;
    constexpr int MinimumRounds = 50;
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    int savesFinished = 0;
    int endedOnNewVersion = 0;
    int leftoverCount = 0;
    for (; rounds < MaximumRounds && (rounds < MinimumRounds || clock.elapsed() < 7000); ++rounds) {
        int progress[2];
        QCOMPARE(::pipe2(progress, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        QVERIFY2(child >= 0, strerror(errno));
        if (child == 0) {
            ::close(progress[0]);
            for (int save = 0;; ++save) {
                try {
                    saveTextFile(QFile::encodeName(path), version(rounds, save),
                                 TextEncoding::Utf8);
                } catch (...) {
                    ::_exit(1);
                }
                if (::write(progress[1], "s", 1) != 1)
                    ::_exit(2);
            }
        }
        ::close(progress[1]);
        auto killChild = qScopeGuard([&] {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(progress[0]);
        });

        QByteArray reports;
        if (rounds % 2 == 1) {
            pollfd ready{progress[0], POLLIN, 0};
            QVERIFY2(::poll(&ready, 1, 5000) == 1, "no save finished within 5 s");
        }
        sleepMicroseconds(QRandomGenerator::global()->bounded(20001));
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 qPrintable(QStringLiteral("the child ended on its own, status %1").arg(status)));
        reports = drainPipe(progress[0]);
        killChild.dismiss();
        ::close(progress[0]);

        const int finished = int(reports.size());
        savesFinished += finished;
        const QByteArray old =
            finished == 0 ? current : utf8FileBytes(version(rounds, finished - 1));
        const QByteArray inFlight = utf8FileBytes(version(rounds, finished));
        const QByteArray found = readBytes(path);
        QVERIFY2(found == old || found == inFlight,
                 qPrintable(QStringLiteral("round %1 after %2 saves: setting.ini holds %3 bytes "
                                           "starting \"%4\", neither the old nor the new file")
                                .arg(rounds)
                                .arg(finished)
                                .arg(found.size())
                                .arg(QString::fromLatin1(found.left(40)))));
        if (found == inFlight)
            ++endedOnNewVersion;
        current = found;

        // A killed save may leave its temporary file; only that one, holding the start of the
        // version being saved. It is removed so that each round's count stands alone.
        const QStringList leftovers = ::leftovers(folder);
        QVERIFY2(leftovers.size() <= 1, qPrintable(leftovers.join(u", ")));
        for (const QString& name : leftovers) {
            const QByteArray partial = readBytes(folder.filePath(name));
            QVERIFY2(
                inFlight.startsWith(partial),
                qPrintable(name + QStringLiteral(" is not the start of the version in flight")));
            QVERIFY(folder.remove(name));
            ++leftoverCount;
        }
    }

    qInfo("%d rounds in %lld ms: %d saves finished, %d rounds ended on the version in flight, "
          "%d temporary files left by killed saves",
          rounds, static_cast<long long>(clock.elapsed()), savesFinished, endedOnNewVersion,
          leftoverCount);
    QVERIFY(rounds >= MinimumRounds);
    // The odd rounds waited for a finished save, so replacing a complete file was exercised.
    QVERIFY(savesFinished >= rounds / 2);
}

QTEST_GUILESS_MAIN(tst_SaveFaults)
#include "tst_SaveFaults.moc"
