/*
 * Splits a count of seconds into hours, minutes and seconds and formats them as text.
 */
#include "core/TimeText.h"

SplitTime splitSeconds(qint32 seconds) {
    SplitTime split;
    if (seconds < 60) {
        split.seconds = seconds;
        return split;
    }
    // For example, 3725 gives 62 minutes and 5 seconds, then 1 hour, 2 minutes and 5 seconds.
    split.minutes = seconds / 60;
    split.seconds = seconds % 60;
    if (split.minutes >= 60) {
        split.hours = split.minutes / 60;
        split.minutes %= 60;
    }
    // 86399 still shows as 23:59:59.
    if (split.hours >= 24)
        return SplitTime{24, 0, 0};
    return split;
}

QString formatTime(qint32 seconds) {
    const SplitTime split = splitSeconds(seconds);
    // The precision pads the digits, not the sign: -3 becomes "-03".
    return QString::asprintf("%.2d:%.2d:%.2d", int(split.hours), int(split.minutes),
                             int(split.seconds));
}
