#include "platform/ControlClient.h"

#include "platform/UnixSocketAddress.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A dialog that has stopped accepting (ending, or stopped by a debugger) must not hang the second
// start once the listen backlog is full; connect and send on a Unix socket honour this timeout.
constexpr int SendTimeoutSeconds = 2;

// Closes the socket on every way out.
class Connection {
public:
    explicit Connection(const std::string& socketPath) {
        sockaddr_un address{};
        if (!MakeUnixSocketAddress(socketPath, address))
            return;
        Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (Fd < 0)
            return;
        const timeval timeout{SendTimeoutSeconds, 0};
        ::setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(Fd);
            Fd = -1;
        }
    }
    ~Connection() {
        if (Fd >= 0)
            ::close(Fd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool IsOpen() const { return Fd >= 0; }

    // Like a posted message, what happens to the bytes is not awaited: a failed write is no
    // error of the second start.
    void Write(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t written =
                ::send(Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            sent += size_t(written);
        }
    }

private:
    int Fd = -1;
};

} // namespace

bool SendControlRecords(const std::string& socketPath, const std::vector<ControlRecord>& records) {
    Connection connection(socketPath);
    if (!connection.IsOpen())
        return false;
    connection.Write(EncodeControlRecords(records));
    return true;
}
