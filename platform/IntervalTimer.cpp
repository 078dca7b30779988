#include "platform/IntervalTimer.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

// The longest single QTimer run; longer periods are chained from steps of this size.
constexpr quint64 MaxStepMs = quint64(std::numeric_limits<int>::max());

} // namespace

IntervalTimer::IntervalTimer(quint32 intervalMs, QObject* parent)
    : QObject(parent), m_timer(new QTimer(this)), m_intervalMs(intervalMs) {
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &IntervalTimer::stepElapsed);
}

void IntervalTimer::setEnabled(bool enabled) {
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    if (m_isEnabled)
        arm();
    else
        m_timer->stop();
}

void IntervalTimer::setInterval(quint32 intervalMs) {
    if (intervalMs == m_intervalMs)
        return;
    m_intervalMs = intervalMs;
    if (m_isEnabled)
        arm();
}

// Starts a fresh period. A period that fits one QTimer run repeats on its own, so its firings
// keep their rhythm however long the handler takes; a longer one is walked in steps.
void IntervalTimer::arm() {
    m_timer->stop();
    m_leftMs = 0;
    if (m_intervalMs == 0)
        return;
    if (m_intervalMs <= MaxStepMs) {
        m_timer->setSingleShot(false);
        m_timer->start(int(m_intervalMs));
    } else {
        m_timer->setSingleShot(true);
        m_leftMs = m_intervalMs;
        startStep();
    }
    // Qt refuses a timer where no event loop can serve it; the timer still counts as enabled.
    // QTimer reports itself active even then: only its id (0) tells.
    if (m_timer->timerId() <= 0)
        throw timerError();
}

void IntervalTimer::startStep() {
    const quint64 step = std::min(m_leftMs, MaxStepMs);
    m_leftMs -= step;
    m_timer->start(int(step));
}

void IntervalTimer::stepElapsed() {
    if (m_timer->isSingleShot()) {
        if (m_leftMs > 0) {
            startStep();
            return;
        }
        // Next period first, so a handler that switches the timer off has the last word.
        m_leftMs = m_intervalMs;
        startStep();
    }
    emit timeout();
}
