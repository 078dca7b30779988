/*
 * Cuts a count of seconds into hours, minutes and seconds and prints the parts as clock text.
 */
#include "core/TimeText.h"

SplitTime SplitSeconds(qint32 seconds) {
    SplitTime split;
    if (seconds < 60) {
        split.Seconds = seconds;
        return split;
    }
    split.Minutes = seconds / 60;
    split.Seconds = seconds % 60;
    if (split.Minutes >= 60) {
        split.Hours = split.Minutes / 60;
        split.Minutes %= 60;
    }
    // Checked after the split: 90061 has become 25:01:01 by now and is replaced whole by the cap.
    if (split.Hours >= 24)
        return SplitTime{24, 0, 0};
    return split;
}

QString FormatTime(qint32 seconds) {
    const SplitTime split = SplitSeconds(seconds);
    // The precision pads the digits, not the sign: -3 becomes "-03".
    return QString::asprintf("%.2d:%.2d:%.2d", int(split.Hours), int(split.Minutes),
                             int(split.Seconds));
}
