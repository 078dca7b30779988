#pragma once

#include "platform/ControlRecord.h"

#include <string>
#include <vector>

// The records a second start forwards for its arguments (1 to the last, argument 0 being the
// program path): each argument that is one of ControlWords' texts, matched exactly, in order;
// nothing after a word that closes the dialog is looked at; everything else is ignored.
std::vector<ControlRecord> ControlRecordsForArguments(const std::vector<std::u16string>& arguments);

// Whether the records hold a status query, which a first start answers too (with "no dialog").
bool AsksForStatus(const std::vector<ControlRecord>& records);

// The control word a record stands for ("timer=stop", ...), as the command line gave it.
std::string_view ControlWordOf(const ControlRecord& record);
