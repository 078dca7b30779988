#pragma once

#include <QObject>
#include <QtGlobal>

class QTimer;

// A timer with window-timer rules: enabling an enabled timer or setting the interval it already
// has leaves its period alone; enabling from off starts a fresh period; interval 0 never fires;
// intervals are unsigned 32-bit milliseconds, also beyond what QTimer takes in one step.
class WindowTimer : public QObject {
    Q_OBJECT
public:
    explicit WindowTimer(quint32 intervalMs, QObject* parent = nullptr);

    bool Enabled() const { return IsEnabled; }
    // Both raise the timer error when the system gives no timer.
    void SetEnabled(bool enabled);
    quint32 Interval() const { return IntervalMs; }
    void SetInterval(quint32 intervalMs);

signals:
    void Timeout();

private:
    void Arm();
    void StartStep();
    void OnStep();

    QTimer* Timer;
    bool IsEnabled = false;
    quint32 IntervalMs;
    quint64 LeftMs = 0; // of the current period, when it is longer than one QTimer step
};
