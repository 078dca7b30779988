#include "platform/WindowTimer.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

// The longest single QTimer run; longer periods are chained from steps of this size.
constexpr quint64 MaxStepMs = quint64(std::numeric_limits<int>::max());

} // namespace

WindowTimer::WindowTimer(quint32 intervalMs, QObject* parent)
    : QObject(parent), Timer(new QTimer(this)), IntervalMs(intervalMs) {
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, &WindowTimer::OnStep);
}

void WindowTimer::SetEnabled(bool enabled) {
    if (enabled == IsEnabled)
        return;
    IsEnabled = enabled;
    if (IsEnabled)
        Arm();
    else
        Timer->stop();
}

void WindowTimer::SetInterval(quint32 intervalMs) {
    if (intervalMs == IntervalMs)
        return;
    IntervalMs = intervalMs;
    if (IsEnabled)
        Arm();
}

// Starts a fresh period. A period that fits one QTimer run repeats on its own, so its firings
// keep their rhythm however long the handler takes; a longer one is walked in steps.
void WindowTimer::Arm() {
    Timer->stop();
    LeftMs = 0;
    if (IntervalMs == 0)
        return;
    if (IntervalMs <= MaxStepMs) {
        Timer->setSingleShot(false);
        Timer->start(int(IntervalMs));
    } else {
        Timer->setSingleShot(true);
        LeftMs = IntervalMs;
        StartStep();
    }
    // Qt refuses a timer where no event loop can serve it; the timer still counts as enabled.
    // QTimer reports itself active even then: only its id (0) tells.
    if (Timer->timerId() <= 0)
        throw TimerError();
}

void WindowTimer::StartStep() {
    const quint64 step = std::min(LeftMs, MaxStepMs);
    LeftMs -= step;
    Timer->start(int(step));
}

void WindowTimer::OnStep() {
    if (Timer->isSingleShot()) {
        if (LeftMs > 0) {
            StartStep();
            return;
        }
        // Next period first, so a handler that switches the timer off has the last word.
        LeftMs = IntervalMs;
        StartStep();
    }
    emit Timeout();
}
