#include "AlsaTestConfig.h"
#include "FakeSoundCardConfig.h"

#include "platform/AlsaToneOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The tone output on a device whose writes keep failing with an underrun that every recovery
// seems to mend, as the plugin of a sound server that went away does (FakeSoundCard.cpp with
// failing_writes): a tone gives up after a few failed writes and is silence, never a loop
// that recovers without end. ALSA reads its configuration once per process, which is why this
// has an executable of its own.
class tst_AlsaToneOutputFailingDevice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failedWritesAreRetriedAFewTimesOnly();

private:
    QTemporaryDir m_dir;
    QString m_capturePath;
    QString m_failuresPath;
};

void tst_AlsaToneOutputFailingDevice::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_capturePath = m_dir.filePath(QStringLiteral("out.raw"));
    m_failuresPath = m_dir.filePath(QStringLiteral("failures"));
    const QByteArray config = fakeSoundCardConfig(
        m_dir.filePath(QStringLiteral("device.lock")), m_capturePath,
        {"failing_writes 100000", "failures \"" + QFile::encodeName(m_failuresPath) + "\""});
    QVERIFY(useAlsaConfig(m_dir.filePath(QStringLiteral("asound.conf")), config));
}

void tst_AlsaToneOutputFailingDevice::failedWritesAreRetriedAFewTimesOnly() {
    AlsaToneOutput output;
    output.beginPass();
    output.play(440, 100);
    output.play(660, 100);
    output.endPass();
    // Each tone opened the device anew, tried it a few times and gave up.
    const qint64 failures = QFileInfo(m_failuresPath).size();
    QVERIFY2(failures >= 2 && failures <= 2 * 3, qPrintable(QString::number(failures)));
    QCOMPARE(QFileInfo(m_capturePath).size(), 0);
}

QTEST_GUILESS_MAIN(tst_AlsaToneOutputFailingDevice)
#include "tst_AlsaToneOutputFailingDevice.moc"
