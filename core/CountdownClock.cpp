/*
 * Derives the time left from a stored number of seconds and a start reading, taking whole elapsed
 * seconds off; computeTick leaves both untouched, while stop and foldElapsed store the result.
 */
#include "core/CountdownClock.h"

#include <utility>

namespace {

// Signed 32-bit subtraction that wraps like the counters always have, without overflow.
qint32 wrappingSubtract(qint32 a, qint32 b) {
    return qint32(quint32(a) - quint32(b));
}

} // namespace

CountdownClock::CountdownClock(MillisecondSource milliseconds)
    : m_milliseconds(std::move(milliseconds)) {}

qint32 CountdownClock::elapsedSeconds() const {
    // Unsigned subtraction survives the counter's wrap: a start at 4294967000 and a reading of 704
    // give 1000 ms.
    const quint32 elapsedMs = m_milliseconds() - m_startTick;
    return qint32(elapsedMs / 1000);
}

void CountdownClock::start() {
    m_startTick = m_milliseconds();
}

qint32 CountdownClock::stop() {
    m_remainingSeconds = wrappingSubtract(m_remainingSeconds, elapsedSeconds());
    return m_remainingSeconds;
}

void CountdownClock::foldElapsed() {
    const qint32 elapsed = elapsedSeconds();
    m_remainingSeconds = wrappingSubtract(m_remainingSeconds, elapsed);
    // Started at 1000 and read at 3700, this folds 2 s and moves the start to 3000, keeping the
    // 700 ms.
    m_startTick += quint32(elapsed) * 1000u;
}

CountdownClock::Tick CountdownClock::computeTick() const {
    const qint32 remaining = wrappingSubtract(m_remainingSeconds, elapsedSeconds());
    return Tick{remaining, remaining <= 0, remaining < m_beepStartSeconds};
}
