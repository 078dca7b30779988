#include "config/FileLocations.h"

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray SettingsName = "setting.ini";
const QByteArray BeepListName = "beep.txt";

// A relative $XDG_CONFIG_HOME is ignored, as XDG desktops treat it.
QByteArray ConfigBase(const LocationFacts& facts) {
    if (facts.ConfigHome.startsWith('/'))
        return facts.ConfigHome;
    if (facts.Home.startsWith('/'))
        return facts.Home + "/.config";
    return {};
}

QByteArray WithTrailingSlash(QByteArray path) {
    if (!path.endsWith('/'))
        path += '/';
    return path;
}
} // namespace

FileLocations ChooseFileLocations(const LocationFacts& facts) {
    const QByteArray& program = facts.ProgramDirectory;
    FileLocations beside{
        program + SettingsName, program + SettingsName, {}, program + BeepListName};
    const QByteArray base = ConfigBase(facts);
    // Without any home to write to, the program directory is the only place left; its errors
    // then name the path that was really tried.
    if (facts.ProgramDirectoryWritable || base.isEmpty())
        return beside;

    FileLocations user;
    user.UserFolder = WithTrailingSlash(base) + "tindravel/";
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

bool MakeUserFolder(const QByteArray& path) {
    const QByteArray folder = WithTrailingSlash(path);
    for (qsizetype slash = folder.indexOf('/', 1); slash != -1;
         slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = folder.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat status;
    return ::stat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}
