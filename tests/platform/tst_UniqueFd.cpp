/*
 * Checks that a UniqueFd closes its descriptor exactly when it should: at the end of its scope, on
 * Reset, on Close and when another owner is moved in, but not after Release or after being moved
 * from. The tests keep the raw number beside the owner and ask the kernel whether it is still
 * open.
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

bool IsOpen(int fd) {
    // Reading the descriptor flags changes nothing and fails for a number that is not open.
    return ::fcntl(fd, F_GETFD) != -1;
}

int OpenNull() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open /dev/null");
    return fd;
}

} // namespace

void tst_UniqueFd::closesOnEveryWayOut() {
    const int first = OpenNull();
    {
        UniqueFd owner(first);
        QVERIFY(owner.IsOpen());
    }
    // Checked before the next open, which may hand out the same number again and make it look
    // open.
    QVERIFY(!IsOpen(first));

    const int second = OpenNull();
    const int third = OpenNull();
    UniqueFd owner(second);
    owner.Reset(third);
    QVERIFY(!IsOpen(second));
    QVERIFY(IsOpen(third));
    QCOMPARE(owner.Close(), 0);
    QVERIFY(!IsOpen(third));
    QVERIFY(!owner.IsOpen());
    QCOMPARE(owner.Close(), 0); // closing twice touches no other descriptor
}

void tst_UniqueFd::releaseKeepsTheDescriptorOpen() {
    const int fd = OpenNull();
    {
        UniqueFd owner(fd);
        QCOMPARE(owner.Release(), fd);
        QVERIFY(!owner.IsOpen());
    }
    // The owner's destructor has run by now, so the raw number is the test's to close.
    QVERIFY(IsOpen(fd));
    ::close(fd);
}

void tst_UniqueFd::moveHandsOwnershipOver() {
    const int fd = OpenNull();
    UniqueFd target;
    {
        UniqueFd source(fd);
        UniqueFd middle(std::move(source));
        target = std::move(middle);
    }
    // Both emptied owners are destroyed at the end of the block; neither may close what it handed
    // on.
    QVERIFY(IsOpen(fd));
    QCOMPARE(target.Get(), fd);

    const int other = OpenNull();
    UniqueFd replacement(other);
    target = std::move(replacement); // the descriptor it held goes
    QVERIFY(!IsOpen(fd));
    QCOMPARE(target.Get(), other);
}

QTEST_GUILESS_MAIN(tst_UniqueFd)
#include "tst_UniqueFd.moc"
