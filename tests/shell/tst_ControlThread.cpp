#include "platform/ControlClient.h"
#include "shell/ControlThread.h"
#include "shell/CountdownStatusBoard.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>

// The control channel on its own thread: a status query alone is answered while the dialog's
// thread is busy; one behind other words of its start waits until that thread has handled
// them, and the other records reach that thread in order.
class tst_ControlThread : public QObject {
    Q_OBJECT
private slots:
    void statusWhileOwnerBusy();
    void statusAfterWordsHandledWhileOwnerBusy();
    void statusAfterWordsAhead_data();
    void statusAfterWordsAhead();
    void board_data();
    void board();
    void bringsToFront_data();
    void bringsToFront();
    void watchThroughTheClient();
    void watchEndsWithTheDialog();
};

namespace {

constexpr quint32 StopMessage = messageNumberOf(ControlAction::StopCountdown);
constexpr quint32 RestartMessage = messageNumberOf(ControlAction::ResumeCountdown);
constexpr quint32 StatusMessage = messageNumberOf(ControlAction::ReportStatus);
constexpr quint32 WatchMessage = messageNumberOf(ControlAction::WatchStatus);

// What a watch through the real client was told, as it was told it, from the client's thread.
struct ToldStatuses {
    std::mutex mutex;
    std::vector<CountdownStatus> told;
    size_t stopAfter = SIZE_MAX;

    static bool tell(const CountdownStatus& status, void* context) {
        auto& self = *static_cast<ToldStatuses*>(context);
        const std::lock_guard lock(self.mutex);
        self.told.push_back(status);
        return self.told.size() < self.stopAfter;
    }
    std::vector<CountdownStatus> statuses() {
        const std::lock_guard lock(mutex);
        return told;
    }
};

std::string socketPathIn(const QTemporaryDir& dir) {
    return QFile::encodeName(dir.filePath(QStringLiteral("control"))).toStdString();
}

// A dialog on this thread, five and a half seconds into a countdown of 100, with its control
// channel (not started yet): it takes `busyMs` over the first record it is handed and
// publishes what each stop and restart did.
class RecordingDialog {
public:
    explicit RecordingDialog(int busyMs = 0)
        : m_path(socketPathIn(m_dir)), m_board([this] { return m_now; }), m_control(m_path) {
        m_board.publish(true, 100, 1000);
        m_now = 6500;
        QObject::connect(&m_control.server(), &ControlServer::recordReceived, &m_receiver,
                         [this, busyMs](const ControlRequest& record) {
                             if (m_handedOn.isEmpty())
                                 QThread::msleep(busyMs);
                             m_handedOn.append(record.messageNumber);
                             if (record.messageNumber == StopMessage)
                                 m_board.publish(false, 95, 0);
                             else if (record.messageNumber == RestartMessage)
                                 m_board.publish(true, 95, m_now);
                         });
        m_control.server().answerStatusWith([this] { return m_board.read(); });
    }

    QTemporaryDir m_dir;
    const std::string m_path;
    quint32 m_now = 1000;
    CountdownStatusBoard m_board;
    QList<quint32> m_handedOn;
    QObject m_receiver;
    ControlThread m_control; // goes first, while what its thread reaches is still there
};

} // namespace

void tst_ControlThread::statusWhileOwnerBusy() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = socketPathIn(dir);

    quint32 now = 1000;
    CountdownStatusBoard board([&now] { return now; });
    board.publish(true, 100, 1000);
    now = 6500; // five and a half seconds later

    QList<quint32> handedOn;
    QObject dialog;
    {
        ControlThread control(path);
        QObject::connect(
            &control.server(), &ControlServer::recordReceived, &dialog,
            [&](const ControlRequest& record) { handedOn.append(record.messageNumber); });
        control.server().answerStatusWith([&board] { return board.read(); });
        QVERIFY(control.start());

        // This thread turns no event loop while it waits, as during a tone: a status with no
        // words ahead of it is answered all the same, and the words after it wait.
        const std::optional<std::vector<CountdownStatus>> replies =
            askControlStatus(path, {{messageNumberOf(ControlAction::ReportStatus), 1, 1},
                                    {messageNumberOf(ControlAction::StopCountdown), 1, 1}});
        QVERIFY(replies);
        QCOMPARE(replies->size(), size_t(1));
        QVERIFY(replies->front() == (CountdownStatus{true, 95}));
        QVERIFY(handedOn.isEmpty());

        QTRY_COMPARE(handedOn, (QList<quint32>{messageNumberOf(ControlAction::StopCountdown)}));
    }
    // Gone with the thread: a later start finds no dialog.
    QVERIFY(!QFile::exists(QFile::decodeName(QByteArray::fromStdString(path))));
}

// A stop and a restart handled a while ago, and no status since: a status while the dialog's
// thread is busy finds nothing left to wait for.
void tst_ControlThread::statusAfterWordsHandledWhileOwnerBusy() {
    RecordingDialog dialog;
    QVERIFY(dialog.m_dir.isValid());
    QVERIFY(dialog.m_control.start());

    QCOMPARE(sendControlRecords(dialog.m_path, {{StopMessage, 1, 1}, {RestartMessage, 1, 1}}),
             std::optional<size_t>(2));
    QTRY_COMPARE(dialog.m_handedOn, (QList<quint32>{StopMessage, RestartMessage}));
    QTest::qWait(100);

    // This thread turns no event loop while it waits, as during a tone.
    const std::optional<std::vector<CountdownStatus>> replies =
        askControlStatus(dialog.m_path, {{StatusMessage, 1, 1}});
    QVERIFY(replies);
    QCOMPARE(replies->size(), size_t(1));
    QVERIFY(replies->front() == (CountdownStatus{true, 95}));
}

void tst_ControlThread::statusAfterWordsAhead_data() {
    QTest::addColumn<int>("ahead");  // restarts before the stop
    QTest::addColumn<int>("busyMs"); // how long the dialog's thread takes over the first record
    QTest::addColumn<bool>("answered");

    QTest::newRow("owner free") << 0 << 0 << true;
    QTest::newRow("owner busy a moment") << 0 << 300 << true;
    // The asker gives up after a second; the words still arrive, in order.
    QTest::newRow("owner busy beyond the bound") << 0 << 1300 << false;
    // The status goes over a connection of its own, opened once the first has been read.
    QTest::newRow("words over two connections") << 63 << 300 << true;
}

void tst_ControlThread::statusAfterWordsAhead() {
    QFETCH(int, ahead);
    QFETCH(int, busyMs);
    QFETCH(bool, answered);

    RecordingDialog dialog(busyMs);
    QVERIFY(dialog.m_dir.isValid());
    QVERIFY(dialog.m_control.start());

    // Asked from a thread of its own, as a second start would, while this one turns its loop.
    std::vector<ControlRequest> records(ahead,
                                        {messageNumberOf(ControlAction::ResumeCountdown), 1, 1});
    records.insert(records.end(), {{messageNumberOf(ControlAction::StopCountdown), 1, 1},
                                   {messageNumberOf(ControlAction::ReportStatus), 1, 1},
                                   {messageNumberOf(ControlAction::ResumeCountdown), 1, 1},
                                   {messageNumberOf(ControlAction::ReportStatus), 1, 1}});
    QList<quint32> expected(ahead, messageNumberOf(ControlAction::ResumeCountdown));
    expected << messageNumberOf(ControlAction::StopCountdown)
             << messageNumberOf(ControlAction::ResumeCountdown);
    std::optional<std::vector<CountdownStatus>> replies;
    qint64 took = -1;
    std::unique_ptr<QThread> asker(QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        replies = askControlStatus(dialog.m_path, records);
        took = clock.elapsed();
    }));
    asker->start();
    QTRY_VERIFY_WITH_TIMEOUT(asker->isFinished(), 5000);
    QVERIFY2(took < 1500, qPrintable(QString::number(took)));
    QCOMPARE(replies.has_value(), answered);
    if (answered) {
        QCOMPARE(replies->size(), size_t(2));
        QVERIFY(replies->at(0) == (CountdownStatus{false, 95}));
        QVERIFY(replies->at(1) == (CountdownStatus{true, 95}));
    }
    QTRY_COMPARE(dialog.m_handedOn, expected);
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
    // Time is up but the dialog has not closed yet (a tone pass may still play): still
    // running, with no time left rather than less than none.
    QTest::newRow("running past zero") << true << 2 << 0u << 5000u << true << 0;
    QTest::newRow("stopped past zero") << false << -1 << 0u << 5000u << false << 0;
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
    QVERIFY(board.read() == (CountdownStatus{false, 0})); // nothing published yet
    board.publish(running, remaining, startTick);
    QVERIFY(board.read() == (CountdownStatus{expectedRunning, expectedRemaining}));
}

// A start brings the dialog forward unless it opens with a status query: polling never raises
// the dialog. Real starts, through the channel, to the dialog's side.
void tst_ControlThread::bringsToFront_data() {
    QTest::addColumn<QList<quint32>>("messages");
    QTest::addColumn<int>("raises");

    const quint32 end = messageNumberOf(ControlAction::CloseDialog);
    const quint32 add = messageNumberOf(ControlAction::AddSeconds);
    QTest::newRow("no words") << QList<quint32>{} << 1;
    QTest::newRow("stop") << QList<quint32>{StopMessage} << 1;
    QTest::newRow("restart") << QList<quint32>{RestartMessage} << 1;
    QTest::newRow("end") << QList<quint32>{end} << 1;
    QTest::newRow("add") << QList<quint32>{add} << 1;
    QTest::newRow("status") << QList<quint32>{StatusMessage} << 0;
    QTest::newRow("status, then stop") << QList<quint32>{StatusMessage, StopMessage} << 0;
    QTest::newRow("stop, then status") << QList<quint32>{StopMessage, StatusMessage} << 1;
}

void tst_ControlThread::bringsToFront() {
    QFETCH(QList<quint32>, messages);
    QFETCH(int, raises);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = socketPathIn(dir);
    int raised = 0;
    // std::vector: Qt 6.4's QList compares two empty lists with a null pointer to memcmp.
    std::vector<quint32> handled;
    ControlThread control(
        path, {[&](const ControlRequest& request) { handled.push_back(request.messageNumber); },
               [&] { ++raised; },
               [] {
                   return CountdownStatus{true, 60};
               }});
    QVERIFY(control.start());

    std::vector<ControlRequest> requests;
    for (quint32 message : messages)
        requests.push_back(
            {message, 1, message == messageNumberOf(ControlAction::AddSeconds) ? 60u : 1u});
    std::vector<quint32> words;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(words),
                 [](quint32 message) { return message != StatusMessage; });
    // From another thread, as a second start: a status waits for this thread to handle the
    // words ahead of it.
    std::future<bool> sent = std::async(std::launch::async, [&] {
        if (messages.contains(StatusMessage))
            return askControlStatus(path, requests).has_value();
        return sendControlRecords(path, requests) == std::optional<size_t>(requests.size());
    });
    QTRY_VERIFY(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QVERIFY(sent.get());
    // The server tells how a connection opened before it answers or hands on anything of it:
    // once a status has come back or the words have been handled, that is waiting on this
    // thread. A start without words is not waited for; its raise comes once the server has
    // seen it hang up.
    QCoreApplication::processEvents();
    QTRY_VERIFY(handled == words);
    if (messages.isEmpty())
        QTRY_COMPARE(raised, raises);
    QCOMPARE(raised, raises);
}

// A watch through the real client: the stop before it is handled first, the client is told the
// status at once and again when a restart changes it, and stops when it asks to.
void tst_ControlThread::watchThroughTheClient() {
    RecordingDialog dialog;
    QVERIFY(dialog.m_dir.isValid());
    QVERIFY(dialog.m_control.start());
    ToldStatuses told;
    told.stopAfter = 2;
    auto watch = std::async(std::launch::async, [&] {
        return watchControlStatus(dialog.m_path, {{StopMessage, 1, 1}, {WatchMessage, 1, 1}},
                                  &ToldStatuses::tell, &told);
    });
    QTRY_COMPARE(told.statuses().size(), size_t(1));
    QVERIFY(told.statuses().front().running == false);
    QCOMPARE(told.statuses().front().remainingSeconds, 95);
    QCOMPARE(dialog.m_handedOn, QList<quint32>{StopMessage});

    QCOMPARE(sendControlRecords(dialog.m_path, {{RestartMessage, 1, 1}}), std::optional<size_t>(1));
    QTRY_COMPARE(told.statuses().size(), size_t(2));
    QVERIFY(told.statuses().back().running);
    QVERIFY(watch.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    QVERIFY(watch.get() == WatchEnd::Ended);
    // A watch never reaches the dialog.
    QCOMPARE(dialog.m_handedOn, (QList<quint32>{StopMessage, RestartMessage}));
}

// The dialog goes: the watch ends as it hangs up; with no dialog, a watch finds none.
void tst_ControlThread::watchEndsWithTheDialog() {
    auto dialog = std::make_unique<RecordingDialog>();
    QVERIFY(dialog->m_control.start());
    const std::string path = dialog->m_path;
    ToldStatuses told;
    auto watch = std::async(std::launch::async, [&] {
        return watchControlStatus(path, {{WatchMessage, 1, 1}}, &ToldStatuses::tell, &told);
    });
    QTRY_COMPARE(told.statuses().size(), size_t(1));
    dialog.reset();
    QVERIFY(watch.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    QVERIFY(watch.get() == WatchEnd::Ended);
    QCOMPARE(told.statuses().size(), size_t(1));

    QVERIFY(watchControlStatus(path, {{WatchMessage, 1, 1}}, &ToldStatuses::tell, &told) ==
            WatchEnd::NoDialog);
}

QTEST_GUILESS_MAIN(tst_ControlThread)
#include "tst_ControlThread.moc"
