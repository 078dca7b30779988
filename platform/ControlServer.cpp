#include "platform/ControlServer.h"

#include "platform/UnixSocketAddress.h"

#include <QMetaMethod>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A second start sends a few records and hangs up at once. Anything beyond these bounds is not
// a second start, and is cut off before it can cost the dialog descriptors, memory or time.
constexpr int MaxPeers = 32;
constexpr int MaxPeerRecords = int(MaxRecordsPerConnection);
constexpr size_t MaxPeerBytes = 4096;
constexpr int PeerSilenceMs = 2000;
constexpr int ListenBacklog = 64;
constexpr int AcceptRetryMs = 100;
// Accepted per wake-up of the listening socket, so a flood of connections still leaves the
// event loop turns for the countdown's ticks in between.
constexpr int AcceptBatch = 16;
// Records taken and not yet handed on, beyond which no connection is accepted until they are:
// while a status query waits for a dialog busy with a long tone, what comes meanwhile waits
// in the listen backlog, not in memory.
constexpr size_t MaxWaitingRecords = size_t(MaxPeers) * MaxRecordsPerConnection;
static_assert((MaxPeerBytes + 1) % ControlRecordSize != 0);
// Watchers (bars, scripts) stay connected for the dialog's whole life and hold no place of a
// second start; a watch beyond this many gets no answer, so its start says the dialog gave none.
constexpr int MaxWatchers = 256;
// How often the status is compared with what the watchers were last told: its remaining
// seconds change once a second, and a stop, resume or add reaches them within this time.
constexpr int WatchIntervalMs = 100;

} // namespace

// One accepted connection: its descriptor, its notifier and the bytes of a record not yet whole.
// It lives on while records it sent wait to be handed on, also once its connection is closed.
class ControlServer::Peer : public QObject {
public:
    Peer(UniqueFd fd, ControlServer* server)
        : QObject(server), m_fd(std::move(fd)),
          m_notifier(new QSocketNotifier(m_fd.get(), QSocketNotifier::Read, this)),
          m_silenceTimer(new QTimer(this)) {
        m_silenceTimer->setSingleShot(true);
        m_silenceTimer->setInterval(PeerSilenceMs);
    }

    ~Peer() override { close(); }

    void close() {
        if (!m_fd.isOpen())
            return;
        // The notifier lets go of the descriptor before the descriptor goes.
        m_notifier->setEnabled(false);
        m_silenceTimer->stop();
        m_fd.close();
    }

private:
    // The server keeps the connection's books; nothing else sees a peer.
    friend class ControlServer;

    UniqueFd m_fd;
    QSocketNotifier* m_notifier;
    QTimer* m_silenceTimer;
    std::string m_pending;
    size_t m_bytesReceived = 0;
    int m_recordsTaken = 0;
    int m_queued = 0;         // its entries in the outbox
    int m_questions = 0;      // of which status queries, answered over its connection
    bool m_finished = false;  // nothing more is read from it; it closes once m_queued is 0
    bool m_dismissed = false; // let go by the server: its end is no request
    bool m_firstSeen = false; // its first record, or its end, has been queued
};

// A connection that watches the status: it is written to without blocking and read only to
// see it hang up.
class ControlServer::Watcher : public QObject {
public:
    Watcher(UniqueFd fd, std::uint32_t query, ControlServer* server)
        : QObject(server), m_fd(std::move(fd)), m_query(query),
          m_notifier(new QSocketNotifier(m_fd.get(), QSocketNotifier::Read, this)) {}

    ~Watcher() override { m_notifier->setEnabled(false); }

    // The whole reply, or false: one that does not fit (a watcher that stopped reading) or
    // finds the watcher gone would leave it out of step, so the watcher is dropped.
    bool tell(const CountdownStatus& status) {
        const std::string reply = encodeWholeStatusReply(status, m_query);
        ssize_t sent = 0;
        do {
            sent = ::send(m_fd.get(), reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent == ssize_t(reply.size());
    }

    // What it wrote is thrown away; false once it has hung up.
    bool stillThere() {
        char chunk[256];
        for (int reads = 0; reads < 16; ++reads) {
            const ssize_t count = ::recv(m_fd.get(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (count > 0)
                continue;
            return count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }

    QSocketNotifier* notifier() const { return m_notifier; }

private:
    UniqueFd m_fd;
    std::uint32_t m_query;
    QSocketNotifier* m_notifier;
};

ControlServer::ControlServer(const std::string& socketPath, QObject* parent)
    : QObject(parent), m_socketPath(socketPath), m_watchTimer(new QTimer(this)) {
    m_watchTimer->setInterval(WatchIntervalMs);
    connect(m_watchTimer, &QTimer::timeout, this, &ControlServer::tellWatchers);
}

ControlServer::~ControlServer() {
    // Peers close their own descriptors as children; the listening socket goes here, and with
    // it the socket file, so a later start finds no dialog instead of a dead socket.
    if (!m_listenFd.isOpen())
        return;
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    m_listenFd.close();
    ::unlink(m_socketPath.c_str());
}

bool ControlServer::listen() {
    if (m_listenFd.isOpen())
        return true;

    sockaddr_un address{};
    if (!makeUnixSocketAddress(m_socketPath, address)) {
        m_error = ENAMETOOLONG;
        return false;
    }

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.isOpen()) {
        m_error = errno;
        return false;
    }

    // A socket file left behind by a crashed dialog would make bind fail. Only the holder of
    // the instance lock gets here, so nobody else is listening on it.
    ::unlink(m_socketPath.c_str());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        m_error = errno;
        return false;
    }
    if (::chmod(m_socketPath.c_str(), 0600) != 0 || ::listen(fd.get(), ListenBacklog) != 0) {
        m_error = errno;
        ::unlink(m_socketPath.c_str());
        return false;
    }

    m_listenFd = std::move(fd);
    m_listenNotifier = new QSocketNotifier(m_listenFd.get(), QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &ControlServer::acceptPending);
    return true;
}

void ControlServer::acceptPending() {
    const QPointer<ControlServer> alive(this);
    for (int accepted = 0; alive && m_listenFd.isOpen() && accepted < AcceptBatch; ++accepted) {
        if (m_outbox.size() >= MaxWaitingRecords) {
            m_outboxFull = true;
            m_listenNotifier->setEnabled(false);
            return;
        }
        UniqueFd fd(::accept4(m_listenFd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.isOpen()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors or memory: the notifier would fire again at once and spin, so
            // pause it and let the backlog wait a moment.
            m_listenNotifier->setEnabled(false);
            QTimer::singleShot(AcceptRetryMs, this, [this] {
                if (m_listenNotifier != nullptr)
                    m_listenNotifier->setEnabled(true);
            });
            return;
        }

        ucred credentials{};
        socklen_t length = sizeof credentials;
        const bool sameUser =
            ::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
            length == sizeof credentials && credentials.uid == ::geteuid();
        if (!sameUser)
            continue;
        if (m_peers.size() >= MaxPeers)
            makeRoom();
        servePeer(std::move(fd));
    }
}

// At the limit a connection makes room for the new one. Every connection is read first, so
// none goes with words unread. Then the oldest with nothing waiting to be handed on goes (a
// second start writes at once and hangs up, so whoever has held a place longest is the least
// likely to be one); else the oldest with no status query waiting, whose records are handed on
// all the same; else the oldest.
void ControlServer::makeRoom() {
    for (Peer* peer : QList<Peer*>(m_peers)) {
        if (m_peers.contains(peer))
            takeWritten(peer);
    }
    if (m_peers.size() < MaxPeers)
        return;
    auto leaving = std::find_if(m_peers.cbegin(), m_peers.cend(),
                                [](const Peer* peer) { return peer->m_queued == 0; });
    if (leaving == m_peers.cend())
        leaving = std::find_if(m_peers.cbegin(), m_peers.cend(),
                               [](const Peer* peer) { return peer->m_questions == 0; });
    Peer* peer = leaving != m_peers.cend() ? *leaving : m_peers.front();
    letGo(peer);
    closePeer(peer);
}

void ControlServer::servePeer(UniqueFd fd) {
    Peer* peer = new Peer(std::move(fd), this);
    m_peers.append(peer);
    connect(peer->m_notifier, &QSocketNotifier::activated, this, [this, peer] { readPeer(peer); });
    connect(peer->m_silenceTimer, &QTimer::timeout, this, [this, peer] {
        letGo(peer);
        handOn();
    });
    peer->m_silenceTimer->start();
    const QPointer<ControlServer> alive(this);
    emit peerConnected();
    // What a second start wrote is usually there already: take it at once.
    if (alive)
        readPeer(peer);
}

// Records go on in the order the starts wrote them. The notifiers of one turn of the loop fire
// in no set order, and a start may have written to a connection accepted long ago: whatever
// an older connection holds was written before this one is read, so it is taken first.
void ControlServer::readPeer(Peer* peer) {
    for (Peer* older : QList<Peer*>(m_peers)) {
        if (older == peer)
            break;
        if (m_peers.contains(older))
            takeWritten(older);
    }
    if (m_peers.contains(peer))
        takeWritten(peer);
    handOn();
}

// Takes what the peer has written into the outbox, without handing anything on.
void ControlServer::takeWritten(Peer* peer) {
    char chunk[512];
    while (!peer->m_finished) {
        // One byte past the limit is enough to know the peer went over it.
        const size_t room = MaxPeerBytes - peer->m_bytesReceived + 1;
        const ssize_t count =
            ::recv(peer->m_fd.get(), chunk, std::min<size_t>(sizeof chunk, room), MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0) {
            // A second start without a control word still brings the dialog forward.
            if (!peer->m_firstSeen && !peer->m_dismissed)
                queue(peer, std::nullopt);
            finishPeer(peer);
            return;
        }

        // The one byte past the limit cannot complete a record (see the static_assert above).
        peer->m_bytesReceived += size_t(count);
        peer->m_pending.append(chunk, count);
        for (const ControlRequest& record : takeControlRequests(peer->m_pending)) {
            if (peer->m_recordsTaken >= MaxPeerRecords)
                break;
            ++peer->m_recordsTaken;
            queue(peer, record);
        }
        if (peer->m_bytesReceived > MaxPeerBytes || peer->m_recordsTaken >= MaxPeerRecords) {
            finishPeer(peer);
            return;
        }
        peer->m_silenceTimer->start();
    }
}

void ControlServer::queue(Peer* peer, std::optional<ControlRequest> record) {
    const bool first = !peer->m_firstSeen;
    peer->m_firstSeen = true;
    ++peer->m_queued;
    if (record && record->isStatusQuery())
        ++peer->m_questions;
    m_outbox.push_back({peer, record, first});
}

// Ends reading from a peer without losing what it wrote: once its reading side is shut, what
// it writes fails on its side (EPIPE), and what it wrote before is still read here.
void ControlServer::letGo(Peer* peer) {
    takeWritten(peer); // a hang-up seen here is the peer's own
    if (peer->m_finished)
        return;
    peer->m_dismissed = true;
    ::shutdown(peer->m_fd.get(), SHUT_RD);
    takeWritten(peer);
}

void ControlServer::finishPeer(Peer* peer) {
    peer->m_finished = true;
    peer->m_notifier->setEnabled(false);
    peer->m_silenceTimer->stop();
    if (peer->m_queued == 0)
        closePeer(peer);
}

// Hands the outbox on from its front. A status query waits there, with everything behind it,
// until the records handed on before it are handled, so that it sees what they did and
// nothing after it. A receiver may run a nested event loop that reads more and calls here
// again: the outer call goes on with the outbox.
void ControlServer::handOn() {
    if (m_handingOn)
        return;
    m_handingOn = true;
    const QPointer<ControlServer> alive(this);
    while (!m_outbox.empty()) {
        const Entry entry = m_outbox.front();
        const bool query = entry.record && entry.record->isStatusQuery();
        // A query whose connection was let go has nobody to answer, and waits for nothing.
        if (query && entry.from->m_fd.isOpen() && !recordsHandedOnAreHandled()) {
            // Told once; it waits for the same records until they are handled.
            if (m_waitingFor.load() == m_handedOnCount)
                break;
            m_waitingFor.store(m_handedOnCount);
            emit statusWaiting(m_handedOnCount);
            if (!alive)
                return;
            // Handled meanwhile (and recordsHandled saw no query waiting yet), or said at once.
            if (!recordsHandedOnAreHandled())
                break;
        }
        m_outbox.pop_front();
        if (entry.first) {
            emit connectionOpened(entry.record);
            if (!alive)
                return;
        }
        if (query) {
            m_waitingFor.store(NoQuery);
            --entry.from->m_questions;
            answerStatus(entry.from, *entry.record);
        } else if (entry.record) {
            emit recordReceived(*entry.record);
            if (!alive)
                return;
            ++m_handedOnCount;
        }
        release(entry.from);
    }
    m_handingOn = false;
    if (m_outboxFull && m_outbox.size() < MaxWaitingRecords) {
        m_outboxFull = false;
        m_listenNotifier->setEnabled(true);
    }
}

bool ControlServer::recordsHandedOnAreHandled() const {
    return m_handledCount.load() >= m_handedOnCount ||
           !isSignalConnected(QMetaMethod::fromSignal(&ControlServer::statusWaiting));
}

void ControlServer::recordsHandled(quint64 count) {
    quint64 known = m_handledCount.load();
    while (known < count && !m_handledCount.compare_exchange_weak(known, count)) {
    }
    if (count >= m_waitingFor.load())
        QMetaObject::invokeMethod(
            this, [this] { handOn(); }, Qt::QueuedConnection);
}

void ControlServer::answerStatusWith(std::function<CountdownStatus()> source) {
    m_statusSource = std::move(source);
}

// Without blocking: a reply that finds no room (a peer that asks and never reads) or no peer
// (one that has hung up, or was let go) is dropped, and the peer's later records go on as
// usual. The record limit bounds how many replies one peer can ask for.
void ControlServer::answerStatus(Peer* peer, const ControlRequest& query) {
    if (!m_statusSource || !peer->m_fd.isOpen())
        return;
    if (query.isWatch()) {
        watch(peer, query);
        return;
    }
    const std::string reply = query.asksForWholeStatus()
                                  ? encodeWholeStatusReply(m_statusSource(), query.messageNumber)
                                  : encodeStatusReply(m_statusSource());
    ssize_t sent = 0;
    do {
        sent = ::send(peer->m_fd.get(), reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // Half a reply: nothing more may follow it, or the peer would read records out of step.
    if (sent > 0 && size_t(sent) < reply.size())
        ::shutdown(peer->m_fd.get(), SHUT_WR);
}

// The peer's connection becomes a watcher's: nothing more is read from it as records, and it
// holds no place of a second start. It is told the status now and at each change.
void ControlServer::watch(Peer* peer, const ControlRequest& query) {
    if (m_watchers.size() >= MaxWatchers)
        return;
    peer->m_notifier->setEnabled(false);
    peer->m_silenceTimer->stop();
    peer->m_finished = true;
    m_peers.removeOne(peer);
    auto* watcher = new Watcher(UniqueFd(peer->m_fd.release()), query.messageNumber, this);
    connect(watcher->notifier(), &QSocketNotifier::activated, this, [this, watcher] {
        if (!watcher->stillThere())
            dropWatcher(watcher);
    });
    // Those watching already hear of a change first, so that each is told every status once.
    tellWatchers();
    m_watchers.append(watcher);
    if (!watcher->tell(m_lastWatched)) {
        dropWatcher(watcher);
        return;
    }
    m_watchTimer->start();
}

void ControlServer::tellWatchers() {
    const CountdownStatus status = m_statusSource();
    if (status == m_lastWatched)
        return;
    m_lastWatched = status;
    for (Watcher* watcher : QList<Watcher*>(m_watchers)) {
        if (!watcher->tell(status))
            dropWatcher(watcher);
    }
}

void ControlServer::dropWatcher(Watcher* watcher) {
    m_watchers.removeOne(watcher);
    // Deferred: this may run inside the watcher's own notifier.
    watcher->notifier()->setEnabled(false);
    watcher->deleteLater();
    if (m_watchers.isEmpty())
        m_watchTimer->stop();
}

// One of the peer's entries has been handed on.
void ControlServer::release(Peer* peer) {
    if (--peer->m_queued > 0)
        return;
    if (!peer->m_fd.isOpen())
        peer->deleteLater(); // closed meanwhile, to make room
    else if (peer->m_finished)
        closePeer(peer);
}

void ControlServer::closePeer(Peer* peer) {
    if (!peer->m_fd.isOpen())
        return;
    peer->m_finished = true;
    peer->close();
    m_peers.removeOne(peer);
    // Deferred: this may run inside the peer's own notifier or timer signal. A peer with
    // entries still in the outbox goes once they are handed on.
    if (peer->m_queued == 0)
        peer->deleteLater();
}
