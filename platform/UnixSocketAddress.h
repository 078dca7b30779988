#pragma once

#include <string>
#include <sys/un.h>

// The address of a Unix socket at path; false when the path is empty, holds a NUL byte or is
// too long for sun_path (the kernel would silently cut it and name another file).
bool makeUnixSocketAddress(const std::string& path, sockaddr_un& address);
