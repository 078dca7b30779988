#include "AlsaTestConfig.h"

#include "platform/AlsaToneOutput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

// ALSA's file plugin stands in for the sound card: the "default" PCM writes the raw samples into
// a file and feeds a null device, so the test hears exactly what Play produced.
class tst_AlsaToneOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void writesSineOfFrequencyAndDuration_data();
    void writesSineOfFrequencyAndDuration();
    void fadesInAndOut();
    void frequenciesTheOutputCannotCarryAreSilence_data();
    void frequenciesTheOutputCannotCarryAreSilence();
    void ignoresTonesItCannotPlay_data();
    void ignoresTonesItCannotPlay();
    void passPlaysItsTonesOnOneStream();
    void passWithoutPlayableTonesOpensNothing();

private:
    QList<qint16> capturedSamples();

    QTemporaryDir m_dir;
    QString m_capturePath;
};

void tst_AlsaToneOutput::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_capturePath = m_dir.filePath(QStringLiteral("out.raw"));
    const QByteArray config = "pcm.!default {\n"
                              "    type file\n"
                              "    slave.pcm { type null }\n"
                              "    file \"" +
                              QFile::encodeName(m_capturePath) +
                              "\"\n"
                              "    format \"raw\"\n"
                              "}\n";
    QVERIFY(useAlsaConfig(m_dir.filePath(QStringLiteral("asound.conf")), config));
}

void tst_AlsaToneOutput::init() {
    QFile::remove(m_capturePath);
}

QList<qint16> tst_AlsaToneOutput::capturedSamples() {
    QFile file(m_capturePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<qint16> samples;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        samples.append(qFromLittleEndian<qint16>(bytes.constData() + i));
    return samples;
}

namespace {

// Sign changes, ignoring samples that are exactly zero.
int countZeroCrossings(const QList<qint16>& samples) {
    int crossings = 0;
    int lastSign = 0;
    for (qint16 sample : samples) {
        const int sign = (sample > 0) - (sample < 0);
        if (sign == 0)
            continue;
        if (lastSign != 0 && sign != lastSign)
            ++crossings;
        lastSign = sign;
    }
    return crossings;
}

int peakOf(const QList<qint16>& samples) {
    int peak = 0;
    for (qint16 sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    return peak;
}

} // namespace

void tst_AlsaToneOutput::writesSineOfFrequencyAndDuration_data() {
    QTest::addColumn<quint32>("frequency");
    QTest::addColumn<quint32>("duration");

    QTest::newRow("440 Hz, 100 ms") << 440u << 100u;
    QTest::newRow("1000 Hz, 250 ms") << 1000u << 250u;
    QTest::newRow("lowest, 1 s") << 37u << 1000u;
    QTest::newRow("3 kHz, 7 ms") << 3000u << 7u;
}

void tst_AlsaToneOutput::writesSineOfFrequencyAndDuration() {
    QFETCH(quint32, frequency);
    QFETCH(quint32, duration);

    AlsaToneOutput output;
    output.play(frequency, duration);

    const QList<qint16> samples = capturedSamples();
    QCOMPARE(samples.size(), qsizetype(duration) * 48);
    const int expectedCrossings = int(2 * frequency * duration / 1000);
    const int crossings = countZeroCrossings(samples);
    QVERIFY2(std::abs(crossings - expectedCrossings) <= 4,
             qPrintable(QStringLiteral("%1 crossings, expected about %2")
                            .arg(crossings)
                            .arg(expectedCrossings)));
    // Loud enough to be heard, short of clipping.
    const int peak = peakOf(samples);
    QVERIFY2(peak > 8000 && peak < 32767, qPrintable(QString::number(peak)));
}

void tst_AlsaToneOutput::fadesInAndOut() {
    AlsaToneOutput output;
    output.play(440, 100);
    const QList<qint16> samples = capturedSamples();
    QCOMPARE(samples.size(), 4800);

    const int peak = peakOf(samples);
    const int oneMs = 48;
    QVERIFY(peakOf(samples.first(oneMs)) < peak / 4);
    QVERIFY(peakOf(samples.last(oneMs)) < peak / 4);
    QVERIFY(std::abs(int(samples.first())) < 100);
    QVERIFY(std::abs(int(samples.last())) < 500);
    // Past the fade the tone is at full strength.
    QVERIFY(peakOf(samples.mid(20 * oneMs, 10 * oneMs)) > peak * 9 / 10);
}

// At 48 kHz a sine of half the rate or more would come out as a lower tone (or as nothing at all):
// such a tone is silence for its duration.
void tst_AlsaToneOutput::frequenciesTheOutputCannotCarryAreSilence_data() {
    QTest::addColumn<quint32>("frequency");
    QTest::addColumn<bool>("heard");

    QTest::newRow("just below half the sample rate") << 23999u << true;
    QTest::newRow("half the sample rate") << 24000u << false;
    QTest::newRow("30000 Hz") << 30000u << false;
    QTest::newRow("highest") << 32767u << false;
}

void tst_AlsaToneOutput::frequenciesTheOutputCannotCarryAreSilence() {
    QFETCH(quint32, frequency);
    QFETCH(bool, heard);

    AlsaToneOutput output;
    output.play(frequency, 200);
    const QList<qint16> samples = capturedSamples();
    QCOMPARE(samples.size(), 9600);
    const int peak = peakOf(samples);
    if (heard)
        QVERIFY2(peak > 8000, qPrintable(QString::number(peak)));
    else
        QCOMPARE(peak, 0);
}

void tst_AlsaToneOutput::ignoresTonesItCannotPlay_data() {
    QTest::addColumn<quint32>("frequency");
    QTest::addColumn<quint32>("duration");

    QTest::newRow("zero duration") << 440u << 0u;
    QTest::newRow("below 37 Hz") << 36u << 100u;
    QTest::newRow("zero frequency") << 0u << 100u;
    QTest::newRow("above 32767 Hz") << 32768u << 100u;
    QTest::newRow("negative frequency") << quint32(-440) << 100u;
    QTest::newRow("negative duration") << 440u << quint32(-1);
    QTest::newRow("most negative duration") << 440u << 0x80000000u;
}

void tst_AlsaToneOutput::ignoresTonesItCannotPlay() {
    QFETCH(quint32, frequency);
    QFETCH(quint32, duration);

    AlsaToneOutput output;
    output.play(frequency, duration);
    QVERIFY(!QFile::exists(m_capturePath));
}

// The file plugin starts its file afresh at each open of the device: both tones in one file
// show that the pass kept one stream, each tone whole and in order.
void tst_AlsaToneOutput::passPlaysItsTonesOnOneStream() {
    AlsaToneOutput output;
    output.beginPass();
    output.play(440, 100);
    output.play(36, 100); // unplayable: leaves no gap
    output.play(1000, 50);
    output.endPass();

    const QList<qint16> samples = capturedSamples();
    QCOMPARE(samples.size(), 4800 + 2400);
    const int first = countZeroCrossings(samples.first(4800));
    const int second = countZeroCrossings(samples.last(2400));
    QVERIFY2(std::abs(first - 88) <= 4, qPrintable(QString::number(first)));
    QVERIFY2(std::abs(second - 100) <= 4, qPrintable(QString::number(second)));

    // After the pass the stream is closed: a tone on its own opens a new one.
    output.play(440, 20);
    QCOMPARE(capturedSamples().size(), 960);
}

void tst_AlsaToneOutput::passWithoutPlayableTonesOpensNothing() {
    AlsaToneOutput output;
    output.beginPass();
    output.play(0, 100);
    output.endPass();
    QVERIFY(!QFile::exists(m_capturePath));
}

QTEST_GUILESS_MAIN(tst_AlsaToneOutput)
#include "tst_AlsaToneOutput.moc"
