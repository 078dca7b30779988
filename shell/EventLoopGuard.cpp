#include "shell/EventLoopGuard.h"

#include <QCoreApplication>
#include <utility>

EventLoopGuard::EventLoopGuard(std::function<void(const QString&)> showBox)
    : m_showBox(std::move(showBox)) {}

void EventLoopGuard::reportError(const QString& message) {
    ++m_openBoxes;
    m_showBox(message);
    --m_openBoxes;
    if (m_openBoxes == 0 && exitRequested())
        postExit();
}

void EventLoopGuard::requestExit() {
    ++m_exitRequests;
    postExit();
}

void EventLoopGuard::postExit() {
    // Queued: the request is taken by whichever loop next turns, and only the main loop may end.
    QMetaObject::invokeMethod(this, &EventLoopGuard::exitIfAllowed, Qt::QueuedConnection);
}

void EventLoopGuard::exitIfAllowed() {
    // A box open: the request waits, and reportError posts it again once the box is answered.
    if (exitRequested() && m_openBoxes == 0)
        QCoreApplication::exit(0);
}
