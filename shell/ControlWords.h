#pragma once

#include "platform/ControlRecord.h"

#include <QList>
#include <QStringList>

// The records a second start forwards for its arguments (1 to the last, argument 0 being the
// program path): "timer=stop", "timer=restart" and "timer=end", matched exactly; nothing after
// "timer=end" is looked at; everything else is ignored.
QList<ControlRecord> ControlRecordsForArguments(const QStringList& arguments);
