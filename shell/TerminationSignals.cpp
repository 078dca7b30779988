#include "shell/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/signalfd.h>

namespace {

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&set, signal);
    return set;
}

// A program this one starts (a bus or a helper the toolkit forks) must stay stoppable.
void unblockInChild() {
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

void TerminationSignals::block() {
    static const bool registered = pthread_atfork(nullptr, nullptr, unblockInChild) == 0;
    Q_UNUSED(registered);
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    const sigset_t set = terminationSet();
    m_fd.reset(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!m_fd.isOpen())
        return; // the signals then keep their default action
    m_notifier = new QSocketNotifier(m_fd.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readWaiting);
}

int TerminationSignals::first() {
    readWaiting();
    return m_first;
}

void TerminationSignals::readWaiting() {
    if (!m_fd.isOpen())
        return;
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t count = ::read(m_fd.get(), &info, sizeof info);
        if (count < 0 && errno == EINTR)
            continue;
        if (count != ssize_t(sizeof info))
            return;
        const int signal = int(info.ssi_signo);
        if (m_first == 0)
            m_first = signal;
        emit arrived(signal);
    }
}

void endBySignal(int signal) {
    std::fflush(nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Blocked, the signal waits for this thread, which lets it through last.
    ::raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::_Exit(128 + signal); // not reached: the default action of these signals ends the process
}
