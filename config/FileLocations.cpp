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

QByteArray WithTrailingSlash(QByteArray path) {
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

// A relative $XDG_CONFIG_HOME is ignored, as XDG desktops treat it.
QByteArray ConfigBase(const LocationFacts& facts) {
    if (facts.ConfigHome.startsWith('/'))
        return WithTrailingSlash(facts.ConfigHome);
    if (facts.Home.startsWith('/'))
        return WithTrailingSlash(facts.Home) + ".config/";
    return {};
}

// The administrators' folders, most important first: absolute entries of $XDG_CONFIG_DIRS,
// /etc/xdg when it is unset or empty.
QList<QByteArray> ConfigDirs(const LocationFacts& facts) {
    if (facts.ConfigDirs.isEmpty())
        return {"/etc/xdg/"};
    QList<QByteArray> folders;
    for (const QByteArray& entry : facts.ConfigDirs.split(':')) {
        if (entry.startsWith('/'))
            folders.append(WithTrailingSlash(entry));
    }
    return folders;
}

// The data folder of an installed program: the program runs from <prefix>/PROGRAM_DIR/ and
// <prefix>/DATA_DIR/ is there. Empty for a program that is not installed so. The layout, not a
// fixed prefix, decides, so a staged (DESTDIR) or relocated install is one too.
QByteArray InstalledDataFolder(const LocationFacts& facts) {
    const QByteArray programDir = "/" TINDRAVEL_INSTALLED_PROGRAM_DIR "/";
    if (!facts.ProgramDirectory.endsWith(programDir))
        return {};
    const QByteArray prefix = facts.ProgramDirectory.chopped(programDir.size() - 1);
    const QByteArray data = prefix + TINDRAVEL_INSTALLED_DATA_DIR "/";
    return facts.Exists(data) ? data : QByteArray();
}

// The first of the folders that holds the file, else the fallback.
QByteArray FirstFound(const QList<QByteArray>& folders, const QByteArray& name,
                      const LocationFacts& facts, const QByteArray& fallback) {
    for (const QByteArray& folder : folders) {
        if (facts.Exists(folder + name))
            return folder + name;
    }
    return fallback;
}

// Every user's files in their own folder, starting from the administrators'; the program's
// folder is never written, and the packaged tone list comes last.
FileLocations InstalledLocations(const LocationFacts& facts, const QByteArray& dataFolder) {
    FileLocations user;
    QList<QByteArray> folders; // where each file is looked for, the user's own first
    if (const QByteArray base = ConfigBase(facts); !base.isEmpty()) {
        user.UserFolder = base + FolderName;
        user.SettingsToSave = user.UserFolder + SettingsName;
        folders.append(user.UserFolder);
    }
    for (const QByteArray& folder : ConfigDirs(facts))
        folders.append(folder + FolderName);
    user.SettingsToRead = FirstFound(folders, SettingsName, facts, user.SettingsToSave);
    user.BeepList = FirstFound(folders, BeepListName, facts, dataFolder + BeepListName);
    return user;
}
} // namespace

FileLocations ChooseFileLocations(const LocationFacts& facts) {
    const QByteArray dataFolder = InstalledDataFolder(facts);
    if (!dataFolder.isEmpty())
        return InstalledLocations(facts, dataFolder);

    const QByteArray& program = facts.ProgramDirectory;
    FileLocations beside{
        program + SettingsName, program + SettingsName, {}, program + BeepListName};
    const QByteArray base = ConfigBase(facts);
    // Without any home to write to, the program directory is the only place left; its errors
    // then name the path that was really tried.
    if (facts.ProgramDirectoryWritable || base.isEmpty())
        return beside;

    FileLocations user;
    user.UserFolder = base + FolderName;
    user.SettingsToSave = user.UserFolder + SettingsName;
    const bool userHasSettings = facts.Exists(user.SettingsToSave);
    user.SettingsToRead = userHasSettings || !facts.Exists(beside.SettingsToRead)
                              ? user.SettingsToSave
                              : beside.SettingsToRead;
    const QByteArray userBeepList = user.UserFolder + BeepListName;
    user.BeepList = facts.Exists(userBeepList) ? userBeepList : beside.BeepList;
    return user;
}

LocationFacts SystemLocationFacts(const QByteArray& programDirectory) {
    LocationFacts facts;
    facts.ProgramDirectory = programDirectory;
    facts.ProgramDirectoryWritable =
        !programDirectory.isEmpty() && ::access(programDirectory.constData(), W_OK | X_OK) == 0;
    facts.ConfigHome = qgetenv("XDG_CONFIG_HOME");
    facts.ConfigDirs = qgetenv("XDG_CONFIG_DIRS");
    facts.Home = qgetenv("HOME");
    if (facts.Home.isEmpty()) {
        if (const passwd* entry = ::getpwuid(::getuid()))
            facts.Home = entry->pw_dir;
    }
    facts.Exists = [](const QByteArray& path) {
        struct stat status;
        return ::stat(path.constData(), &status) == 0;
    };
    return facts;
}

FileLocations FindFileLocations(const QByteArray& programDirectory) {
    return ChooseFileLocations(SystemLocationFacts(programDirectory));
}

int MakeUserFolder(const QByteArray& path) {
    const QByteArray folder = WithTrailingSlash(path);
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
