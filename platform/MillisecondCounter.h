#pragma once

#include <QtGlobal>
#include <functional>

// Milliseconds since boot (CLOCK_BOOTTIME, so suspend counts), cut to 32 bits: differences are
// taken modulo 2^32 by the countdown.
quint32 systemMilliseconds();

using MillisecondSource = std::function<quint32()>;
