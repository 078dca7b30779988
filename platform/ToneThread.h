#pragma once

#include "platform/ToneOutput.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

struct ToneWork;
struct ToneWorker;

// Plays the tones of another output on a thread of its own, so that the caller's thread never
// waits on the sound device. play() and endPass() hand their work to the tone thread and run
// the caller's events until it is done, so ticks, control words and double-clicks are handled
// while a tone sounds; they return as the device does, as a blocking output would.
//
// A device may be late by a second in all over a pass: one that has not done with a tone by its
// length plus what is left of that second (or with the end of the pass by what is left) is left
// behind, the rest of the pass is silence of its tones' lengths, without the device, and the
// next pass starts a fresh thread with a device of its own. So a device slow by a little at
// every tone is left behind as soon as its lateness adds up to a second. A left-behind thread ends
// once its device lets it go. There are never more than two tone threads: while both hang, every
// pass is silence of its length.
class ToneThread : public ToneOutput {
public:
    // Makes the output that plays the tones; called on the tone thread, at its first work.
    using DeviceMaker = std::function<std::unique_ptr<ToneOutput>()>;
    static constexpr qint64 GraceMs = 1000;
    static constexpr int MaxThreads = 2;

    explicit ToneThread(DeviceMaker makeDevice);
    ToneThread(const ToneThread&) = delete;
    ToneThread& operator=(const ToneThread&) = delete;
    // Never waits for a device: a thread still at work is left to end by itself.
    ~ToneThread() override;

    void beginPass() override;
    void play(quint32 frequencyHz, quint32 durationMs) override;
    void endPass() override;

    // The tone threads that are still there, the one in use and those left behind.
    int threadCount() const;

private:
    // A thread in use, started unless two are there already.
    bool haveThread();
    // Hands work to the thread in use; its number, for waitForThread.
    quint64 handOn(const ToneWork& work);
    // Runs events until the thread in use has done the work `ticket` or `waitMs` is over; false
    // when it has not, and the thread is left behind.
    bool waitForThread(quint64 ticket, qint64 waitMs);
    // waitForThread for work that should take dueMs, out of what the pass may still be late by.
    bool waitLate(quint64 ticket, qint64 dueMs);
    void leaveThreadBehind();
    void forgetEndedThreads();

    DeviceMaker m_makeDevice;
    QObject m_wakeUp; // the tone threads post to it when work is done, waking the event wait
    std::shared_ptr<ToneWorker> m_worker;                  // the thread in use, if any
    std::vector<std::shared_ptr<ToneWorker>> m_leftBehind; // still waiting on a device
    bool m_silentPass = false;                             // this pass goes on without a device
    qint64 m_lateLeftMs = GraceMs; // what the device may still be late by in this pass
};
