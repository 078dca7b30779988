#include "AlsaTestConfig.h"
#include "FakeSoundCardConfig.h"

#include "platform/AlsaToneOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <unistd.h>

// The tone output on a device that one program at a time may have (FakeSoundCard.cpp, loaded
// through the ALSA configuration): a device another program holds must not stop the caller,
// and a free one plays every frame. ALSA reads its configuration once per process, which is why
// this has an executable of its own.
class tst_AlsaToneOutputBusyDevice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void heldDeviceIsAFailedTone();
    void freeDevicePlaysWholeTones();

private:
    qsizetype capturedFrames() const { return QFileInfo(m_capturePath).size() / 2; }

    QTemporaryDir m_dir;
    QString m_lockPath;
    QString m_capturePath;
};

namespace {

// What another program holding the device looks like to the fake card.
class HeldDevice {
public:
    explicit HeldDevice(const QString& lockPath)
        : m_fd(open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        m_held = m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldDevice() { release(); }
    HeldDevice(const HeldDevice&) = delete;
    HeldDevice& operator=(const HeldDevice&) = delete;

    bool m_held = false;
    void release() {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// The fake card is an external plugin, as a sound server's is, so each start of its stream is
// led in by silence: 60 ms after the open, 30 ms after each drain.
constexpr qsizetype FirstLeadIn = 2880;
constexpr qsizetype LeadIn = 1440;
// A pass of two 100 ms tones on it.
constexpr qsizetype PassFrames = FirstLeadIn + 4800 + LeadIn + 4800;

void playPass(AlsaToneOutput& output) {
    output.beginPass();
    output.play(440, 100);
    output.play(660, 100);
    output.endPass();
}

} // namespace

void tst_AlsaToneOutputBusyDevice::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_lockPath = m_dir.filePath(QStringLiteral("device.lock"));
    m_capturePath = m_dir.filePath(QStringLiteral("out.raw"));
    const QByteArray config = fakeSoundCardConfig(m_lockPath, m_capturePath);
    QVERIFY(useAlsaConfig(m_dir.filePath(QStringLiteral("asound.conf")), config));
}

void tst_AlsaToneOutputBusyDevice::init() {
    QFile::remove(m_capturePath);
}

// A blocking open of a busy device would wait until the other program lets go, and the dialog's
// ticks with it. The bound only keeps a failing run from hanging: a pass that does not wait
// returns in milliseconds.
void tst_AlsaToneOutputBusyDevice::heldDeviceIsAFailedTone() {
    HeldDevice other(m_lockPath);
    QVERIFY(other.m_held);

    AlsaToneOutput output;
    auto pass = std::async(std::launch::async, [&] { playPass(output); });
    const bool returned = pass.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    other.release(); // lets a waiting open through, so that the test ends either way
    pass.get();
    QVERIFY2(returned, "the pass waited for the device that another program holds");
    QCOMPARE(capturedFrames(), 0);

    // Once free, the next pass has the device.
    playPass(output);
    QCOMPARE(capturedFrames(), PassFrames);
}

// The device is opened without waiting, and the writes wait for room in its buffer all the same:
// every frame of each tone reaches it.
void tst_AlsaToneOutputBusyDevice::freeDevicePlaysWholeTones() {
    AlsaToneOutput output;
    output.play(440, 250); // longer than the device's buffer
    QCOMPARE(capturedFrames(), FirstLeadIn + 12000);
    QFile capture(m_capturePath);
    QVERIFY(capture.open(QIODevice::ReadOnly));
    const QByteArray leadIn = capture.read(2 * FirstLeadIn);
    QCOMPARE(leadIn, QByteArray(2 * FirstLeadIn, '\0'));
    QVERIFY(capture.read(2 * 48) != QByteArray(2 * 48, '\0')); // the tone's first millisecond
    playPass(output);
    QCOMPARE(capturedFrames(), FirstLeadIn + 12000 + PassFrames);
}

QTEST_GUILESS_MAIN(tst_AlsaToneOutputBusyDevice)
#include "tst_AlsaToneOutputBusyDevice.moc"
