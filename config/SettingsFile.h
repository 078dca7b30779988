#pragma once

#include <QByteArray>

class DialogProperties;

// setting.ini: 21 keys in five sections, read once at start and written once at exit.
// Saving never replaces a stored value with one that was never read from the file.
class SettingsFile {
public:
    explicit SettingsFile(const QByteArray& path) : SettingsFile(path, path) {}
    // Reads one file and saves to another, making saveFolder first: a user's first run starts
    // from an administrator's defaults and saves a copy of them, with its changes, as the
    // user's own file. The folder is made only when there is something to save.
    SettingsFile(const QByteArray& readPath, const QByteArray& savePath,
                 const QByteArray& saveFolder = {})
        : Path(readPath), SavePath(savePath), SaveFolder(saveFolder) {}

    // Applies each key as soon as it is read; the first error stops the reading and leaves it.
    void Load(DialogProperties& dialog);
    // Writes the dialog's current values; raises the file-open, file-create or write error.
    void Save(const DialogProperties& dialog) const;

private:
    QByteArray Path;
    QByteArray SavePath;
    QByteArray SaveFolder;
    int KeysRead = 0; // keys of the table that Load took from a file read whole
};
