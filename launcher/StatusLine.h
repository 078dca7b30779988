#pragma once

#include "platform/ControlRecord.h"

#include <string>

// The line `timer=status` prints: the state, the remaining whole seconds and the same seconds
// as the dialog shows them ("running 192 00:03:12").
std::string statusLine(const CountdownStatus& status);
