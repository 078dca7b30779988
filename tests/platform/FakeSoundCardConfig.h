#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>

// An ALSA configuration whose default device is the tests' fake sound card (FakeSoundCard.cpp,
// built as TINDRAVEL_FAKE_SOUND_CARD), with its lock and capture files and any further settings
// of its own, one per item ("failing_writes 100000").
inline QByteArray fakeSoundCardConfig(const QString& lockPath, const QString& capturePath,
                                      const QByteArrayList& moreSettings = {}) {
    QByteArray config = "pcm_type.fakecard { lib \"" TINDRAVEL_FAKE_SOUND_CARD "\" }\n"
                        "pcm.!default {\n"
                        "    type fakecard\n";
    config += "    lock \"" + QFile::encodeName(lockPath) + "\"\n";
    config += "    capture \"" + QFile::encodeName(capturePath) + "\"\n";
    for (const QByteArray& setting : moreSettings)
        config += "    " + setting + "\n";
    return config + "}\n";
}
