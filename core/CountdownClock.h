#pragma once

#include "platform/MillisecondCounter.h"

// The countdown's arithmetic. It never counts ticks: every tick recomputes the remaining time
// from two counter readings, so late or missed ticks cost no accuracy. Whether it runs is the
// caller's timer; this class only keeps the four counters.
class CountdownClock {
public:
    explicit CountdownClock(MillisecondSource milliseconds);

    qint32 TotalSeconds = 0;
    quint32 StartTick = 0;
    qint32 RemainingSeconds = 0;
    qint32 BeepStartSeconds = 0;

    // Whole seconds since StartTick, the difference taken modulo 2^32 ms: 0 to 4294967.
    qint32 ElapsedSeconds() const;
    // Takes a new start reading (start and restart alike).
    void Start();
    // Folds the elapsed whole seconds into RemainingSeconds and returns the new value.
    qint32 Stop();

    struct Tick {
        qint32 Remaining; // not stored
        bool TimeUp;      // Remaining <= 0
        bool TonesDue;    // Remaining < BeepStartSeconds
    };
    Tick ComputeTick() const;

private:
    MillisecondSource Milliseconds;
};
