#include "platform/ControlClient.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A dialog that has stopped accepting (ending, or stopped by a debugger) must not hang the second
// start once the listen backlog is full; connect and send on a Unix socket honour this timeout.
constexpr int SendTimeoutSeconds = 2;

} // namespace

bool SendControlRecords(const QByteArray& socketPath, const QList<ControlRecord>& records) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.isEmpty() || socketPath.contains('\0') ||
        static_cast<size_t>(socketPath.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const timeval timeout{SendTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }

    // Once connected a dialog was found; like a posted message, what happens to the bytes after
    // that is not awaited, so a failed write does not change the answer.
    const QByteArray bytes = EncodeControlRecords(records);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        sent += written;
    }
    ::close(fd);
    return true;
}
