#pragma once

#include <QString>

struct SplitTime {
    qint32 hours = 0;
    qint32 minutes = 0;
    qint32 seconds = 0;

    bool operator==(const SplitTime&) const = default;
};

// A day or more shows as 24:00:00; a negative count is never split into minutes.
SplitTime splitSeconds(qint32 seconds);
// "%.2d:%.2d:%.2d" of the split: -3 gives 00:00:-03, -123 gives 00:00:-123.
QString formatTime(qint32 seconds);
