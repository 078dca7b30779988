#pragma once

#include <QString>

struct SplitTime {
    qint32 Hours = 0;
    qint32 Minutes = 0;
    qint32 Seconds = 0;

    bool operator==(const SplitTime&) const = default;
};

// A day or more shows as 24:00:00; a negative count is never split into minutes.
SplitTime SplitSeconds(qint32 seconds);
// "%.2d:%.2d:%.2d" of the split: -3 gives 00:00:-03, -123 gives 00:00:-123.
QString FormatTime(qint32 seconds);
