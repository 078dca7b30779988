/*
 * Finds the file paths once, at construction, and hands later reads and saves on to loadTextFile
 * or the settings file object.
 */
#include "shell/DialogFiles.h"

#include "config/TextFile.h"

// m_settingsFile is built from m_locations, so the header must keep declaring m_locations first.
DialogFiles::DialogFiles(const QByteArray& programDirectory)
    : m_locations(findFileLocations(programDirectory)),
      m_settingsFile(m_locations.settingsToRead, m_locations.settingsToSave,
                     m_locations.userFolder) {}

QStringList DialogFiles::readToneList() const {
    return loadTextFile(m_locations.beepList).lines;
}

void DialogFiles::readSettings(DialogSettings& settings) {
    m_settingsFile.load(settings);
}

void DialogFiles::saveSettings(const DialogSettings& settings, bool movedByUser) const {
    m_settingsFile.save(settings, movedByUser);
}
