#pragma once

#include "platform/ControlRecord.h"

#include <optional>
#include <string>
#include <vector>

// A second start's end of the control channel. Connects, writes the records in order, never
// waits for an answer. false when no dialog listens (no socket, or the connection refused).
bool SendControlRecords(const std::string& socketPath, const std::vector<ControlRecord>& records);

// As SendControlRecords, then waits for one reply to each MSG_TIMER_STATUS among the records.
// Nothing when no dialog listens, or when the replies are not all there within a second (a
// dialog that does not know the question, or one too busy to answer).
std::optional<std::vector<CountdownStatus>>
AskControlStatus(const std::string& socketPath, const std::vector<ControlRecord>& records);
