#include "shell/ControlThread.h"

ControlThread::ControlThread(const std::string& socketPath)
    : Channel(new ControlServer(socketPath)), Relay(std::make_unique<QObject>()) {
    // Queued on this thread behind the records handed on before it, so it runs once the
    // receivers have handled them.
    QObject::connect(Channel, &ControlServer::StatusWaiting, Relay.get(),
                     [server = Channel](quint64 ticket) { server->RecordsHandled(ticket); });
}

ControlThread::~ControlThread() {
    Relay.reset();
    if (Thread.isRunning()) {
        // The server, its notifiers and timers belong to that thread and go there; the socket
        // file goes with it, so a later start finds no dialog.
        QMetaObject::invokeMethod(
            Channel, [this] { delete Channel; }, Qt::BlockingQueuedConnection);
        Thread.quit();
        Thread.wait();
    } else {
        delete Channel;
    }
}

bool ControlThread::Start() {
    if (!Channel->Listen())
        return false;
    // Queued slots of one signal run in the order they were connected: this one runs after
    // those of the receivers connected before it, once they have handled the record.
    QObject::connect(Channel, &ControlServer::RecordReceived, Relay.get(),
                     [this] { Channel->RecordsHandled(++Handled); });
    Channel->moveToThread(&Thread);
    Thread.start();
    return true;
}
