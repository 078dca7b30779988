#pragma once

#include "platform/AppError.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

// The one place that keeps the dialog's nested event loops from cutting each other short (see
// "Nested event loops" in docs/ARCHITECTURE.md). Every handler of the dialog runs through
// handle(), every error box through reportError(), and the end of the main loop is asked for
// with requestExit():
// - the end is kept until the main loop takes it, and taken only while no box is open:
//   QCoreApplication::exit() ends every loop that runs, and an open box would vanish unanswered;
// - once its owner is going away (leave()), handlers are dropped: a tick or a word already on
//   its way must not act on a dialog that is being destroyed while its last box is open.
class EventLoopGuard : public QObject {
    Q_OBJECT
public:
    // showBox shows the error box and returns once it is answered, running a loop meanwhile.
    explicit EventLoopGuard(std::function<void(const QString&)> showBox);

    // Runs an event's handler unless the owner is going away; an error that leaves it is shown
    // in the error box, so that no exception crosses the event loop.
    template <typename Handler> void handle(Handler&& handler) {
        if (!m_leaving)
            runReportingErrors(handler);
    }
    // The owner's last work, from its destructor; handlers are dropped from here on.
    template <typename Work> void leave(Work&& lastWork) {
        m_leaving = true;
        runReportingErrors(lastWork);
    }
    // Shows the error box; the end of the main loop waits while it is open.
    void reportError(const QString& message);

    // Asks for the end of the main loop; kept until the main loop takes it.
    void requestExit();
    bool exitRequested() const { return m_exitRequests > 0; }
    // How often the end was asked for.
    int exitRequests() const { return m_exitRequests; }
    bool isBoxOpen() const { return m_openBoxes > 0; }
    bool isLeaving() const { return m_leaving; }

private:
    template <typename Work> void runReportingErrors(Work& work) {
        try {
            work();
        } catch (const AppError& error) {
            reportError(error.message());
        } catch (const std::exception& error) {
            reportError(QString::fromLocal8Bit(error.what()));
        }
    }
    void postExit();
    void exitIfAllowed();

    std::function<void(const QString&)> m_showBox;
    int m_exitRequests = 0;
    int m_openBoxes = 0; // each runs a loop of its own
    bool m_leaving = false;
};
