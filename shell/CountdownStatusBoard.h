#pragma once

#include "platform/ControlRecord.h"
#include "platform/MillisecondCounter.h"

#include <QtGlobal>
#include <mutex>

// The countdown's state as it last changed, readable from any thread: status queries are
// answered from here while the dialog's thread may be busy playing a tone. The dialog's
// countdown publishes here from its change listener.
class CountdownStatusBoard {
public:
    explicit CountdownStatusBoard(MillisecondSource milliseconds);

    // On every change of the countdown, from the dialog's thread.
    void Publish(bool running, qint32 remainingSeconds, quint32 startTick);
    // The state now: a running countdown's remaining seconds come from the clock at this moment,
    // never below 0.
    CountdownStatus Read() const;

private:
    MillisecondSource Milliseconds;
    mutable std::mutex Guard;
    bool Running = false;
    qint32 RemainingSeconds = 0;
    quint32 StartTick = 0;
};
