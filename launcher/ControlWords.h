#pragma once

#include "platform/ControlRecord.h"

#include <string>
#include <vector>

// The records a second start forwards for its arguments (1 to the last, argument 0 being the
// program path): "timer=stop", "timer=restart", "timer=status" and "timer=end", matched
// exactly; nothing after "timer=end" is looked at; everything else is ignored.
std::vector<ControlRecord> ControlRecordsForArguments(const std::vector<std::u16string>& arguments);

// Whether the records hold a status query, which a first start answers too (with "no dialog").
bool AsksForStatus(const std::vector<ControlRecord>& records);

// The control word a record stands for ("timer=stop", ...), as the command line gave it.
const char* ControlWordOf(const ControlRecord& record);
