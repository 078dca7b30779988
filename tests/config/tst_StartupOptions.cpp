/*
 * These Qt tests pin down how name=value start arguments alter a DialogSettings. The main table
 * test takes the values of loaded(), applies a row's arguments behind a program path and compares
 * the differences with the "Key=value" texts that the row expects. Separate tests cover repeated
 * options and the skipped first argument, and the last one checks the option table against the
 * settings table, because an option without a fallback relies on the default stored there.
 */
#include "config/StartupOptions.h"

#include "SettingsText.h"
#include "config/SettingKeys.h"

#include <QTest>

class tst_StartupOptions : public QObject {
    Q_OBJECT

private slots:
    void appliesOptions_data();
    void appliesOptions();
    void laterOptionWins();
    void programPathIsNeverAnOption();
    void everyOptionSetsAKey();
};

namespace {

// What the options find: the values of a setting.ini, none of them what an option gives.
DialogSettings loaded() {
    DialogSettings settings;
    settings.title = QStringLiteral("Stored");
    settings.message = QStringLiteral("Stored");
    // A row with icon=0 would show no difference from this value, so the icon rows expect 1, 2 or
    // 4.
    settings.iconIndex = 0;
    settings.totalSeconds = 600;
    settings.beepStartSeconds = 60;
    return settings;
}

} // namespace

void tst_StartupOptions::appliesOptions_data() {
    QTest::addColumn<QStringList>("options"); // arguments 1 to the last
    // The lists are compared element by element, so a row must name its changes in the order
    // differences() reports them.
    QTest::addColumn<QStringList>("changes"); // from what setting.ini gave

    QTest::newRow("time") << QStringList{"time=90"} << QStringList{"TotalSeconds=90"};
    // A value that does not parse replaces the stored 600 with 1801; it does not leave the setting
    // alone.
    QTest::newRow("time not a number")
        << QStringList{"time=abc"} << QStringList{"TotalSeconds=1801"};
    QTest::newRow("time with colon")
        << QStringList{"time=1:30"} << QStringList{"TotalSeconds=1801"};
    QTest::newRow("time zero") << QStringList{"time=0"} << QStringList{"TotalSeconds=0"};
    QTest::newRow("time negative") << QStringList{"time=-5"} << QStringList{"TotalSeconds=-5"};
    // A leading $ marks hexadecimal: 5A is 5 * 16 + 10 = 90.
    QTest::newRow("time hexadecimal") << QStringList{"time=$5A"} << QStringList{"TotalSeconds=90"};
    // Blanks are accepted before the number but not after it: " 90" gives 90, while "90 " counts
    // as no number and gives 1801.
    QTest::newRow("time leading blank")
        << QStringList{"time= 90"} << QStringList{"TotalSeconds=90"};
    QTest::newRow("time trailing blank")
        << QStringList{"time=90 "} << QStringList{"TotalSeconds=1801"};

    QTest::newRow("caption") << QStringList{"caption=Tea time"} << QStringList{"Title=Tea time"};
    QTest::newRow("caption keeps <br>")
        << QStringList{"caption=Tea<br>time"} << QStringList{"Title=Tea<br>time"};
    QTest::newRow("caption non-ASCII")
        << QStringList{"caption=お茶の時間"} << QStringList{"Title=お茶の時間"};
    // Only the first equals sign belongs to the option, so the title becomes "=" and the change
    // reads "Title==".
    QTest::newRow("caption of one equals sign")
        << QStringList{"caption=="} << QStringList{"Title=="};

    QTest::newRow("message") << QStringList{"message=Tea"} << QStringList{"Message=Tea"};
    // Each lower-case <br> turns into CR LF, so two in a row leave an empty line between "time"
    // and "now".
    QTest::newRow("message <br>") << QStringList{"message=Tea<br>time<br><br>now"}
                                  << QStringList{"Message=Tea\r\ntime\r\n\r\nnow"};
    QTest::newRow("message only <br>")
        << QStringList{"message=<br>"} << QStringList{"Message=\r\n"};
    QTest::newRow("message <BR> kept")
        << QStringList{"message=Tea<BR>time"} << QStringList{"Message=Tea<BR>time"};

    QTest::newRow("icon") << QStringList{"icon=2"} << QStringList{"IconIndex=2"};
    // One character is read: "12" gives icon 1, neither 12 nor the fallback.
    QTest::newRow("icon first character only")
        << QStringList{"icon=12"} << QStringList{"IconIndex=1"};
    // The dialog has icons 0 to 7: another digit leaves the icon as it was.
    QTest::newRow("icon 9 leaves the icon") << QStringList{"icon=9"} << QStringList{};
    QTest::newRow("icon 8 after icon 2")
        << QStringList{"icon=2", "icon=8"} << QStringList{"IconIndex=2"};
    // A character that is no digit selects icon 4, whereas the digits 8 and 9 change nothing. For
    // "-1" the character read is the minus, hence 4 again.
    QTest::newRow("icon not a digit") << QStringList{"icon=x"} << QStringList{"IconIndex=4"};
    QTest::newRow("icon lone minus") << QStringList{"icon=-1"} << QStringList{"IconIndex=4"};

    QTest::newRow("beepstart") << QStringList{"beepstart=10"} << QStringList{"BeepStartSeconds=10"};
    QTest::newRow("beepstart not a number")
        << QStringList{"beepstart=ten"} << QStringList{"BeepStartSeconds=30"};

    // An empty value counts as no option at all: "time=" keeps 600 and does not fall back to 1801,
    // and "caption=" does not clear the title.
    QTest::newRow("bare prefixes ignored")
        << QStringList{"caption=", "message=", "time=", "icon=", "beepstart="} << QStringList{};
    QTest::newRow("other letter case ignored")
        << QStringList{"Time=90", "TIME=90", "Caption=x", "MESSAGE=x", "Icon=1", "BeepStart=5"}
        << QStringList{};
    QTest::newRow("blank before equals ignored")
        << QStringList{"time =90", " time=90", "caption =x"} << QStringList{};
    QTest::newRow("not at the start ignored")
        << QStringList{"xtime=90", "mytime=90"} << QStringList{};
    // These share the letters "time" with an option, but an "r" stands where the equals sign must
    // be.
    QTest::newRow("control words ignored")
        << QStringList{"timer=stop", "timer=restart", "timer=end"} << QStringList{};
    QTest::newRow("no options") << QStringList{} << QStringList{};

    // The arguments run in the reverse of the expected order, which shows that the order of the
    // changes does not depend on the command line.
    QTest::newRow("all options together")
        << QStringList{"beepstart=3", "icon=2", "time=1", "message=M", "caption=C"}
        << QStringList{"Title=C", "Message=M", "IconIndex=2", "TotalSeconds=1",
                       "BeepStartSeconds=3"};
}

void tst_StartupOptions::appliesOptions() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, changes);

    DialogSettings settings = loaded();
    // The path fills index 0, so the row's options start at index 1, where they are first looked
    // at.
    applyStartupOptions(QStringList{"/opt/tindravel/tindravel"} + options, settings);
    QCOMPARE(differences(loaded(), settings), changes);
}

void tst_StartupOptions::laterOptionWins() {
    DialogSettings settings;
    applyStartupOptions({"tindravel", "time=10", "caption=A", "time=20", "caption=B"}, settings);
    QCOMPARE(settings.totalSeconds, 20);
    QCOMPARE(settings.title, QStringLiteral("B"));
}

void tst_StartupOptions::programPathIsNeverAnOption() {
    DialogSettings settings = loaded();
    // The only argument sits at index 0 and must be skipped even though it reads like an option.
    // The empty list after it has no program path at all and must be accepted too; one comparison
    // covers both calls.
    applyStartupOptions({"time=90"}, settings);
    applyStartupOptions({}, settings);
    QCOMPARE(describe(settings), describe(loaded()));
}

// Each option names a key of the settings table, and a number without a fallback of its own
// takes that key's default: the table is where both live.
void tst_StartupOptions::everyOptionSetsAKey() {
    for (const StartupOption& option : startupOptions()) {
        // Kept in one variable so that begin() and end() come from the same container.
        const auto keys = settingKeys();
        const bool known = std::any_of(keys.begin(), keys.end(), [&](const SettingKey& key) {
            return key.section == option.section && key.key == option.key;
        });
        // QVERIFY2 leaves the function on failure, so settingKeyOf() below is called only for an
        // option whose section and key are in the table.
        QVERIFY2(known, qPrintable(option.name));
        const SettingKey& key = settingKeyOf(option);
        const bool number =
            option.value == OptionValue::Integer || option.value == OptionValue::IconDigit;
        // The default must hold a qint32 here, since it stands in for a number that does not
        // parse.
        if (number && !option.fallback)
            QVERIFY2(std::holds_alternative<qint32>(key.defaultValue), qPrintable(option.name));
        QVERIFY2(option.name.endsWith(u'='), qPrintable(option.name));
    }
}

QTEST_GUILESS_MAIN(tst_StartupOptions)
#include "tst_StartupOptions.moc"
