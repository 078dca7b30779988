#pragma once

#include "platform/ControlRecord.h"

#include <string>
#include <vector>

// The requests a second start forwards for its arguments (1 to the last, argument 0 being the
// program path): each argument that is one of ControlWords' texts, matched exactly, or for a
// word that takes seconds its text, '=' and an integer of at most ControlRequest::MaxSeconds
// either way, in order; nothing after a word that closes the dialog or watches the status is
// looked at; everything else is ignored.
std::vector<ControlRequest>
controlRequestsForArguments(const std::vector<std::u16string>& arguments);

// Whether the requests end with a watch, which a first start answers too (with "no dialog").
bool asksToWatch(const std::vector<ControlRequest>& requests);

// Whether the requests hold a status query, which a first start answers too (with "no dialog").
bool asksForStatus(const std::vector<ControlRequest>& requests);
