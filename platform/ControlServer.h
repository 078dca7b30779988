#pragma once

#include "platform/ControlRecord.h"

#include <QList>
#include <QObject>
#include <string>

class QSocketNotifier;

// The running dialog's end of the control channel: a Unix socket that accepts second starts of
// the same user only (SO_PEERCRED), reads their records without ever blocking, and hands them
// on in the order they were written. Nothing a peer sends or withholds can stall the owner.
class ControlServer : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(const std::string& socketPath, QObject* parent = nullptr);
    ~ControlServer() override;

    // Replaces a stale socket file and listens; only the holder of the instance lock calls it.
    // false when the socket cannot be made (the dialog then runs without remote control).
    bool Listen();

signals:
    void PeerConnected();
    void RecordReceived(const ControlRecord& record);

private:
    class Peer;

    void AcceptPending();
    void ServePeer(int fd);
    void ReadPeer(Peer* peer);
    void ClosePeer(Peer* peer);

    std::string SocketPath;
    int ListenFd = -1;
    QSocketNotifier* ListenNotifier = nullptr;
    QList<Peer*> Peers; // open connections, oldest first
};
