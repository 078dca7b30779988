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

using Clock = std::chrono::steady_clock;

// A dialog that has stopped accepting (ending, or stopped by a debugger) must not hang the second
// start once the listen backlog is full: each connection and its writes get this long.
constexpr std::chrono::milliseconds SendTimeout{2000};
// A dialog answers status queries from its own thread at once, even during a tone.
constexpr std::chrono::milliseconds ReplyTimeout{1000};

std::chrono::milliseconds timeLeft(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

// A connection to the dialog's socket, closed on every way out.
class Connection {
public:
    // connect and send on a Unix socket wait for room no longer than the send timeout, which
    // is what is left until the deadline: a full listen backlog cannot outlast it.
    Connection(const std::string& socketPath, Clock::time_point deadline) {
        sockaddr_un address{};
        if (!makeUnixSocketAddress(socketPath, address)) {
            m_nobodyListens = true;
            return;
        }
        const std::chrono::milliseconds left = timeLeft(deadline);
        if (left.count() <= 0)
            return;
        m_fd.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!m_fd.isOpen())
            return;
        const timeval timeout{time_t(left.count() / 1000), suseconds_t(left.count() % 1000 * 1000)};
        ::setsockopt(m_fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(m_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0) {
            // No socket, or one nobody listens on: no dialog. Anything else, a full backlog
            // that outlasted the timeout above among them, is a dialog that could not be
            // reached.
            m_nobodyListens = errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR;
            m_fd.reset();
        }
    }

    bool isOpen() const { return m_fd.isOpen(); }

    // Like a posted message, what happens to the bytes is not awaited: false only when they
    // could not all be written.
    bool write(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t written =
                ::send(m_fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            sent += size_t(written);
        }
        return true;
    }

    // Reads until `size` bytes are there, the peer hangs up or the deadline passes (none: waits
    // as long as it takes); with `once`, returns what the first read brought.
    std::string read(size_t size, std::optional<Clock::time_point> deadline, bool once = false) {
        std::string bytes;
        char chunk[256];
        m_hungUp = false;
        m_reset = false;
        while (bytes.size() < size && !(once && !bytes.empty())) {
            const std::chrono::milliseconds left =
                deadline ? timeLeft(*deadline) : std::chrono::milliseconds(-1);
            if (deadline && left.count() <= 0)
                break;
            pollfd wait{m_fd.get(), POLLIN, 0};
            const int ready = ::poll(&wait, 1, deadline ? int(left.count()) : -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            const ssize_t count = ::recv(m_fd.get(), chunk,
                                         std::min(sizeof chunk, size - bytes.size()), MSG_DONTWAIT);
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            m_hungUp = count == 0;
            // The dialog closed the connection with bytes of ours unread (ECONNRESET).
            m_reset = count < 0;
            if (count <= 0)
                break;
            bytes.append(chunk, size_t(count));
        }
        return bytes;
    }

    void endWriting() { ::shutdown(m_fd.get(), SHUT_WR); }

    bool m_nobodyListens = false; // the connection failed as no dialog is there
    bool m_hungUp = false;        // the last Read ended at the dialog's hang-up
    bool m_reset = false;         // the last Read ended as the dialog dropped what it had not read

private:
    UniqueFd m_fd;
};

size_t countQuestions(std::vector<ControlRequest>::const_iterator begin,
                      std::vector<ControlRequest>::const_iterator end) {
    return size_t(std::count_if(
        begin, end, [](const ControlRequest& record) { return record.isStatusQuery(); }));
}

struct Forwarding {
    bool reached = false;  // a dialog is there, even if it took nothing
    size_t sent = 0;       // records passed on
    std::string replies;   // the bytes that came back
    bool complete = false; // every record written and every expected reply read
};

// The records in connections of at most MaxRecordsPerConnection each. Every connection but the
// last is read to its end, which the dialog reaches once it has taken all of its records; the
// last is read for its replies only when `awaitReplies`. With a deadline, it bounds the whole;
// without one, each connection gets the send timeout.
Forwarding forward(const std::string& socketPath, const std::vector<ControlRequest>& records,
                   std::optional<Clock::time_point> deadline, bool awaitReplies) {
    Forwarding result;
    do {
        const Clock::time_point stepDeadline = deadline ? *deadline : Clock::now() + SendTimeout;
        const auto begin = records.begin() + std::ptrdiff_t(result.sent);
        const auto end =
            begin + std::ptrdiff_t(std::min(MaxRecordsPerConnection, records.size() - result.sent));
        const bool last = end == records.end();
        Connection connection(socketPath, stepDeadline);
        result.reached = result.reached || !connection.m_nobodyListens;
        if (!connection.isOpen() || !connection.write(encodeControlRequests({begin, end})))
            return result;
        const size_t before = result.sent;
        result.sent = size_t(end - records.begin());
        if (last && !awaitReplies)
            break;
        // Nothing more comes on this connection; the dialog may hang up once it has answered.
        connection.endWriting();
        if (last) {
            // A whole status is as long as its texts: read until the dialog, having answered,
            // hangs up.
            const bool whole = std::any_of(begin, end, [](const ControlRequest& record) {
                return record.asksForWholeStatus();
            });
            const size_t size = whole ? SIZE_MAX : countQuestions(begin, end) * ControlRecordSize;
            result.replies += connection.read(size, stepDeadline);
            result.complete = whole ? connection.m_hungUp
                                    : result.replies.size() ==
                                          countQuestions(records.begin(), end) * ControlRecordSize;
            return result;
        }
        result.replies += connection.read(SIZE_MAX, stepDeadline);
        // Written, they may still be read by a dialog that is slow to hang up; dropped unread,
        // they are not passed on.
        if (connection.m_reset)
            result.sent = before;
        if (!connection.m_hungUp)
            return result;
    } while (result.sent < records.size());
    result.complete = true;
    return result;
}

} // namespace

std::optional<size_t> sendControlRecords(const std::string& socketPath,
                                         const std::vector<ControlRequest>& records) {
    const Forwarding forwarding = forward(socketPath, records, std::nullopt, false);
    if (!forwarding.reached)
        return std::nullopt;
    return forwarding.sent;
}

std::optional<std::vector<CountdownStatus>>
askControlStatus(const std::string& socketPath, const std::vector<ControlRequest>& records,
                 bool* dialogReached) {
    Forwarding forwarding = forward(socketPath, records, Clock::now() + ReplyTimeout, true);
    if (dialogReached)
        *dialogReached = forwarding.reached;
    if (!forwarding.complete)
        return std::nullopt;
    return statusReplies(forwarding.replies, records);
}

WatchEnd watchControlStatus(const std::string& socketPath,
                            const std::vector<ControlRequest>& records, StatusTold told,
                            void* context) {
    if (records.empty() || !records.back().isWatch())
        return WatchEnd::NoAnswer;
    const ControlRequest watch = records.back();
    // The words before it go first, on connections of their own, and are handled before the
    // watch is answered: the dialog takes connections in the order they were accepted.
    const std::vector<ControlRequest> before(records.begin(), records.end() - 1);
    if (!before.empty()) {
        const std::optional<size_t> sent = sendControlRecords(socketPath, before);
        if (!sent)
            return WatchEnd::NoDialog;
        if (*sent != before.size())
            return WatchEnd::NoAnswer;
    }
    const Clock::time_point deadline = Clock::now() + ReplyTimeout;
    Connection connection(socketPath, deadline);
    if (!connection.isOpen())
        return connection.m_nobodyListens ? WatchEnd::NoDialog : WatchEnd::NoAnswer;
    // The connection stays open both ways: the dialog sees this end go when it hangs up.
    if (!connection.write(encodeControlRequests({watch})))
        return WatchEnd::NoAnswer;
    std::string buffer;
    bool answered = false;
    for (;;) {
        // The first answer is awaited as a status query's; the later ones as long as it takes.
        const std::string bytes = connection.read(
            SIZE_MAX, answered ? std::optional<Clock::time_point>() : deadline, true);
        buffer += bytes;
        for (;;) {
            StatusReplyTaken taken = takeStatusReply(buffer, watch);
            if (taken.result == StatusReplyTaken::Result::Malformed)
                return WatchEnd::NoAnswer;
            if (taken.result == StatusReplyTaken::Result::Incomplete)
                break;
            answered = true;
            if (!told(taken.status, context))
                return WatchEnd::Ended;
        }
        if (connection.m_hungUp)
            return answered && buffer.empty() ? WatchEnd::Ended : WatchEnd::NoAnswer;
        if (bytes.empty())
            return WatchEnd::NoAnswer; // no first answer in time, or the connection failed
    }
}
