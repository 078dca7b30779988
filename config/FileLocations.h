#pragma once

#include <QByteArray>
#include <functional>

// Where setting.ini and beep.txt live. An installed program (it runs from
// <prefix>/libexec/tindravel/ beside <prefix>/share/tindravel/, wherever the prefix is) keeps
// every user's files, root's too, under $XDG_CONFIG_HOME/tindravel/ and never writes its own
// folder; a user without files starts from the administrators' in $XDG_CONFIG_DIRS, and the
// packaged tone list serves last. A copy elsewhere (a build tree, an unpacked archive) keeps both
// files beside itself when the user may write there, else in the user's folder with its own
// files as the starting point. Paths are the file system's bytes.
struct FileLocations {
    QByteArray settingsToRead;
    QByteArray settingsToSave; // empty when there is no folder of the user's to save to
    // Made before the first save; empty when the files stay beside the program.
    QByteArray userFolder;
    QByteArray beepList;
};

// What the choice depends on, gathered by systemLocationFacts or given by a test.
struct LocationFacts {
    QByteArray programDirectory; // with its trailing '/'
    bool programDirectoryWritable = false;
    QByteArray configHome; // $XDG_CONFIG_HOME as set, possibly empty or relative
    QByteArray configDirs; // $XDG_CONFIG_DIRS as set, possibly empty
    QByteArray home;       // $HOME, else the user's home directory from the password database
    std::function<bool(const QByteArray& path)> exists; // a file or folder is there
};

FileLocations chooseFileLocations(const LocationFacts& facts);
LocationFacts systemLocationFacts(const QByteArray& programDirectory);
FileLocations findFileLocations(const QByteArray& programDirectory);

// Creates the folder and its missing parents (mode 0700, the mode XDG desktops give their
// per-user folders). Returns 0, or the errno of the step that failed: the cause the save's
// file-create error names.
int makeUserFolder(const QByteArray& folder);
