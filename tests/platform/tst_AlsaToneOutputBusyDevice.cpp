#include "AlsaTestConfig.h"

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
    qsizetype CapturedFrames() const { return QFileInfo(CapturePath).size() / 2; }

    QTemporaryDir Dir;
    QString LockPath;
    QString CapturePath;
};

namespace {

// What another program holding the device looks like to the fake card.
class HeldDevice {
public:
    explicit HeldDevice(const QString& lockPath)
        : Fd(open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        Held = Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldDevice() { Release(); }
    HeldDevice(const HeldDevice&) = delete;
    HeldDevice& operator=(const HeldDevice&) = delete;

    bool Held = false;
    void Release() {
        if (Fd >= 0)
            close(Fd);
        Fd = -1;
    }

private:
    int Fd;
};

void PlayPass(AlsaToneOutput& output) {
    output.BeginPass();
    output.Play(440, 100);
    output.Play(660, 100);
    output.EndPass();
}

} // namespace

void tst_AlsaToneOutputBusyDevice::initTestCase() {
    QVERIFY(Dir.isValid());
    LockPath = Dir.filePath(QStringLiteral("device.lock"));
    CapturePath = Dir.filePath(QStringLiteral("out.raw"));
    const QByteArray config = "pcm_type.fakecard { lib \"" TINDRAVEL_FAKE_SOUND_CARD "\" }\n"
                              "pcm.!default {\n"
                              "    type fakecard\n"
                              "    lock \"" +
                              QFile::encodeName(LockPath) + "\"\n    capture \"" +
                              QFile::encodeName(CapturePath) + "\"\n}\n";
    QVERIFY(UseAlsaConfig(Dir.filePath(QStringLiteral("asound.conf")), config));
}

void tst_AlsaToneOutputBusyDevice::init() {
    QFile::remove(CapturePath);
}

// A blocking open of a busy device would wait until the other program lets go, and the dialog's
// ticks with it. The bound only keeps a failing run from hanging: a pass that does not wait
// returns in milliseconds.
void tst_AlsaToneOutputBusyDevice::heldDeviceIsAFailedTone() {
    HeldDevice other(LockPath);
    QVERIFY(other.Held);

    AlsaToneOutput output;
    auto pass = std::async(std::launch::async, [&] { PlayPass(output); });
    const bool returned = pass.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    other.Release(); // lets a waiting open through, so that the test ends either way
    pass.get();
    QVERIFY2(returned, "the pass waited for the device that another program holds");
    QCOMPARE(CapturedFrames(), 0);

    // Once free, the next pass has the device.
    PlayPass(output);
    QCOMPARE(CapturedFrames(), 2 * 4800);
}

// The device is opened without waiting, and the writes wait for room in its buffer all the same:
// every frame of each tone reaches it.
void tst_AlsaToneOutputBusyDevice::freeDevicePlaysWholeTones() {
    AlsaToneOutput output;
    output.Play(440, 250); // longer than the device's buffer
    QCOMPARE(CapturedFrames(), 12000);
    PlayPass(output);
    QCOMPARE(CapturedFrames(), 12000 + 2 * 4800);
}

QTEST_GUILESS_MAIN(tst_AlsaToneOutputBusyDevice)
#include "tst_AlsaToneOutputBusyDevice.moc"
