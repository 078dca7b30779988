#include "core/TonePlayer.h"

#include "platform/AppError.h"
#include "platform/ToneOutput.h"

#include <QTest>
#include <functional>

namespace {

// Writes every tone into the shared log, so the order of tones and event runs can be checked;
// a tone outside a pass (between BeginPass and EndPass) is marked as such.
class RecordingOutput : public ToneOutput {
public:
    explicit RecordingOutput(QStringList& log) : Log(log) {}
    void BeginPass() override {
        ++PassesBegun;
        InPass = true;
    }
    void Play(quint32 frequencyHz, quint32 durationMs) override {
        Log.append(QStringLiteral("play %1 %2").arg(frequencyHz).arg(durationMs) +
                   (InPass ? QString() : QStringLiteral(" outside a pass")));
    }
    void EndPass() override {
        ++PassesEnded;
        InPass = false;
    }

    int PassesBegun = 0;
    int PassesEnded = 0;

private:
    QStringList& Log;
    bool InPass = false;
};

// A player whose event processing logs itself and then runs whatever the test hooks in.
struct PlayerFixture {
    QStringList Log;
    RecordingOutput Output{Log};
    int EventRuns = 0;
    std::function<void()> OnEvents;
    TonePlayer Player{Output, [this] {
                          ++EventRuns;
                          Log.append(QStringLiteral("events"));
                          if (OnEvents)
                              OnEvents();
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
    QTest::newRow("lines without a comma give neither tone nor events")
        << QStringList{"440", "", "    ", "880,100", "tone"} << QStringList{"play 880 100", events};
    QTest::newRow("fallbacks and hexadecimal")
        << QStringList{"440 ,200", "440,200,300", ",", "$1B8,$C8"}
        << QStringList{"play 100 200", events, "play 440 100", events,
                       "play 100 100", events, "play 440 200", events};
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
    QVERIFY(fixture.Player.playPass(lines));
    QCOMPARE(fixture.Log, log);
    QVERIFY(!fixture.Player.isPlaying());
}

void tst_TonePlayer::everyPassStartsAtTheFirstLine() {
    PlayerFixture fixture;
    const QStringList lines{"440,200", "880,100"};
    QVERIFY(fixture.Player.playPass(lines));
    QVERIFY(fixture.Player.playPass(lines));
    const QStringList once{"play 440 200", "events", "play 880 100", "events"};
    QCOMPARE(fixture.Log, once + once);
}

void tst_TonePlayer::playingOnlyDuringPass() {
    PlayerFixture fixture;
    QList<bool> seen;
    fixture.OnEvents = [&] { seen.append(fixture.Player.isPlaying()); };
    QVERIFY(!fixture.Player.isPlaying());
    QVERIFY(fixture.Player.playPass({"440,200", "880,100"}));
    QCOMPARE(seen, (QList<bool>{true, true}));
    QVERIFY(!fixture.Player.isPlaying());
}

// The tone timer's own firing is among the events run between tones; it must not start a second
// pass inside the first, and the first must still play to its last line.
void tst_TonePlayer::nestedPassRefused() {
    PlayerFixture fixture;
    QList<bool> nestedResults;
    fixture.OnEvents = [&] {
        nestedResults.append(fixture.Player.playPass({"1000,50", "2000,50"}));
    };
    QVERIFY(fixture.Player.playPass({"440,200", "880,100", "660,300"}));
    QCOMPARE(fixture.Log, (QStringList{"play 440 200", "events", "play 880 100", "events",
                                       "play 660 300", "events"}));
    QCOMPARE(nestedResults, (QList<bool>{false, false, false}));
    QVERIFY(!fixture.Player.isPlaying());
}

void tst_TonePlayer::passKeepsItsLinesWhenCallerChangesThem() {
    PlayerFixture fixture;
    QStringList lines{"440,200", "880,100", "660,300"};
    fixture.OnEvents = [&] { lines.clear(); };
    QVERIFY(fixture.Player.playPass(lines));
    QCOMPARE(fixture.Log, (QStringList{"play 440 200", "events", "play 880 100", "events",
                                       "play 660 300", "events"}));
}

void tst_TonePlayer::errorFromEventsLeavesPlayerUsable() {
    PlayerFixture fixture;
    fixture.OnEvents = [] { throw AppError(QStringLiteral("handler failed")); };
    QVERIFY_THROWS_EXCEPTION(AppError, fixture.Player.playPass({"440,200", "880,100"}));
    QCOMPARE(fixture.Log, (QStringList{"play 440 200", "events"}));
    QVERIFY(!fixture.Player.isPlaying());

    fixture.OnEvents = nullptr;
    fixture.Log.clear();
    QVERIFY(fixture.Player.playPass({"440,200", "880,100"}));
    QCOMPARE(fixture.Log, (QStringList{"play 440 200", "events", "play 880 100", "events"}));
}

// The output sees one BeginPass/EndPass per pass, around all its tones: a refused nested pass
// opens none of its own, and an error from the events still ends the pass.
void tst_TonePlayer::eachPassIsOneOutputPass() {
    PlayerFixture fixture;
    QVERIFY(fixture.Player.playPass({"440,200", "880,100"}));
    QCOMPARE(fixture.Output.PassesBegun, 1);
    QCOMPARE(fixture.Output.PassesEnded, 1);

    fixture.OnEvents = [&] { QVERIFY(!fixture.Player.playPass({"1000,50"})); };
    QVERIFY(fixture.Player.playPass({"440,200", "880,100"}));
    QCOMPARE(fixture.Output.PassesBegun, 2);
    QCOMPARE(fixture.Output.PassesEnded, 2);

    fixture.OnEvents = [] { throw AppError(QStringLiteral("handler failed")); };
    QVERIFY_THROWS_EXCEPTION(AppError, fixture.Player.playPass({"440,200"}));
    QCOMPARE(fixture.Output.PassesBegun, 3);
    QCOMPARE(fixture.Output.PassesEnded, 3);
    QVERIFY(!fixture.Log.join(u'\n').contains(QStringLiteral("outside a pass")));
}

QTEST_GUILESS_MAIN(tst_TonePlayer)
#include "tst_TonePlayer.moc"
