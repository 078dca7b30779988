#include "DialogFixture.h"

#include "platform/ControlRecord.h"
#include "shell/PaintedLabel.h"

#include <QTest>
#include <QThread>

namespace {

constexpr quint32 Start = 50'000;
const QByteArray ThreeTones("440,200\r\n660,100\r\n880,50\r\n");

// Runs after the tone now playing, when the dialog next handles events.
template <typename Action> void AfterThisTone(CountdownDialog& dialog, Action action) {
    QMetaObject::invokeMethod(&dialog, action, Qt::QueuedConnection);
}

// A dialog whose tone timer the first tick has switched on.
std::unique_ptr<CountdownDialog> DialogWithTonesOn(DialogFixture& fixture) {
    fixture.WriteFile(QStringLiteral("beep.txt"), ThreeTones);
    fixture.Now = Start;
    auto dialog = fixture.CreateDialog({QStringLiteral("beepstart=1000")});
    fixture.Now = Start + 300;
    Tick(*dialog);
    return dialog;
}

// The ways a close is asked for.
enum CloseBy { EndWord, DoubleClick, TimeUp };

void RequestClose(DialogFixture& fixture, CountdownDialog& dialog, CloseBy how) {
    switch (how) {
    case EndWord:
        dialog.handleControlRequest(
            ControlRequest{messageNumberOf(ControlAction::CloseDialog), 1, 1});
        break;
    case DoubleClick:
        QTest::mouseDClick(&timeLabelOf(dialog), Qt::LeftButton);
        break;
    case TimeUp:
        fixture.Now = Start + 181'000;
        Tick(dialog);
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
    fixture.WriteFile(QStringLiteral("beep.txt"), file);
    auto dialog = fixture.CreateDialog();
    QVERIFY(fixture.Errors.isEmpty());
    QVERIFY(fixture.Tones.Played.isEmpty()); // nothing plays before the tone timer fires
    BeepTimerFires(*dialog);
    QCOMPARE(fixture.Tones.Played, tones);
}

void tst_DialogTones::everyPassStartsAtTheFirstLine() {
    DialogFixture fixture;
    auto dialog = DialogWithTonesOn(fixture);
    BeepTimerFires(*dialog);
    BeepTimerFires(*dialog);
    QCOMPARE(fixture.Tones.Played,
             (QStringList{"440,200", "660,100", "880,50", "440,200", "660,100", "880,50"}));
}

void tst_DialogTones::eventsRunAfterEveryTone() {
    DialogFixture fixture;
    auto dialog = DialogWithTonesOn(fixture);
    QList<qsizetype> tonesBeforeEvent;
    fixture.Tones.OnPlay = [&] {
        AfterThisTone(*dialog, [&] { tonesBeforeEvent.append(fixture.Tones.Played.size()); });
    };
    BeepTimerFires(*dialog);
    QCOMPARE(tonesBeforeEvent, (QList<qsizetype>{1, 2, 3}));
}

void tst_DialogTones::stopDuringPass() {
    DialogFixture fixture;
    auto dialog = DialogWithTonesOn(fixture);
    QVERIFY(toneTimerOf(*dialog).Enabled());

    QList<bool> runningAtTone;
    fixture.Tones.OnPlay = [&] {
        runningAtTone.append(tickTimerOf(*dialog).Enabled());
        if (runningAtTone.size() == 1) {
            AfterThisTone(*dialog, [&] {
                fixture.Now = Start + 2500;
                dialog->handleControlRequest(
                    ControlRequest{messageNumberOf(ControlAction::StopCountdown), 1, 1});
            });
        }
    };
    BeepTimerFires(*dialog);

    // The pass plays on to its last line; the stop took effect between the first two tones.
    QCOMPARE(fixture.Tones.Played, (QStringList{"440,200", "660,100", "880,50"}));
    QCOMPARE(runningAtTone, (QList<bool>{true, false, false}));
    QVERIFY(!toneTimerOf(*dialog).Enabled());
    QVERIFY(!tickTimerOf(*dialog).Enabled());
    QCOMPARE(dialog->countdown().remainingSeconds(), 178);

    // Tones come back only with a tick after the restart.
    fixture.Tones.OnPlay = nullptr;
    fixture.Now = Start + 10000;
    dialog->handleControlRequest(
        ControlRequest{messageNumberOf(ControlAction::RestartCountdown), 1, 1});
    QVERIFY(!toneTimerOf(*dialog).Enabled());
    fixture.Now = Start + 10300;
    Tick(*dialog);
    QVERIFY(toneTimerOf(*dialog).Enabled());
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
    auto dialog = DialogWithTonesOn(fixture);
    fixture.Tones.OnPlay = [&] {
        if (fixture.Tones.Played.size() == 1)
            AfterThisTone(*dialog, [&] { RequestClose(fixture, *dialog, CloseBy(closeBy)); });
    };
    BeepTimerFires(*dialog);
    // The pass under way plays to its end.
    QCOMPARE(fixture.Tones.Played, (QStringList{"440,200", "660,100", "880,50"}));
    QCOMPARE(dialog->closeRequests(), 1);

    // The tone timer, due again by the end of a long pass, starts no other.
    BeepTimerFires(*dialog);
    QCOMPARE(fixture.Tones.Played.size(), 3);
}

void tst_DialogTones::closeWaitingWhenTheTimerFires_data() {
    closeDuringPass_data();
}

// A close still waiting to be handled when the tone timer fires, as a double-click that came
// while the last pass held the loop, is taken before a pass would start, and none does.
void tst_DialogTones::closeWaitingWhenTheTimerFires() {
    QFETCH(int, closeBy);

    DialogFixture fixture;
    auto dialog = DialogWithTonesOn(fixture);
    QMetaObject::invokeMethod(
        dialog.get(), [&] { RequestClose(fixture, *dialog, CloseBy(closeBy)); },
        Qt::QueuedConnection);
    BeepTimerFires(*dialog);
    QCOMPARE(dialog->closeRequests(), 1);
    QCOMPARE(fixture.Tones.Played, QStringList());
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
    auto dialog = DialogWithTonesOn(fixture);
    toneTimerOf(*dialog).SetInterval(50);
    fixture.Tones.OnPlay = [&] {
        if (fixture.Tones.Played.size() == tone)
            AfterThisTone(*dialog, [&] { RequestClose(fixture, *dialog, EndWord); });
    };
    fixture.Tones.OnEndPass = [] { QThread::msleep(100); };
    QCOMPARE(RunMainLoop(5000), 0);
    QCOMPARE(fixture.Tones.Played.size(), 3);
}

void tst_DialogTones::noPassInsideAPass_data() {
    QTest::addColumn<bool>("posted");
    QTest::newRow("fired from inside a tone") << false;
    QTest::newRow("fired between tones") << true;
}

void tst_DialogTones::noPassInsideAPass() {
    QFETCH(bool, posted);

    DialogFixture fixture;
    auto dialog = DialogWithTonesOn(fixture);
    fixture.Tones.OnPlay = [&] {
        if (fixture.Tones.Played.size() != 1)
            return;
        if (posted)
            AfterThisTone(*dialog, [&] { BeepTimerFires(*dialog); });
        else
            BeepTimerFires(*dialog);
    };
    BeepTimerFires(*dialog);
    QCOMPARE(fixture.Tones.Played, (QStringList{"440,200", "660,100", "880,50"}));

    // The refused firing leaves the player ready for the next one.
    fixture.Tones.OnPlay = nullptr;
    BeepTimerFires(*dialog);
    QCOMPARE(fixture.Tones.Played.size(), 6);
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
        fixture.WriteFile(QStringLiteral("setting.ini"), settings);
    auto dialog = fixture.CreateDialog();
    QCOMPARE(toneTimerOf(*dialog).Interval(), interval);
    QCOMPARE(dialog->currentSettings().BeepInterval, interval);
    // Reading the interval does not start the tone timer.
    QVERIFY(!toneTimerOf(*dialog).Enabled());
}

QTEST_MAIN(tst_DialogTones)
#include "tst_DialogTones.moc"
