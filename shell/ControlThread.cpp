#include "shell/ControlThread.h"

ControlThread::ControlThread(const std::string& socketPath)
    : m_channel(new ControlServer(socketPath)), m_relay(std::make_unique<QObject>()) {
    // Queued on this thread behind the records handed on before it, so it runs once the
    // receivers have handled them.
    QObject::connect(m_channel, &ControlServer::StatusWaiting, m_relay.get(),
                     [server = m_channel](quint64 ticket) { server->RecordsHandled(ticket); });
}

ControlThread::~ControlThread() {
    m_relay.reset();
    if (m_thread.isRunning()) {
        // The server, its notifiers and timers belong to that thread and go there; the socket
        // file goes with it, so a later start finds no dialog.
        QMetaObject::invokeMethod(
            m_channel, [this] { delete m_channel; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    } else {
        delete m_channel;
    }
}

bool ControlThread::start() {
    if (!m_channel->Listen())
        return false;
    // Queued slots of one signal run in the order they were connected: this one runs after
    // those of the receivers connected before it, once they have handled the record.
    QObject::connect(m_channel, &ControlServer::RecordReceived, m_relay.get(),
                     [this] { m_channel->RecordsHandled(++m_handled); });
    m_channel->moveToThread(&m_thread);
    m_thread.start();
    return true;
}
