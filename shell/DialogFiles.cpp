#include "shell/DialogFiles.h"

#include "config/TextFile.h"

DialogFiles::DialogFiles(const QByteArray& programDirectory)
    : m_locations(FindFileLocations(programDirectory)),
      m_settingsFile(m_locations.SettingsToRead, m_locations.SettingsToSave,
                     m_locations.UserFolder) {}

QStringList DialogFiles::readToneList() const {
    return LoadTextFile(m_locations.BeepList).Lines;
}

void DialogFiles::readSettings(DialogSettings& settings) {
    m_settingsFile.Load(settings);
}

void DialogFiles::saveSettings(const DialogSettings& settings, bool movedByUser) const {
    m_settingsFile.Save(settings, movedByUser);
}
