#pragma once

#include <QByteArray>

struct DialogSettings;

// setting.ini: the keys of settingKeys(), read once at start and written once at exit.
// Saving never replaces a stored value with one that was never read from the file.
class SettingsFile {
public:
    explicit SettingsFile(const QByteArray& path) : SettingsFile(path, path) {}
    // Reads one file and saves to another, making saveFolder first: a user's first run starts
    // from an administrator's defaults and saves a copy of them, with its changes, as the
    // user's own file. The folder is made only when there is something to save.
    SettingsFile(const QByteArray& readPath, const QByteArray& savePath,
                 const QByteArray& saveFolder = {})
        : m_path(readPath), m_savePath(savePath), m_saveFolder(saveFolder) {}

    // Sets each key in settings as soon as it is read; the first error stops the reading and
    // leaves the keys before it set.
    void load(DialogSettings& settings);
    // Writes the values held at exit; raises the file-open, file-create or write error. The
    // window's place and size are the user's own when movedByUser: they are written even where
    // the file was never read.
    void save(const DialogSettings& settings, bool movedByUser) const;

private:
    QByteArray m_path;
    QByteArray m_savePath;
    QByteArray m_saveFolder;
    int m_keysRead = 0; // keys of the table that Load took from a file read whole
};
