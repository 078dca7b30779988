#pragma once

#include "platform/ControlRecord.h"
#include "platform/MillisecondCounter.h"

#include <QString>
#include <QtGlobal>
#include <mutex>

// The countdown's state as it last changed, readable from any thread: status queries are
// answered from here while the dialog's thread may be busy playing a tone. The dialog's
// countdown publishes here from its change listener.
class CountdownStatusBoard {
public:
    explicit CountdownStatusBoard(MillisecondSource milliseconds);

    // On every change of the countdown, from the dialog's thread.
    void publish(bool running, qint32 remainingSeconds, quint32 startTick);
    // Whenever the settings are applied, from the dialog's thread: what the whole status tells
    // besides the state and the time.
    void describe(qint32 totalSeconds, qint32 beepStartSeconds, const QString& title,
                  const QString& shownMessage);
    // The state now: a running countdown's remaining seconds come from the clock at this moment,
    // never below 0.
    CountdownStatus read() const;

private:
    MillisecondSource m_milliseconds;
    mutable std::mutex m_mutex;
    bool m_running = false;
    qint32 m_remainingSeconds = 0;
    quint32 m_startTick = 0;
    CountdownStatus m_description; // the total, the tone start and the texts
};
