#pragma once

#include "platform/ControlServer.h"

#include <QThread>
#include <memory>
#include <string>

// The control channel on a thread of its own: it reads second starts and answers status
// queries while the dialog's thread is busy (a tone plays for as long as beep.txt says). The
// other records reach the dialog as queued signals, in the order they were written; a status
// query is answered once the thread that made this object has handled the records handed on
// before it, which it tells the server as it goes.
class ControlThread {
public:
    explicit ControlThread(const std::string& socketPath);
    ~ControlThread();
    ControlThread(const ControlThread&) = delete;
    ControlThread& operator=(const ControlThread&) = delete;

    // Connect to it before start(); its signals arrive on the receivers' threads, which for
    // RecordReceived must be the thread that made this object: a record counts as handled once
    // the receivers connected before start() have had it.
    ControlServer& server() { return *m_channel; }
    // Listens and hands the server to its thread; false when the socket cannot be made.
    bool start();

private:
    QThread m_thread;
    ControlServer* m_channel;
    // Lives on the receivers' thread and goes before the server, so that nothing it relays can
    // reach a server that is gone.
    std::unique_ptr<QObject> m_relay;
    quint64 m_handled = 0; // records the receivers have had, counted on their thread
};
