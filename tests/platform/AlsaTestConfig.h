#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes an ALSA configuration to path and points ALSA at it. Self-contained: the system
// configuration is not included, so nothing else can win. ALSA reads it once, at its first use
// in the process. Returns false when the file could not be written.
inline bool useAlsaConfig(const QString& path, const QByteArray& config) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
        return false;
    file.close();
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(path));
    return true;
}
