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

} // namespace

// One accepted connection: its descriptor, its notifier and the bytes of a record not yet whole.
// It lives on while records it sent wait to be handed on, also once its connection is closed.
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
    int RecordsTaken = 0;
    int Queued = 0;         // its entries in the outbox
    int Questions = 0;      // of which status queries, answered over its connection
    bool Finished = false;  // nothing more is read from it; it closes once Queued is 0
    bool Dismissed = false; // let go by the server: its end is no request
    bool FirstSeen = false; // its first record, or its end, has been queued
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
        if (Outbox.size() >= MaxWaitingRecords) {
            OutboxFull = true;
            ListenNotifier->setEnabled(false);
            return;
        }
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
        if (!sameUser)
            continue;
        if (Peers.size() >= MaxPeers)
            MakeRoom();
        ServePeer(std::move(fd));
    }
}

// At the limit a connection makes room for the new one. Every connection is read first, so
// none goes with words unread. Then the oldest with nothing waiting to be handed on goes (a
// second start writes at once and hangs up, so whoever has held a place longest is the least
// likely to be one); else the oldest with no status query waiting, whose records are handed on
// all the same; else the oldest.
void ControlServer::MakeRoom() {
    for (Peer* peer : QList<Peer*>(Peers)) {
        if (Peers.contains(peer))
            TakeWritten(peer);
    }
    if (Peers.size() < MaxPeers)
        return;
    auto leaving = std::find_if(Peers.cbegin(), Peers.cend(),
                                [](const Peer* peer) { return peer->Queued == 0; });
    if (leaving == Peers.cend())
        leaving = std::find_if(Peers.cbegin(), Peers.cend(),
                               [](const Peer* peer) { return peer->Questions == 0; });
    Peer* peer = leaving != Peers.cend() ? *leaving : Peers.front();
    LetGo(peer);
    ClosePeer(peer);
}

void ControlServer::ServePeer(UniqueFd fd) {
    Peer* peer = new Peer(std::move(fd), this);
    Peers.append(peer);
    connect(peer->Notifier, &QSocketNotifier::activated, this, [this, peer] { ReadPeer(peer); });
    connect(peer->SilenceTimer, &QTimer::timeout, this, [this, peer] {
        LetGo(peer);
        HandOn();
    });
    peer->SilenceTimer->start();
    const QPointer<ControlServer> alive(this);
    emit PeerConnected();
    // What a second start wrote is usually there already: take it at once.
    if (alive)
        ReadPeer(peer);
}

// Records go on in the order the starts wrote them. The notifiers of one turn of the loop fire
// in no set order, and a start may have written to a connection accepted long ago: whatever
// an older connection holds was written before this one is read, so it is taken first.
void ControlServer::ReadPeer(Peer* peer) {
    for (Peer* older : QList<Peer*>(Peers)) {
        if (older == peer)
            break;
        if (Peers.contains(older))
            TakeWritten(older);
    }
    if (Peers.contains(peer))
        TakeWritten(peer);
    HandOn();
}

// Takes what the peer has written into the outbox, without handing anything on.
void ControlServer::TakeWritten(Peer* peer) {
    char chunk[512];
    while (!peer->Finished) {
        // One byte past the limit is enough to know the peer went over it.
        const size_t room = MaxPeerBytes - peer->BytesReceived + 1;
        const ssize_t count =
            ::recv(peer->Fd.Get(), chunk, std::min<size_t>(sizeof chunk, room), MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0) {
            // A second start without a control word still brings the dialog forward.
            if (!peer->FirstSeen && !peer->Dismissed)
                Queue(peer, std::nullopt);
            FinishPeer(peer);
            return;
        }

        // The one byte past the limit cannot complete a record (see the static_assert above).
        peer->BytesReceived += size_t(count);
        peer->Pending.append(chunk, count);
        for (const ControlRequest& record : takeControlRequests(peer->Pending)) {
            if (peer->RecordsTaken >= MaxPeerRecords)
                break;
            ++peer->RecordsTaken;
            Queue(peer, record);
        }
        if (peer->BytesReceived > MaxPeerBytes || peer->RecordsTaken >= MaxPeerRecords) {
            FinishPeer(peer);
            return;
        }
        peer->SilenceTimer->start();
    }
}

void ControlServer::Queue(Peer* peer, std::optional<ControlRequest> record) {
    const bool first = !peer->FirstSeen;
    peer->FirstSeen = true;
    ++peer->Queued;
    if (record && record->isStatusQuery())
        ++peer->Questions;
    Outbox.push_back({peer, record, first});
}

// Ends reading from a peer without losing what it wrote: once its reading side is shut, what
// it writes fails on its side (EPIPE), and what it wrote before is still read here.
void ControlServer::LetGo(Peer* peer) {
    TakeWritten(peer); // a hang-up seen here is the peer's own
    if (peer->Finished)
        return;
    peer->Dismissed = true;
    ::shutdown(peer->Fd.Get(), SHUT_RD);
    TakeWritten(peer);
}

void ControlServer::FinishPeer(Peer* peer) {
    peer->Finished = true;
    peer->Notifier->setEnabled(false);
    peer->SilenceTimer->stop();
    if (peer->Queued == 0)
        ClosePeer(peer);
}

// Hands the outbox on from its front. A status query waits there, with everything behind it,
// until the records handed on before it are handled, so that it sees what they did and
// nothing after it. A receiver may run a nested event loop that reads more and calls here
// again: the outer call goes on with the outbox.
void ControlServer::HandOn() {
    if (HandingOn)
        return;
    HandingOn = true;
    const QPointer<ControlServer> alive(this);
    while (!Outbox.empty()) {
        const Entry entry = Outbox.front();
        const bool query = entry.Record && entry.Record->isStatusQuery();
        // A query whose connection was let go has nobody to answer, and waits for nothing.
        if (query && entry.From->Fd.IsOpen() && !RecordsHandedOnAreHandled()) {
            // Told once; it waits for the same records until they are handled.
            if (WaitingFor.load() == HandedOnCount)
                break;
            WaitingFor.store(HandedOnCount);
            emit StatusWaiting(HandedOnCount);
            if (!alive)
                return;
            // Handled meanwhile (and RecordsHandled saw no query waiting yet), or said at once.
            if (!RecordsHandedOnAreHandled())
                break;
        }
        Outbox.pop_front();
        if (entry.First) {
            emit connectionOpened(entry.Record);
            if (!alive)
                return;
        }
        if (query) {
            WaitingFor.store(NoQuery);
            --entry.From->Questions;
            AnswerStatus(entry.From);
        } else if (entry.Record) {
            emit RecordReceived(*entry.Record);
            if (!alive)
                return;
            ++HandedOnCount;
        }
        Release(entry.From);
    }
    HandingOn = false;
    if (OutboxFull && Outbox.size() < MaxWaitingRecords) {
        OutboxFull = false;
        ListenNotifier->setEnabled(true);
    }
}

bool ControlServer::RecordsHandedOnAreHandled() const {
    return HandledCount.load() >= HandedOnCount ||
           !isSignalConnected(QMetaMethod::fromSignal(&ControlServer::StatusWaiting));
}

void ControlServer::RecordsHandled(quint64 count) {
    quint64 known = HandledCount.load();
    while (known < count && !HandledCount.compare_exchange_weak(known, count)) {
    }
    if (count >= WaitingFor.load())
        QMetaObject::invokeMethod(
            this, [this] { HandOn(); }, Qt::QueuedConnection);
}

void ControlServer::AnswerStatusWith(std::function<CountdownStatus()> source) {
    StatusSource = std::move(source);
}

// Without blocking: a reply that finds no room (a peer that asks and never reads) or no peer
// (one that has hung up, or was let go) is dropped, and the peer's later records go on as
// usual. The record limit bounds how many replies one peer can ask for.
void ControlServer::AnswerStatus(Peer* peer) {
    if (!StatusSource || !peer->Fd.IsOpen())
        return;
    const std::string reply = encodeStatusReply(StatusSource());
    ssize_t sent = 0;
    do {
        sent = ::send(peer->Fd.Get(), reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // Half a reply: nothing more may follow it, or the peer would read records out of step.
    if (sent > 0 && size_t(sent) < reply.size())
        ::shutdown(peer->Fd.Get(), SHUT_WR);
}

// One of the peer's entries has been handed on.
void ControlServer::Release(Peer* peer) {
    if (--peer->Queued > 0)
        return;
    if (!peer->Fd.IsOpen())
        peer->deleteLater(); // closed meanwhile, to make room
    else if (peer->Finished)
        ClosePeer(peer);
}

void ControlServer::ClosePeer(Peer* peer) {
    if (!peer->Fd.IsOpen())
        return;
    peer->Finished = true;
    peer->Close();
    Peers.removeOne(peer);
    // Deferred: this may run inside the peer's own notifier or timer signal. A peer with
    // entries still in the outbox goes once they are handed on.
    if (peer->Queued == 0)
        peer->deleteLater();
}
