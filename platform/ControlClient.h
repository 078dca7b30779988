#pragma once

#include "platform/ControlRecord.h"

#include <optional>
#include <string>
#include <vector>

// A second start's end of the control channel. Connects, writes the records in order, never
// waits for an answer. More records than one connection carries go over further connections,
// each opened once the dialog has hung up on the one before, so none overtakes another.
// Nothing when no dialog listens (no socket, or the connection refused); else how many of the
// records went out, all of them unless the dialog stopped taking them: it took no connection
// within two seconds (stopped, or its backlog full), did not hang up on a full connection
// within two seconds, or hung up on one without reading all of it.
std::optional<size_t> sendControlRecords(const std::string& socketPath,
                                         const std::vector<ControlRequest>& records);

// As sendControlRecords, then waits for one reply to each status query among the records.
// Nothing when no dialog listens, or when the replies are not all there within a second of
// the call, connecting included (a dialog that does not know the question, one too busy to
// answer, or one that takes no more connections). `dialogReached`, when given, tells the two
// apart: whether a dialog was there, whatever it answered.
std::optional<std::vector<CountdownStatus>>
askControlStatus(const std::string& socketPath, const std::vector<ControlRequest>& records,
                 bool* dialogReached = nullptr);

// How a watch ended.
enum class WatchEnd {
    NoDialog, // nobody listens
    NoAnswer, // the dialog gave no first answer within a second, or a garbled one
    Ended,    // the dialog ended (hung up) after answering, or `told` asked to stop
};

// Called with each status a watch is told; false stops the watch. A plain function and its
// context, so that the launcher instantiates no type-erased callable.
using StatusTold = bool (*)(const CountdownStatus& status, void* context);

// Forwards the records, the last of them a watch, then calls `told` with the status the dialog
// sends at once and at each change, until the dialog hangs up or `told` returns false.
WatchEnd watchControlStatus(const std::string& socketPath,
                            const std::vector<ControlRequest>& records, StatusTold told,
                            void* context);
