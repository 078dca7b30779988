/*
 * Keeps a stored remaining time and a start reading: ticks subtract the elapsed seconds without
 * storing, stopping stores them, so a new start must precede further ticks.
 */
#include "core/CountdownClock.h"

#include <utility>

namespace {

// Signed 32-bit subtraction that wraps like the counters always have, without overflow.
qint32 WrappingSubtract(qint32 a, qint32 b) {
    return qint32(quint32(a) - quint32(b));
}

} // namespace

CountdownClock::CountdownClock(MillisecondSource milliseconds)
    : Milliseconds(std::move(milliseconds)) {}

qint32 CountdownClock::ElapsedSeconds() const {
    // The unsigned difference survives a counter wrap: from 4294967000 to 704 is 1000 ms.
    const quint32 elapsedMs = Milliseconds() - StartTick;
    return qint32(elapsedMs / 1000);
}

void CountdownClock::Start() {
    StartTick = Milliseconds();
}

qint32 CountdownClock::Stop() {
    // Stopping after 2900 ms takes off 2 seconds; the other 900 ms are dropped.
    RemainingSeconds = WrappingSubtract(RemainingSeconds, ElapsedSeconds());
    return RemainingSeconds;
}

CountdownClock::Tick CountdownClock::ComputeTick() const {
    const qint32 remaining = WrappingSubtract(RemainingSeconds, ElapsedSeconds());
    return Tick{remaining, remaining <= 0, remaining < BeepStartSeconds};
}
