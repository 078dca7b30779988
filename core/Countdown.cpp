/*
 * Decides which commands the countdown obeys in its present state and leaves the time arithmetic
 * to m_clock. start, stop and resume move m_state, addSeconds rewrites the stored time, and tick
 * only computes and raises the tone and close flags, without calling the listener. A command that
 * acts completes its changes before notifyChange, so a listener that asks for status() gets the
 * new state with the time that belongs to it.
 */
#include "core/Countdown.h"

#include <algorithm>
#include <limits>
#include <utility>

Countdown::Countdown(MillisecondSource milliseconds) : m_clock(std::move(milliseconds)) {}

qint32 Countdown::totalSeconds() const {
    return m_clock.totalSeconds();
}

void Countdown::setTotalSeconds(qint32 seconds) {
    m_clock.setTotalSeconds(seconds);
}

qint32 Countdown::beepStartSeconds() const {
    return m_clock.beepStartSeconds();
}

void Countdown::setBeepStartSeconds(qint32 seconds) {
    m_clock.setBeepStartSeconds(seconds);
}

void Countdown::setChangeListener(ChangeListener listener) {
    m_changeListener = std::move(listener);
}

bool Countdown::start() {
    if (m_state != State::Created)
        return false;
    m_clock.setRemainingSeconds(m_clock.totalSeconds());
    m_clock.start();
    m_state = State::Running;
    notifyChange();
    return true;
}

bool Countdown::stop() {
    if (m_state != State::Running)
        return false;
    // Must come before the notification: once Stopped, status() reports the stored time, which is
    // current only after this fold.
    m_clock.stop();
    m_state = State::Stopped;
    m_tonesOn = false;
    notifyChange();
    return true;
}

bool Countdown::resume() {
    if (m_state == State::Running)
        return false;
    // Only the start reading is renewed; with the old one, the seconds spent paused would be taken
    // off as well.
    m_clock.start();
    m_state = State::Running;
    notifyChange();
    return true;
}

Countdown::Tick Countdown::tick() {
    if (m_state != State::Running)
        return Tick{m_clock.remainingSeconds(), false, false};
    const CountdownClock::Tick computed = m_clock.computeTick();
    // The time-up leaves the countdown Running: a stop is still obeyed until the owner is gone.
    if (computed.timeUp)
        m_closeRequested = true;
    // Never off here: the tone timer's period runs on from the tick that first switched it on.
    if (computed.tonesDue)
        m_tonesOn = true;
    return Tick{computed.remaining, computed.timeUp, computed.tonesDue};
}

bool Countdown::addSeconds(qint32 seconds) {
    if (m_state == State::Created)
        return false;
    if (m_state == State::Running)
        m_clock.foldElapsed();
    // An overdue time counts as 0 before the change: 10 s stored and 12 s run fold to -2, and
    // adding 5 then gives 5, not 3.
    const qint64 now = std::max(m_clock.remainingSeconds(), 0);
    // The sum is formed in 64 bits, so it cannot overflow before the clamp brings it back into the
    // 32-bit range.
    const qint64 changed = std::clamp<qint64>(now + seconds, 0, std::numeric_limits<qint32>::max());
    m_clock.setRemainingSeconds(qint32(changed));
    if (changed >= m_clock.beepStartSeconds())
        m_tonesOn = false;
    notifyChange();
    return true;
}

void Countdown::requestClose() {
    m_closeRequested = true;
}

Countdown::State Countdown::state() const {
    return m_state;
}

bool Countdown::isRunning() const {
    return m_state == State::Running;
}

bool Countdown::tonesOn() const {
    return m_tonesOn;
}

bool Countdown::closeRequested() const {
    return m_closeRequested;
}

qint32 Countdown::remainingSeconds() const {
    return m_clock.remainingSeconds();
}

quint32 Countdown::startTick() const {
    return m_clock.startTick();
}

CountdownStatus Countdown::status() const {
    // Past zero the owner is closing, or was stopped in the moment the time ran out: no time is
    // left either way.
    const qint32 now = isRunning() ? m_clock.computeTick().remaining : m_clock.remainingSeconds();
    return {isRunning(), std::max(now, 0)};
}

void Countdown::notifyChange() {
    if (m_changeListener)
        m_changeListener(*this);
}
