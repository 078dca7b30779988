#pragma once

#include "platform/ControlServer.h"

#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the dialog does with what further starts send, and the control channel on a thread of
// its own that carries it. The channel reads second starts and answers status queries while
// the dialog's thread is busy (a tone plays for as long as beep.txt says); the requests reach
// the dialog on the thread that made this object, in the order they were written. Decided
// here: a start brings the dialog forward unless it only asks for the status, and a status
// query is answered once the dialog has handled the requests handed on before it.
class ControlThread {
public:
    // The dialog's side, called on the thread that made this object; a part left empty is
    // skipped. `status` is called on the channel's thread.
    struct Dialog {
        std::function<void(const ControlRequest&)> handle;
        std::function<void()> bringToFront;
        std::function<CountdownStatus()> status;
    };

    explicit ControlThread(const std::string& socketPath, Dialog dialog = {});
    ~ControlThread();
    ControlThread(const ControlThread&) = delete;
    ControlThread& operator=(const ControlThread&) = delete;

    // Whether a connection that opens with this request (none: a start without control words)
    // brings the dialog forward: every start does but one that asks for the status first, so
    // that polling the status never raises the dialog.
    static bool bringsToFront(const std::optional<ControlRequest>& firstRequest);

    // Connect to it before start() for more than the dialog's side; its signals arrive on the
    // receivers' threads, which for recordReceived must be the thread that made this object: a
    // request counts as handled once the dialog and the receivers connected before start() have
    // had it.
    ControlServer& server() { return *m_channel; }
    // Listens and hands the server to its thread; false when the socket cannot be made.
    bool start();

private:
    Dialog m_dialog;
    QThread m_thread;
    ControlServer* m_channel;
    // Lives on the receivers' thread and goes before the server, so that nothing it relays can
    // reach a server that is gone.
    std::unique_ptr<QObject> m_relay;
    quint64 m_handled = 0; // requests the dialog has had, counted on its thread
};
