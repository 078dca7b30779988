#include "platform/IntervalTimer.h"

#include "platform/AppError.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <limits>

// Timing checks use lower bounds where they can (a busy machine only makes timers later). Where
// the point is that a timer fires no later than a given deadline, it races a plain timer set to
// that deadline: Qt fires the timers that are due in the order of their deadlines, however late
// it gets to them, so the order holds on a loaded machine where a bound on the time would not.
namespace {

constexpr int LongMs = 600;
const QString IntervalTimerName = QStringLiteral("interval timer");
const QString PlainTimerName = QStringLiteral("plain timer");

// Milliseconds from `clock`'s start to the timer's next firing, waiting at most `limitMs`.
qint64 waitForFiring(QSignalSpy& spy, const QElapsedTimer& clock, int limitMs = 5000) {
    const int before = spy.count();
    QElapsedTimer limit;
    limit.start();
    while (spy.count() == before && limit.elapsed() < limitMs)
        QTest::qWait(5);
    return spy.count() == before ? -1 : clock.elapsed();
}

// A plain timer whose first firing is `intervalMs` from now.
void startPlainTimer(QTimer& plain, int intervalMs) {
    plain.setTimerType(Qt::PreciseTimer); // a coarse one may fire up to 5 % early
    plain.setSingleShot(true);
    plain.start(intervalMs);
}

struct FirstFirings {
    QStringList order;           // each timer's name at its first firing from now on
    qint64 intervalTimerAt = -1; // `clock`'s reading at the interval timer's first firing
};

// Waits, at most 5 s, until both timers have fired.
FirstFirings waitForBoth(IntervalTimer& timer, QTimer& plain, const QElapsedTimer& clock) {
    FirstFirings firings;
    QObject context;
    QObject::connect(&timer, &IntervalTimer::timeout, &context, [&] {
        if (firings.order.contains(IntervalTimerName))
            return;
        firings.order.append(IntervalTimerName);
        firings.intervalTimerAt = clock.elapsed();
    });
    QObject::connect(&plain, &QTimer::timeout, &context, [&] {
        if (!firings.order.contains(PlainTimerName))
            firings.order.append(PlainTimerName);
    });
    QElapsedTimer limit;
    limit.start();
    while (firings.order.size() < 2 && limit.elapsed() < 5000)
        QTest::qWait(5);
    return firings;
}

} // namespace

class tst_IntervalTimer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void firesRepeatedlyOnceEnabled();
    void disablingStopsFiring();
    void reEnablingKeepsThePeriod();
    void sameIntervalKeepsThePeriod();
    void newIntervalRestartsThePeriod();
    void enablingFromOffStartsFreshPeriod();
    void intervalZeroNeverFires();
    void longIntervalsDoNotFireEarly_data();
    void longIntervalsDoNotFireEarly();
    void refusedTimerRaisesTimerError();
};

void tst_IntervalTimer::init() {
    // A long interval cut wrongly into a QTimer step shows up as a negative-interval warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_IntervalTimer::firesRepeatedlyOnceEnabled() {
    IntervalTimer timer(40);
    QSignalSpy spy(&timer, &IntervalTimer::timeout);
    QVERIFY(!timer.enabled());
    QCOMPARE(timer.interval(), 40u);
    QTest::qWait(150);
    QCOMPARE(spy.count(), 0);

    timer.setEnabled(true);
    QVERIFY(timer.enabled());
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 4, 5000);
}

void tst_IntervalTimer::disablingStopsFiring() {
    IntervalTimer timer(30);
    QSignalSpy spy(&timer, &IntervalTimer::timeout);
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 1, 5000);
    timer.setEnabled(false);
    QVERIFY(!timer.enabled());
    const int fired = spy.count();
    QTest::qWait(200);
    QCOMPARE(spy.count(), fired);
}

// Half-way through the period, a plain timer starts where a restarted period would end; the
// interval timer must fire first.
void tst_IntervalTimer::reEnablingKeepsThePeriod() {
    IntervalTimer timer(LongMs);
    QSignalSpy spy(&timer, &IntervalTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    timer.setEnabled(true);
    QTest::qWait(LongMs / 2);
    QVERIFY2(spy.isEmpty(), "the wait outlasted the period: nothing left to compare");
    QTimer restarted;
    startPlainTimer(restarted, LongMs);
    timer.setEnabled(true);

    const FirstFirings firings = waitForBoth(timer, restarted, clock);
    QCOMPARE(firings.order, (QStringList{IntervalTimerName, PlainTimerName}));
    QVERIFY2(firings.intervalTimerAt >= LongMs - 20,
             qPrintable(QString::number(firings.intervalTimerAt)));
}

void tst_IntervalTimer::sameIntervalKeepsThePeriod() {
    IntervalTimer timer(LongMs);
    QSignalSpy spy(&timer, &IntervalTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    timer.setEnabled(true);
    QTest::qWait(LongMs / 2);
    QVERIFY2(spy.isEmpty(), "the wait outlasted the period: nothing left to compare");
    QTimer restarted;
    startPlainTimer(restarted, LongMs);
    timer.setInterval(LongMs);

    QCOMPARE(waitForBoth(timer, restarted, clock).order,
             (QStringList{IntervalTimerName, PlainTimerName}));
}

void tst_IntervalTimer::newIntervalRestartsThePeriod() {
    IntervalTimer timer(LongMs);
    QSignalSpy spy(&timer, &IntervalTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    timer.setEnabled(true);
    QTest::qWait(LongMs / 2);
    const qint64 setAt = clock.elapsed();
    timer.setInterval(LongMs - 100);
    QCOMPARE(timer.interval(), quint32(LongMs - 100));

    const qint64 firedAt = waitForFiring(spy, clock);
    QVERIFY(firedAt >= 0);
    QVERIFY2(firedAt - setAt >= LongMs - 100 - 20,
             qPrintable(QStringLiteral("%1 %2").arg(setAt).arg(firedAt)));
}

void tst_IntervalTimer::enablingFromOffStartsFreshPeriod() {
    IntervalTimer timer(LongMs);
    QSignalSpy spy(&timer, &IntervalTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    timer.setEnabled(true);
    QTest::qWait(LongMs / 2);
    timer.setEnabled(false);
    timer.setEnabled(false);
    QTest::qWait(50);
    const qint64 enabledAt = clock.elapsed();
    timer.setEnabled(true);

    const qint64 firedAt = waitForFiring(spy, clock);
    QVERIFY(firedAt >= 0);
    QVERIFY2(firedAt - enabledAt >= LongMs - 20,
             qPrintable(QStringLiteral("%1 %2").arg(enabledAt).arg(firedAt)));
}

void tst_IntervalTimer::intervalZeroNeverFires() {
    IntervalTimer timer(0);
    QSignalSpy spy(&timer, &IntervalTimer::timeout);
    timer.setEnabled(true);
    QVERIFY(timer.enabled());
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);

    // The flag stayed on, so a real interval makes it fire without another setEnabled.
    timer.setInterval(30);
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 2, 5000);

    timer.setInterval(0);
    QVERIFY(timer.enabled());
    const int fired = spy.count();
    QTest::qWait(200);
    QCOMPARE(spy.count(), fired);
}

void tst_IntervalTimer::longIntervalsDoNotFireEarly_data() {
    QTest::addColumn<quint32>("interval");
    constexpr quint32 intMax = quint32(std::numeric_limits<int>::max());
    QTest::newRow("largest single step") << intMax;
    QTest::newRow("one past a single step") << intMax + 1;
    QTest::newRow("largest interval") << std::numeric_limits<quint32>::max();
}

void tst_IntervalTimer::longIntervalsDoNotFireEarly() {
    QFETCH(quint32, interval);
    IntervalTimer timer(30);
    QSignalSpy spy(&timer, &IntervalTimer::timeout);
    timer.setEnabled(true);
    timer.setInterval(interval);
    QCOMPARE(timer.interval(), interval);
    QVERIFY(timer.enabled());
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);

    // Back to a short interval, it fires again: the long one left nothing stuck.
    timer.setInterval(30);
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 1, 5000);
}

void tst_IntervalTimer::refusedTimerRaisesTimerError() {
    // Qt refuses a timer that belongs to another thread, as a system out of timers would.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("QObject::startTimer: .*")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("QObject::killTimer: .*")));
    QThread elsewhere;
    IntervalTimer timer(300);
    timer.moveToThread(&elsewhere);
    try {
        timer.setEnabled(true);
        QFAIL("no error raised");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Not enough timers available"));
    }
    QVERIFY(timer.enabled()); // counts as enabled although no timer runs
}

QTEST_GUILESS_MAIN(tst_IntervalTimer)
#include "tst_IntervalTimer.moc"
