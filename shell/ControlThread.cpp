#include "shell/ControlThread.h"

#include <utility>

ControlThread::ControlThread(const std::string& socketPath, Dialog dialog)
    : m_dialog(std::move(dialog)), m_channel(new ControlServer(socketPath)),
      m_relay(std::make_unique<QObject>()) {
    if (m_dialog.status)
        m_channel->answerStatusWith(m_dialog.status);
    // Queued on this thread behind the requests handed on before it, so it runs once they
    // have been handled.
    QObject::connect(m_channel, &ControlServer::statusWaiting, m_relay.get(),
                     [server = m_channel](quint64 ticket) { server->recordsHandled(ticket); });
    QObject::connect(m_channel, &ControlServer::connectionOpened, m_relay.get(),
                     [this](const std::optional<ControlRequest>& firstRequest) {
                         if (m_dialog.bringToFront && bringsToFront(firstRequest))
                             m_dialog.bringToFront();
                     });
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

bool ControlThread::bringsToFront(const std::optional<ControlRequest>& firstRequest) {
    return !firstRequest || !firstRequest->isStatusQuery();
}

bool ControlThread::start() {
    if (!m_channel->listen())
        return false;
    // Queued slots of one signal run in the order they were connected: this one runs after
    // those of the receivers connected before it, and counts the request once the dialog and
    // they have handled it.
    QObject::connect(m_channel, &ControlServer::recordReceived, m_relay.get(),
                     [this](const ControlRequest& request) {
                         if (m_dialog.handle)
                             m_dialog.handle(request);
                         m_channel->recordsHandled(++m_handled);
                     });
    m_channel->moveToThread(&m_thread);
    m_thread.start();
    return true;
}
