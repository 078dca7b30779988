#pragma once

#include "platform/ControlRecord.h"

#include <string>
#include <string_view>

// The line `timer=status=json` prints: one JSON object, as a bar's custom module reads it
// ({"text":"00:03:12","alt":"running","tooltip":"Tea\nTea\ntime","class":["running"],
// "percentage":80,"state":"running","remaining":192,"total":240}), and a line break.
std::string statusJson(const CountdownStatus& status);

// The remaining time in percent of the total, rounded down and kept within 0 and 100; with no
// total (0 or less), 100 while time is left, else 0.
int remainingPercentage(std::int32_t remainingSeconds, std::int32_t totalSeconds);

// Text as a JSON string, quotes included: '"', '\' and the control characters escaped, every
// other byte as it is (UTF-8 stays UTF-8), a byte that starts no valid UTF-8 sequence as U+FFFD.
std::string jsonString(std::string_view text);
