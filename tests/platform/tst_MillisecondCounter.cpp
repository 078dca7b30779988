#include "platform/MillisecondCounter.h"

#include <QFile>
#include <QTest>

class tst_MillisecondCounter : public QObject {
    Q_OBJECT

private slots:
    void advancesAcrossAWait();
    void neverGoesBack();
    void countsFromBoot();
};

void tst_MillisecondCounter::advancesAcrossAWait() {
    const quint32 before = systemMilliseconds();
    QTest::qWait(50);
    const quint32 after = systemMilliseconds();
    // Unsigned subtraction, as the countdown takes it: right across a wrap too.
    const quint32 elapsed = after - before;
    QVERIFY2(elapsed >= 49, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
}

void tst_MillisecondCounter::neverGoesBack() {
    quint32 previous = systemMilliseconds();
    quint32 total = 0;
    for (int i = 0; i < 100000; ++i) {
        const quint32 now = systemMilliseconds();
        const quint32 step = now - previous;
        QVERIFY2(step < 1000, qPrintable(QString::number(step)));
        total += step;
        previous = now;
    }
    QVERIFY(total < 60000);
}

void tst_MillisecondCounter::countsFromBoot() {
    // /proc/uptime reads the same boot-time clock in hundredths of a second; it tells a wrong
    // clock or a wrong unit apart from the right one.
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!uptime.open(QIODevice::ReadOnly))
        QSKIP("no /proc/uptime");
    const quint32 before = systemMilliseconds();
    bool ok = false;
    const double seconds = uptime.readAll().split(' ').value(0).toDouble(&ok);
    const quint32 after = systemMilliseconds();
    QVERIFY(ok);

    const quint32 fromUptime = quint32(quint64(seconds * 1000.0));
    // Both differences modulo 2^32; uptime is truncated to 10 ms.
    QVERIFY2(quint32(before - fromUptime) < 1000u || quint32(fromUptime - before) < 20u,
             qPrintable(QStringLiteral("counter %1, uptime %2").arg(before).arg(fromUptime)));
    QVERIFY(quint32(after - before) < 1000u);
}

QTEST_GUILESS_MAIN(tst_MillisecondCounter)
#include "tst_MillisecondCounter.moc"
