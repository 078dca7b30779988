#include "platform/RuntimeDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPrivateDirectory(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR counts only when it names, by an absolute path, a directory of this user's
// that nobody else may enter; a relative or dangling value would put the lock wherever the
// process happens to run, and another user's (kept by sudo -E or su) would hand the lock to
// whoever started first.
std::optional<std::string> runtimeBase(const char* runtimeDir) {
    struct stat status {};
    if (runtimeDir == nullptr || runtimeDir[0] != '/' || ::stat(runtimeDir, &status) != 0 ||
        !isPrivateDirectory(status))
        return std::nullopt;
    std::string base(runtimeDir);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

// In a shared /tmp someone else may have made the name first, or planted a symlink there:
// only a plain directory of our own that nobody else can enter is trusted, and it is left as
// found otherwise.
std::optional<std::string> privateFolder(const std::string& directory) {
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat status {};
    if (::lstat(directory.c_str(), &status) != 0 || !isPrivateDirectory(status))
        return std::nullopt;
    return directory + '/';
}

} // namespace

std::optional<std::string> prepareRuntimeDirectory(const char* runtimeDir,
                                                   const std::string& fallback) {
    if (const std::optional<std::string> base = runtimeBase(runtimeDir)) {
        if (std::optional<std::string> directory = privateFolder(*base + "/tindravel"))
            return directory;
    }
    return privateFolder(fallback);
}

std::optional<std::string> prepareRuntimeDirectory() {
    return prepareRuntimeDirectory(std::getenv("XDG_RUNTIME_DIR"), privateRuntimeFallback());
}

std::string privateRuntimeFallback() {
    return "/tmp/tindravel-" + std::to_string(::geteuid());
}
