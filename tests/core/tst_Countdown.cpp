/*
 * Drives a Countdown through scripted events on a millisecond counter moved by hand, and compares
 * the whole outcome of each event as one line of text. A table row gives the first reading, two
 * settings and a list of steps; the test builds a fixture from them, cuts the event out of each
 * step, runs it and expects the full step back. The steps of a row share one countdown, so each
 * begins in the state the one before it left, and their order matters. No real time passes, so
 * each expected number follows from the readings alone. Two shorter tests use a bare Countdown to
 * cover a missing and a replaced listener.
 */
#include "core/Countdown.h"

#include <QTest>
#include <limits>

namespace {

constexpr quint32 Wrap = 0; // the counter's value right after it wraps
// Readings from here up have the top bit set and would be negative as signed numbers, so rows that
// start here catch signed arithmetic on the counter.
constexpr quint32 HalfRange = 0x80000000u;

// A countdown on a counter the test moves by hand, with a listener that writes down what it is
// told in the moment it is told.
struct CountdownFixture {
    // Both members take the first reading, so a start before any wait is told as @+0 whichever
    // origin the row uses.
    explicit CountdownFixture(quint32 firstReading) : origin(firstReading), now(firstReading) {
        // The listener reads the stored remaining seconds, while describe() asks for the status,
        // so the two can differ: a stop 11 s into a 10 s countdown is told as -1 but described as
        // "0 left".
        countdown.setChangeListener([this](const Countdown& changed) {
            toldLines.append(QStringLiteral("told %1 %2 @+%3")
                                 .arg(stateName(changed))
                                 .arg(changed.remainingSeconds())
                                 .arg(changed.startTick() - origin));
        });
    }
    // Both lambdas capture this, so a copied fixture would have a countdown that reads the
    // original's counter and writes to the original's list.
    CountdownFixture(const CountdownFixture&) = delete;
    CountdownFixture& operator=(const CountdownFixture&) = delete;

    // Takes the countdown as a parameter so that the listener can name the state of the object it
    // was handed, at the moment of the call.
    static QString stateName(const Countdown& subject) {
        switch (subject.state()) {
        case Countdown::State::Created:
            return QStringLiteral("created");
        case Countdown::State::Running:
            return QStringLiteral("running");
        case Countdown::State::Stopped:
            return QStringLiteral("stopped");
        }
        // Reached only by a value outside the three states. The "?" matches no step in the table,
        // so the comparison fails.
        return QStringLiteral("?");
    }

    // "running tones close, 29 left": the state, the tones and the close request when they are
    // on, and the seconds a status query would report now.
    QString describe() const {
        // The parts are joined in a fixed order, tones before close, because the result is
        // compared as text with the table.
        QString text = stateName(countdown);
        if (countdown.tonesOn())
            text += QStringLiteral(" tones");
        if (countdown.closeRequested())
            text += QStringLiteral(" close");
        // The status is worked out from the current reading, so a wait alone changes this number
        // with no tick in between.
        return text + QStringLiteral(", %1 left").arg(countdown.status().remainingSeconds);
    }

    // Runs one event ("start", "stop", "resume", "tick", "close", "add <seconds>", "wait <ms>")
    // and says what
    // came of it in the notation of the table: the tick's result first, what the listener was
    // told last.
    QString run(const QString& event) {
        // Marks where this event's listener calls begin. Lines from earlier events stay in the
        // list and must not be shown or counted again.
        const qsizetype toldBefore = toldLines.size();
        QString shown;
        if (event == QLatin1String("start")) {
            // The call in the argument finishes before noteActed() runs, so any line the listener
            // added is already in the list when the sizes are compared.
            noteActed(countdown.start(), toldBefore);
        } else if (event == QLatin1String("stop")) {
            noteActed(countdown.stop(), toldBefore);
        } else if (event == QLatin1String("resume")) {
            noteActed(countdown.resume(), toldBefore);
        } else if (event == QLatin1String("close")) {
            // There is no result to check against the listener here, but a call would still show
            // up as a "told" part and fail the step.
            countdown.requestClose();
        } else if (event == QLatin1String("tick")) {
            // The tick has to come before describe(), because it can switch the tones on and
            // request the close. At 29 left with a beep start of 30, the same step shows both
            // "due" and "running tones".
            const Countdown::Tick tick = countdown.tick();
            shown = QStringLiteral("shows %1%2%3; ")
                        .arg(tick.remainingSeconds)
                        .arg(tick.timeUp ? QStringLiteral(" up") : QString())
                        .arg(tick.tonesDue ? QStringLiteral(" due") : QString());
        } else if (event.startsWith(QLatin1String("add "))) {
            bool isNumber = false;
            // Skips the four characters of "add "; the rest may carry a minus sign, as in "add
            // -1000".
            const qint32 seconds = event.mid(4).toInt(&isNumber);
            // A typing error in the table comes back as text that equals no step, so it fails
            // there instead of passing as an add of 0.
            if (!isNumber)
                return QStringLiteral("unknown add: ") + event;
            noteActed(countdown.addSeconds(seconds), toldBefore);
        } else if (event.startsWith(QLatin1String("wait "))) {
            bool isNumber = false;
            // Unsigned addition wraps at 2^32 just as the counter does: from 4294967000, "wait
            // 300" ends at reading 4. The countdown itself is not called. Text that is no number
            // converts to 0 and leaves the counter where it was.
            now += event.mid(5).toUInt(&isNumber);
            if (!isNumber)
                return QStringLiteral("unknown wait: ") + event;
        } else {
            return QStringLiteral("unknown event: ") + event;
        }
        QString told;
        // Shows every call this event caused, so a listener told twice for one change fails the
        // step too.
        for (qsizetype i = toldBefore; i < toldLines.size(); ++i)
            told += QStringLiteral("; ") + toldLines[i];
        return shown + describe() + told;
    }

    // A start, stop, resume or add acts exactly when it tells the listener.
    void noteActed(bool acted, qsizetype toldBefore) {
        // Once set, the flag stays set. A second start returns false and adds no line, which
        // agrees; returning true in silence, or false after telling the listener, is a mismatch.
        actedMismatch |= acted != (toldLines.size() > toldBefore);
    }

    const quint32 origin;
    // Declared before the countdown, so the counter has its value by the time the countdown that
    // reads it is constructed. Swapping the two would change the order of initialization.
    quint32 now;
    // The lambda fetches the member at each call, so changing now is all it takes to let time
    // pass.
    Countdown countdown{[this] { return now; }};
    QStringList toldLines;
    bool actedMismatch = false;
};

// The counter readings each row starts from: the same row gives the same results from each.
const struct {
    const char* name;
    // The middle origin is 4294967000, so a wait of 300 ms or more carries the counter through
    // zero in the middle of a stretch.
    quint32 reading;
} Origins[] = {
    {"from 0", 0u}, {"296 ms before the wrap", quint32(Wrap - 296)}, {"above 2^31", HalfRange + 3}};

} // namespace

// The countdown's life as its owner drives it: tables of events with the state after each.
class tst_Countdown : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: life_data() fills the table, then life() runs once for each
    // row.
    void life_data();
    void life();
    void worksWithoutListener();
    void laterListenerReplacesEarlier();
};

// Each step reads "event -> state after it". A state is the countdown's state, "tones" and
// "close" when the tones are on and the close requested, and the remaining seconds a status
// query reports; a tick prefixes what it shows, with "up" when the time is up and "due" when
// the tones are due; "told" is each call of the listener, with the state, the stored remaining
// seconds and the start reading (relative to the row's first reading) it saw.
void tst_Countdown::life_data() {
    // QFETCH looks columns up by name and type, so these have to match the fetches in life()
    // exactly.
    QTest::addColumn<quint32>("origin");
    QTest::addColumn<qint32>("total");
    QTest::addColumn<qint32>("beepStart");
    QTest::addColumn<QStringList>("steps");

    // Each scenario becomes one row per origin, named like "the default run, from 0". The steps
    // can be shared because they hold waits and relative start readings, no absolute ones.
    const auto add = [](const char* name, qint32 total, qint32 beepStart,
                        const QStringList& steps) {
        for (const auto& origin : Origins)
            QTest::addRow("%s, %s", name, origin.name)
                << origin.reading << total << beepStart << steps;
    };

    // The total is not loaded until the start, hence 0 left rather than 180. Stop and add are
    // refused without telling the listener, while a close request is recorded even in this state.
    add("nothing counts before the start", 180, 30,
        {
            "wait 5000 -> created, 0 left",
            "tick -> shows 0; created, 0 left",
            "stop -> created, 0 left",
            "add 60 -> created, 0 left",
            "close -> created close, 0 left",
        });
    // Whole seconds count: 300 + 699 = 999 ms still shows 180, and one more ms gives 179. At
    // 150999 ms 30 are left, which is not below the beep start; at 151000 ms 29 are, but the tones
    // wait for the tick. At 183400 ms the tick shows 180 - 183 = -3, while the status holds at 0.
    add("the default run", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 300 -> running, 180 left",
            "tick -> shows 180; running, 180 left",
            "wait 699 -> running, 180 left",
            "tick -> shows 180; running, 180 left",
            "wait 1 -> running, 179 left",
            "tick -> shows 179; running, 179 left",
            "wait 149999 -> running, 30 left",
            "tick -> shows 30; running, 30 left",
            "wait 1 -> running, 29 left",
            "tick -> shows 29 due; running tones, 29 left",
            "wait 28999 -> running tones, 1 left",
            "tick -> shows 1 due; running tones, 1 left",
            "wait 1 -> running tones, 0 left",
            "tick -> shows 0 up due; running tones close, 0 left",
            "wait 3400 -> running tones close, 0 left",
            "tick -> shows -3 up due; running tones close, 0 left",
        });
    // The refused start must keep the first start reading. If it took a new one at 5000 ms, the
    // tick would show 180 again.
    add("a second start changes nothing", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 5000 -> running, 175 left",
            "start -> running, 175 left",
            "tick -> shows 175; running, 175 left",
        });
    // After 300 ms no whole second has passed, so 0 - 0 = 0 already counts as time up. The
    // countdown stays in the running state; the tick requests the close and does not stop it.
    add("total 0 closes at the first tick", 0, 30,
        {
            "start -> running, 0 left; told running 0 @+0",
            "wait 300 -> running, 0 left",
            "tick -> shows 0 up due; running tones close, 0 left",
        });
    // The listener and the tick see the signed -5, and the status query reports 0.
    add("a negative total shows itself and closes", -5, 30,
        {
            "start -> running, 0 left; told running -5 @+0",
            "wait 300 -> running, 0 left",
            "tick -> shows -5 up due; running tones close, 0 left",
        });
    add("a day", 86400, 30,
        {
            "start -> running, 86400 left; told running 86400 @+0",
            "wait 300 -> running, 86400 left",
            "tick -> shows 86400; running, 86400 left",
            "wait 700 -> running, 86399 left",
            "tick -> shows 86399; running, 86399 left",
        });
    // The seconds are 32-bit counts: at the bottom of the range they wrap rather than clamp.
    add("the smallest total wraps", std::numeric_limits<qint32>::min(), 30,
        {
            "start -> running, 0 left; told running -2147483648 @+0",
            "wait 1000 -> running, 2147483647 left",
            "tick -> shows 2147483647; running, 2147483647 left",
            "stop -> stopped, 2147483647 left; told stopped 2147483647 @+0",
        });
    // Tones are due when the remaining seconds are below the beep start. At the end 0 is not below
    // 0, so the close comes without tones.
    add("beep start 0 keeps the tones off to the end", 180, 0,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 179999 -> running, 1 left",
            "tick -> shows 1; running, 1 left",
            "wait 1 -> running, 0 left",
            "tick -> shows 0 up; running close, 0 left",
        });
    // At 185 s the tick shows -5, which is not below -10, so the time is up and the tones stay
    // off.
    add("a negative beep start keeps them off past the end", 180, -10,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 185000 -> running, 0 left",
            "tick -> shows -5 up; running close, 0 left",
        });
    // 180 is below 200 from the outset, yet the start leaves the tones off; the first tick turns
    // them on.
    add("beep start above the total: tones from the first tick", 180, 200,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 300 -> running, 180 left",
            "tick -> shows 180 due; running tones, 180 left",
        });
    // 180 is not below 180, so the tones have to wait until the first whole second brings 179.
    add("beep start equal to the total: tones from 1 s", 180, 180,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 300 -> running, 180 left",
            "tick -> shows 180; running, 180 left",
            "wait 700 -> running, 179 left",
            "tick -> shows 179 due; running tones, 179 left",
        });
    // The stop stores 180 - 2 = 178 and drops the 900 ms. Later readings no longer count, a second
    // stop takes nothing more, and a start is refused because a stopped countdown continues by a
    // resume.
    add("a stop 2.9 s after the start takes 2 s, once", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 2900 -> running, 178 left",
            "stop -> stopped, 178 left; told stopped 178 @+0",
            "wait 60000 -> stopped, 178 left",
            "tick -> shows 178; stopped, 178 left",
            "stop -> stopped, 178 left",
            "start -> stopped, 178 left",
        });
    // The stretches run 2900, 999 and 5500 ms and take 2, 0 and 5 s, leaving 173. Together they
    // last 9399 ms, so one unbroken run would have taken 9 s. The start readings are 2900 + 5000 =
    // 7900 and 7900 + 999 + 101 = 9000.
    add("each stretch loses its own fraction", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 2900 -> running, 178 left",
            "stop -> stopped, 178 left; told stopped 178 @+0",
            "wait 5000 -> stopped, 178 left",
            "resume -> running, 178 left; told running 178 @+7900",
            "wait 999 -> running, 178 left",
            "stop -> stopped, 178 left; told stopped 178 @+7900",
            "wait 101 -> stopped, 178 left",
            "resume -> running, 178 left; told running 178 @+9000",
            "wait 5500 -> running, 173 left",
            "tick -> shows 173; running, 173 left",
            "stop -> stopped, 173 left; told stopped 173 @+9000",
        });
    // At 6000 ms the tick shows 180 - 6 = 174. A resume that took a new start reading at 5000 ms
    // without storing the 5 s would show 179.
    add("a resume while running changes nothing", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 5000 -> running, 175 left",
            "resume -> running, 175 left",
            "wait 1000 -> running, 174 left",
            "tick -> shows 174; running, 174 left",
        });
    // The stop stores 180 - 161 = 19 and turns the tones off. The resume at 160000 + 1000 + 9000 =
    // 170000 does not bring them back although 19 is below 30; the next tick does.
    add("the tones stop with the countdown and wait for a tick after the resume", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 160000 -> running, 20 left",
            "tick -> shows 20 due; running tones, 20 left",
            "wait 1000 -> running tones, 19 left",
            "stop -> stopped, 19 left; told stopped 19 @+0",
            "wait 9000 -> stopped, 19 left",
            "resume -> running, 19 left; told running 19 @+170000",
            "wait 300 -> running, 19 left",
            "tick -> shows 19 due; running tones, 19 left",
        });
    // The stop stores 10 - 11 = -1. A tick while stopped shows that value without "up" or "due"
    // and requests no close; the same -1 does all three once the countdown runs again.
    add("a stop after the time ran out, then a resume closes at its first tick", 10, 30,
        {
            "start -> running, 10 left; told running 10 @+0",
            "wait 11000 -> running, 0 left",
            "stop -> stopped, 0 left; told stopped -1 @+0",
            "tick -> shows -1; stopped, 0 left",
            "wait 39000 -> stopped, 0 left",
            "resume -> running, 0 left; told running -1 @+50000",
            "wait 300 -> running, 0 left",
            "tick -> shows -1 up due; running tones close, 0 left",
        });
    // Reaching 0 does not end the stretch: at 11300 ms the tick shows 10 - 11 = -1. The stop then
    // clears the tones but keeps the close request.
    add("running with no time left until the close", 10, 30,
        {
            "start -> running, 10 left; told running 10 @+0",
            "wait 10000 -> running, 0 left",
            "tick -> shows 0 up due; running tones close, 0 left",
            "wait 1300 -> running tones close, 0 left",
            "tick -> shows -1 up due; running tones close, 0 left",
            "stop -> stopped close, 0 left; told stopped -1 @+0",
        });
    // The close request is a flag beside the state. It holds through the tick, the stop and the
    // resume, and none of them is refused because of it.
    add("a close asked for leaves the countdown running", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 2000 -> running, 178 left",
            "close -> running close, 178 left",
            "tick -> shows 178; running close, 178 left",
            "stop -> stopped close, 178 left; told stopped 178 @+0",
            "resume -> running close, 178 left; told running 178 @+2000",
        });
    // A resume is accepted before any start and runs on the stored 0, not on the total. The start
    // after it is refused because the countdown is already running, so the 180 is never loaded.
    add("a resume after a start-up that never started closes at the first tick", 180, 30,
        {
            "wait 8000 -> created, 0 left",
            "resume -> running, 0 left; told running 0 @+8000",
            "start -> running, 0 left",
            "wait 300 -> running, 0 left",
            "tick -> shows 0 up due; running tones close, 0 left",
        });
    // Time added or taken: the remaining time as of now changes, and the start reading moves on
    // by the whole seconds folded in, so the next second falls when it would have.
    add("adding while running keeps the second's phase", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 2500 -> running, 178 left",
            "add 60 -> running, 238 left; told running 238 @+2000",
            "wait 499 -> running, 238 left",
            "tick -> shows 238; running, 238 left",
            "wait 1 -> running, 237 left",
            "tick -> shows 237; running, 237 left",
        });
    // The first add folds in 160 s, moves the start reading to 160000 and leaves 20 - 5 = 15. At
    // 24 the tones stay on; at 30, no longer below the beep start, they go off. At 29 they come
    // back with the tick.
    add("below the beep start the tones stay; at it they go off until a tick", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 160000 -> running, 20 left",
            "tick -> shows 20 due; running tones, 20 left",
            "add -5 -> running tones, 15 left; told running 15 @+160000",
            "add 9 -> running tones, 24 left; told running 24 @+160000",
            "add 6 -> running, 30 left; told running 30 @+160000",
            "wait 999 -> running, 30 left",
            "tick -> shows 30; running, 30 left",
            "wait 1 -> running, 29 left",
            "tick -> shows 29 due; running tones, 29 left",
        });
    // No stretch is running, so an add changes the stored seconds and leaves the start reading at
    // +0: 178 + 60 = 238, then 238 - 1000 is held at 0. The resume is at 2900 + 5000 = 7900.
    add("adding while stopped keeps it stopped, and nothing below 0", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 2900 -> running, 178 left",
            "stop -> stopped, 178 left; told stopped 178 @+0",
            "add 60 -> stopped, 238 left; told stopped 238 @+0",
            "add -1000 -> stopped, 0 left; told stopped 0 @+0",
            "wait 5000 -> stopped, 0 left",
            "tick -> shows 0; stopped, 0 left",
            "resume -> running, 0 left; told running 0 @+7900",
            "wait 300 -> running, 0 left",
            "tick -> shows 0 up due; running tones close, 0 left",
        });
    // One whole second is folded in, so the start reading moves to 1000 and 179 - 1000 is held at
    // 0. The add requests no close itself; that is left to the tick.
    add("past zero while running: the time is up at the next tick", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 1500 -> running, 179 left",
            "add -1000 -> running, 0 left; told running 0 @+1000",
            "wait 300 -> running, 0 left",
            "tick -> shows 0 up due; running tones close, 0 left",
        });
    // The stored -1 counts as 0 before the add, so the result is 60 and not 59.
    add("added to the time a late stop left below 0, from 0", 10, 30,
        {
            "start -> running, 10 left; told running 10 @+0",
            "wait 11000 -> running, 0 left",
            "stop -> stopped, 0 left; told stopped -1 @+0",
            "add 60 -> stopped, 60 left; told stopped 60 @+0",
        });
    // 180 + 2147483647 does not fit in 32 bits and is held at the maximum, unlike the smallest
    // total above, which wraps. One second later 2147483646 + 5 is held again.
    add("never past the 32-bit maximum", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "add 2147483647 -> running, 2147483647 left; told running 2147483647 @+0",
            "wait 1000 -> running, 2147483646 left",
            "add 5 -> running, 2147483647 left; told running 2147483647 @+1000",
            "add -2147483647 -> running, 0 left; told running 0 @+1000",
        });
    // Elapsed time is a 32-bit difference: 4294967295 ms is 4294967 s, and 180 - 4294967 =
    // -4294787. One ms more brings the counter back to the start reading, so 0 ms seem to have
    // passed. The tones and the close stay on, as a tick that finds them not due does not take
    // them back.
    add("a stretch of 2^32 ms begins again from zero", 180, 30,
        {
            "start -> running, 180 left; told running 180 @+0",
            "wait 4294967295 -> running, 0 left",
            "tick -> shows -4294787 up due; running tones close, 0 left",
            "wait 1 -> running tones close, 180 left",
            "tick -> shows 180; running tones close, 180 left",
        });
}

void tst_Countdown::life() {
    QFETCH(quint32, origin);
    QFETCH(qint32, total);
    QFETCH(qint32, beepStart);
    QFETCH(QStringList, steps);

    CountdownFixture fixture(origin);
    // The settings have to be in place before the first step, since the start loads the total.
    fixture.countdown.setTotalSeconds(total);
    fixture.countdown.setBeepStartSeconds(beepStart);
    for (const QString& step : steps) {
        // Everything before the first arrow is the event; the expected text after it is not
        // parsed.
        const QString event = step.section(QStringLiteral(" -> "), 0, 0);
        // Comparing the whole step puts the event into the failure message too. A failed
        // comparison leaves the function, so later steps do not run on a state that is already
        // wrong.
        QCOMPARE(event + QStringLiteral(" -> ") + fixture.run(event), step);
        // Checked after each step, though the flag would last to the end of the row, so that the
        // message names the event that caused it.
        QVERIFY2(!fixture.actedMismatch, qPrintable(event + QStringLiteral(": acted silently")));
        // The running flag of a status query has to agree with the direct query in each state the
        // row passes through.
        QCOMPARE(fixture.countdown.status().running, fixture.countdown.isRunning());
    }
    // The settings' values stay as they were given.
    QCOMPARE(fixture.countdown.totalSeconds(), total);
    QCOMPARE(fixture.countdown.beepStartSeconds(), beepStart);
}

// Start, stop and resume all reach the point where a listener would be told, so each must cope
// with none being set.
void tst_Countdown::worksWithoutListener() {
    quint32 now = 1000;
    Countdown countdown([&now] { return now; });
    countdown.setTotalSeconds(60);
    QVERIFY(countdown.start());
    now += 2500;
    QVERIFY(countdown.stop());
    // 2500 ms take 2 whole seconds from 60. The resume then takes its start reading at 1000 + 2500
    // + 500 = 4000.
    QCOMPARE(countdown.remainingSeconds(), 58);
    now += 500;
    QVERIFY(countdown.resume());
    QCOMPARE(countdown.startTick(), 4000u);
}

// The counter stands still, so both changes happen at the same reading; the calls follow from the
// change of state, not from time passing.
void tst_Countdown::laterListenerReplacesEarlier() {
    Countdown countdown([] { return 0u; });
    int first = 0;
    int second = 0;
    countdown.setChangeListener([&first](const Countdown&) { ++first; });
    countdown.setChangeListener([&second](const Countdown&) { ++second; });
    QVERIFY(countdown.start());
    QVERIFY(countdown.stop());
    // Zero calls show that the earlier listener was replaced and not kept beside the later one,
    // which hears both the start and the stop.
    QCOMPARE(first, 0);
    QCOMPARE(second, 2);
}

// Supplies a main() with a core application and no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(tst_Countdown)
#include "tst_Countdown.moc"
