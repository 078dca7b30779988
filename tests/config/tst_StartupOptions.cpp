#include "config/StartupOptions.h"

#include "FakeDialog.h"

#include <QTest>

class tst_StartupOptions : public QObject {
    Q_OBJECT

private slots:
    void appliesOptions_data();
    void appliesOptions();
    void laterOptionWins();
    void programPathIsNeverAnOption();
};

void tst_StartupOptions::appliesOptions_data() {
    QTest::addColumn<QStringList>("options"); // arguments 1 to the last
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("time") << QStringList{"time=90"} << QStringList{"SetTotalSeconds(90)"};
    QTest::newRow("time not a number")
        << QStringList{"time=abc"} << QStringList{"SetTotalSeconds(1801)"};
    QTest::newRow("time with colon")
        << QStringList{"time=1:30"} << QStringList{"SetTotalSeconds(1801)"};
    QTest::newRow("time zero") << QStringList{"time=0"} << QStringList{"SetTotalSeconds(0)"};
    QTest::newRow("time negative") << QStringList{"time=-5"} << QStringList{"SetTotalSeconds(-5)"};
    QTest::newRow("time hexadecimal")
        << QStringList{"time=$5A"} << QStringList{"SetTotalSeconds(90)"};
    QTest::newRow("time leading blank")
        << QStringList{"time= 90"} << QStringList{"SetTotalSeconds(90)"};
    QTest::newRow("time trailing blank")
        << QStringList{"time=90 "} << QStringList{"SetTotalSeconds(1801)"};

    QTest::newRow("caption") << QStringList{"caption=Tea time"}
                             << QStringList{"SetTitle(Tea time)"};
    QTest::newRow("caption keeps <br>")
        << QStringList{"caption=Tea<br>time"} << QStringList{"SetTitle(Tea<br>time)"};
    QTest::newRow("caption non-ASCII")
        << QStringList{"caption=お茶の時間"} << QStringList{"SetTitle(お茶の時間)"};
    QTest::newRow("caption of one equals sign")
        << QStringList{"caption=="} << QStringList{"SetTitle(=)"};

    QTest::newRow("message") << QStringList{"message=Tea"} << QStringList{"SetMessage(Tea)"};
    QTest::newRow("message <br>") << QStringList{"message=Tea<br>time<br><br>now"}
                                  << QStringList{"SetMessage(Tea\r\ntime\r\n\r\nnow)"};
    QTest::newRow("message only <br>")
        << QStringList{"message=<br>"} << QStringList{"SetMessage(\r\n)"};
    QTest::newRow("message <BR> kept")
        << QStringList{"message=Tea<BR>time"} << QStringList{"SetMessage(Tea<BR>time)"};

    QTest::newRow("icon") << QStringList{"icon=2"} << QStringList{"SetIconIndex(2)"};
    QTest::newRow("icon first character only")
        << QStringList{"icon=12"} << QStringList{"SetIconIndex(1)"};
    QTest::newRow("icon 9 passed on") << QStringList{"icon=9"} << QStringList{"SetIconIndex(9)"};
    QTest::newRow("icon not a digit") << QStringList{"icon=x"} << QStringList{"SetIconIndex(4)"};
    QTest::newRow("icon lone minus") << QStringList{"icon=-1"} << QStringList{"SetIconIndex(4)"};

    QTest::newRow("beepstart") << QStringList{"beepstart=10"}
                               << QStringList{"SetBeepStartSeconds(10)"};
    QTest::newRow("beepstart not a number")
        << QStringList{"beepstart=ten"} << QStringList{"SetBeepStartSeconds(30)"};

    QTest::newRow("bare prefixes ignored")
        << QStringList{"caption=", "message=", "time=", "icon=", "beepstart="} << QStringList{};
    QTest::newRow("other letter case ignored")
        << QStringList{"Time=90", "TIME=90", "Caption=x", "MESSAGE=x", "Icon=1", "BeepStart=5"}
        << QStringList{};
    QTest::newRow("blank before equals ignored")
        << QStringList{"time =90", " time=90", "caption =x"} << QStringList{};
    QTest::newRow("not at the start ignored")
        << QStringList{"xtime=90", "mytime=90"} << QStringList{};
    QTest::newRow("control words ignored")
        << QStringList{"timer=stop", "timer=restart", "timer=end"} << QStringList{};
    QTest::newRow("no options") << QStringList{} << QStringList{};

    QTest::newRow("all options in command-line order")
        << QStringList{"beepstart=3", "icon=2", "time=1", "message=M", "caption=C"}
        << QStringList{"SetBeepStartSeconds(3)", "SetIconIndex(2)", "SetTotalSeconds(1)",
                       "SetMessage(M)", "SetTitle(C)"};
}

void tst_StartupOptions::appliesOptions() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, calls);

    FakeDialog dialog;
    ApplyStartupOptions(QStringList{"/opt/tindravel/tindravel"} + options, dialog);
    QCOMPARE(dialog.Calls, calls);
}

void tst_StartupOptions::laterOptionWins() {
    FakeDialog dialog;
    ApplyStartupOptions({"tindravel", "time=10", "caption=A", "time=20", "caption=B"}, dialog);
    QCOMPARE(dialog.Values.TotalSeconds, 20);
    QCOMPARE(dialog.Values.Title, QStringLiteral("B"));
}

void tst_StartupOptions::programPathIsNeverAnOption() {
    FakeDialog dialog;
    ApplyStartupOptions({"time=90"}, dialog);
    ApplyStartupOptions({}, dialog);
    QVERIFY(dialog.Calls.isEmpty());
}

QTEST_GUILESS_MAIN(tst_StartupOptions)
#include "tst_StartupOptions.moc"
