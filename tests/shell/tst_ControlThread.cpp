#include "platform/ControlClient.h"
#include "shell/ControlThread.h"
#include "shell/CountdownStatusBoard.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The control channel on its own thread: status queries are answered while the dialog's thread
// is busy, and the other records still reach that thread in order once it is free.
class tst_ControlThread : public QObject {
    Q_OBJECT
private slots:
    void statusWhileOwnerBusy();
    void board_data();
    void board();
};

void tst_ControlThread::statusWhileOwnerBusy() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path =
        QFile::encodeName(dir.filePath(QStringLiteral("control"))).toStdString();

    quint32 now = 1000;
    CountdownStatusBoard board([&now] { return now; });
    board.Publish(true, 100, 1000);
    now = 6500; // five and a half seconds later

    QList<quint32> handedOn;
    QObject dialog;
    {
        ControlThread control(path);
        QObject::connect(&control.Server(), &ControlServer::RecordReceived, &dialog,
                         [&](const ControlRecord& record) { handedOn.append(record.Message); });
        control.Server().AnswerStatusWith([&board] { return board.Read(); });
        QVERIFY(control.Start());

        // This thread turns no event loop while it waits, as during a tone.
        const std::optional<std::vector<CountdownStatus>> replies = AskControlStatus(
            path, {{MSG_TIMER_STOP, 1, 1}, {MSG_TIMER_STATUS, 1, 1}, {MSG_TIMER_RESTART, 1, 1}});
        QVERIFY(replies);
        QCOMPARE(replies->size(), size_t(1));
        QVERIFY(replies->front() == (CountdownStatus{true, 95}));
        QVERIFY(handedOn.isEmpty());

        QTRY_COMPARE(handedOn, (QList<quint32>{MSG_TIMER_STOP, MSG_TIMER_RESTART}));
    }
    // Gone with the thread: a later start finds no dialog.
    QVERIFY(!QFile::exists(QFile::decodeName(QByteArray::fromStdString(path))));
}

void tst_ControlThread::board_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<qint32>("remaining");
    QTest::addColumn<quint32>("startTick");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<bool>("expectedRunning");
    QTest::addColumn<qint32>("expectedRemaining");

    QTest::newRow("running, whole seconds only") << true << 180 << 0u << 2999u << true << 178;
    QTest::newRow("running, counter wrapped")
        << true << 180 << 0xFFFFF000u << 0x00000C18u << true << 173;
    QTest::newRow("running past zero") << true << 2 << 0u << 5000u << true << -3;
    QTest::newRow("stopped ignores the clock") << false << 42 << 0u << 90000u << false << 42;
}

void tst_ControlThread::board() {
    QFETCH(bool, running);
    QFETCH(qint32, remaining);
    QFETCH(quint32, startTick);
    QFETCH(quint32, now);
    QFETCH(bool, expectedRunning);
    QFETCH(qint32, expectedRemaining);

    CountdownStatusBoard board([now] { return now; });
    QVERIFY(board.Read() == (CountdownStatus{false, 0})); // nothing published yet
    board.Publish(running, remaining, startTick);
    QVERIFY(board.Read() == (CountdownStatus{expectedRunning, expectedRemaining}));
}

QTEST_GUILESS_MAIN(tst_ControlThread)
#include "tst_ControlThread.moc"
