#pragma once

#include "platform/AppError.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// File modes do not stop root, whom CI runs as. A test of what a user meets at a file they may
// not read or write gives its folder to an ordinary user (nobody) and makes the call in a
// forked child that runs as that user; run by an ordinary user, it makes the call itself.
namespace OrdinaryUser {

constexpr uid_t id = 65534;

inline bool testRunsAsRoot() {
    return ::geteuid() == 0;
}

// For a case that only root can set up (another user's file, a folder of root's): the tests run
// as root, as scripts/test.sh does, and such a case fails rather than skips elsewhere, so that it
// never goes unrun unseen. In a test function, as QFAIL.
#define TINDRAVEL_REQUIRE_ROOT(what)                                                               \
    do {                                                                                           \
        if (!OrdinaryUser::testRunsAsRoot())                                                       \
            QFAIL("only root can " what ": run the tests as root, as scripts/test.sh does");       \
    } while (false)

// Hands the folder and everything in it to the ordinary user when the test runs as root, so that
// only the modes the test sets stand in the child's way. Returns false when that failed.
inline bool giveFolder(const QString& path) {
    if (!testRunsAsRoot())
        return true;
    bool given = ::lchown(QFile::encodeName(path).constData(), id, id) == 0;
    QDirIterator entries(path,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        given = ::lchown(QFile::encodeName(entries.next()).constData(), id, id) == 0 && given;
    return given;
}

// Who a child runs as: a user, the primary group and the other groups.
struct Identity {
    uid_t user = id;
    gid_t group = id;
    std::vector<gid_t> groups;
};

// The message of the AppError the call raises in a child that runs as the identity (which only
// root can take on), or nothing when it raises none. A child that cannot become that user or
// ends another way gives a text saying so, which no expected message equals.
template <typename Call> std::optional<QString> errorAs(const Identity& identity, Call call) {
    int report[2];
    if (::pipe(report) != 0)
        return QStringLiteral("<no pipe to the child>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (::setgroups(identity.groups.size(), identity.groups.data()) != 0 ||
            ::setresgid(identity.group, identity.group, identity.group) != 0 ||
            ::setresuid(identity.user, identity.user, identity.user) != 0)
            ::_exit(3);
        // 'E' and the message, or 'N' for no error.
        QByteArray answer("N");
        try {
            call();
        } catch (const AppError& error) {
            answer = "E" + error.message().toUtf8();
        } catch (...) {
            ::_exit(2);
        }
        const bool written = ::write(report[1], answer.constData(), answer.size()) == answer.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return QStringLiteral("<fork failed>");
    }
    // Read until the child closes its end; one that has said nothing for 10 s is stuck.
    QByteArray answer;
    char buffer[512];
    pollfd readable{report[0], POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&readable, 1, 10000);
        if (ready == 0)
            ::kill(child, SIGKILL);
        if (ready <= 0) {
            if (ready < 0 && errno == EINTR)
                continue;
            break;
        }
        const ssize_t count = ::read(report[0], buffer, sizeof buffer);
        if (count > 0)
            answer.append(buffer, count);
        else if (count == 0 || errno != EINTR)
            break;
    }
    ::close(report[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<the child as the ordinary user ended with status %1>").arg(status);
    if (answer == "N")
        return std::nullopt;
    if (answer.startsWith('E'))
        return QString::fromUtf8(answer.mid(1));
    return QStringLiteral("<the child as the ordinary user reported nothing>");
}

// The same as the ordinary user when the test runs as root, else as the test's own user.
template <typename Call> std::optional<QString> errorOf(Call call) {
    if (testRunsAsRoot())
        return errorAs(Identity{}, call);
    try {
        call();
    } catch (const AppError& error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace OrdinaryUser
