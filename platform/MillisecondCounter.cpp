#include "platform/MillisecondCounter.h"

#include <time.h>

quint32 systemMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const quint64 milliseconds = quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u;
    // Cut to 32 bits on purpose: the countdown takes differences modulo 2^32.
    return quint32(milliseconds);
}
