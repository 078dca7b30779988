#pragma once

#include "platform/ControlRecord.h"
#include "platform/UniqueFd.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>

class QSocketNotifier;

// The running dialog's end of the control channel: a Unix socket that accepts second starts of
// the same user only (SO_PEERCRED), reads their records without ever blocking, and hands them
// on in the order they were written: a connection's records before those of any connection
// accepted after it. Nothing a peer sends or withholds can stall the owner, and while it runs
// no word a second start has written is dropped unread. Status queries are answered here, from the
// status source, and never handed on; so a server on a thread of its own answers them while the
// dialog's thread is busy, unless records handed on before them still wait to be handled.
class ControlServer : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(const std::string& socketPath, QObject* parent = nullptr);
    ~ControlServer() override;

    // Replaces a stale socket file and listens; only the holder of the instance lock calls it.
    // false when the socket cannot be made (the dialog then runs without remote control).
    bool Listen();
    // Why the last Listen failed, as an errno value (ENAMETOOLONG: the path does not fit).
    int ListenError() const { return Error; }

    // Answers status queries with what the source says; called on the server's thread. Set
    // before Listen. Without a source, status queries go unanswered.
    void AnswerStatusWith(std::function<CountdownStatus()> source);

    // From any thread: the receiver of RecordReceived has handled the first `count` records
    // handed on. A status query that waits for no more than these is answered.
    void RecordsHandled(quint64 count);

signals:
    void PeerConnected();
    // A connection's first request, or none when it hung up without sending one, in the order
    // of what is handed on, just before that request. Whether the dialog comes forward for it
    // is the receiver's decision (ControlThread).
    void connectionOpened(const std::optional<ControlRequest>& firstRequest);
    void RecordReceived(const ControlRequest& record);
    // A status query waits until the first `ticket` records handed on are handled, and
    // everything after it waits behind it: whoever handles them calls RecordsHandled(ticket),
    // or a larger count, once they are. Without a receiver connected to this signal, a record
    // counts as handled once RecordReceived returns.
    void StatusWaiting(quint64 ticket);

private:
    class Peer;
    // What a peer sent, in the order it is handed on.
    struct Entry {
        Peer* From; // kept, its connection perhaps closed, until its entries are handed on
        std::optional<ControlRequest> Record; // none: the peer hung up without a record
        bool First;                           // the connection's first entry
    };
    static constexpr quint64 NoQuery = std::numeric_limits<quint64>::max();

    void AcceptPending();
    void MakeRoom();
    void ServePeer(UniqueFd fd);
    void ReadPeer(Peer* peer);
    void TakeWritten(Peer* peer);
    void Queue(Peer* peer, std::optional<ControlRequest> record);
    void LetGo(Peer* peer);
    void FinishPeer(Peer* peer);
    void HandOn();
    bool RecordsHandedOnAreHandled() const;
    void AnswerStatus(Peer* peer);
    void Release(Peer* peer);
    void ClosePeer(Peer* peer);

    std::string SocketPath;
    UniqueFd ListenFd;
    QSocketNotifier* ListenNotifier = nullptr;
    QList<Peer*> Peers; // open connections, oldest first
    std::deque<Entry> Outbox;
    bool HandingOn = false;
    bool OutboxFull = false; // no connection is accepted until the outbox has room again
    std::function<CountdownStatus()> StatusSource;
    int Error = 0;
    quint64 HandedOnCount = 0;                // records handed on so far
    std::atomic<quint64> HandledCount{0};     // of which the receiver has handled this many
    std::atomic<quint64> WaitingFor{NoQuery}; // the ticket of the status query that waits
};
