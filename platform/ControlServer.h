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
class QTimer;

// The running dialog's end of the control channel: a Unix socket that accepts second starts of
// the same user only (SO_PEERCRED), reads their records without ever blocking, and hands them
// on in the order they were written: a connection's records before those of any connection
// accepted after it. Nothing a peer sends or withholds can stall the owner, and while it runs
// no word a second start has written is dropped unread. Status queries are answered here, from the
// status source, and never handed on; so a server on a thread of its own answers them while the
// dialog's thread is busy, unless records handed on before them still wait to be handled. A
// watch query turns its connection into a watcher's, told the status at once and at each change
// until the server goes; a watcher is never waited for: one whose buffer is full, or that hangs
// up, is dropped.
class ControlServer : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(const std::string& socketPath, QObject* parent = nullptr);
    ~ControlServer() override;

    // Replaces a stale socket file and listens; only the holder of the instance lock calls it.
    // false when the socket cannot be made (the dialog then runs without remote control).
    bool listen();
    // Why the last Listen failed, as an errno value (ENAMETOOLONG: the path does not fit).
    int listenError() const { return m_error; }

    // Answers status queries with what the source says; called on the server's thread. Set
    // before Listen. Without a source, status queries go unanswered.
    void answerStatusWith(std::function<CountdownStatus()> source);

    // From any thread: the receiver of recordReceived has handled the first `count` records
    // handed on. A status query that waits for no more than these is answered.
    void recordsHandled(quint64 count);

    // Connections that watch the status, answered at each change until the server goes.
    int watcherCount() const { return int(m_watchers.size()); }

signals:
    void peerConnected();
    // A connection's first request, or none when it hung up without sending one, in the order
    // of what is handed on, just before that request. Whether the dialog comes forward for it
    // is the receiver's decision (ControlThread).
    void connectionOpened(const std::optional<ControlRequest>& firstRequest);
    void recordReceived(const ControlRequest& record);
    // A status query waits until the first `ticket` records handed on are handled, and
    // everything after it waits behind it: whoever handles them calls recordsHandled(ticket),
    // or a larger count, once they are. Without a receiver connected to this signal, a record
    // counts as handled once recordReceived returns.
    void statusWaiting(quint64 ticket);

private:
    class Peer;
    class Watcher;
    // What a peer sent, in the order it is handed on.
    struct Entry {
        Peer* from; // kept, its connection perhaps closed, until its entries are handed on
        std::optional<ControlRequest> record; // none: the peer hung up without a record
        bool first;                           // the connection's first entry
    };
    static constexpr quint64 NoQuery = std::numeric_limits<quint64>::max();

    void acceptPending();
    void makeRoom();
    void servePeer(UniqueFd fd);
    void readPeer(Peer* peer);
    void takeWritten(Peer* peer);
    void queue(Peer* peer, std::optional<ControlRequest> record);
    void letGo(Peer* peer);
    void finishPeer(Peer* peer);
    void handOn();
    bool recordsHandedOnAreHandled() const;
    void answerStatus(Peer* peer, const ControlRequest& query);
    void watch(Peer* peer, const ControlRequest& query);
    void tellWatchers();
    void dropWatcher(Watcher* watcher);
    void release(Peer* peer);
    void closePeer(Peer* peer);

    std::string m_socketPath;
    UniqueFd m_listenFd;
    QSocketNotifier* m_listenNotifier = nullptr;
    QList<Peer*> m_peers; // open connections, oldest first
    std::deque<Entry> m_outbox;
    bool m_handingOn = false;
    bool m_outboxFull = false; // no connection is accepted until the outbox has room again
    std::function<CountdownStatus()> m_statusSource;
    int m_error = 0;
    quint64 m_handedOnCount = 0;                // records handed on so far
    std::atomic<quint64> m_handledCount{0};     // of which the receiver has handled this many
    std::atomic<quint64> m_waitingFor{NoQuery}; // the ticket of the status query that waits
    QList<Watcher*> m_watchers;
    QTimer* m_watchTimer = nullptr;  // looks for changes while anybody watches
    CountdownStatus m_lastWatched{}; // what the watchers were last told
};
