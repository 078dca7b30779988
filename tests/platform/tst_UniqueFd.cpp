/*
 * Checks when UniqueFd closes the descriptor it owns: at the end of its scope, on reset, on close
 * and when another is moved into it, but not after release or once moved from. The tests ask the
 * system about the raw number, independently of what the owner reports.
 */
#include "platform/UniqueFd.h"

#include <QTest>

#include <fcntl.h>

class tst_UniqueFd : public QObject {
    Q_OBJECT

private slots:
    void closesOnEveryWayOut();
    void releaseKeepsTheDescriptorOpen();
    void moveHandsOwnershipOver();
};

namespace {

// F_GETFD changes nothing and fails on a closed number. A number reused by a later open would
// count as open again, so check before opening anything else.
bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

int openNull() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open /dev/null");
    return fd;
}

} // namespace

void tst_UniqueFd::closesOnEveryWayOut() {
    const int first = openNull();
    {
        UniqueFd owner(first);
        QVERIFY(owner.isOpen());
    }
    QVERIFY(!isOpen(first));

    const int second = openNull();
    const int third = openNull();
    UniqueFd owner(second);
    owner.reset(third);
    QVERIFY(!isOpen(second));
    QVERIFY(isOpen(third));
    QCOMPARE(owner.close(), 0);
    QVERIFY(!isOpen(third));
    QVERIFY(!owner.isOpen());
    QCOMPARE(owner.close(), 0); // closing twice touches no other descriptor
}

void tst_UniqueFd::releaseKeepsTheDescriptorOpen() {
    const int fd = openNull();
    {
        UniqueFd owner(fd);
        QCOMPARE(owner.release(), fd);
        QVERIFY(!owner.isOpen());
    }
    QVERIFY(isOpen(fd));
    ::close(fd);
}

void tst_UniqueFd::moveHandsOwnershipOver() {
    const int fd = openNull();
    UniqueFd target;
    {
        UniqueFd source(fd);
        UniqueFd middle(std::move(source));
        target = std::move(middle);
    }
    // Both earlier owners are destroyed by now; had either kept the number, it would be closed.
    QVERIFY(isOpen(fd));
    QCOMPARE(target.get(), fd);

    const int other = openNull();
    UniqueFd replacement(other);
    target = std::move(replacement); // the descriptor it held goes
    QVERIFY(!isOpen(fd));
    QCOMPARE(target.get(), other);
}

QTEST_GUILESS_MAIN(tst_UniqueFd)
#include "tst_UniqueFd.moc"
