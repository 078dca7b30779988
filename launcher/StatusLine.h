#pragma once

#include "platform/ControlRecord.h"

#include <string>

// The seconds as the dialog shows them: "%.2d:%.2d:%.2d", a day or more as 24:00:00, and a
// negative count left whole in the seconds field (-3 as 00:00:-03).
std::string timeText(std::int32_t seconds);

// The line `timer=status` prints: the state, the remaining whole seconds and the same seconds
// as the dialog shows them ("running 192 00:03:12").
std::string statusLine(const CountdownStatus& status);
