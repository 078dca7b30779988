#include "shell/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/signalfd.h>

namespace {

sigset_t caughtSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction inherited {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN)
            sigaddset(&set, signal);
    }
    return set;
}

// Settled once, before any thread starts and before anything could ignore a signal itself.
const sigset_t& terminationSet() {
    static const sigset_t set = caughtSignals();
    return set;
}

// A program this one starts (a bus or a helper the toolkit forks) must stay stoppable.
void unblockInChild() {
    pthread_sigmask(SIG_UNBLOCK, &terminationSet(), nullptr);
}

} // namespace

void TerminationSignals::block() {
    static const bool registered = pthread_atfork(nullptr, nullptr, unblockInChild) == 0;
    Q_UNUSED(registered);
    pthread_sigmask(SIG_BLOCK, &terminationSet(), nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    m_fd.reset(::signalfd(-1, &terminationSet(), SFD_NONBLOCK | SFD_CLOEXEC));
    if (!m_fd.isOpen()) {
        // Unread, blocked signals would never end the program: they get their default action
        // back, in this thread, which the kernel then picks for them.
        pthread_sigmask(SIG_UNBLOCK, &terminationSet(), nullptr);
        return;
    }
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
