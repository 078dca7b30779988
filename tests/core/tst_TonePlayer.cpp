/*
 * Runs TonePlayer against a fake output and a fake event handler that write into one log, so a
 * test can compare the exact interleaving of tones and event runs. A pass takes a list of lines,
 * plays the playable ones in order and runs the events once after every line that has a comma.
 * Tests hook onEvents to act in the middle of a pass: they look at isPlaying, try a nested pass,
 * change the caller's list or throw. Pass counters in the output show that beginPass and endPass
 * stay paired.
 */
#include "core/TonePlayer.h"

#include "platform/AppError.h"
#include "platform/ToneOutput.h"

#include <QTest>
#include <functional>

namespace {

// Writes every tone into the shared log, so the order of tones and event runs can be checked;
// a tone outside a pass (between beginPass and endPass) is marked as such.
class RecordingOutput : public ToneOutput {
public:
    // Keeps a reference, so the log must outlive the output.
    explicit RecordingOutput(QStringList& log) : m_log(log) {}
    void beginPass() override {
        ++m_passesBegun;
        m_inPass = true;
    }
    void play(quint32 frequencyHz, quint32 durationMs) override {
        // The mark is added to the logged text, so a tone outside a pass also fails the plain log
        // comparisons.
        m_log.append(QStringLiteral("play %1 %2").arg(frequencyHz).arg(durationMs) +
                     (m_inPass ? QString() : QStringLiteral(" outside a pass")));
    }
    void endPass() override {
        ++m_passesEnded;
        m_inPass = false;
    }

    int m_passesBegun = 0;
    int m_passesEnded = 0;

private:
    QStringList& m_log;
    bool m_inPass = false;
};

// A player whose event processing logs itself and then runs whatever the test hooks in.
struct PlayerFixture {
    // Members are built in this order and destroyed in reverse: the output binds to m_log and the
    // player to the output, so neither may move above what it uses.
    QStringList m_log;
    RecordingOutput output{m_log};
    int eventRuns = 0;
    std::function<void()> onEvents;
    // The lambda holds the address of this fixture, so it logs and looks up onEvents here. The
    // hook is read at each run, which lets a test set or replace it after the player is built.
    TonePlayer player{output, [this] {
                          ++eventRuns;
                          // Logged before the hook runs, so a run whose hook throws still leaves
                          // its entry.
                          m_log.append(QStringLiteral("events"));
                          // Calling an empty std::function would throw std::bad_function_call.
                          if (onEvents)
                              onEvents();
                      }};
};

} // namespace

class tst_TonePlayer : public QObject {
    Q_OBJECT
private slots:
    void playsPass_data();
    void playsPass();
    void everyPassStartsAtTheFirstLine();
    void playingOnlyDuringPass();
    void nestedPassRefused();
    void passKeepsItsLinesWhenCallerChangesThem();
    void errorFromEventsLeavesPlayerUsable();
    void eachPassIsOneOutputPass();
};

void tst_TonePlayer::playsPass_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("log");

    const QString events = QStringLiteral("events");
    QTest::newRow("empty list") << QStringList{} << QStringList{};
    QTest::newRow("one tone, events after it")
        << QStringList{"440,200"} << QStringList{"play 440 200", events};
    QTest::newRow("file order with duplicates")
        << QStringList{"440,200", "880,100", "440,200"}
        << QStringList{"play 440 200", events, "play 880 100", events, "play 440 200", events};
    // Five lines but only one has a comma, so the log holds one tone and one event run.
    QTest::newRow("lines without a comma give neither tone nor events")
        << QStringList{"440", "", "    ", "880,100", "tone"} << QStringList{"play 880 100", events};
    QTest::newRow("fallbacks and hexadecimal")
        << QStringList{"440 ,200", "440,200,300", ",", "$1B8,$C8"}
        << QStringList{"play 100 200", events, "play 440 100", events,
                       "play 100 100", events, "play 440 200", events};
    // Six lines give six event runs but only two tones; 37 and 32767 are the ends of the playable
    // range, and a duration of 0 still plays.
    QTest::newRow("unplayable tones are skipped, their events still run")
        << QStringList{"36,200", "440,-1", "32768,10", "-440,10", "37,50", "32767,0"}
        << QStringList{events,       events, events,         events,
                       "play 37 50", events, "play 32767 0", events};
    QTest::newRow("no comma anywhere") << QStringList{"440", "200"} << QStringList{};
}

void tst_TonePlayer::playsPass() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, log);

    PlayerFixture fixture;
    QVERIFY(fixture.player.playPass(lines));
    QCOMPARE(fixture.m_log, log);
    QVERIFY(!fixture.player.isPlaying());
}

void tst_TonePlayer::everyPassStartsAtTheFirstLine() {
    PlayerFixture fixture;
    const QStringList lines{"440,200", "880,100"};
    QVERIFY(fixture.player.playPass(lines));
    QVERIFY(fixture.player.playPass(lines));
    const QStringList once{"play 440 200", "events", "play 880 100", "events"};
    // The log must be the same four entries twice; a position kept from the first pass would
    // change the second half.
    QCOMPARE(fixture.m_log, once + once);
}

void tst_TonePlayer::playingOnlyDuringPass() {
    PlayerFixture fixture;
    QList<bool> seen;
    fixture.onEvents = [&] { seen.append(fixture.player.isPlaying()); };
    QVERIFY(!fixture.player.isPlaying());
    QVERIFY(fixture.player.playPass({"440,200", "880,100"}));
    // One entry for each of the two lines: the flag is still set during the events after the last
    // tone.
    QCOMPARE(seen, (QList<bool>{true, true}));
    QVERIFY(!fixture.player.isPlaying());
}

// The tone timer's own firing is among the events run between tones; it must not start a second
// pass inside the first, and the first must still play to its last line.
void tst_TonePlayer::nestedPassRefused() {
    PlayerFixture fixture;
    QList<bool> nestedResults;
    fixture.onEvents = [&] {
        // A refused pass must return before it runs events, or this hook would call itself without
        // end. Neither 1000 nor 2000 may reach the log.
        nestedResults.append(fixture.player.playPass({"1000,50", "2000,50"}));
    };
    QVERIFY(fixture.player.playPass({"440,200", "880,100", "660,300"}));
    QCOMPARE(fixture.m_log, (QStringList{"play 440 200", "events", "play 880 100", "events",
                                         "play 660 300", "events"}));
    QCOMPARE(nestedResults, (QList<bool>{false, false, false}));
    QVERIFY(!fixture.player.isPlaying());
}

void tst_TonePlayer::passKeepsItsLinesWhenCallerChangesThem() {
    PlayerFixture fixture;
    QStringList lines{"440,200", "880,100", "660,300"};
    // Empties the caller's list during the first event run, so the two later tones can only come
    // from lines the pass holds itself.
    fixture.onEvents = [&] { lines.clear(); };
    QVERIFY(fixture.player.playPass(lines));
    QCOMPARE(fixture.m_log, (QStringList{"play 440 200", "events", "play 880 100", "events",
                                         "play 660 300", "events"}));
}

void tst_TonePlayer::errorFromEventsLeavesPlayerUsable() {
    PlayerFixture fixture;
    fixture.onEvents = [] { throw AppError(QStringLiteral("handler failed")); };
    // The exception must come out of playPass, and the second line must not be played after it.
    QVERIFY_THROWS_EXCEPTION(AppError, fixture.player.playPass({"440,200", "880,100"}));
    QCOMPARE(fixture.m_log, (QStringList{"play 440 200", "events"}));
    QVERIFY(!fixture.player.isPlaying());

    // Assigning nullptr empties the hook, so the next pass runs its events without throwing.
    fixture.onEvents = nullptr;
    fixture.m_log.clear();
    QVERIFY(fixture.player.playPass({"440,200", "880,100"}));
    QCOMPARE(fixture.m_log, (QStringList{"play 440 200", "events", "play 880 100", "events"}));
}

// The output sees one BeginPass/EndPass per pass, around all its tones: a refused nested pass
// opens none of its own, and an error from the events still ends the pass.
void tst_TonePlayer::eachPassIsOneOutputPass() {
    PlayerFixture fixture;
    QVERIFY(fixture.player.playPass({"440,200", "880,100"}));
    QCOMPARE(fixture.output.m_passesBegun, 1);
    QCOMPARE(fixture.output.m_passesEnded, 1);

    // A failed QVERIFY returns from the lambda alone; the pass goes on, but the test is still
    // recorded as failed.
    fixture.onEvents = [&] { QVERIFY(!fixture.player.playPass({"1000,50"})); };
    QVERIFY(fixture.player.playPass({"440,200", "880,100"}));
    // Two outer passes have run by now; counting the two refused ones as well would give 4.
    QCOMPARE(fixture.output.m_passesBegun, 2);
    QCOMPARE(fixture.output.m_passesEnded, 2);

    fixture.onEvents = [] { throw AppError(QStringLiteral("handler failed")); };
    QVERIFY_THROWS_EXCEPTION(AppError, fixture.player.playPass({"440,200"}));
    QCOMPARE(fixture.output.m_passesBegun, 3);
    // An equal count after the throw shows that endPass also runs when the pass is left by an
    // exception.
    QCOMPARE(fixture.output.m_passesEnded, 3);
    // The log was never cleared, so this covers the tones of all three passes.
    QVERIFY(!fixture.m_log.join(u'\n').contains(QStringLiteral("outside a pass")));
}

QTEST_GUILESS_MAIN(tst_TonePlayer)
#include "tst_TonePlayer.moc"
