#include "platform/ToneThread.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <mutex>

namespace {

// Devices as the tone threads make them, one per thread: each logs what it is asked, and a
// tone on a hung device waits until the test lets the devices go.
struct DeviceWorld {
    std::mutex mutex;
    std::condition_variable released;
    bool hung = false;
    int lateMs = 0; // how much longer than its length each tone takes
    QStringList log;
    QList<Qt::HANDLE> threads; // the thread that made each device
    int devicesAlive = 0;

    void note(const QString& line) {
        std::lock_guard lock(mutex);
        log.append(line);
    }
    void setHung(bool value) {
        {
            std::lock_guard lock(mutex);
            hung = value;
        }
        released.notify_all();
    }
    QStringList takeLog() {
        std::lock_guard lock(mutex);
        return std::exchange(log, {});
    }
};

class WorldDevice : public ToneOutput {
public:
    explicit WorldDevice(DeviceWorld& world) : m_world(world) {
        std::lock_guard lock(world.mutex);
        world.threads.append(QThread::currentThreadId());
        ++world.devicesAlive;
    }
    ~WorldDevice() override {
        std::lock_guard lock(m_world.mutex);
        --m_world.devicesAlive;
    }
    void beginPass() override { m_world.note(QStringLiteral("begin")); }
    void play(quint32 frequencyHz, quint32 durationMs) override {
        std::unique_lock lock(m_world.mutex);
        m_world.released.wait(lock, [&] { return !m_world.hung; });
        const int lateMs = m_world.lateMs;
        lock.unlock();
        QThread::msleep(durationMs + lateMs); // a device that plays in real time
        m_world.note(QStringLiteral("%1,%2").arg(frequencyHz).arg(durationMs));
    }
    void endPass() override { m_world.note(QStringLiteral("end")); }

private:
    DeviceWorld& m_world;
};

// Plays one pass; how long it took the caller, in milliseconds.
qint64 playPass(ToneThread& tones, const QList<QPair<quint32, quint32>>& pass) {
    QElapsedTimer clock;
    clock.start();
    tones.beginPass();
    for (const auto& [frequency, duration] : pass)
        tones.play(frequency, duration);
    tones.endPass();
    return clock.elapsed();
}

// Whether a pass took the tones' time and the grace, give or take what a busy machine adds.
bool tookTonesAndGrace(qint64 took, qint64 tonesMs, qint64 slackMs) {
    return took >= tonesMs + ToneThread::GraceMs && took < tonesMs + ToneThread::GraceMs + slackMs;
}

const QList<QPair<quint32, quint32>> ThreeTones{{440, 100}, {660, 50}, {880, 150}};

} // namespace

// The tone output that plays another one on a thread of its own: the caller's events run while
// a tone sounds, and a device that hangs costs the caller the tones' time plus a second at most.
class tst_ToneThread : public QObject {
    Q_OBJECT
private slots:
    void init() { m_world = std::make_unique<DeviceWorld>(); }
    void cleanup();
    void playsThePassInOrderOnAThreadOfItsOwn();
    void eventsRunWhileAToneSounds();
    void hungDeviceCostsThePassItsTimeAndASecond();
    void slowDeviceCostsThePassASecondInAll();
    void nextPassTakesAFreshThreadAndAtMostTwoHang();
    void deviceThatComesBackLetsItsThreadEnd();
    void destroyedWhileADeviceHangs();

private:
    ToneThread::DeviceMaker maker() {
        return [world = m_world.get()] { return std::make_unique<WorldDevice>(*world); };
    }
    // Keeps every world alive for the threads left waiting in it until the test lets them go.
    std::unique_ptr<DeviceWorld> m_world;
};

void tst_ToneThread::cleanup() {
    m_world->setHung(false);
    // The threads left behind end once their devices come back.
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            std::lock_guard lock(m_world->mutex);
            return m_world->devicesAlive;
        }(),
        0, 10000);
}

void tst_ToneThread::playsThePassInOrderOnAThreadOfItsOwn() {
    {
        ToneThread tones(maker());
        QCOMPARE(tones.threadCount(), 0); // nothing before the first pass
        playPass(tones, ThreeTones);
        playPass(tones, ThreeTones);
        QCOMPARE(tones.threadCount(), 1);
    }
    QCOMPARE(m_world->takeLog(), (QStringList{"begin", "440,100", "660,50", "880,150", "end",
                                              "begin", "440,100", "660,50", "880,150", "end"}));
    QCOMPARE(m_world->threads.size(), 1);
    QVERIFY(m_world->threads.first() != QThread::currentThreadId());
}

void tst_ToneThread::eventsRunWhileAToneSounds() {
    ToneThread tones(maker());
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    tones.beginPass();
    tones.play(440, 400);
    // The tone was heard before play returned, and the caller's timer ran meanwhile.
    QVERIFY(clock.elapsed() >= 400);
    QCOMPARE(m_world->takeLog(), (QStringList{"begin", "440,400"}));
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    tones.endPass();
}

void tst_ToneThread::hungDeviceCostsThePassItsTimeAndASecond() {
    ToneThread tones(maker());
    m_world->setHung(true);
    const qint64 took = playPass(tones, ThreeTones);
    // The first tone waits its length and the grace, the others are silence of their length.
    QVERIFY2(tookTonesAndGrace(took, 300, 500), qPrintable(QString::number(took)));
    QCOMPARE(m_world->takeLog(), QStringList{"begin"});
}

void tst_ToneThread::slowDeviceCostsThePassASecondInAll() {
    ToneThread tones(maker());
    m_world->lateMs = 400;
    const QList<QPair<quint32, quint32>> fiveTones{
        {440, 100}, {550, 100}, {660, 100}, {770, 100}, {880, 100}};
    const qint64 took = playPass(tones, fiveTones);
    // Late by 400 ms at each tone, the device is left behind in the third: the pass takes its
    // tones' 500 ms and the one second, not a second more for every tone.
    QVERIFY2(tookTonesAndGrace(took, 500, 500), qPrintable(QString::number(took)));
    // The third tone may still end on the thread left behind; nothing after it reaches a device.
    const QStringList log = m_world->takeLog();
    QCOMPARE(log.mid(0, 3), (QStringList{"begin", "440,100", "550,100"}));
    QVERIFY2(log.size() <= 4, qPrintable(log.join(' ')));
    m_world->lateMs = 0;
}

void tst_ToneThread::nextPassTakesAFreshThreadAndAtMostTwoHang() {
    ToneThread tones(maker());
    playPass(tones, ThreeTones);
    m_world->takeLog();
    m_world->setHung(true);
    for (int pass = 0; pass < 4; ++pass) {
        playPass(tones, {{440, 50}});
        QVERIFY(tones.threadCount() <= ToneThread::MaxThreads);
    }
    QCOMPARE(tones.threadCount(), ToneThread::MaxThreads);
    // The first hung pass left its thread, the second started another that hangs too; from
    // then on passes play without a device.
    QCOMPARE(m_world->threads.size(), 2);
    const qint64 took = playPass(tones, ThreeTones);
    QVERIFY2(took < 300 + 500, qPrintable(QString::number(took)));
    QCOMPARE(m_world->takeLog(), (QStringList{"begin", "begin"}));
}

void tst_ToneThread::deviceThatComesBackLetsItsThreadEnd() {
    ToneThread tones(maker());
    m_world->setHung(true);
    playPass(tones, {{440, 50}});
    QCOMPARE(tones.threadCount(), 1);
    m_world->setHung(false);
    // The thread left behind ends without playing what it was not given, and the next pass
    // sounds on a fresh thread.
    QTRY_COMPARE(tones.threadCount(), 0);
    playPass(tones, {{660, 50}});
    QCOMPARE(m_world->takeLog(), (QStringList{"begin", "440,50", "begin", "660,50", "end"}));
    QCOMPARE(m_world->threads.size(), 2);
}

void tst_ToneThread::destroyedWhileADeviceHangs() {
    QElapsedTimer clock;
    {
        ToneThread tones(maker());
        m_world->setHung(true);
        tones.beginPass();
        tones.play(440, 50);
        clock.start();
    }
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(tst_ToneThread)
#include "tst_ToneThread.moc"
