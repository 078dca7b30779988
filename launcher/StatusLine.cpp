#include "launcher/StatusLine.h"

#include <cstdio>

// Written again here because the dialog's formatTime (core/TimeText) needs Qt, which the
// launcher never loads; tst_StatusLine holds the two together.
std::string timeText(std::int32_t seconds) {
    int hours = 0;
    int minutes = 0;
    int rest = seconds;
    if (seconds >= 24 * 3600) {
        hours = 24;
        rest = 0;
    } else if (seconds >= 60) {
        hours = seconds / 3600;
        minutes = seconds / 60 % 60;
        rest = seconds % 60;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", hours, minutes, rest);
    return text;
}

std::string statusLine(const CountdownStatus& status) {
    return std::string(status.running ? "running " : "stopped ") +
           std::to_string(status.remainingSeconds) + ' ' + timeText(status.remainingSeconds) + '\n';
}
