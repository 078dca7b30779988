#include "platform/ControlClient.h"

#include "platform/UniqueFd.h"
#include "platform/UnixSocketAddress.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A dialog that has stopped accepting (ending, or stopped by a debugger) must not hang the second
// start once the listen backlog is full; connect and send on a Unix socket honour this timeout.
constexpr int SendTimeoutSeconds = 2;
// A dialog answers status queries from its own thread at once, even during a tone.
constexpr std::chrono::milliseconds ReplyTimeout{1000};

// A connection to the dialog's socket, closed on every way out.
class Connection {
public:
    explicit Connection(const std::string& socketPath) {
        sockaddr_un address{};
        if (!MakeUnixSocketAddress(socketPath, address))
            return;
        Fd.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!Fd.IsOpen())
            return;
        const timeval timeout{SendTimeoutSeconds, 0};
        ::setsockopt(Fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(Fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            Fd.Reset();
    }

    bool IsOpen() const { return Fd.IsOpen(); }

    // Like a posted message, what happens to the bytes is not awaited: a failed write is no
    // error of the second start.
    void Write(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t written =
                ::send(Fd.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            sent += size_t(written);
        }
    }

    // Reads until `size` bytes are there, the peer hangs up or the deadline passes.
    std::string Read(size_t size, std::chrono::steady_clock::time_point deadline) {
        std::string bytes;
        char chunk[256];
        while (bytes.size() < size) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd wait{Fd.Get(), POLLIN, 0};
            const int ready = ::poll(&wait, 1, int(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            const ssize_t count =
                ::recv(Fd.Get(), chunk, std::min(sizeof chunk, size - bytes.size()), MSG_DONTWAIT);
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (count <= 0)
                break;
            bytes.append(chunk, size_t(count));
        }
        return bytes;
    }

    void EndWriting() { ::shutdown(Fd.Get(), SHUT_WR); }

private:
    UniqueFd Fd;
};

} // namespace

bool SendControlRecords(const std::string& socketPath, const std::vector<ControlRecord>& records) {
    Connection connection(socketPath);
    if (!connection.IsOpen())
        return false;
    connection.Write(EncodeControlRecords(records));
    return true;
}

std::optional<std::vector<CountdownStatus>>
AskControlStatus(const std::string& socketPath, const std::vector<ControlRecord>& records) {
    const auto deadline = std::chrono::steady_clock::now() + ReplyTimeout;
    Connection connection(socketPath);
    if (!connection.IsOpen())
        return std::nullopt;
    connection.Write(EncodeControlRecords(records));
    // Nothing more comes from this side; the dialog may hang up once it has answered.
    connection.EndWriting();

    const size_t questions =
        size_t(std::count_if(records.begin(), records.end(), [](const ControlRecord& record) {
            return record.Message == MSG_TIMER_STATUS;
        }));
    return StatusReplies(connection.Read(questions * ControlRecordSize, deadline), questions);
}
