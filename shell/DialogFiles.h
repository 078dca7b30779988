#pragma once

#include "config/FileLocations.h"
#include "config/SettingsFile.h"

#include <QByteArray>
#include <QStringList>

struct DialogSettings;

// The dialog's two files where FileLocations finds them for the program directory: beep.txt,
// read at the start, and setting.ini, read at the start and saved at the end. Each raises the
// file's error.
class DialogFiles {
public:
    explicit DialogFiles(const QByteArray& programDirectory);

    QStringList readToneList() const;
    // Reads setting.ini over settings; a key that fails stops the reading, and the keys before
    // it are in settings all the same.
    void readSettings(DialogSettings& settings);
    void saveSettings(const DialogSettings& settings, bool movedByUser) const;

private:
    FileLocations m_locations;
    SettingsFile m_settingsFile;
};
