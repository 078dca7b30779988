#include "platform/ProgramDirectory.h"

#include <unistd.h>

std::string programDirectory() {
    // readlink does not say whether it truncated, so grow the buffer until the link fits.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0)
            return {};
        if (size_t(length) < target.size()) {
            target.resize(size_t(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    return target.substr(0, target.rfind('/') + 1);
}
