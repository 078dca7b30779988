#include "launcher/ControlWords.h"

#include <QTest>

// Which records a second start forwards for its command line, and in which order.
class tst_ControlWords : public QObject {
    Q_OBJECT
private slots:
    void records_data();
    void records();
};

void tst_ControlWords::records_data() {
    QTest::addColumn<QStringList>("arguments"); // without the program path
    QTest::addColumn<QList<quint32>>("messages");

    const quint32 end = MSG_TIMER_END;
    const quint32 stop = MSG_TIMER_STOP;
    const quint32 restart = MSG_TIMER_RESTART;
    const quint32 status = MSG_TIMER_STATUS;
    QTest::newRow("no arguments") << QStringList{} << QList<quint32>{};
    QTest::newRow("stop") << QStringList{"timer=stop"} << QList<quint32>{stop};
    QTest::newRow("stop, restart")
        << QStringList{"timer=stop", "timer=restart"} << QList<quint32>{stop, restart};
    QTest::newRow("restart, stop")
        << QStringList{"timer=restart", "timer=stop"} << QList<quint32>{restart, stop};
    QTest::newRow("stop twice") << QStringList{"timer=stop", "timer=stop"}
                                << QList<quint32>{stop, stop};
    QTest::newRow("end stops the walk")
        << QStringList{"timer=end", "timer=stop"} << QList<quint32>{end};
    QTest::newRow("stop, end, restart")
        << QStringList{"timer=stop", "timer=end", "timer=restart"} << QList<quint32>{stop, end};
    QTest::newRow("status") << QStringList{"timer=status"} << QList<quint32>{status};
    QTest::newRow("status among the others, in order")
        << QStringList{"timer=stop", "timer=status", "timer=restart"}
        << QList<quint32>{stop, status, restart};
    QTest::newRow("status after end not looked at")
        << QStringList{"timer=end", "timer=status"} << QList<quint32>{end};
    QTest::newRow("status letter case")
        << QStringList{"timer=Status", "TIMER=STATUS"} << QList<quint32>{};
    QTest::newRow("other words between")
        << QStringList{"time=90", "timer=stop", "caption=x", "timer=restart"}
        << QList<quint32>{stop, restart};
    QTest::newRow("letter case") << QStringList{"Timer=stop", "timer=STOP", "TIMER=END",
                                                "timer=Restart"}
                                 << QList<quint32>{};
    QTest::newRow("one character more or fewer")
        << QStringList{"timer=sto", "timer=stopp", "timer=ends", "timer=restar"}
        << QList<quint32>{};
    QTest::newRow("blanks kept inside quotes")
        << QStringList{"timer=stop ", " timer=stop", "timer= end", "timer =end"}
        << QList<quint32>{};
    QTest::newRow("bare prefix") << QStringList{"timer=", "timer"} << QList<quint32>{};
    QTest::newRow("full-width letters")
        << QStringList{QStringLiteral("timer=\uFF53top")} << QList<quint32>{};
}

void tst_ControlWords::records() {
    QFETCH(QStringList, arguments);
    QFETCH(QList<quint32>, messages);

    // Argument 0 is the program path and never a control word, even when it looks like one.
    std::vector<std::u16string> words{u"timer=end"};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdU16String());
    QList<quint32> numbers;
    for (const ControlRecord& record : ControlRecordsForArguments(words)) {
        QCOMPARE(record.WParam, 1u);
        QCOMPARE(record.LParam, 1u);
        numbers.append(record.Message);
    }
    QCOMPARE(numbers, messages);
}

QTEST_APPLESS_MAIN(tst_ControlWords)
#include "tst_ControlWords.moc"
