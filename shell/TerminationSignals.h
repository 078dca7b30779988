#pragma once

#include "platform/UniqueFd.h"

#include <QObject>

class QSocketNotifier;

// SIGTERM (the end of a session, kill, timeout), SIGHUP (the terminal went away) and SIGINT
// (Ctrl-C) as events of the event loop, so that the program can close as at any other close and
// save its settings first. Nothing runs in a signal handler: the signals stay blocked in every
// thread and wait in a signalfd until the loop reads them. A signal the program was started
// with ignored (nohup, a job of a non-interactive shell) stays ignored: a blocked signal
// would wait in the signalfd all the same.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Blocks the signals in the calling thread and so in every thread it starts from then on:
    // call it before any thread starts, or a thread that lets them through meets them with
    // their default action. A child made by fork() gets them back unblocked. Which signals it
    // blocks is settled at its first call.
    static void block();

    explicit TerminationSignals(QObject* parent = nullptr);

    // The first of the signals that came, 0 while none has; reads those still waiting first, as
    // one that came while the loop no longer ran.
    int first();

signals:
    // Each signal as the loop reads it.
    void arrived(int signal);

private:
    void readWaiting();

    UniqueFd m_fd;
    QSocketNotifier* m_notifier = nullptr;
    int m_first = 0;
};

// Ends the process by the signal's default action, as if no one had caught it: the shell then
// sees 128 + the signal's number, and a `&&` after the program does not go on.
[[noreturn]] void endBySignal(int signal);
