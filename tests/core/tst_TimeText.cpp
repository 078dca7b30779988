/*
 * Checks splitSeconds and formatTime against one shared table: a row gives a count of seconds, the
 * three fields it must split into and the text it must format to. Counts below a day split in the
 * usual way, counts from one day upward are held at 24:00:00, and negative counts stay whole in
 * the seconds field.
 */
#include "core/TimeText.h"

#include <QTest>
#include <limits>

class tst_TimeText : public QObject {
    Q_OBJECT
private slots:
    void splitsAndFormats_data();
    void splitsAndFormats();
};

void tst_TimeText::splitsAndFormats_data() {
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<qint32>("hours");
    QTest::addColumn<qint32>("minutes");
    QTest::addColumn<qint32>("secs");
    QTest::addColumn<QString>("text");

    constexpr qint32 intMax = std::numeric_limits<qint32>::max();
    constexpr qint32 intMin = std::numeric_limits<qint32>::min();
    QTest::newRow("zero") << 0 << 0 << 0 << 0 << "00:00:00";
    QTest::newRow("last second of the first minute") << 59 << 0 << 0 << 59 << "00:00:59";
    QTest::newRow("one minute") << 60 << 0 << 1 << 0 << "00:01:00";
    QTest::newRow("minutes and seconds") << 754 << 0 << 12 << 34 << "00:12:34";
    QTest::newRow("last second of the first hour") << 3599 << 0 << 59 << 59 << "00:59:59";
    QTest::newRow("one hour") << 3600 << 1 << 0 << 0 << "01:00:00";
    // 12 * 3600 + 34 * 60 + 56 = 45296; three different values show up fields that are swapped.
    QTest::newRow("all three fields") << 45296 << 12 << 34 << 56 << "12:34:56";
    QTest::newRow("last second of the day") << 86399 << 23 << 59 << 59 << "23:59:59";
    QTest::newRow("one day is capped") << 86400 << 24 << 0 << 0 << "24:00:00";
    // Without the cap this would read 24:01:01, so the cap must drop the remainder too.
    QTest::newRow("a day and a minute is capped") << 86461 << 24 << 0 << 0 << "24:00:00";
    QTest::newRow("25 hours is capped") << 90061 << 24 << 0 << 0 << "24:00:00";
    QTest::newRow("largest count is capped") << intMax << 24 << 0 << 0 << "24:00:00";
    QTest::newRow("minus three pads its digits") << -3 << 0 << 0 << -3 << "00:00:-03";
    // Plain division would give -1 minute and -15 seconds here.
    QTest::newRow("minus 75 is not split into minutes") << -75 << 0 << 0 << -75 << "00:00:-75";
    QTest::newRow("three negative digits") << -123 << 0 << 0 << -123 << "00:00:-123";
    // This value has no positive counterpart in qint32, so it catches formatting that negates
    // first.
    QTest::newRow("smallest count") << intMin << 0 << 0 << intMin << "00:00:-2147483648";
}

void tst_TimeText::splitsAndFormats() {
    QFETCH(qint32, seconds);
    QFETCH(qint32, hours);
    QFETCH(qint32, minutes);
    QFETCH(qint32, secs);
    QFETCH(QString, text);

    const SplitTime split = splitSeconds(seconds);
    QCOMPARE(split.hours, hours);
    QCOMPARE(split.minutes, minutes);
    QCOMPARE(split.seconds, secs);
    QCOMPARE(formatTime(seconds), text);
}

QTEST_GUILESS_MAIN(tst_TimeText)
#include "tst_TimeText.moc"
