#pragma once

#include <QByteArray>
#include <functional>

// Where setting.ini and beep.txt live. A copy the user may write to (a build tree, an unpacked
// archive, an install under ~/.local) keeps both beside the executable. A system install keeps
// the user's own files under $XDG_CONFIG_HOME/tindravel/ and takes the program directory's
// files as the starting point while the user has none. Paths are the file system's bytes.
struct FileLocations {
    QByteArray SettingsToRead;
    QByteArray SettingsToSave;
    // Made before the first save; empty when the files stay beside the program.
    QByteArray UserFolder;
    QByteArray BeepList;
};

// What the choice depends on, gathered by SystemLocationFacts or given by a test.
struct LocationFacts {
    QByteArray ProgramDirectory; // with its trailing '/'
    bool ProgramDirectoryWritable = false;
    QByteArray ConfigHome; // $XDG_CONFIG_HOME as set, possibly empty or relative
    QByteArray Home;       // $HOME, else the user's home directory from the password database
    std::function<bool(const QByteArray& path)> Exists;
};

FileLocations ChooseFileLocations(const LocationFacts& facts);
LocationFacts SystemLocationFacts(const QByteArray& programDirectory);
FileLocations FindFileLocations(const QByteArray& programDirectory);

// Creates the folder and its missing parents (mode 0700, the mode XDG desktops give their
// per-user folders). Returns false when it cannot; the save that follows then reports the real
// cause.
bool MakeUserFolder(const QByteArray& folder);
