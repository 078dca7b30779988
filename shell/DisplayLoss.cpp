#include "shell/DisplayLoss.h"

#include "shell/X11Connection.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

QtMessageHandler handlerBelow = nullptr;
std::function<void()> workAtLoss;
// Read on every thread that logs, set on the main thread.
std::atomic<bool> lossHandled = false;

void watchMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Once, on the main thread and while the application lives (its end may still say
    // something); what the toolkit says during the work passes straight on.
    const QCoreApplication* application = QCoreApplication::instance();
    if (!lossHandled && application && QThread::currentThread() == application->thread() &&
        isDisplayLost()) {
        lossHandled = true;
        handlerBelow(type, context, message);
        workAtLoss();
        std::fflush(nullptr);
        ::_exit(1); // the toolkit ends the process anyway; its static teardown needs no display
    }
    handlerBelow(type, context, message);
}

} // namespace

bool isDisplayLost() {
    xcb_connection_t* connection = x11Connection();
    return connection && xcb_connection_has_error(connection) != 0;
}

void onDisplayLoss(std::function<void()> lastWork) {
    if (!x11Connection() || handlerBelow)
        return;
    workAtLoss = std::move(lastWork);
    handlerBelow = qInstallMessageHandler(watchMessage);
}

void forgetDisplayLoss() {
    lossHandled = true; // on the main thread, as the watch is
    workAtLoss = nullptr;
}
