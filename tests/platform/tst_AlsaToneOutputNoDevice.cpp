#include "platform/AlsaToneOutput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

// Without any sound device Play must return without a word. ALSA reads its configuration once
// per process, which is why this case has an executable of its own.
class tst_AlsaToneOutputNoDevice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void returnsSilently();
};

void tst_AlsaToneOutputNoDevice::initTestCase() {
    // An empty configuration defines no PCM at all, not even "default".
    qputenv("ALSA_CONFIG_PATH", "/dev/null");
}

void tst_AlsaToneOutputNoDevice::returnsSilently() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString errPath = dir.filePath(QStringLiteral("stderr.txt"));

    // Catch whatever ALSA or the program would print while the tones are asked for.
    fflush(stderr);
    const int savedErr = dup(STDERR_FILENO);
    QVERIFY(savedErr >= 0);
    const int errFile =
        open(QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(errFile >= 0);
    dup2(errFile, STDERR_FILENO);
    close(errFile);

    AlsaToneOutput output;
    output.play(440, 100);
    output.play(880, 3000);

    fflush(stderr);
    dup2(savedErr, STDERR_FILENO);
    close(savedErr);

    QFile err(errPath);
    QVERIFY(err.open(QIODevice::ReadOnly));
    QCOMPARE(err.readAll(), QByteArray());
}

QTEST_GUILESS_MAIN(tst_AlsaToneOutputNoDevice)
#include "tst_AlsaToneOutputNoDevice.moc"
