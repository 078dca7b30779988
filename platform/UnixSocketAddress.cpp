/*
 * Checks a path, then copies it into a zeroed Unix socket address.
 */
#include "platform/UnixSocketAddress.h"

#include <cstring>
#include <sys/socket.h>

bool makeUnixSocketAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.find('\0') != std::string::npos ||
        path.size() >= sizeof(address.sun_path))
        return false;
    // No terminator is copied: the size check leaves at least one zeroed byte after the path.
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}
