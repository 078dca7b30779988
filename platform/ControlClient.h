#pragma once

#include "platform/ControlRecord.h"

#include <string>
#include <vector>

// A second start's end of the control channel. Connects, writes the records in order, never
// waits for an answer. false when no dialog listens (no socket, or the connection refused).
bool SendControlRecords(const std::string& socketPath, const std::vector<ControlRecord>& records);
