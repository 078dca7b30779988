#pragma once

#include "core/CountdownClock.h"
#include "platform/ControlRecord.h"
#include "platform/MillisecondCounter.h"

#include <QtGlobal>
#include <functional>

// The countdown's whole life: whether it runs, when its tones are due, when it asks to close and
// what a status query says. Its owner only mirrors it on timers and labels, so the rules live
// here, testable without a window; CountdownClock keeps the arithmetic.
class Countdown {
public:
    // Created until the start, or until a resume when a failed start-up never started it. A
    // tick timer is on exactly while Running.
    enum class State { Created, Running, Stopped };

    // What a tick found. The remaining seconds are shown, never stored: the next tick computes
    // them afresh from the counter.
    struct Tick {
        qint32 remainingSeconds = 0;
        bool timeUp = false;   // at or below 0: this tick asked for the close
        bool tonesDue = false; // below the beep start: the tones are on from this tick
    };

    using ChangeListener = std::function<void(const Countdown&)>;

    explicit Countdown(MillisecondSource milliseconds);
    // The listener holds on to this object.
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    // As the settings give them; the countdown itself never changes them.
    qint32 totalSeconds() const;
    void setTotalSeconds(qint32 seconds);
    qint32 beepStartSeconds() const;
    void setBeepStartSeconds(qint32 seconds);

    // Called after each change of what status() reports (the state, the stored remaining time,
    // the start reading), with the change complete; one listener, a later one replaces it.
    void setChangeListener(ChangeListener listener);

    // Each returns whether it acted; only one that acts calls the listener.
    // Created only: the remaining time becomes the total.
    bool start();
    // Running only: a second stop would take the same stretch off twice. Folds the whole
    // seconds run since the start reading into the remaining time; the tones go off.
    bool stop();
    // Whenever not Running: from Stopped, or from Created after a start-up that never started,
    // with the remaining time as it is. The tones stay off until a tick finds them due.
    bool resume();
    // The tick timer's work. Only while Running: a tick that arrives otherwise finds the stored
    // time, and neither asks for the close nor switches the tones on.
    Tick tick();
    // Running or Stopped: the remaining time as of now changes by `seconds`, kept within 0 and
    // the 32-bit maximum (0: the time is up at the next tick). At or above the beep start the
    // tones go off until a tick finds them due again; below it they stay as they are.
    bool addSeconds(qint32 seconds);
    // The owner's close (double-click, end command, window system); the time-up asks by itself.
    void requestClose();

    State state() const;
    bool isRunning() const;
    bool tonesOn() const;
    // Kept once asked: the countdown still runs until its owner is gone.
    bool closeRequested() const;
    // As of the last start or stop, 0 before the start; may be negative after a late stop.
    qint32 remainingSeconds() const;
    // The counter's reading at the last start or resume.
    quint32 startTick() const;
    // What `timer=status` says now: running or not and the remaining seconds at this moment,
    // never below 0.
    CountdownStatus status() const;

private:
    void notifyChange();

    CountdownClock m_clock;
    State m_state = State::Created;
    bool m_tonesOn = false;
    bool m_closeRequested = false;
    ChangeListener m_changeListener;
};
