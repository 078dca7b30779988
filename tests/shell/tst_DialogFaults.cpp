#include "DialogFixture.h"

#include "platform/ControlRecord.h"

#include <QEventLoop>
#include <QWindow>
#include <climits>

namespace {

constexpr int BoxAnswered = 7;

// Runs an event loop, as an error box does, until everything posted so far has been handled;
// returns its exit code: BoxAnswered unless something ended the loop from inside.
int runBoxLoop() {
    QEventLoop loop;
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.exit(BoxAnswered); }, Qt::QueuedConnection);
    return loop.exec();
}

} // namespace

// The dialog where it meets nested event loops, odd titles and extreme font sizes.
class tst_DialogFaults : public QObject {
    Q_OBJECT
private slots:
    void closeDuringStartupBoxWaitsForMainLoop();
    void eventsInsideExitBoxDoNothing_data();
    void eventsInsideExitBoxDoNothing();
    void titleShownAsWritten_data();
    void titleShownAsWritten();
    void extremeFontSizesKeepTheirSign_data();
    void extremeFontSizesKeepTheirSign();
};

void tst_DialogFaults::closeDuringStartupBoxWaitsForMainLoop() {
    DialogFixture fixture;
    fixture.removeFile(QStringLiteral("beep.txt")); // the start-up stops with a box
    auto dialog = fixture.buildDialog({QStringLiteral("time=60")});
    int boxCode = 0;
    fixture.whileBoxShows = [&] {
        dialog->handleControlRequest(
            ControlRequest{messageNumberOf(ControlAction::CloseDialog), 1, 1});
        boxCode = runBoxLoop();
    };
    dialog->runStartup();
    QCOMPARE(fixture.errors.size(), 1);
    QCOMPARE(boxCode, BoxAnswered);
    QCOMPARE(dialog->closeRequests(), 1);

    // The request was kept: the main loop ends as soon as it runs.
    QCOMPARE(runMainLoop(), 0);
}

void tst_DialogFaults::eventsInsideExitBoxDoNothing_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("stoppedBefore");
    QTest::newRow("tick at the time-up") << "tick" << false;
    QTest::newRow("tone timer") << "tones" << false;
    QTest::newRow("end word") << "end" << false;
    QTest::newRow("restart word") << "restart" << true;
    QTest::newRow("window system's close") << "close" << false;
}

// The save at exit fails and its box runs a loop inside the destructor: an event already on its
// way reaches a dialog that is going away, and neither acts nor ends the box's loop.
void tst_DialogFaults::eventsInsideExitBoxDoNothing() {
    QFETCH(QString, event);
    QFETCH(bool, stoppedBefore);

    DialogFixture fixture;
    fixture.makeDirectory(QStringLiteral("setting.ini")); // the save at exit fails
    auto dialog = fixture.createDialog({QStringLiteral("time=1"), QStringLiteral("beepstart=5")});
    QVERIFY(fixture.errors.isEmpty());
    if (stoppedBefore)
        dialog->handleControlRequest(
            ControlRequest{messageNumberOf(ControlAction::StopCountdown), 1, 1});
    const bool running = !stoppedBefore;

    CountdownDialog* going = dialog.get();
    fixture.now += 5000; // the time is up for a tick
    int boxCode = 0;
    fixture.whileBoxShows = [&] {
        QVERIFY(!tickTimerOf(*going).enabled());
        const QString shown = timeLabelOf(*going).text();
        if (event == QLatin1String("tick"))
            tick(*going);
        else if (event == QLatin1String("tones"))
            beepTimerFires(*going);
        else if (event == QLatin1String("end"))
            going->handleControlRequest(
                ControlRequest{messageNumberOf(ControlAction::CloseDialog), 1, 1});
        else if (event == QLatin1String("restart"))
            going->handleControlRequest(
                ControlRequest{messageNumberOf(ControlAction::ResumeCountdown), 1, 1});
        else if (event == QLatin1String("close"))
            going->close();
        QCOMPARE(going->closeRequests(), 0);
        QCOMPARE(going->countdown().isRunning(), running);
        QVERIFY(!tickTimerOf(*going).enabled());
        QCOMPARE(timeLabelOf(*going).text(), shown);
        QVERIFY(fixture.tones.played.isEmpty());
        boxCode = runBoxLoop();
    };
    dialog.reset();
    QCOMPARE(fixture.errors.size(), 1);
    QCOMPARE(boxCode, BoxAnswered);
}

void tst_DialogFaults::titleShownAsWritten_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("placeholder") << QStringLiteral("Tea [*] time");
    QTest::newRow("doubled") << QStringLiteral("[*][*]");
    QTest::newRow("tripled") << QStringLiteral("a[*][*][*]b");
    QTest::newRow("two apart") << QStringLiteral("[*] and [*]");
    QTest::newRow("incomplete") << QStringLiteral("[*");
}

void tst_DialogFaults::titleShownAsWritten() {
    QFETCH(QString, title);
    DialogFixture fixture;
    auto dialog = fixture.createDialog({QStringLiteral("caption=") + title});
    QCOMPARE(dialog->currentSettings().title, title);
    QVERIFY(dialog->windowHandle());
    QCOMPARE(dialog->windowHandle()->title(), title);
}

void tst_DialogFaults::extremeFontSizesKeepTheirSign_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("drawn"); // the points of the pixel height the font is drawn in
    QTest::newRow("smallest int") << INT_MIN << -1610612735;
    QTest::newRow("first that overflowed") << -1610612736 << -1610612735;
    QTest::newRow("last in range") << -1610612735 << -1610612735;
    QTest::newRow("largest int") << INT_MAX << 1610612735;
}

void tst_DialogFaults::extremeFontSizesKeepTheirSign() {
    QFETCH(int, points);
    QFETCH(int, drawn);
    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    for (LabelFont DialogSettings::*label :
         {&DialogSettings::messageFont, &DialogSettings::timeFont}) {
        changeSettings(*dialog, [&](DialogSettings& settings) { (settings.*label).size = points; });
        const int stored = (dialog->currentSettings().*label).size;
        QVERIFY2(points < 0 ? stored < 0 : stored > 0, qPrintable(QString::number(stored)));
        QCOMPARE(stored, drawn);
        // What is stored reads back as itself: the round trip settles at once.
        changeSettings(*dialog, [&](DialogSettings& settings) { (settings.*label).size = stored; });
        QCOMPARE((dialog->currentSettings().*label).size, stored);
    }
}

QTEST_MAIN(tst_DialogFaults)
#include "tst_DialogFaults.moc"
