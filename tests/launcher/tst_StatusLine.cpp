/*
 * Checks the plain status line: state word, seconds and clock time, separated by spaces and ended
 * by a line break. Each row gives the exact text expected from statusLine. The time part is then
 * compared with formatTime as well, so the two cannot drift apart unnoticed.
 */
#include "core/TimeText.h"
#include "launcher/StatusLine.h"

#include <QTest>

#include <climits>

// The line a status query prints, and its time text against the dialog's own.
class tst_StatusLine : public QObject {
    Q_OBJECT
private slots:
    void line_data();
    void line();
};

void tst_StatusLine::line_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("example") << true << 192 << "running 192 00:03:12\n";
    QTest::newRow("stopped at zero") << false << 0 << "stopped 0 00:00:00\n";
    QTest::newRow("under a minute") << true << 59 << "running 59 00:00:59\n";
    QTest::newRow("one minute") << true << 60 << "running 60 00:01:00\n";
    QTest::newRow("just under an hour") << true << 3599 << "running 3599 00:59:59\n";
    QTest::newRow("one hour") << false << 3600 << "stopped 3600 01:00:00\n";
    QTest::newRow("just under a day") << true << 86399 << "running 86399 23:59:59\n";
    // 86399 is the last value shown in full. From 86400 on the clock text stays at 24:00:00, while
    // the seconds field keeps the real number.
    QTest::newRow("a day shows as 24:00:00") << true << 86400 << "running 86400 24:00:00\n";
    QTest::newRow("largest") << true << INT_MAX << "running 2147483647 24:00:00\n";
    // Negative values are not split into minutes: -123 stays whole in the last field, and -3 is
    // padded to -03.
    QTest::newRow("negative stays in the seconds") << false << -3 << "stopped -3 00:00:-03\n";
    QTest::newRow("negative past a minute") << false << -123 << "stopped -123 00:00:-123\n";
    QTest::newRow("smallest") << false << INT_MIN << "stopped -2147483648 00:00:-2147483648\n";
}

void tst_StatusLine::line() {
    QFETCH(bool, running);
    QFETCH(qint32, seconds);
    QFETCH(QString, expected);

    // The time is cut out below as everything from the third field on, less the line break.
    const QString line = QString::fromStdString(statusLine({running, seconds}));
    QCOMPARE(line, expected);
    // The time as the dialog would show the same seconds.
    QCOMPARE(line.section(u' ', 2).chopped(1), formatTime(seconds));
}

QTEST_APPLESS_MAIN(tst_StatusLine)
#include "tst_StatusLine.moc"
