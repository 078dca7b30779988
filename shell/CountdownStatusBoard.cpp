#include "shell/CountdownStatusBoard.h"

#include "core/CountdownClock.h"

#include <algorithm>

CountdownStatusBoard::CountdownStatusBoard(MillisecondSource milliseconds)
    : m_milliseconds(std::move(milliseconds)) {}

void CountdownStatusBoard::publish(bool running, qint32 remainingSeconds, quint32 startTick) {
    const std::lock_guard lock(m_mutex);
    m_running = running;
    m_remainingSeconds = remainingSeconds;
    m_startTick = startTick;
}

void CountdownStatusBoard::describe(qint32 totalSeconds, qint32 beepStartSeconds,
                                    const QString& title, const QString& shownMessage) {
    CountdownStatus description;
    description.totalSeconds = totalSeconds;
    description.beepStartSeconds = beepStartSeconds;
    description.title = title.toStdString();
    description.message = shownMessage.toStdString();
    const std::lock_guard lock(m_mutex);
    m_description = std::move(description);
}

CountdownStatus CountdownStatusBoard::read() const {
    const std::lock_guard lock(m_mutex);
    CountdownStatus status = m_description;
    status.running = m_running;
    // Past zero the dialog is closing (a tone pass may still be playing) or was stopped in the
    // moment it ran out: no time is left either way.
    status.remainingSeconds = std::max(m_remainingSeconds, 0);
    if (m_running) {
        // The clock's own arithmetic, so the answer is the value the next tick shows.
        CountdownClock clock(m_milliseconds);
        clock.setRemainingSeconds(m_remainingSeconds);
        clock.setStartTick(m_startTick);
        status.remainingSeconds = std::max(clock.computeTick().remaining, 0);
    }
    return status;
}
