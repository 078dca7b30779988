#include "platform/ToneThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// Runs the caller's events until `done` says so or `waitMs` is over; false when it is over.
template <typename Done> bool waitWithEvents(qint64 waitMs, Done done) {
    const QDeadlineTimer deadline(waitMs);
    QTimer wakeAtDeadline; // wakes the event wait at the deadline, when nothing else does
    wakeAtDeadline.setSingleShot(true);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        wakeAtDeadline.start(int(std::min<qint64>(deadline.remainingTime(), INT_MAX)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

struct ToneWork {
    enum class Kind { BeginPass, Play, EndPass } kind = Kind::Play;
    quint32 frequencyHz = 0;
    quint32 durationMs = 0;
};

// What the caller and one tone thread share; the thread holds it for as long as it runs.
struct ToneWorker {
    std::mutex mutex;
    std::condition_variable workCame;
    std::deque<ToneWork> work;
    quint64 handedOn = 0;    // pieces of work handed to the thread
    quint64 done = 0;        // pieces it has done
    bool leftBehind = false; // the caller has given up on it: it ends after the work at hand
    bool ended = false;
    QObject* wakeUp = nullptr; // posted to after each piece of work; none once the caller is gone
};

namespace {

void runToneWorker(const std::shared_ptr<ToneWorker>& worker,
                   const ToneThread::DeviceMaker& makeDevice) {
    // Signals are the dialog's thread's to take. A device's pipe whose reader went away fails
    // its write with EPIPE here, instead of a SIGPIPE that would end the program.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_ptr<ToneOutput> device;
    for (;;) {
        ToneWork work;
        {
            std::unique_lock lock(worker->mutex);
            worker->workCame.wait(lock,
                                  [&] { return worker->leftBehind || !worker->work.empty(); });
            if (worker->leftBehind)
                break;
            work = worker->work.front();
            worker->work.pop_front();
        }
        if (!device)
            device = makeDevice();
        switch (work.kind) {
        case ToneWork::Kind::BeginPass:
            device->beginPass();
            break;
        case ToneWork::Kind::Play:
            device->play(work.frequencyHz, work.durationMs);
            break;
        case ToneWork::Kind::EndPass:
            device->endPass();
            break;
        }
        std::lock_guard lock(worker->mutex);
        ++worker->done;
        if (worker->wakeUp)
            QCoreApplication::postEvent(worker->wakeUp, new QEvent(QEvent::User));
    }
    device.reset(); // closes a device still open
    std::lock_guard lock(worker->mutex);
    worker->ended = true;
}

} // namespace

ToneThread::ToneThread(DeviceMaker makeDevice) : m_makeDevice(std::move(makeDevice)) {}

ToneThread::~ToneThread() {
    forgetEndedThreads();
    leaveThreadBehind();
    for (const std::shared_ptr<ToneWorker>& worker : m_leftBehind) {
        std::lock_guard lock(worker->mutex);
        worker->wakeUp = nullptr;
    }
}

int ToneThread::threadCount() const {
    int count = 0;
    for (const auto& worker : m_leftBehind) {
        std::lock_guard lock(worker->mutex);
        count += worker->ended ? 0 : 1;
    }
    return count + (m_worker ? 1 : 0);
}

void ToneThread::forgetEndedThreads() {
    std::erase_if(m_leftBehind, [](const std::shared_ptr<ToneWorker>& worker) {
        std::lock_guard lock(worker->mutex);
        return worker->ended;
    });
}

void ToneThread::leaveThreadBehind() {
    if (!m_worker)
        return;
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->leftBehind = true;
    }
    m_worker->workCame.notify_one();
    m_leftBehind.push_back(std::move(m_worker));
    m_worker.reset();
}

bool ToneThread::haveThread() {
    if (m_worker)
        return true;
    forgetEndedThreads();
    if (int(m_leftBehind.size()) >= MaxThreads)
        return false;
    m_worker = std::make_shared<ToneWorker>();
    m_worker->wakeUp = &m_wakeUp;
    // Detached: the thread holds what it shares with the caller, and no one waits for it.
    std::thread(runToneWorker, m_worker, m_makeDevice).detach();
    return true;
}

quint64 ToneThread::handOn(const ToneWork& work) {
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->work.push_back(work);
        ticket = ++m_worker->handedOn;
    }
    m_worker->workCame.notify_one();
    return ticket;
}

bool ToneThread::waitForThread(quint64 ticket, qint64 waitMs) {
    const std::shared_ptr<ToneWorker> worker = m_worker;
    const bool done = waitWithEvents(waitMs, [&] {
        std::lock_guard lock(worker->mutex);
        return worker->done >= ticket;
    });
    if (!done)
        leaveThreadBehind();
    return done;
}

bool ToneThread::waitLate(quint64 ticket, qint64 dueMs) {
    QElapsedTimer waited;
    waited.start();
    const bool done = waitForThread(ticket, dueMs + m_lateLeftMs);
    m_lateLeftMs =
        std::max<qint64>(0, m_lateLeftMs - std::max<qint64>(0, waited.elapsed() - dueMs));
    return done;
}

void ToneThread::beginPass() {
    m_lateLeftMs = GraceMs;
    m_silentPass = !haveThread();
    if (!m_silentPass)
        handOn({ToneWork::Kind::BeginPass});
}

void ToneThread::play(quint32 frequencyHz, quint32 durationMs) {
    if (m_silentPass || !haveThread()) {
        m_silentPass = true;
        waitWithEvents(durationMs, [] { return false; });
        return;
    }
    const quint64 ticket = handOn({ToneWork::Kind::Play, frequencyHz, durationMs});
    m_silentPass = !waitLate(ticket, durationMs);
}

void ToneThread::endPass() {
    if (!m_silentPass && m_worker)
        waitLate(handOn({ToneWork::Kind::EndPass}), 0);
    m_silentPass = false;
}
