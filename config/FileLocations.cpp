#include "config/FileLocations.h"

#include "InstallLayout.h"

#include <QList>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray SettingsName = "setting.ini";
const QByteArray BeepListName = "beep.txt";
const QByteArray FolderName = "tindravel/";

QByteArray withTrailingSlash(QByteArray path) {
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

// A relative $XDG_CONFIG_HOME is ignored, as XDG desktops treat it.
QByteArray configBase(const LocationFacts& facts) {
    if (facts.configHome.startsWith('/'))
        return withTrailingSlash(facts.configHome);
    if (facts.home.startsWith('/'))
        return withTrailingSlash(facts.home) + ".config/";
    return {};
}

// The administrators' folders, most important first: absolute entries of $XDG_CONFIG_DIRS,
// /etc/xdg when it is unset or empty.
QList<QByteArray> configDirs(const LocationFacts& facts) {
    if (facts.configDirs.isEmpty())
        return {"/etc/xdg/"};
    QList<QByteArray> folders;
    for (const QByteArray& entry : facts.configDirs.split(':')) {
        if (entry.startsWith('/'))
            folders.append(withTrailingSlash(entry));
    }
    return folders;
}

// The data folder of an installed program: the program runs from <prefix>/PROGRAM_DIR/ and
// <prefix>/DATA_DIR/ is there. Empty for a program that is not installed so. The layout, not a
// fixed prefix, decides, so a staged (DESTDIR) or relocated install is one too.
QByteArray installedDataFolder(const LocationFacts& facts) {
    const QByteArray programDir = "/" TINDRAVEL_INSTALLED_PROGRAM_DIR "/";
    if (!facts.programDirectory.endsWith(programDir))
        return {};
    const QByteArray prefix = facts.programDirectory.chopped(programDir.size() - 1);
    const QByteArray data = prefix + TINDRAVEL_INSTALLED_DATA_DIR "/";
    return facts.exists(data) ? data : QByteArray();
}

// The first of the folders that holds the file, else the fallback.
QByteArray firstFound(const QList<QByteArray>& folders, const QByteArray& name,
                      const LocationFacts& facts, const QByteArray& fallback) {
    for (const QByteArray& folder : folders) {
        if (facts.exists(folder + name))
            return folder + name;
    }
    return fallback;
}

// Every user's files in their own folder, starting from the administrators'; the program's
// folder is never written, and the packaged tone list comes last.
FileLocations installedLocations(const LocationFacts& facts, const QByteArray& dataFolder) {
    FileLocations user;
    QList<QByteArray> folders; // where each file is looked for, the user's own first
    if (const QByteArray base = configBase(facts); !base.isEmpty()) {
        user.userFolder = base + FolderName;
        user.settingsToSave = user.userFolder + SettingsName;
        folders.append(user.userFolder);
    }
    for (const QByteArray& folder : configDirs(facts))
        folders.append(folder + FolderName);
    user.settingsToRead = firstFound(folders, SettingsName, facts, user.settingsToSave);
    user.beepList = firstFound(folders, BeepListName, facts, dataFolder + BeepListName);
    return user;
}
} // namespace

FileLocations chooseFileLocations(const LocationFacts& facts) {
    const QByteArray dataFolder = installedDataFolder(facts);
    if (!dataFolder.isEmpty())
        return installedLocations(facts, dataFolder);

    const QByteArray& program = facts.programDirectory;
    FileLocations beside{
        program + SettingsName, program + SettingsName, {}, program + BeepListName};
    const QByteArray base = configBase(facts);
    // Without any home to write to, the program directory is the only place left; its errors
    // then name the path that was really tried.
    if (facts.programDirectoryWritable || base.isEmpty())
        return beside;

    FileLocations user;
    user.userFolder = base + FolderName;
    user.settingsToSave = user.userFolder + SettingsName;
    const bool userHasSettings = facts.exists(user.settingsToSave);
    user.settingsToRead = userHasSettings || !facts.exists(beside.settingsToRead)
                              ? user.settingsToSave
                              : beside.settingsToRead;
    const QByteArray userBeepList = user.userFolder + BeepListName;
    user.beepList = facts.exists(userBeepList) ? userBeepList : beside.beepList;
    return user;
}

LocationFacts systemLocationFacts(const QByteArray& programDirectory) {
    LocationFacts facts;
    facts.programDirectory = programDirectory;
    facts.programDirectoryWritable =
        !programDirectory.isEmpty() && ::access(programDirectory.constData(), W_OK | X_OK) == 0;
    facts.configHome = qgetenv("XDG_CONFIG_HOME");
    facts.configDirs = qgetenv("XDG_CONFIG_DIRS");
    facts.home = qgetenv("HOME");
    if (facts.home.isEmpty()) {
        if (const passwd* entry = ::getpwuid(::getuid()))
            facts.home = entry->pw_dir;
    }
    facts.exists = [](const QByteArray& path) {
        struct stat status;
        return ::stat(path.constData(), &status) == 0;
    };
    return facts;
}

FileLocations findFileLocations(const QByteArray& programDirectory) {
    return chooseFileLocations(systemLocationFacts(programDirectory));
}

int makeUserFolder(const QByteArray& path) {
    const QByteArray folder = withTrailingSlash(path);
    struct stat status;
    for (qsizetype slash = folder.indexOf('/', 1); slash != -1;
         slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = folder.left(slash);
        if (::mkdir(part.constData(), 0700) == 0 || errno == EEXIST)
            continue;
        const int error = errno;
        // A folder that is there already may still refuse a mkdir (a read-only mount).
        if (::stat(part.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            continue;
        return error;
    }
    if (::stat(folder.constData(), &status) != 0)
        return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}
