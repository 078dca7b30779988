/*
 * Checks the arithmetic of CountdownClock directly: how readings of a 32-bit millisecond counter
 * become whole elapsed seconds, and how these are taken from the remaining time. A small fixture
 * supplies the counter, and the tests set it, start the clock, set a later reading and ask for a
 * result. The elapsed time and a tick are computed from the start reading without being stored,
 * whereas a stop writes the new remaining seconds back. The remaining seconds have to be set
 * separately, as starting the clock does not load the total.
 */
#include "core/CountdownClock.h"

#include <QTest>
#include <limits>

namespace {

// The ends of the signed 32-bit range, for rows where the remaining seconds wrap.
constexpr qint32 IntMax = std::numeric_limits<qint32>::max();
constexpr qint32 IntMin = std::numeric_limits<qint32>::min();
constexpr quint32 Wrap = 0; // the counter's value right after it wraps
constexpr quint32 HalfRange = 0x80000000u;

// A clock reading a counter that the test sets by hand.
struct FakeCounterClock {
    quint32 now = 0;
    // Captures the fixture, so it sees each new value of now. This is also why the fixture cannot
    // be copied: the copy's clock would still read the original's counter.
    CountdownClock clock{[this] { return now; }};

    // Has to be spelled out, because declaring the deleted copy constructor suppresses the
    // implicit default one.
    FakeCounterClock() = default;
    FakeCounterClock(const FakeCounterClock&) = delete;
    FakeCounterClock& operator=(const FakeCounterClock&) = delete;

    void startAt(quint32 reading) {
        // The reading must be in place before start(), which takes it as the beginning of the
        // stretch.
        now = reading;
        clock.start();
    }
};

} // namespace

class tst_CountdownClock : public QObject {
    Q_OBJECT
private slots:
    void elapsedSecondsModulo32Bits_data();
    void elapsedSecondsModulo32Bits();
    void stopFoldsWholeSeconds_data();
    void stopFoldsWholeSeconds();
    void stopAndRestartSequence();
    void tickDoesNotStore();
    void tickValues_data();
    void tickValues();
};

// The expected value is the unsigned difference now - start, divided by 1000 and rounded down. It
// holds across a wrap as long as less than 2^32 ms have passed.
void tst_CountdownClock::elapsedSecondsModulo32Bits_data() {
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<qint32>("elapsed");

    QTest::newRow("same reading") << 5000u << 5000u << 0;
    QTest::newRow("999 ms is no second") << 5000u << 5999u << 0;
    QTest::newRow("1000 ms") << 5000u << 6000u << 1;
    QTest::newRow("2.9 s") << 0u << 2900u << 2;
    // 296 ms up to zero and 704 after it make 1000 ms, exactly one second, although now is the
    // smaller number.
    QTest::newRow("296 ms before the wrap to 704 after") << quint32(Wrap - 296) << 704u << 1;
    QTest::newRow("both readings above 2^31") << HalfRange + 7 << HalfRange + 7 + 61500 << 61;
    QTest::newRow("crossing 2^31") << HalfRange - 500 << HalfRange + 1500 << 2;
    // The two readings are 1000 ms apart and end on the counter's last value, just short of the
    // wrap.
    QTest::newRow("top of the counter") << 0xFFFFFC17u << 0xFFFFFFFFu << 1;
    // 4294967295 / 1000 gives 4294967, so the seconds of the longest stretch fit easily in a
    // signed 32-bit count.
    QTest::newRow("longest stretch") << 0u << 0xFFFFFFFFu << 4294967;
    // 999 - 1000 wraps to 4294967295: a reading one below the start counts as nearly a full turn,
    // not as -1 ms.
    QTest::newRow("one ms short of a full wrap") << 1000u << 999u << 4294967;
}

void tst_CountdownClock::elapsedSecondsModulo32Bits() {
    QFETCH(quint32, start);
    QFETCH(quint32, now);
    QFETCH(qint32, elapsed);

    FakeCounterClock fake;
    fake.startAt(start);
    // Checked before the counter moves, so a wrong start reading is told apart from a wrong
    // subtraction.
    QCOMPARE(fake.clock.startTick(), start);
    fake.now = now;
    QCOMPARE(fake.clock.elapsedSeconds(), elapsed);
}

void tst_CountdownClock::stopFoldsWholeSeconds_data() {
    QTest::addColumn<qint32>("remaining");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<qint32>("after");

    // The 900 ms left over are dropped: 180 - 2 = 178.
    QTest::newRow("2.9 s takes 2 s") << 180 << 0u << 2900u << 178;
    QTest::newRow("under a second takes nothing") << 178 << 40000u << 40999u << 178;
    // 296 + 2704 = 3000 ms, so 3 s are taken across the wrap.
    QTest::newRow("across the wrap") << 180 << quint32(Wrap - 296) << 2704u << 177;
    QTest::newRow("readings above 2^31") << 100 << HalfRange + 1 << HalfRange + 10001 << 90;
    // The stored count is not held at zero: 2 - 5 = -3, which keeps how far the time was overrun.
    QTest::newRow("time already run out") << 2 << 0u << 5000u << -3;
    QTest::newRow("negative stays signed") << -5 << 0u << 3000u << -8;
    // The seconds are 32-bit counters: at the bottom of the range they wrap rather than clamp.
    QTest::newRow("wraps below the smallest count") << IntMin + 1 << 0u << 2000u << IntMax;
    // The largest count minus the longest stretch stays well inside the range, so nothing wraps
    // here.
    QTest::newRow("longest stretch from the top")
        << IntMax << 0u << 0xFFFFFFFFu << IntMax - 4294967;
}

void tst_CountdownClock::stopFoldsWholeSeconds() {
    QFETCH(qint32, remaining);
    QFETCH(quint32, start);
    QFETCH(quint32, now);
    QFETCH(qint32, after);

    FakeCounterClock fake;
    // Only the remaining seconds are set and the total is left alone, which shows that the stop
    // works on the former.
    fake.clock.setRemainingSeconds(remaining);
    fake.startAt(start);
    fake.now = now;
    // The stop both returns the new count and stores it, so the two are checked separately.
    QCOMPARE(fake.clock.stop(), after);
    QCOMPARE(fake.clock.remainingSeconds(), after);
}

// Start, stop, restart, stop: each stretch is measured from its own start and loses its
// fraction of a second.
void tst_CountdownClock::stopAndRestartSequence() {
    FakeCounterClock fake;
    fake.clock.setTotalSeconds(180);
    fake.clock.setRemainingSeconds(180);
    fake.startAt(1000);

    fake.now = 3900;
    QCOMPARE(fake.clock.stop(), 178);

    // The gap from 3900 to 60000 passes while the clock is stopped. The new start reading leaves
    // it out, and the stored 178 carries over.
    fake.startAt(60000);
    fake.now = 60999;
    // 999 ms make no whole second, so the tick and the stop that follows both leave 178.
    QCOMPARE(fake.clock.computeTick().remaining, 178);
    QCOMPARE(fake.clock.stop(), 178);

    fake.startAt(70000);
    fake.now = 75500;
    // 5500 ms take 5 s from 178. The tick stores nothing, so the stop at the same reading gives
    // 173 and does not take the 5 s twice.
    QCOMPARE(fake.clock.computeTick().remaining, 173);
    QCOMPARE(fake.clock.stop(), 173);
    // Folding changes the remaining seconds and leaves the total as it was set.
    QCOMPARE(fake.clock.totalSeconds(), 180);
}

void tst_CountdownClock::tickDoesNotStore() {
    FakeCounterClock fake;
    fake.clock.setRemainingSeconds(180);
    fake.startAt(0);
    fake.now = 10000;
    QCOMPARE(fake.clock.computeTick().remaining, 170);
    QCOMPARE(fake.clock.remainingSeconds(), 180);
    fake.now = 20000;
    // Measured from the start again: 180 - 20 = 160. Had the first tick stored its 170, this one
    // would give 150.
    QCOMPARE(fake.clock.computeTick().remaining, 160);
    QCOMPARE(fake.clock.startTick(), 0u);
}

void tst_CountdownClock::tickValues_data() {
    QTest::addColumn<quint32>("start");
    QTest::addColumn<qint32>("total");
    QTest::addColumn<qint32>("threshold");
    QTest::addColumn<quint32>("elapsedMs");
    QTest::addColumn<qint32>("remaining");
    QTest::addColumn<bool>("timeUp");
    QTest::addColumn<bool>("tonesDue");

    struct Row {
        const char* name;
        qint32 total;
        qint32 threshold;
        // An offset from the start reading, not a reading itself, which lets one row serve all the
        // starting points.
        quint32 elapsedMs;
        qint32 remaining;
        bool timeUp;
        bool tonesDue;
    };
    static const Row rows[] = {
        // The default run: 180 s, tones below 30 s.
        {"default, first tick", 180, 30, 300, 180, false, false},
        {"default, end of first second", 180, 30, 999, 180, false, false},
        {"default, at 1 s", 180, 30, 1000, 179, false, false},
        {"default, 30 left is not below", 180, 30, 150999, 30, false, false},
        {"default, tones at 151 s", 180, 30, 151000, 29, false, true},
        {"default, last second", 180, 30, 179999, 1, false, true},
        {"default, time up at 180 s", 180, 30, 180000, 0, true, true},
        {"default, late tick", 180, 30, 183400, -3, true, true},
        {"total 0, first tick", 0, 30, 300, 0, true, true},
        {"total -5, first tick", -5, 30, 300, -5, true, true},
        {"a day, first tick", 86400, 30, 300, 86400, false, false},
        {"a day, after a second", 86400, 30, 1000, 86399, false, false},
        {"threshold 0, last second", 180, 0, 179999, 1, false, false},
        {"threshold 0, at the end", 180, 0, 180000, 0, true, false},
        {"threshold -10, late", 180, -10, 185000, -5, true, false},
        {"threshold above total, first tick", 180, 200, 300, 180, false, true},
        {"threshold equal to total, first tick", 180, 180, 300, 180, false, false},
        {"threshold equal to total, at 1 s", 180, 180, 1000, 179, false, true},
        {"bottom of the range wraps", IntMin, 30, 1000, IntMax, false, false},
    };
    // The same values whatever the counter read at the start, across its wrap and its top half.
    const struct {
        const char* name;
        quint32 start;
    } starts[] = {
        {"from 0", 0u}, {"across the wrap", quint32(Wrap - 296)}, {"above 2^31", HalfRange + 3}};

    // Crosses each row with each start, naming the result like "a day, first tick, from 0", so a
    // failure tells which counter range it needs.
    for (const auto& start : starts) {
        for (const Row& row : rows) {
            QTest::addRow("%s, %s", row.name, start.name)
                << start.start << row.total << row.threshold << row.elapsedMs << row.remaining
                << row.timeUp << row.tonesDue;
        }
    }
}

void tst_CountdownClock::tickValues() {
    QFETCH(quint32, start);
    QFETCH(qint32, total);
    QFETCH(qint32, threshold);
    QFETCH(quint32, elapsedMs);
    QFETCH(qint32, remaining);
    QFETCH(bool, timeUp);
    QFETCH(bool, tonesDue);

    FakeCounterClock fake;
    fake.clock.setTotalSeconds(total);
    fake.clock.setBeepStartSeconds(threshold);
    // Each row begins with the full total remaining, so the expected value is the total minus the
    // whole seconds passed.
    fake.clock.setRemainingSeconds(total);
    fake.startAt(start);
    // Unsigned addition wraps as the counter would: a start of 4294967000 plus 300 ms reads 4, and
    // the tick still finds 300 ms elapsed.
    fake.now = start + elapsedMs;

    // All three values come from one call. The time is up at 0 or below, and the tones are due
    // below the threshold: with a threshold of 30, 30 left gives neither and 29 gives tones alone.
    // In the row that wraps, the large positive result sets neither flag.
    const CountdownClock::Tick tick = fake.clock.computeTick();
    QCOMPARE(tick.remaining, remaining);
    QCOMPARE(tick.timeUp, timeUp);
    QCOMPARE(tick.tonesDue, tonesDue);
}

// This defines a main() of its own, so the tests here have to be linked as a program separate from
// the other test file.
QTEST_GUILESS_MAIN(tst_CountdownClock)
#include "tst_CountdownClock.moc"
