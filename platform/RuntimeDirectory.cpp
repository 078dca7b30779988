#include "platform/RuntimeDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// $XDG_RUNTIME_DIR counts only when it names an existing directory by an absolute path; a
// relative or dangling value would put the lock wherever the process happens to run.
std::string RuntimeBase() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (xdg != nullptr && xdg[0] == '/' && ::stat(xdg, &status) == 0 && S_ISDIR(status.st_mode)) {
        std::string base(xdg);
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        if (base == "/")
            base.clear();
        return base + "/tindravel";
    }
    return "/tmp/tindravel-" + std::to_string(::geteuid());
}

} // namespace

std::optional<std::string> PrepareRuntimeDirectory() {
    const std::string directory = RuntimeBase();
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;

    // In a shared /tmp someone else may have made the name first, or planted a symlink there:
    // only a plain directory of our own that nobody else can enter is trusted.
    struct stat status {};
    if (::lstat(directory.c_str(), &status) != 0)
        return std::nullopt;
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        return std::nullopt;
    return directory + '/';
}
