#include "AlsaTestConfig.h"

#include "platform/AlsaToneOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// A device that comes only after the first tones, as a sound server started after the dialog:
// ALSA's configuration is read once per process, and the part that names the device is loaded
// by a hook only if it is there at that moment (as PulseAudio's plugin is made the default only
// while the server runs). The pass after one that found no device reads the configuration
// afresh and sounds. An executable of its own, as the configuration is the process's.
class tst_AlsaToneOutputLateDevice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void deviceThatComesLaterSoundsFromTheNextPass();

private:
    QTemporaryDir m_dir;
};

void tst_AlsaToneOutputLateDevice::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QByteArray config = "@hooks [ { func load files [ \"" +
                              QFile::encodeName(m_dir.filePath(QStringLiteral("device.conf"))) +
                              "\" ] errors false } ]\n";
    QVERIFY(useAlsaConfig(m_dir.filePath(QStringLiteral("asound.conf")), config));
}

void tst_AlsaToneOutputLateDevice::deviceThatComesLaterSoundsFromTheNextPass() {
    const QString capture = m_dir.filePath(QStringLiteral("out.raw"));
    AlsaToneOutput output;
    output.beginPass();
    output.play(440, 50);
    output.endPass();
    QVERIFY(!QFileInfo::exists(capture));

    QFile device(m_dir.filePath(QStringLiteral("device.conf")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.write("pcm.!default { type file slave.pcm { type null } file \"" +
                 QFile::encodeName(capture) + "\" format \"raw\" }\n");
    device.close();

    output.beginPass();
    output.play(440, 50);
    output.endPass();
    QCOMPARE(QFileInfo(capture).size(), 2 * 2400);
}

QTEST_GUILESS_MAIN(tst_AlsaToneOutputLateDevice)
#include "tst_AlsaToneOutputLateDevice.moc"
