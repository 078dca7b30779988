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
static_assert((MaxPeerBytes + 1) % ControlRecordSize != 0);

} // namespace

// One accepted connection: its descriptor, its notifier and the bytes of a record not yet whole.
class ControlServer::Peer : public QObject {
public:
    Peer(UniqueFd fd, ControlServer* server)
        : QObject(server), Fd(std::move(fd)),
          Notifier(new QSocketNotifier(Fd.Get(), QSocketNotifier::Read, this)),
          SilenceTimer(new QTimer(this)) {
        SilenceTimer->setSingleShot(true);
        SilenceTimer->setInterval(PeerSilenceMs);
    }

    ~Peer() override { Close(); }

    void Close() {
        if (!Fd.IsOpen())
            return;
        // The notifier lets go of the descriptor before the descriptor goes.
        Notifier->setEnabled(false);
        SilenceTimer->stop();
        Fd.Close();
    }

    UniqueFd Fd;
    QSocketNotifier* Notifier;
    QTimer* SilenceTimer;
    std::string Pending;
    size_t BytesReceived = 0;
    int RecordsDelivered = 0;
    bool Delivering = false;   // its records are being handed on, maybe in a nested event loop
    bool RaiseDecided = false; // its first record, or its end, has been seen
    quint64 Ticket = 0;        // while its status query waits for the receiver (StatusWaiting)
    std::vector<ControlRecord> Parked; // that query and the records after it
};

ControlServer::ControlServer(const std::string& socketPath, QObject* parent)
    : QObject(parent), SocketPath(socketPath) {}

ControlServer::~ControlServer() {
    // Peers close their own descriptors as children; the listening socket goes here, and with
    // it the socket file, so a later start finds no dialog instead of a dead socket.
    if (!ListenFd.IsOpen())
        return;
    delete ListenNotifier;
    ListenNotifier = nullptr;
    ListenFd.Close();
    ::unlink(SocketPath.c_str());
}

bool ControlServer::Listen() {
    if (ListenFd.IsOpen())
        return true;

    sockaddr_un address{};
    if (!MakeUnixSocketAddress(SocketPath, address)) {
        Error = ENAMETOOLONG;
        return false;
    }

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen()) {
        Error = errno;
        return false;
    }

    // A socket file left behind by a crashed dialog would make bind fail. Only the holder of
    // the instance lock gets here, so nobody else is listening on it.
    ::unlink(SocketPath.c_str());
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Error = errno;
        return false;
    }
    if (::chmod(SocketPath.c_str(), 0600) != 0 || ::listen(fd.Get(), ListenBacklog) != 0) {
        Error = errno;
        ::unlink(SocketPath.c_str());
        return false;
    }

    ListenFd = std::move(fd);
    ListenNotifier = new QSocketNotifier(ListenFd.Get(), QSocketNotifier::Read, this);
    connect(ListenNotifier, &QSocketNotifier::activated, this, &ControlServer::AcceptPending);
    return true;
}

void ControlServer::AcceptPending() {
    const QPointer<ControlServer> alive(this);
    for (int accepted = 0; alive && ListenFd.IsOpen() && accepted < AcceptBatch; ++accepted) {
        UniqueFd fd(::accept4(ListenFd.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.IsOpen()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors or memory: the notifier would fire again at once and spin, so
            // pause it and let the backlog wait a moment.
            ListenNotifier->setEnabled(false);
            QTimer::singleShot(AcceptRetryMs, this, [this] {
                if (ListenNotifier != nullptr)
                    ListenNotifier->setEnabled(true);
            });
            return;
        }

        ucred credentials{};
        socklen_t length = sizeof credentials;
        const bool sameUser =
            ::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
            length == sizeof credentials && credentials.uid == ::geteuid();
        // At the limit the oldest connection makes room: a second start writes at once and
        // hangs up, so whoever has held a place longest is the least likely to be one.
        if (sameUser && Peers.size() >= MaxPeers) {
            const auto oldest = std::find_if(Peers.cbegin(), Peers.cend(),
                                             [](const Peer* peer) { return !peer->Delivering; });
            if (oldest != Peers.cend())
                ClosePeer(*oldest);
        }
        if (!sameUser || Peers.size() >= MaxPeers)
            continue;
        ServePeer(std::move(fd));
    }
}

void ControlServer::ServePeer(UniqueFd fd) {
    Peer* peer = new Peer(std::move(fd), this);
    Peers.append(peer);
    connect(peer->Notifier, &QSocketNotifier::activated, this, [this, peer] { ReadPeer(peer); });
    connect(peer->SilenceTimer, &QTimer::timeout, this, [this, peer] { ClosePeer(peer); });
    peer->SilenceTimer->start();
    const QPointer<ControlServer> alive(this);
    emit PeerConnected();
    // What a second start wrote is usually there already: take it before a later connection
    // could push this one out.
    if (alive)
        ReadPeer(peer);
}

void ControlServer::ReadPeer(Peer* peer) {
    const QPointer<Peer> alive(peer);
    char chunk[512];
    while (peer->Fd.IsOpen()) {
        // One byte past the limit is enough to know the peer went over it.
        const size_t room = MaxPeerBytes - peer->BytesReceived + 1;
        const ssize_t count =
            ::recv(peer->Fd.Get(), chunk, std::min<size_t>(sizeof chunk, room), MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0) {
            const bool raise = !peer->RaiseDecided;
            ClosePeer(peer);
            // A second start without a control word still brings the dialog forward.
            if (raise)
                emit RaiseRequested();
            return;
        }

        // The one byte past the limit cannot complete a record (see the static_assert above).
        peer->BytesReceived += size_t(count);
        peer->Pending.append(chunk, count);
        const std::vector<ControlRecord> records = TakeControlRecords(peer->Pending);

        if (!DeliverRecords(peer, records) || !alive)
            return;
        if (!ReadOn(peer))
            return;
    }
}

// A receiver may run a nested event loop; the peer must not be read again meanwhile, or later
// records could overtake earlier ones, nor time out while it waits. A status query behind
// records handed on and not yet known to be handled waits, with everything after it, until
// their receiver has handled them (StatusWaiting), so that it sees what they did. Those of
// every connection count: a second start with many words sends them over several.
bool ControlServer::DeliverRecords(Peer* peer, const std::vector<ControlRecord>& records) {
    const QPointer<Peer> alive(peer);
    peer->Notifier->setEnabled(false);
    peer->SilenceTimer->stop();
    peer->Delivering = true;
    for (auto record = records.begin(); record != records.end(); ++record) {
        if (peer->RecordsDelivered >= MaxPeerRecords)
            break;
        const bool status = IsStatusQuery(record->Message);
        if (status) {
            TakeWordsWaitingElsewhere(peer);
            if (!alive || !peer->Fd.IsOpen())
                return false;
        }
        if (status && HandedOnCount > HandledCount &&
            isSignalConnected(QMetaMethod::fromSignal(&ControlServer::StatusWaiting))) {
            peer->Parked.assign(record, records.end());
            peer->Ticket = HandedOnCount;
            // Parked, it holds no place that a new second start could not take.
            peer->Delivering = false;
            emit StatusWaiting(peer->Ticket);
            return false;
        }
        ++peer->RecordsDelivered;
        if (!peer->RaiseDecided) {
            peer->RaiseDecided = true;
            if (!status) {
                emit RaiseRequested();
                if (!alive || !peer->Fd.IsOpen())
                    return false;
            }
        }
        if (status) {
            AnswerStatus(peer);
            continue;
        }
        emit RecordReceived(*record);
        if (!alive || !peer->Fd.IsOpen())
            return false;
        ++HandedOnCount;
    }
    peer->Delivering = false;
    return true;
}

// Words a start wrote before a status query was sent may still wait unread on its own
// connection, as the notifiers of one turn of the loop fire in no set order: a start that
// stopped the countdown and ended would then find `timer=status` still saying `running`. They
// are taken before the query is answered.
void ControlServer::TakeWordsWaitingElsewhere(const Peer* asking) {
    const QPointer<ControlServer> alive(this);
    const QList<Peer*> others = Peers;
    for (Peer* other : others) {
        if (!alive)
            return;
        // Those being handed on, parked behind a query or closed meanwhile are no readers' now.
        if (other != asking && Peers.contains(other) && other->Notifier->isEnabled())
            ReadPeer(other);
    }
}

// After a delivery: closes a peer that has reached a limit, else waits for more from it.
bool ControlServer::ReadOn(Peer* peer) {
    if (peer->BytesReceived > MaxPeerBytes || peer->RecordsDelivered >= MaxPeerRecords) {
        ClosePeer(peer);
        return false;
    }
    peer->Notifier->setEnabled(true);
    peer->SilenceTimer->start();
    return true;
}

void ControlServer::RecordsHandled(quint64 ticket) {
    QMetaObject::invokeMethod(
        this, [this, ticket] { ResumeParked(ticket); }, Qt::QueuedConnection);
}

void ControlServer::ResumeParked(quint64 ticket) {
    HandledCount = std::max(HandledCount, ticket);
    QList<Peer*> due;
    for (Peer* peer : std::as_const(Peers)) {
        if (peer->Ticket != 0 && peer->Ticket <= HandledCount)
            due.append(peer);
    }
    const QPointer<ControlServer> alive(this);
    for (Peer* peer : due) {
        if (!alive)
            return;
        // Hung up on meanwhile (to make room), or by a receiver of an earlier one's records.
        if (!Peers.contains(peer))
            continue;
        peer->Ticket = 0;
        const std::vector<ControlRecord> records = std::move(peer->Parked);
        peer->Parked.clear();
        if (DeliverRecords(peer, records))
            ReadOn(peer); // what came meanwhile, or the hang-up, wakes the notifier at once
    }
}

void ControlServer::AnswerStatusWith(std::function<CountdownStatus()> source) {
    StatusSource = std::move(source);
}

// Without blocking: a reply that finds no room (a peer that asks and never reads) or no peer
// (one that has hung up) is dropped, and the peer's later records go on as usual. The record
// limit bounds how many replies one peer can ask for.
void ControlServer::AnswerStatus(Peer* peer) {
    if (!StatusSource)
        return;
    const std::string reply = EncodeControlRecords({StatusReplyRecord(StatusSource())});
    ssize_t sent = 0;
    do {
        sent = ::send(peer->Fd.Get(), reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // Half a reply: nothing more may follow it, or the peer would read records out of step.
    if (sent > 0 && size_t(sent) < reply.size())
        ::shutdown(peer->Fd.Get(), SHUT_WR);
}

void ControlServer::ClosePeer(Peer* peer) {
    if (!peer->Fd.IsOpen())
        return;
    peer->Close();
    Peers.removeOne(peer);
    // Deferred: this may run inside the peer's own notifier or timer signal.
    peer->deleteLater();
}
