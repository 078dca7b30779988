#include "DialogFixture.h"

#include "platform/ControlRecord.h"
#include "shell/PaintedLabel.h"

#include <QTest>
#include <QThread>

namespace {

constexpr quint32 Start = 50'000;
const QByteArray ThreeTones("440,200\r\n660,100\r\n880,50\r\n");

// Runs after the tone now playing, when the dialog next handles events.
template <typename Action> void afterThisTone(CountdownDialog& dialog, Action action) {
    QMetaObject::invokeMethod(&dialog, action, Qt::QueuedConnection);
}

// A dialog whose tone timer the first tick has switched on.
std::unique_ptr<CountdownDialog> dialogWithTonesOn(DialogFixture& fixture) {
    fixture.writeFile(QStringLiteral("beep.txt"), ThreeTones);
    fixture.now = Start;
    auto dialog = fixture.createDialog({QStringLiteral("beepstart=1000")});
    fixture.now = Start + 300;
    tick(*dialog);
    return dialog;
}

// The ways a close is asked for.
enum CloseBy { EndWord, DoubleClick, TimeUp };

void requestClose(DialogFixture& fixture, CountdownDialog& dialog, CloseBy how) {
    switch (how) {
    case EndWord:
        dialog.handleControlRequest(
            ControlRequest{messageNumberOf(ControlAction::CloseDialog), 1, 1});
        break;
    case DoubleClick:
        QTest::mouseDClick(&timeLabelOf(dialog), Qt::LeftButton);
        break;
    case TimeUp:
        fixture.now = Start + 181'000;
        tick(dialog);
        break;
    }
}

} // namespace

// beep.txt as the dialog plays it: which tones a pass plays, what runs between them, and how a
// stop, a close or another firing of the tone timer during a pass are taken.
class tst_DialogTones : public QObject {
    Q_OBJECT
private slots:
    void passPlaysFile_data();
    void passPlaysFile();
    void everyPassStartsAtTheFirstLine();
    void eventsRunAfterEveryTone();
    void stopDuringPass();
    void closeDuringPass_data();
    void closeDuringPass();
    void closeWaitingWhenTheTimerFires_data();
    void closeWaitingWhenTheTimerFires();
    void closeEndsTheLoopOnceThePassIsOver_data();
    void closeEndsTheLoopOnceThePassIsOver();
    void noPassInsideAPass_data();
    void noPassInsideAPass();
    void toneInterval_data();
    void toneInterval();
};

void tst_DialogTones::passPlaysFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("tones");

    QTest::newRow("440,200") << QByteArray("440,200\r\n") << QStringList{"440,200"};
    QTest::newRow("blank before the duration")
        << QByteArray("440, 200\r\n") << QStringList{"440,200"};
    QTest::newRow("blank after the frequency")
        << QByteArray("440 ,200\r\n") << QStringList{"100,200"};
    QTest::newRow("two commas") << QByteArray("440,200,300\r\n") << QStringList{"440,100"};
    QTest::newRow("comma alone") << QByteArray(",\r\n") << QStringList{"100,100"};
    QTest::newRow("no frequency") << QByteArray(",200\r\n") << QStringList{"100,200"};
    QTest::newRow("hexadecimal") << QByteArray("$1B8,$C8\r\n") << QStringList{"440,200"};
    QTest::newRow("no comma") << QByteArray("440\r\n") << QStringList{};
    QTest::newRow("empty line and blanks") << QByteArray("\r\n   \r\n") << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("last line without line end")
        << QByteArray("440,200\r\n880,50") << QStringList{"440,200", "880,50"};
    QTest::newRow("LF and CR line ends")
        << QByteArray("440,200\n660,100\r880,50\n") << QStringList{"440,200", "660,100", "880,50"};
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "440,200\r\n")
                                << QStringList{"440,200"};
    QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE"
                                                 "4\0"
                                                 "4\0"
                                                 "0\0"
                                                 ",\0"
                                                 "2\0"
                                                 "0\0"
                                                 "0\0",
                                                 16)
                                   << QStringList{"440,200"};
    QTest::newRow("out of range tones are not played")
        << QByteArray("20,100\r\n440,-1\r\n440,200\r\n") << QStringList{"440,200"};
    QTest::newRow("the whole list in file order")
        << QByteArray("440,200\r\n440, 200\r\n440 ,200\r\n440,200,300\r\n,\r\n,200\r\n"
                      "$1B8,$C8\r\n440\r\n\r\n   \r\n440,200\r\n880,50")
        << QStringList{"440,200", "440,200", "100,200", "440,100", "100,100",
                       "100,200", "440,200", "440,200", "880,50"};
}

void tst_DialogTones::passPlaysFile() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, tones);

    DialogFixture fixture;
    fixture.writeFile(QStringLiteral("beep.txt"), file);
    auto dialog = fixture.createDialog();
    QVERIFY(fixture.errors.isEmpty());
    QVERIFY(fixture.tones.played.isEmpty()); // nothing plays before the tone timer fires
    beepTimerFires(*dialog);
    QCOMPARE(fixture.tones.played, tones);
}

void tst_DialogTones::everyPassStartsAtTheFirstLine() {
    DialogFixture fixture;
    auto dialog = dialogWithTonesOn(fixture);
    beepTimerFires(*dialog);
    beepTimerFires(*dialog);
    QCOMPARE(fixture.tones.played,
             (QStringList{"440,200", "660,100", "880,50", "440,200", "660,100", "880,50"}));
}

void tst_DialogTones::eventsRunAfterEveryTone() {
    DialogFixture fixture;
    auto dialog = dialogWithTonesOn(fixture);
    QList<qsizetype> tonesBeforeEvent;
    fixture.tones.onPlay = [&] {
        afterThisTone(*dialog, [&] { tonesBeforeEvent.append(fixture.tones.played.size()); });
    };
    beepTimerFires(*dialog);
    QCOMPARE(tonesBeforeEvent, (QList<qsizetype>{1, 2, 3}));
}

void tst_DialogTones::stopDuringPass() {
    DialogFixture fixture;
    auto dialog = dialogWithTonesOn(fixture);
    QVERIFY(toneTimerOf(*dialog).enabled());

    QList<bool> runningAtTone;
    fixture.tones.onPlay = [&] {
        runningAtTone.append(tickTimerOf(*dialog).enabled());
        if (runningAtTone.size() == 1) {
            afterThisTone(*dialog, [&] {
                fixture.now = Start + 2500;
                dialog->handleControlRequest(
                    ControlRequest{messageNumberOf(ControlAction::StopCountdown), 1, 1});
            });
        }
    };
    beepTimerFires(*dialog);

    // The pass plays on to its last line; the stop took effect between the first two tones.
    QCOMPARE(fixture.tones.played, (QStringList{"440,200", "660,100", "880,50"}));
    QCOMPARE(runningAtTone, (QList<bool>{true, false, false}));
    QVERIFY(!toneTimerOf(*dialog).enabled());
    QVERIFY(!tickTimerOf(*dialog).enabled());
    QCOMPARE(dialog->countdown().remainingSeconds(), 178);

    // Tones come back only with a tick after the restart.
    fixture.tones.onPlay = nullptr;
    fixture.now = Start + 10000;
    dialog->handleControlRequest(
        ControlRequest{messageNumberOf(ControlAction::ResumeCountdown), 1, 1});
    QVERIFY(!toneTimerOf(*dialog).enabled());
    fixture.now = Start + 10300;
    tick(*dialog);
    QVERIFY(toneTimerOf(*dialog).enabled());
}

void tst_DialogTones::closeDuringPass_data() {
    QTest::addColumn<int>("closeBy");
    QTest::newRow("end word") << int(EndWord);
    QTest::newRow("double-click") << int(DoubleClick);
    QTest::newRow("time up") << int(TimeUp);
}

void tst_DialogTones::closeDuringPass() {
    QFETCH(int, closeBy);

    DialogFixture fixture;
    auto dialog = dialogWithTonesOn(fixture);
    fixture.tones.onPlay = [&] {
        if (fixture.tones.played.size() == 1)
            afterThisTone(*dialog, [&] { requestClose(fixture, *dialog, CloseBy(closeBy)); });
    };
    beepTimerFires(*dialog);
    // The pass under way plays to its end.
    QCOMPARE(fixture.tones.played, (QStringList{"440,200", "660,100", "880,50"}));
    QCOMPARE(dialog->closeRequests(), 1);

    // The tone timer, due again by the end of a long pass, starts no other.
    beepTimerFires(*dialog);
    QCOMPARE(fixture.tones.played.size(), 3);
}

void tst_DialogTones::closeWaitingWhenTheTimerFires_data() {
    closeDuringPass_data();
}

// A close still waiting to be handled when the tone timer fires, as a double-click that came
// while the last pass held the loop, is taken before a pass would start, and none does.
void tst_DialogTones::closeWaitingWhenTheTimerFires() {
    QFETCH(int, closeBy);

    DialogFixture fixture;
    auto dialog = dialogWithTonesOn(fixture);
    QMetaObject::invokeMethod(
        dialog.get(), [&] { requestClose(fixture, *dialog, CloseBy(closeBy)); },
        Qt::QueuedConnection);
    beepTimerFires(*dialog);
    QCOMPARE(dialog->closeRequests(), 1);
    QCOMPARE(fixture.tones.played, QStringList());
}

void tst_DialogTones::closeEndsTheLoopOnceThePassIsOver_data() {
    QTest::addColumn<int>("tone");
    QTest::newRow("close during the first tone") << 1;
    QTest::newRow("close during the last tone") << 3;
}

// In the main loop itself, with a device whose close waits for the sound still to be heard:
// the tone timer falls due meanwhile, and the loop still ends once the pass is over. A close
// during the last tone is the one that reaches the main loop only after the pass.
void tst_DialogTones::closeEndsTheLoopOnceThePassIsOver() {
    QFETCH(int, tone);

    DialogFixture fixture;
    auto dialog = dialogWithTonesOn(fixture);
    toneTimerOf(*dialog).setInterval(50);
    fixture.tones.onPlay = [&] {
        if (fixture.tones.played.size() == tone)
            afterThisTone(*dialog, [&] { requestClose(fixture, *dialog, EndWord); });
    };
    fixture.tones.onEndPass = [] { QThread::msleep(100); };
    QCOMPARE(runMainLoop(5000), 0);
    QCOMPARE(fixture.tones.played.size(), 3);
}

void tst_DialogTones::noPassInsideAPass_data() {
    QTest::addColumn<bool>("posted");
    QTest::newRow("fired from inside a tone") << false;
    QTest::newRow("fired between tones") << true;
}

void tst_DialogTones::noPassInsideAPass() {
    QFETCH(bool, posted);

    DialogFixture fixture;
    auto dialog = dialogWithTonesOn(fixture);
    fixture.tones.onPlay = [&] {
        if (fixture.tones.played.size() != 1)
            return;
        if (posted)
            afterThisTone(*dialog, [&] { beepTimerFires(*dialog); });
        else
            beepTimerFires(*dialog);
    };
    beepTimerFires(*dialog);
    QCOMPARE(fixture.tones.played, (QStringList{"440,200", "660,100", "880,50"}));

    // The refused firing leaves the player ready for the next one.
    fixture.tones.onPlay = nullptr;
    beepTimerFires(*dialog);
    QCOMPARE(fixture.tones.played.size(), 6);
}

void tst_DialogTones::toneInterval_data() {
    QTest::addColumn<QByteArray>("settings"); // empty: no setting.ini
    QTest::addColumn<quint32>("interval");

    QTest::newRow("no setting") << QByteArray() << 5000u;
    QTest::newRow("0") << QByteArray("[timer]\r\nbeep_interval=0\r\n") << 0u;
    QTest::newRow("250") << QByteArray("[timer]\r\nbeep_interval=250\r\n") << 250u;
    QTest::newRow("-1") << QByteArray("[timer]\r\nbeep_interval=-1\r\n") << 4294967295u;
}

void tst_DialogTones::toneInterval() {
    QFETCH(QByteArray, settings);
    QFETCH(quint32, interval);

    DialogFixture fixture;
    if (!settings.isEmpty())
        fixture.writeFile(QStringLiteral("setting.ini"), settings);
    auto dialog = fixture.createDialog();
    QCOMPARE(toneTimerOf(*dialog).interval(), interval);
    QCOMPARE(dialog->currentSettings().beepInterval, interval);
    // Reading the interval does not start the tone timer.
    QVERIFY(!toneTimerOf(*dialog).enabled());
}

QTEST_MAIN(tst_DialogTones)
#include "tst_DialogTones.moc"
