#pragma once

#include "platform/MillisecondCounter.h"

// The countdown's arithmetic. It never counts ticks: every tick recomputes the remaining time
// from two counter readings, so late or missed ticks cost no accuracy. Whether it runs is the
// caller's business; this class only keeps the four numbers.
class CountdownClock {
public:
    explicit CountdownClock(MillisecondSource milliseconds);

    qint32 totalSeconds() const { return m_totalSeconds; }
    void setTotalSeconds(qint32 seconds) { m_totalSeconds = seconds; }
    qint32 beepStartSeconds() const { return m_beepStartSeconds; }
    void setBeepStartSeconds(qint32 seconds) { m_beepStartSeconds = seconds; }
    // As of the last stop; a tick computes the time left from it and the start reading.
    qint32 remainingSeconds() const { return m_remainingSeconds; }
    void setRemainingSeconds(qint32 seconds) { m_remainingSeconds = seconds; }
    // The counter's reading at the last start.
    quint32 startTick() const { return m_startTick; }
    void setStartTick(quint32 reading) { m_startTick = reading; }

    // Whole seconds since the start reading, the difference taken modulo 2^32 ms: 0 to 4294967.
    qint32 elapsedSeconds() const;
    // Takes a new start reading (start and restart alike).
    void start();
    // Folds the elapsed whole seconds into the remaining seconds and returns the new value.
    qint32 stop();
    // As stop, and moves the start reading on by the seconds folded, so that a running
    // countdown keeps the phase of its seconds.
    void foldElapsed();

    struct Tick {
        qint32 remaining; // not stored
        bool timeUp;      // remaining <= 0
        bool tonesDue;    // remaining < beepStartSeconds()
    };
    Tick computeTick() const;

private:
    MillisecondSource m_milliseconds;
    qint32 m_totalSeconds = 0;
    quint32 m_startTick = 0;
    qint32 m_remainingSeconds = 0;
    qint32 m_beepStartSeconds = 0;
};
