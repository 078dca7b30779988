#include "shell/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// How a forked child that runs the call ended: its wait status.
template <typename Call> int statusOfChild(Call call) {
    const pid_t child = ::fork();
    if (child == 0) {
        call();
        ::_exit(0);
    }
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

class tst_TerminationSignals : public QObject {
    Q_OBJECT

private slots:
    void signalsArriveThroughTheLoop();
    void signalWaitingAfterTheLoopIsRead();
    void endsByTheSignal_data();
    void endsByTheSignal();
    void childGetsTheSignalsBack();
};

// Sent to the whole process, as kill and a session's end send them.
void tst_TerminationSignals::signalsArriveThroughTheLoop() {
    TerminationSignals terminations;
    QSignalSpy arrived(&terminations, &TerminationSignals::arrived);
    QCOMPARE(::kill(::getpid(), SIGHUP), 0);
    QVERIFY(arrived.wait(10000));
    QCOMPARE(arrived.takeFirst().at(0).toInt(), SIGHUP);
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 10000);
    QCOMPARE(arrived.at(0).at(0).toInt(), SIGTERM);
    QCOMPARE(terminations.first(), SIGHUP);
}

void tst_TerminationSignals::signalWaitingAfterTheLoopIsRead() {
    TerminationSignals terminations;
    QCOMPARE(terminations.first(), 0);
    QCOMPARE(::kill(::getpid(), SIGINT), 0);
    QCOMPARE(terminations.first(), SIGINT);
}

void tst_TerminationSignals::endsByTheSignal_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// Blocked in the process as the dialog has them, and caught by a handler before: the child still
// ends by the signal itself.
void tst_TerminationSignals::endsByTheSignal() {
    QFETCH(int, signal);
    const int status = statusOfChild([signal] {
        std::signal(signal, [](int) {});
        endBySignal(signal);
    });
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
    QCOMPARE(WTERMSIG(status), signal);
}

// A program the dialog starts must stay stoppable: the mask is inherited, the handlers are not.
void tst_TerminationSignals::childGetsTheSignalsBack() {
    const int status = statusOfChild([] {
        std::signal(SIGTERM, SIG_DFL); // the test's own crash handler
        ::kill(::getpid(), SIGTERM);
        ::pause();
    });
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
    QCOMPARE(WTERMSIG(status), SIGTERM);
}

// Blocked before the test's own threads start (its watchdog), as the dialog blocks them before
// the toolkit's.
int main(int argc, char** argv) {
    TerminationSignals::block();
    QCoreApplication application(argc, argv);
    tst_TerminationSignals test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_TerminationSignals.moc"
