#pragma once

#include <QObject>
#include <QtGlobal>

class QTimer;

// A timer with rules of its own: enabling an enabled timer or setting the interval it already
// has leaves its period alone; enabling from off starts a fresh period; interval 0 never fires;
// intervals are unsigned 32-bit milliseconds, also beyond what QTimer takes in one step.
class IntervalTimer : public QObject {
    Q_OBJECT
public:
    explicit IntervalTimer(quint32 intervalMs, QObject* parent = nullptr);

    bool enabled() const { return m_isEnabled; }
    // Both raise the timer error when the system gives no timer.
    void setEnabled(bool enabled);
    quint32 interval() const { return m_intervalMs; }
    void setInterval(quint32 intervalMs);

signals:
    void timeout();

private:
    void arm();
    void startStep();
    void stepElapsed();

    QTimer* m_timer;
    bool m_isEnabled = false;
    quint32 m_intervalMs;
    quint64 m_leftMs = 0; // of the current period, when it is longer than one QTimer step
};
