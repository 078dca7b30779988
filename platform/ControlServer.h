#pragma once

#include "platform/ControlRecord.h"
#include "platform/UniqueFd.h"

#include <QList>
#include <QObject>
#include <functional>
#include <string>

class QSocketNotifier;

// The running dialog's end of the control channel: a Unix socket that accepts second starts of
// the same user only (SO_PEERCRED), reads their records without ever blocking, and hands them
// on in the order they were written. Nothing a peer sends or withholds can stall the owner.
// Status queries are answered here, from the status source, and never handed on; so a server
// on a thread of its own answers them while the dialog's thread is busy, unless records of the
// same connection ahead of the query must be handled first.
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

    // From any thread: the receiver of RecordReceived has handled everything handed on before
    // StatusWaiting(ticket) was emitted; the status queries that waited for it are answered.
    void RecordsHandled(quint64 ticket);

signals:
    void PeerConnected();
    // A second start wants the dialog in front: its first record is no status query, or it
    // hung up without sending any record. Polling the status therefore never raises it.
    void RaiseRequested();
    void RecordReceived(const ControlRecord& record);
    // A status query waits behind records already handed on: whoever handles them calls
    // RecordsHandled(ticket) once they are handled. Without a receiver connected to this
    // signal, status queries are answered at once.
    void StatusWaiting(quint64 ticket);

private:
    class Peer;

    void AcceptPending();
    void ServePeer(UniqueFd fd);
    void ReadPeer(Peer* peer);
    void ClosePeer(Peer* peer);
    bool DeliverRecords(Peer* peer, const std::vector<ControlRecord>& records);
    bool ReadOn(Peer* peer);
    void TakeWordsWaitingElsewhere(const Peer* asking);
    void ResumeParked(quint64 ticket);
    void AnswerStatus(Peer* peer);

    std::string SocketPath;
    UniqueFd ListenFd;
    QSocketNotifier* ListenNotifier = nullptr;
    QList<Peer*> Peers; // open connections, oldest first
    std::function<CountdownStatus()> StatusSource;
    int Error = 0;
    quint64 HandedOnCount = 0; // records handed on so far
    quint64 HandledCount = 0;  // of which the receiver is known to have handled this many
};
