/*
 * Runs the countdown dialog against a counter that the test sets by hand, so no test waits for
 * real seconds. Each test builds a fresh fixture and dialog, moves `fixture.now`, then calls
 * `::tick` or sends a control request, and reads back labels, timers, stored seconds and close
 * requests. The order matters: the counter has to be set before the tick or command that reads it.
 * Stored seconds change on a stop, while a tick changes what is shown, so many tests check both.
 */
#include "DialogFixture.h"

#include "ControlRecordQt.h"
#include "shell/CountdownStatusBoard.h"
#include "shell/PaintedLabel.h"

#include <QTest>

namespace {

// The defaults 1 and 1 are the pair that stop, restart and close need to take effect;
// commandGuards passes other pairs to see them refused. For AddSeconds the number carries the
// amount instead.
void send(CountdownDialog& dialog, quint32 message, quint32 flag = 1, quint32 number = 1) {
    dialog.handleControlRequest(ControlRequest{message, flag, number});
}

// Not zero, so a reading mistaken for elapsed time shows up: the tick at Start + 300 has 0 whole
// seconds behind it, while the bare reading would give 1000.
constexpr quint32 Start = 1'000'000;

// The part of the status a plain `timer=status` tells.
CountdownStatus stateAndTime(const CountdownStatus& status) {
    // The members left out keep their defaults, so comparing with CountdownStatus{true, 10} leaves
    // totals, title and message out of it.
    return {status.running, status.remainingSeconds};
}

} // namespace

// The countdown as the dialog runs it: ticks against a counter the test sets, the stop and
// restart commands with their guards, the tone timer's switching and the close at zero.
class tst_CountdownDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests. A slot whose name ends in _data is no test itself:
    // it fills the table for the slot named without the ending, which then runs once per row.
    void designTextUntilFirstTick();
    void defaultRun();
    void stopAndRestart();
    void commandGuards_data();
    void commandGuards();
    void counterWrap_data();
    void counterWrap();
    void totals_data();
    void totals();
    void threshold_data();
    void threshold();
    void restartBelowThresholdWaitsForTick();
    void stopAfterTimeRanOut();
    void statusAfterTimeRanOut();
    void statusDescribesTheDialog();
    void closeIsOnlyARequest();
    void addSeconds_data();
    void addSeconds();
};

void tst_CountdownDialog::designTextUntilFirstTick() {
    // Declared before the dialog so that it is destroyed after it: the dialog's destructor can
    // still report a failed save through the fixture.
    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.createDialog({QStringLiteral("time=90")});
    QVERIFY(fixture.errors.isEmpty());
    QVERIFY(tickTimerOf(*dialog).enabled());
    QCOMPARE(tickTimerOf(*dialog).interval(), 300u);
    QCOMPARE(dialog->countdown().startTick(), Start);
    QCOMPARE(dialog->countdown().remainingSeconds(), 90);
    // The countdown already holds 90 s here, yet the label keeps its design text, because the
    // start-up does not write the time.
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:00:00"));

    // One tick interval after the start, 300 ms, no whole second has passed, so the first time
    // shown is the full 90 s.
    fixture.now = Start + 300;
    ::tick(*dialog);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:01:30"));
}

void tst_CountdownDialog::defaultRun() {
    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.createDialog();
    QCOMPARE(dialog->currentSettings().totalSeconds, 180);
    QCOMPARE(dialog->currentSettings().beepStartSeconds, 30);
    QVERIFY(!toneTimerOf(*dialog).enabled());

    struct Step {
        // Offsets must rise from row to row, since the steps share one dialog and its close count.
        quint32 at; // ms after the start
        const char* shown;
        bool tones;
        int closes;
    };
    // The time left is 180 minus the whole seconds passed. At 150999 ms that is 180 - 150 = 30,
    // which is not below the beep start of 30, so the tones stay off; one millisecond later it is
    // 29 and they go on.
    const Step steps[] = {
        {300, "00:03:00", false, 0},    {999, "00:03:00", false, 0},
        {1000, "00:02:59", false, 0},   {150999, "00:00:30", false, 0},
        {151000, "00:00:29", true, 0},  {179999, "00:00:01", true, 0},
        {180000, "00:00:00", true, 1},  {180300, "00:00:00", true, 2},
        {181000, "00:00:-01", true, 3},
    };
    for (const Step& step : steps) {
        fixture.now = Start + step.at;
        ::tick(*dialog);
        const QByteArray where = QByteArray::number(step.at) + " ms";
        QVERIFY2(timeLabelOf(*dialog).text() == QLatin1String(step.shown),
                 (where + ": " + timeLabelOf(*dialog).text().toUtf8()).constData());
        QVERIFY2(toneTimerOf(*dialog).enabled() == step.tones, where.constData());
        // The count is cumulative. Each tick at zero or below asks again, so the ticks at 180000,
        // 180300 and 181000 ms bring it to 1, 2 and 3.
        QVERIFY2(dialog->closeRequests() == step.closes, where.constData());
        // The clock stays Running to the end, and a tick stores nothing.
        QVERIFY2(tickTimerOf(*dialog).enabled(), where.constData());
        QCOMPARE(dialog->countdown().remainingSeconds(), 180);
    }
}

// Follows one dialog through several stops and restarts. A stop takes the whole seconds since the
// start reading off the stored time; a restart takes a new start reading and leaves the stored
// time alone.
void tst_CountdownDialog::stopAndRestart() {
    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.createDialog();

    // 2.9 s count as 2: the fraction is dropped. The stopped time shows at once.
    fixture.now = Start + 2900;
    send(*dialog, messageNumberOf(ControlAction::StopCountdown));
    QVERIFY(!tickTimerOf(*dialog).enabled());
    QVERIFY(!toneTimerOf(*dialog).enabled());
    QCOMPARE(dialog->countdown().remainingSeconds(), 178);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:02:58"));

    // A second stop must not take the same stretch off again.
    fixture.now = Start + 10000;
    send(*dialog, messageNumberOf(ControlAction::StopCountdown));
    QCOMPARE(dialog->countdown().remainingSeconds(), 178);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:02:58"));

    // The time spent stopped must not count. The start reading moves to 20000 ms, so the stop at
    // 20900 ms sees 900 ms, which is 0 whole seconds.
    fixture.now = Start + 20000;
    send(*dialog, messageNumberOf(ControlAction::ResumeCountdown));
    QVERIFY(tickTimerOf(*dialog).enabled());
    QVERIFY(!toneTimerOf(*dialog).enabled());
    QCOMPARE(dialog->countdown().startTick(), Start + 20000);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:02:58"));

    // Less than a second after a restart a stop takes nothing off.
    fixture.now = Start + 20900;
    send(*dialog, messageNumberOf(ControlAction::StopCountdown));
    QCOMPARE(dialog->countdown().remainingSeconds(), 178);

    fixture.now = Start + 30000;
    send(*dialog, messageNumberOf(ControlAction::ResumeCountdown));
    // A restart of a running countdown keeps its start reading.
    fixture.now = Start + 30500;
    send(*dialog, messageNumberOf(ControlAction::ResumeCountdown));
    QCOMPARE(dialog->countdown().startTick(), Start + 30000);

    fixture.now = Start + 31500;
    ::tick(*dialog);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:02:57"));
    // The tick shows 178 - 1 = 177 but leaves 178 stored. If it stored its result, the next tick
    // or stop would take the same second off twice.
    QCOMPARE(dialog->countdown().remainingSeconds(), 178);

    // This stop also proves that the second restart was ignored: from 30000 ms it is 2000 ms, so
    // 178 - 2 = 176. Counted from 30500 ms it would be 1500 ms and leave 177.
    fixture.now = Start + 32000;
    send(*dialog, messageNumberOf(ControlAction::StopCountdown));
    QCOMPARE(dialog->countdown().remainingSeconds(), 176);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:02:56"));
    QCOMPARE(dialog->closeRequests(), 0);
}

void tst_CountdownDialog::commandGuards_data() {
    QTest::addColumn<bool>("stoppedBefore");
    QTest::addColumn<quint32>("message");
    QTest::addColumn<quint32>("flag");
    QTest::addColumn<quint32>("number");
    QTest::addColumn<bool>("runningAfter");
    QTest::addColumn<int>("closes");

    const quint32 end = messageNumberOf(ControlAction::CloseDialog);
    const quint32 stop = messageNumberOf(ControlAction::StopCountdown);
    const quint32 restart = messageNumberOf(ControlAction::ResumeCountdown);
    // In the rows for stop, restart and end, a flag and number of 1 and 1 let the command through
    // and other pairs change nothing. The flag 0x10001 has 1 in its low 16 bits, so a comparison
    // cut down to 16 bits would wrongly accept it.
    QTest::newRow("stop 1 1") << false << stop << 1u << 1u << false << 0;
    QTest::newRow("stop 0 1") << false << stop << 0u << 1u << true << 0;
    QTest::newRow("stop 1 0") << false << stop << 1u << 0u << true << 0;
    QTest::newRow("stop 2 1") << false << stop << 2u << 1u << true << 0;
    QTest::newRow("stop 1 FFFFFFFF") << false << stop << 1u << 0xFFFFFFFFu << true << 0;
    QTest::newRow("stop 10001 1") << false << stop << 0x10001u << 1u << true << 0;
    QTest::newRow("stop when stopped") << true << stop << 1u << 1u << false << 0;
    QTest::newRow("restart 1 1") << true << restart << 1u << 1u << true << 0;
    QTest::newRow("restart 1 2") << true << restart << 1u << 2u << false << 0;
    QTest::newRow("restart 0 0") << true << restart << 0u << 0u << false << 0;
    QTest::newRow("restart when running") << false << restart << 1u << 1u << true << 0;
    QTest::newRow("end 1 1 running") << false << end << 1u << 1u << true << 1;
    // Closing does not depend on the clock: the request is counted while stopped, and the clock
    // stays stopped.
    QTest::newRow("end 1 1 stopped") << true << end << 1u << 1u << false << 1;
    QTest::newRow("end 0 1") << false << end << 0u << 1u << true << 0;
    QTest::newRow("end 1 0") << false << end << 1u << 0u << true << 0;
    QTest::newRow("status, answered elsewhere")
        << false << messageNumberOf(ControlAction::ReportStatus) << 1u << 1u << true << 0;
    QTest::newRow("unknown number") << false << UnusedMessage << 1u << 1u << true << 0;
}

void tst_CountdownDialog::commandGuards() {
    QFETCH(bool, stoppedBefore);
    QFETCH(quint32, message);
    QFETCH(quint32, flag);
    QFETCH(quint32, number);
    QFETCH(bool, runningAfter);
    QFETCH(int, closes);

    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.createDialog();
    // Rows that begin stopped store 180 - 5 = 175 here. The command under test comes at 12000 ms,
    // so a second stop that wrongly counted again would change the 175.
    fixture.now = Start + 5000;
    if (stoppedBefore) {
        send(*dialog, messageNumberOf(ControlAction::StopCountdown));
        QVERIFY(!tickTimerOf(*dialog).enabled());
    }
    const qint32 remainingBefore = dialog->countdown().remainingSeconds();
    const quint32 startBefore = dialog->countdown().startTick();

    fixture.now = Start + 12000;
    send(*dialog, message, flag, number);
    QCOMPARE(tickTimerOf(*dialog).enabled(), runningAfter);
    QCOMPARE(dialog->closeRequests(), closes);
    // A command had an effect on the clock just where its state flipped. In the remaining cases
    // both the stored time and the start reading must be exactly what they were before.
    const bool stopped = !stoppedBefore && !runningAfter;
    const bool restarted = stoppedBefore && runningAfter;
    QCOMPARE(dialog->countdown().remainingSeconds(),
             stopped ? remainingBefore - 12 : remainingBefore);
    // A stop leaves the start reading as it was; a restart that takes effect replaces it with the
    // current counter.
    QCOMPARE(dialog->countdown().startTick(), restarted ? Start + 12000 : startBefore);
    QVERIFY(fixture.errors.isEmpty());
}

void tst_CountdownDialog::counterWrap_data() {
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("tick");
    // The rows stream plain literals, which Qt Test stores as QString, so the column has to have
    // that type.
    QTest::addColumn<QString>("shown");

    // The counter has 32 bits and starts again at zero, so elapsed time must be the difference
    // modulo 2^32: 704 - 4294967000 gives 1000 ms, and 179 s are left.
    QTest::newRow("296 ms before the wrap, 704 after") << 0xFFFFFED8u << 704u << "00:02:59";
    QTest::newRow("one ms short of a second across the wrap") << 0xFFFFFED8u << 703u << "00:03:00";
    QTest::newRow("start at the last reading") << 0xFFFFFFFFu << 999u << "00:02:59";
    // 0x8000EE48 - 0x80000000 is 61000 ms, so 180 - 61 = 119 s. Both readings would be negative as
    // signed numbers.
    QTest::newRow("readings of 2^31 and more") << 0x80000000u << 0x8000EE48u << "00:01:59";
    QTest::newRow("start just below 2^31, tick above")
        << 0x7FFFFE0Cu << 0x800005DCu << "00:02:58"; // 2000 ms later
}

void tst_CountdownDialog::counterWrap() {
    QFETCH(quint32, start);
    // This local hides the fixture's function of the same name, which is why the call below is
    // written `::tick`.
    QFETCH(quint32, tick);
    QFETCH(QString, shown);

    DialogFixture fixture;
    fixture.now = start;
    auto dialog = fixture.createDialog();
    fixture.now = tick;
    ::tick(*dialog);
    QCOMPARE(timeLabelOf(*dialog).text(), shown);
    // An elapsed time misread as huge would put the countdown past zero, and the tick would then
    // ask to close.
    QCOMPARE(dialog->closeRequests(), 0);
}

void tst_CountdownDialog::totals_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<quint32>("firstAt");
    QTest::addColumn<QString>("firstShown");
    QTest::addColumn<quint32>("secondAt");
    QTest::addColumn<QString>("secondShown");
    QTest::addColumn<int>("closes");

    // A total of zero or less is accepted as given. Its time is already up, so both ticks ask to
    // close, the first one included.
    QTest::newRow("0") << "time=0" << 300u << "00:00:00" << 1300u << "00:00:-01" << 2;
    // The minus sign stands with the seconds alone, and counting goes on downwards: -5 at 300 ms,
    // -6 after the first whole second.
    QTest::newRow("-5") << "time=-5" << 300u << "00:00:-05" << 1000u << "00:00:-06" << 2;
    QTest::newRow("a day") << "time=86400" << 300u << "24:00:00" << 1000u << "23:59:59" << 0;
    // The total is not cut to a day: 100000 - 13600 = 86400 s shows as 24:00:00. A total cut to
    // 86400 would already show less at that point.
    QTest::newRow("more than a day")
        << "time=100000" << 13600999u << "24:00:00" << 13601000u << "23:59:59" << 0;
    QTest::newRow("one second") << "time=1" << 999u << "00:00:01" << 1000u << "00:00:00" << 1;
}

void tst_CountdownDialog::totals() {
    QFETCH(QString, option);
    QFETCH(quint32, firstAt);
    QFETCH(QString, firstShown);
    QFETCH(quint32, secondAt);
    QFETCH(QString, secondShown);
    QFETCH(int, closes);

    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.createDialog({option});
    fixture.now = Start + firstAt;
    ::tick(*dialog);
    QCOMPARE(timeLabelOf(*dialog).text(), firstShown);
    fixture.now = Start + secondAt;
    ::tick(*dialog);
    QCOMPARE(timeLabelOf(*dialog).text(), secondShown);
    QCOMPARE(dialog->closeRequests(), closes);
}

void tst_CountdownDialog::threshold_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<quint32>("tickAt");
    QTest::addColumn<bool>("tones");

    // Tones need a time left strictly below the beep start. With 0 the time-up itself, 0 < 0,
    // brings none.
    const QStringList zero{"time=10", "beepstart=0"};
    const QStringList negative{"time=10", "beepstart=-5"};
    const QStringList above{"time=10", "beepstart=11"};
    const QStringList equal{"time=10", "beepstart=10"};
    QTest::newRow("0, one second left") << zero << 9000u << false;
    QTest::newRow("0, time up") << zero << 10000u << false;
    QTest::newRow("negative, time up") << negative << 10000u << false;
    // 15 s into a total of 10 the time left is -5, not below -5. At 16 s it is -6, and the tones
    // start.
    QTest::newRow("negative, late tick") << negative << 15000u << false;
    QTest::newRow("negative, later tick") << negative << 16000u << true;
    QTest::newRow("above the total, first tick") << above << 300u << true;
    // At 300 ms the full 10 s are still left, and 10 < 10 is false; after one second 9 < 10 holds.
    QTest::newRow("equal to the total, first tick") << equal << 300u << false;
    QTest::newRow("equal to the total, one second in") << equal << 1000u << true;
}

void tst_CountdownDialog::threshold() {
    QFETCH(QStringList, options);
    QFETCH(quint32, tickAt);
    QFETCH(bool, tones);

    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.createDialog(options);
    fixture.now = Start + tickAt;
    ::tick(*dialog);
    QCOMPARE(toneTimerOf(*dialog).enabled(), tones);
}

void tst_CountdownDialog::restartBelowThresholdWaitsForTick() {
    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.createDialog();
    // 160 s in, 20 s are left, below the default beep start of 30.
    fixture.now = Start + 160000;
    ::tick(*dialog);
    QVERIFY(toneTimerOf(*dialog).enabled());

    fixture.now = Start + 161000;
    send(*dialog, messageNumberOf(ControlAction::StopCountdown));
    QCOMPARE(dialog->countdown().remainingSeconds(), 19);
    QVERIFY(!toneTimerOf(*dialog).enabled());

    fixture.now = Start + 170000;
    // The stored 19 s are below the beep start already, but the restart switches on the tick timer
    // alone. The tones come back with the next tick, which compares the time left again.
    send(*dialog, messageNumberOf(ControlAction::ResumeCountdown));
    QVERIFY(tickTimerOf(*dialog).enabled());
    QVERIFY(!toneTimerOf(*dialog).enabled());

    fixture.now = Start + 170300;
    ::tick(*dialog);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:00:19"));
    QVERIFY(toneTimerOf(*dialog).enabled());
}

void tst_CountdownDialog::stopAfterTimeRanOut() {
    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.createDialog({QStringLiteral("time=10")});
    // No tick came at zero, so the stop is the first to see the time-up. It stores 10 - 11 = -1
    // without cutting at zero and does not ask to close.
    fixture.now = Start + 11000;
    send(*dialog, messageNumberOf(ControlAction::StopCountdown));
    QCOMPARE(dialog->countdown().remainingSeconds(), -1);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:00:-01"));
    QVERIFY(!tickTimerOf(*dialog).enabled());
    QCOMPARE(dialog->closeRequests(), 0);

    fixture.now = Start + 50000;
    send(*dialog, messageNumberOf(ControlAction::ResumeCountdown));
    QCOMPARE(dialog->closeRequests(), 0);
    // Neither the stop nor the restart asked to close; the first tick after the restart does, as
    // it finds -1 s left.
    fixture.now = Start + 50300;
    ::tick(*dialog);
    QCOMPARE(dialog->closeRequests(), 1);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:00:-01"));
}

// Between the time-up and the end of the loop (a tone pass may still play) the countdown is
// still Running, and a status query says so, with no time left.
void tst_CountdownDialog::statusAfterTimeRanOut() {
    DialogFixture fixture;
    fixture.now = Start;
    // buildDialog leaves the start-up to the test, so the board can be read before it: not
    // running, no time.
    auto dialog = fixture.buildDialog({QStringLiteral("time=10")});
    const CountdownStatusBoard& board = dialog->statusBoard();
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument
    // in two.
    QVERIFY(stateAndTime(board.read()) == (CountdownStatus{false, 0}));
    dialog->runStartup();
    QVERIFY(stateAndTime(board.read()) == (CountdownStatus{true, 10}));

    fixture.now = Start + 10000;
    ::tick(*dialog);
    QCOMPARE(dialog->closeRequests(), 1);
    QVERIFY(stateAndTime(board.read()) == (CountdownStatus{true, 0}));
    // 11.3 s in, the countdown stands at -1, but the status must not go below 0. The stop below
    // stores -1 and the board still reads 0.
    fixture.now = Start + 11300;
    ::tick(*dialog);
    QVERIFY(stateAndTime(board.read()) == (CountdownStatus{true, 0}));

    send(*dialog, messageNumberOf(ControlAction::StopCountdown));
    QCOMPARE(dialog->countdown().remainingSeconds(), -1);
    QVERIFY(stateAndTime(board.read()) == (CountdownStatus{false, 0}));
}

// The whole status: the total and tone start as applied, the title as set, the message as shown
// (its line breaks as LF, no '&' markers, "&&" as "&"), in UTF-8.
void tst_CountdownDialog::statusDescribesTheDialog() {
    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.buildDialog({QStringLiteral("time=240"), QStringLiteral("beepstart=50"),
                                       QStringLiteral("caption=Tee \"grün\""),
                                       QStringLiteral("message=Tea<br>&time && cake")});
    dialog->runStartup();
    CountdownStatus expected{true, 240};
    expected.totalSeconds = 240;
    expected.beepStartSeconds = 50;
    // The bytes C3 BC are the UTF-8 form of ü, and the quotes stay unescaped in the status itself.
    expected.title = "Tee \"gr\xC3\xBCn\"";
    expected.message = "Tea\ntime & cake";
    QCOMPARE(dialog->statusBoard().read(), expected);

    fixture.now = Start + 3000;
    send(*dialog, StopMessage);
    // Only the state and the time move with a stop: 240 - 3 = 237, while the total stays 240.
    expected.running = false;
    expected.remainingSeconds = 237;
    QCOMPARE(dialog->statusBoard().read(), expected);
}

void tst_CountdownDialog::closeIsOnlyARequest() {
    DialogFixture fixture;
    fixture.now = Start;
    auto dialog = fixture.createDialog();
    dialog->show();
    // The window must really be on screen first, or the later check that it is still visible would
    // prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // The window system's close request, the end command and a tick at zero all ask; the
    // window stays and keeps counting until the event loop takes the request.
    QVERIFY(!dialog->close());
    QCOMPARE(dialog->closeRequests(), 1);
    send(*dialog, messageNumberOf(ControlAction::CloseDialog));
    QCOMPARE(dialog->closeRequests(), 2);
    QVERIFY(dialog->isVisible());
    QVERIFY(tickTimerOf(*dialog).enabled());
    fixture.now = Start + 2000;
    ::tick(*dialog);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:02:58"));
}

void tst_CountdownDialog::addSeconds_data() {
    QTest::addColumn<bool>("stoppedBefore");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("shownAtOnce");
    QTest::addColumn<bool>("tonesAfter");
    QTest::addColumn<QString>("shownAtNextTick");
    QTest::addColumn<int>("closes");

    // 25 s left, tones on since the tick at 75 s; the word comes half a second later and the
    // next tick a second after that.
    QTest::newRow("60 more") << false << 60u << "00:01:25" << false << "00:01:24" << 0;
    QTest::newRow("2 more, still below the beep start")
        << false << 2u << "00:00:27" << true << "00:00:26" << 0;
    // A negative amount travels as its unsigned two's complement. 25 - 1000 is cut to 0 at once,
    // and the next tick, a second later, shows -1 and makes the one close request.
    QTest::newRow("1000 less closes at the next tick")
        << false << quint32(-1000) << "00:00:00" << true << "00:00:-01" << 1;
    // The stop at 75 s stored 25, so 25 + 60 = 85 shows as 00:01:25 and stays there, as a stopped
    // countdown ignores the tick.
    QTest::newRow("stopped, 60 more") << true << 60u << "00:01:25" << false << "00:01:25" << 0;
    QTest::newRow("stopped, 1000 less")
        << true << quint32(-1000) << "00:00:00" << false << "00:00:00" << 0;
    // This amount is refused: the 25 s stay, and the next tick shows 24.
    QTest::newRow("malformed: -2^31")
        << false << 0x80000000u << "00:00:25" << true << "00:00:24" << 0;
}

// The time shows the change at once, running or not; the tones go off at the beep start and
// above.
void tst_CountdownDialog::addSeconds() {
    QFETCH(bool, stoppedBefore);
    QFETCH(quint32, value);
    QFETCH(QString, shownAtOnce);
    QFETCH(bool, tonesAfter);
    QFETCH(QString, shownAtNextTick);
    QFETCH(int, closes);

    DialogFixture fixture;
    fixture.now = Start;
    auto dialog =
        fixture.createDialog({QStringLiteral("time=100"), QStringLiteral("beepstart=30")});
    fixture.now = Start + 75000;
    ::tick(*dialog);
    QVERIFY(toneTimerOf(*dialog).enabled());
    if (stoppedBefore)
        send(*dialog, messageNumberOf(ControlAction::StopCountdown));

    fixture.now = Start + 75500;
    send(*dialog, messageNumberOf(ControlAction::AddSeconds), 1, value);
    QCOMPARE(timeLabelOf(*dialog).text(), shownAtOnce);
    QCOMPARE(toneTimerOf(*dialog).enabled(), tonesAfter && !stoppedBefore);
    QCOMPARE(tickTimerOf(*dialog).enabled(), !stoppedBefore);

    // 76.5 s after the start, 76 whole seconds count against the changed time: 100 + 60 - 76 = 84.
    // The change must not move the start reading, or the half second already passed would be lost.
    fixture.now = Start + 76500;
    ::tick(*dialog);
    QCOMPARE(timeLabelOf(*dialog).text(), shownAtNextTick);
    QCOMPARE(dialog->closeRequests(), closes);
    QVERIFY(fixture.errors.isEmpty());
}

// The class with Q_OBJECT is defined in this source, so its moc output has to be included here,
// below the class.
QTEST_MAIN(tst_CountdownDialog)
#include "tst_CountdownDialog.moc"
