#include "shell/CountdownStatusBoard.h"

#include "core/CountdownClock.h"

#include <algorithm>

CountdownStatusBoard::CountdownStatusBoard(MillisecondSource milliseconds)
    : Milliseconds(std::move(milliseconds)) {}

void CountdownStatusBoard::Publish(bool running, qint32 remainingSeconds, quint32 startTick) {
    const std::lock_guard lock(Guard);
    Running = running;
    RemainingSeconds = remainingSeconds;
    StartTick = startTick;
}

CountdownStatus CountdownStatusBoard::Read() const {
    const std::lock_guard lock(Guard);
    // Past zero the dialog is closing (a tone pass may still be playing) or was stopped in the
    // moment it ran out: no time is left either way.
    if (!Running)
        return {false, std::max(RemainingSeconds, 0)};
    // The clock's own arithmetic, so the answer is the value the next tick shows.
    CountdownClock clock(Milliseconds);
    clock.RemainingSeconds = RemainingSeconds;
    clock.StartTick = StartTick;
    return {true, std::max(clock.ComputeTick().Remaining, 0)};
}
