/*
 * Drives the countdown dialog through start-up with prepared files and option strings, then checks
 * its settings, icon, countdown and reported errors. Each test makes its own fixture and puts
 * files in place before creating the dialog, because start-up reads them at that point. A dialog
 * from createDialog has been through start-up, while one from buildDialog waits for runStartup.
 * Tests of saving destroy the dialog with reset() and then read the file or the error list, so the
 * fixture has to outlive the dialog. Expected error texts are Japanese and depend on the catalogue
 * installed before the first test.
 */
#include "DialogFixture.h"

#include "platform/AppError.h"
#include "platform/ControlRecord.h"
#include "platform/ErrorMessages.h"
#include "shell/ErrorReport.h"
#include "shell/IconView.h"
#include "shell/PaintedLabel.h"
#include "shell/Translations.h"

#include <QTest>

namespace {

const QString BeepFile = QStringLiteral("beep.txt");
const QString SettingsName = QStringLiteral("setting.ini");

// After a failed start-up nothing counts: all four counters are as the dialog was made.
void verifyNotCounting(const CountdownDialog& dialog) {
    // A failing QVERIFY or QCOMPARE in a helper returns from the helper alone: the test is marked
    // as failed, but the caller carries on with its next statement.
    QVERIFY(!tickTimerOf(dialog).enabled());
    QVERIFY(!toneTimerOf(dialog).enabled());
    QCOMPARE(dialog.countdown().totalSeconds(), 0);
    QCOMPARE(dialog.countdown().remainingSeconds(), 0);
    QCOMPARE(dialog.countdown().beepStartSeconds(), 0);
    QCOMPARE(dialog.countdown().startTick(), 0u);
    QCOMPARE(timeLabelOf(dialog).text(), QStringLiteral("00:00:00"));
}

// Splitting at CRLF lets the callers compare whole lines, so "time=77" is not satisfied by
// "time=770". A file written with bare LF would come back as one long entry and match none of
// them.
QStringList fileLines(const QByteArray& content) {
    return QString::fromUtf8(content).split(QStringLiteral("\r\n"));
}

} // namespace

// The start-up sequence run by the dialog's constructor: tone list, settings, options, start;
// what each failing step reports and leaves behind; and the settings written at destruction.
class tst_DialogStartup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before all others. A slot ending in _data supplies the rows for
    // the slot of the same name, which then runs once per row with a new fixture.
    void initTestCase();
    void windowExistsBeforeStartup();
    void toneListUnreadable_data();
    void toneListUnreadable();
    void resumeAfterFailedStartupClosesAtFirstTick();
    void settingsUnreadable_data();
    void settingsUnreadable();
    void startupOptions_data();
    void startupOptions();
    void settingsWrittenAtDestruction();
    void saveErrorReportedAtDestruction();
    void failedStartupKeepsStoredSettings();
    void labelsDescribedInTheUsersLanguage();
};

// The error texts are checked as a Japanese user reads them, from the catalogue the build made.
void tst_DialogStartup::initTestCase() {
    // If the catalogue did not load, the comparison below fails, and Qt Test then runs none of the
    // test functions. That gives one clear failure instead of a wrong text in many rows.
    installTranslations(TINDRAVEL_PROGRAM_DIR, {"ja_JP", "ja"});
    QCOMPARE(writeError().message(), QStringLiteral("ストリームへの書き込みエラー"));
}

void tst_DialogStartup::windowExistsBeforeStartup() {
    DialogFixture fixture;
    fixture.writeFile(SettingsName, "[window]\r\ntitle=Stored\r\n");
    // The option is handed over here but has no effect until runStartup, so the state in between
    // can be examined.
    auto dialog = fixture.buildDialog({QStringLiteral("time=90")});
    // Qt normally puts off making the native window until the widget is first shown. This
    // attribute tells that it exists already, although the dialog is still hidden.
    QVERIFY(dialog->testAttribute(Qt::WA_WState_Created));
    QVERIFY(!dialog->isVisible());
    // Letter case matters here: "Tindravel" is the title before any settings are read, while
    // settings without a title give "TindRavel". In the same way "Message" becomes "message". The
    // tests use this to tell whether the settings step was reached.
    QCOMPARE(dialog->currentSettings().title, QStringLiteral("Tindravel"));
    QVERIFY(!tickTimerOf(*dialog).enabled());
    beepTimerFires(*dialog); // no tone list yet
    QVERIFY(fixture.tones.played.isEmpty());

    // Start-up loads the settings and starts the countdown but leaves the window hidden; showing
    // it is a separate step.
    dialog->runStartup();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->currentSettings().title, QStringLiteral("Stored"));
    QVERIFY(tickTimerOf(*dialog).enabled());
}

void tst_DialogStartup::toneListUnreadable_data() {
    // The reason is the operating system's own wording, which stays English inside the translated
    // sentence.
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << false << "No such file or directory";
    QTest::newRow("a directory") << true << "Is a directory";
}

void tst_DialogStartup::toneListUnreadable() {
    QFETCH(bool, directory);
    QFETCH(QString, reason);

    DialogFixture fixture;
    // The fixture supplies a usable beep.txt, so it has to go in both rows: to be missing in one,
    // and to free the name for a directory in the other.
    fixture.removeFile(BeepFile);
    if (directory)
        fixture.makeDirectory(BeepFile);
    // Neither the settings nor the options may reach the dialog.
    fixture.writeFile(SettingsName, "[window]\r\ntitle=Stored\r\n[icon]\r\nindex=2\r\n");
    auto dialog = fixture.createDialog(
        {QStringLiteral("caption=Tea"), QStringLiteral("time=90"), QStringLiteral("icon=3")});

    const QString expected = QStringLiteral("ファイル ") + fixture.pathOf(BeepFile) +
                             QStringLiteral(" は開けません。 ") + reason + u' ';
    // Exactly one error is expected, since the first failing step ends start-up and the later
    // steps add no reports.
    QCOMPARE(fixture.errors, QStringList{expected});
    QCOMPARE(errorBoxText(fixture.errors.front()), expected); // ends in a blank: no "."

    QCOMPARE(dialog->currentSettings().title, QStringLiteral("Tindravel"));
    QCOMPARE(dialog->currentSettings().message, QStringLiteral("Message"));
    // Index 2 from the file and icon=3 from the options would each have set a picture, so an empty
    // icon area shows that neither was applied.
    QVERIFY(!iconViewOf(*dialog).hasIcon());
    verifyNotCounting(*dialog);

    // No tone list: a tone pass plays nothing.
    beepTimerFires(*dialog);
    QVERIFY(fixture.tones.played.isEmpty());
}

// A failed start-up leaves a total of 0. Resuming still enables the tick timer and takes the
// current time, 8000, as the start; the close request comes with the first tick, at 8300, because
// nothing remains to count.
void tst_DialogStartup::resumeAfterFailedStartupClosesAtFirstTick() {
    DialogFixture fixture;
    fixture.removeFile(BeepFile);
    fixture.now = 7000;
    auto dialog = fixture.createDialog();
    QCOMPARE(fixture.errors.size(), 1);

    fixture.now = 8000;
    dialog->handleControlRequest(
        ControlRequest{messageNumberOf(ControlAction::ResumeCountdown), 1, 1});
    QVERIFY(tickTimerOf(*dialog).enabled());
    QCOMPARE(dialog->countdown().startTick(), 8000u);
    // Resuming does not itself look at the remaining time, so no close is requested before a tick.
    QCOMPARE(dialog->closeRequests(), 0);
    fixture.now = 8300;
    tick(*dialog);
    QCOMPARE(dialog->closeRequests(), 1);
    QCOMPARE(timeLabelOf(*dialog).text(), QStringLiteral("00:00:00"));
}

void tst_DialogStartup::settingsUnreadable_data() {
    QTest::addColumn<QByteArray>("settings"); // empty: setting.ini is a link to itself
    QTest::addColumn<QString>("error");       // "@" stands for the path of setting.ini
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("icon");

    QTest::newRow("cannot be opened")
        << QByteArray() << "ファイル @ は開けません。 Too many levels of symbolic links " << 316
        << "Tindravel"
        << "Message"
        << "";
    // Values taken before the failing one stay: width becomes 400, the colour is refused, and the
    // title keeps its value from before the settings were read.
    QTest::newRow("window colour abc")
        << QByteArray("[window]\r\nwidth=400\r\ncolor=abc\r\ntitle=Stored\r\n")
        << "''abc'' は整数ではありません" << 400 << "Tindravel"
        << "Message"
        << "";
    // A key with an empty value is an error that quotes the empty text, whereas an absent colour
    // key is accepted and leaves the default.
    QTest::newRow("empty window colour")
        << QByteArray("[window]\r\ncolor=\r\n") << "'''' は整数ではありません" << 316 << "Tindravel"
        << "Message"
        << "";
    // Here the window section is complete, so the title is "Stored", and the message and icon have
    // the defaults of loaded settings. The failure comes before the countdown is set, so time=90
    // from the file has no effect.
    QTest::newRow("time font colour red")
        << QByteArray("[window]\r\ntitle=Stored\r\n[time]\r\nfontcolor=red\r\n"
                      "[timer]\r\ntime=90\r\n")
        << "''red'' は整数ではありません" << 316 << "Stored"
        << "message"
        << "information";
}

void tst_DialogStartup::settingsUnreadable() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, error);
    QFETCH(int, width);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, icon);

    DialogFixture fixture;
    // The link's target is a relative name, resolved in the link's own folder, so setting.ini
    // points to itself and cannot be opened. Merely leaving the file out would not do, as a
    // missing setting.ini is no error.
    if (settings.isEmpty())
        QVERIFY(QFile::link(SettingsName, fixture.pathOf(SettingsName)));
    else
        fixture.writeFile(SettingsName, settings);
    auto dialog = fixture.createDialog({QStringLiteral("caption=Tea"), QStringLiteral("time=90")});

    // The path is known only once the fixture exists, so the rows carry "@" in its place.
    error.replace(u'@', fixture.pathOf(SettingsName));
    QCOMPARE(fixture.errors, QStringList{error});
    // The box adds a full stop to a message that ends in a letter, not to one ending in a blank.
    QCOMPARE(errorBoxText(error), error.endsWith(u' ') ? error : error + u'.');

    QCOMPARE(dialog->currentSettings().width, width);
    QCOMPARE(dialog->currentSettings().title, title);
    QCOMPARE(dialog->currentSettings().message, message);
    QCOMPARE(iconViewOf(*dialog).iconName(), icon);
    QCOMPARE(iconViewOf(*dialog).hasIcon(), !icon.isEmpty());
    QCOMPARE(dialog->currentSettings().color, DialogSettings().color);
    // The option time=90 was given as well; a total of 0 shows that the options are not applied
    // after the settings fail.
    verifyNotCounting(*dialog);
}

void tst_DialogStartup::startupOptions_data() {
    QTest::addColumn<QByteArray>("settings"); // empty: no setting.ini
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("beepStart");

    const QString title = QStringLiteral("TindRavel");
    const QString message = QStringLiteral("message");
    const QString info = QStringLiteral("information");
    const QByteArray question("[icon]\r\nindex=2\r\n");
    // This file sets no message and no icon, so rows using it expect the defaults for those, along
    // with its own 77 and 10.
    const QByteArray stored("[window]\r\ntitle=Stored\r\n[timer]\r\ntime=77\r\nbeep_start=10\r\n");
    // The return type must be spelled out: a plain lambda would return QTestData by value, and
    // that class cannot be copied.
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    row("none") << QByteArray() << QStringList{} << title << message << info << 180 << 30;
    row("time=90") << QByteArray() << QStringList{"time=90"} << title << message << info << 90
                   << 30;
    // A time that is not a number gives 1801 without an error. The next row shows that this also
    // replaces a stored time, and that 1:30 is not read as minutes and seconds.
    row("time=abc") << QByteArray() << QStringList{"time=abc"} << title << message << info << 1801
                    << 30;
    row("time=1:30") << stored << QStringList{"time=1:30"} << "Stored" << message << info << 1801
                     << 10;
    row("time=0") << QByteArray() << QStringList{"time=0"} << title << message << info << 0 << 30;
    // Zero and negative totals are taken as they are; the countdown starts and no close is
    // requested until a tick.
    row("time=-5") << QByteArray() << QStringList{"time=-5"} << title << message << info << -5
                   << 30;
    // A leading $ marks a hexadecimal number: 3 * 16 + 12 = 60.
    row("time=$3C") << QByteArray() << QStringList{"time=$3C"} << title << message << info << 60
                    << 30;
    // Options are applied in order on top of the stored settings: 77 becomes 90, then 60.
    row("later time wins") << stored << QStringList{"time=90", "time=60"} << "Stored" << message
                           << info << 60 << 10;
    // An option with nothing after the "=" leaves the stored value alone, unlike time=abc, which
    // replaces it.
    row("bare time=") << stored << QStringList{"time="} << "Stored" << message << info << 77 << 10;
    row("caption=Tea") << stored << QStringList{"caption=Tea"} << "Tea" << message << info << 77
                       << 10;
    row("bare caption=") << stored << QStringList{"caption="} << "Stored" << message << info << 77
                         << 10;
    row("caption keeps <br>") << QByteArray() << QStringList{"caption=a<br>b"} << "a<br>b"
                              << message << info << 180 << 30;
    // The mark <br> becomes a line break in the message but not in the caption, and it has to be
    // in lower case, as the next row shows.
    row("message=Tea<br>time") << QByteArray() << QStringList{"message=Tea<br>time"} << title
                               << "Tea\r\ntime" << info << 180 << 30;
    row("message=A<BR>B") << QByteArray() << QStringList{"message=A<BR>B"} << title << "A<BR>B"
                          << info << 180 << 30;
    row("icon=2") << QByteArray() << QStringList{"icon=2"} << title << message << "question" << 180
                  << 30;
    // The result fits a reading of the first character alone: 12 shows "error", the picture of
    // icon 1, and further down -1 fares the same as x.
    row("icon=12") << QByteArray() << QStringList{"icon=12"} << title << message << "error" << 180
                   << 30;
    // The digits 8 and 9 have no icon in the table, so the one from the settings stays. Text that
    // is no digit instead falls back to "information", even over a stored index of 2.
    row("icon=9") << question << QStringList{"icon=9"} << title << message << "question" << 180
                  << 30;
    row("icon=8") << question << QStringList{"icon=8"} << title << message << "question" << 180
                  << 30;
    row("icon=x") << question << QStringList{"icon=x"} << title << message << info << 180 << 30;
    row("icon=-1") << question << QStringList{"icon=-1"} << title << message << info << 180 << 30;
    row("beepstart=5") << stored << QStringList{"beepstart=5"} << "Stored" << message << info << 77
                       << 5;
    // As with the time, an unreadable number does not keep the stored 10 but gives 30.
    row("beepstart=abc") << stored << QStringList{"beepstart=abc"} << "Stored" << message << info
                         << 77 << 30;
    // Option names must match exactly: another letter case or a blank before the "=" makes the
    // option count for nothing.
    row("other letter case") << stored << QStringList{"Time=90", "CAPTION=x", "time =90"}
                             << "Stored" << message << info << 77 << 10;
    row("control word on a first start") << QByteArray() << QStringList{"timer=end", "timer=stop"}
                                         << title << message << info << 180 << 30;
}

void tst_DialogStartup::startupOptions() {
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, options);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, icon);
    QFETCH(int, total);
    QFETCH(int, beepStart);

    DialogFixture fixture;
    if (!settings.isEmpty())
        fixture.writeFile(SettingsName, settings);
    auto dialog = fixture.createDialog(options);

    // Bad option values are not reported, in contrast to bad colours in setting.ini.
    QVERIFY(fixture.errors.isEmpty());
    QCOMPARE(dialog->currentSettings().title, title);
    QCOMPARE(dialog->currentSettings().message, message);
    QCOMPARE(iconViewOf(*dialog).iconName(), icon);
    QCOMPARE(dialog->currentSettings().totalSeconds, total);
    // No tick has been run yet, so the remaining time still equals the total, also when that is 0
    // or -5.
    QCOMPARE(dialog->countdown().remainingSeconds(), total);
    QCOMPARE(dialog->currentSettings().beepStartSeconds, beepStart);
    QVERIFY(tickTimerOf(*dialog).enabled());
    QCOMPARE(dialog->closeRequests(), 0);
}

void tst_DialogStartup::settingsWrittenAtDestruction() {
    DialogFixture fixture;
    auto dialog =
        fixture.createDialog({QStringLiteral("caption=Tea"), QStringLiteral("message=Tea<br>time"),
                              QStringLiteral("time=240"), QStringLiteral("icon=2")});
    QVERIFY(fixture.readFile(SettingsName).isEmpty());
    // Destroying the dialog is what writes the file; the check above shows that nothing was stored
    // before.
    dialog.reset();

    QVERIFY(fixture.errors.isEmpty());
    const QStringList lines = fileLines(fixture.readFile(SettingsName));
    // The line break in the message is stored as <br> again, which keeps the value on one line.
    // The icon option changed the picture only: index=4, the default, is written, while the
    // caption, message and time from the options are kept.
    for (const char* line : {"[window]", "title=Tea", "message=Tea<br>time", "[icon]", "index=4",
                             "[timer]", "time=240", "beep_start=30", "beep_interval=5000"})
        QVERIFY2(lines.contains(QLatin1String(line)), line);
}

void tst_DialogStartup::saveErrorReportedAtDestruction() {
    DialogFixture fixture;
    fixture.makeDirectory(SettingsName); // reads as no file, cannot be written
    auto dialog = fixture.createDialog();
    QVERIFY(fixture.errors.isEmpty());
    QVERIFY(tickTimerOf(*dialog).enabled());
    dialog.reset();

    QCOMPARE(fixture.errors.size(), 1);
    const QString prefix = QStringLiteral("ファイル \"") + fixture.pathOf(SettingsName) +
                           QStringLiteral("\" を作成できません。");
    // Only the start is compared, so whatever follows the translated sentence is left open.
    QVERIFY2(fixture.errors.front().startsWith(prefix), qPrintable(fixture.errors.front()));
}

void tst_DialogStartup::failedStartupKeepsStoredSettings() {
    DialogFixture fixture;
    fixture.removeFile(BeepFile);
    fixture.writeFile(SettingsName, "[window]\r\ntitle=Stored\r\nmessage=Kept\r\n[icon]\r\n"
                                    "index=2\r\n[timer]\r\ntime=77\r\nbeep_interval=100\r\n");
    auto dialog = fixture.createDialog({QStringLiteral("caption=Tea")});
    QCOMPARE(fixture.errors.size(), 1);
    dialog.reset();

    // Still the one error from start-up: destruction adds none. Were the dialog's own values saved
    // here, "Tindravel" and "Message" would replace the stored texts.
    QCOMPARE(fixture.errors.size(), 1);
    const QStringList lines = fileLines(fixture.readFile(SettingsName));
    for (const char* line :
         {"title=Stored", "message=Kept", "index=2", "time=77", "beep_interval=100"})
        QVERIFY2(lines.contains(QLatin1String(line)), line);
}

// What a screen reader says each label is, in the language of the catalogue installed above.
void tst_DialogStartup::labelsDescribedInTheUsersLanguage() {
    DialogFixture fixture;
    auto dialog = fixture.createDialog();
    QCOMPARE(timeLabelOf(*dialog).accessibleDescription(), QStringLiteral("残り時間"));
    QCOMPARE(messageLabelOf(*dialog).accessibleDescription(), QStringLiteral("メッセージ"));
}

// The macro supplies main() with the QApplication that widgets need. A Q_OBJECT class defined in a
// .cpp file also needs its generated .moc file included after it.
QTEST_MAIN(tst_DialogStartup)
#include "tst_DialogStartup.moc"
