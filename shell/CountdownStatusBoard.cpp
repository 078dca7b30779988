#include "shell/CountdownStatusBoard.h"

#include "core/CountdownClock.h"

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
    if (!Running)
        return {false, RemainingSeconds};
    // The clock's own arithmetic, so the answer is the value the next tick shows.
    CountdownClock clock(Milliseconds);
    clock.RemainingSeconds = RemainingSeconds;
    clock.StartTick = StartTick;
    return {true, clock.ComputeTick().Remaining};
}
