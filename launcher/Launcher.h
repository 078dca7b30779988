#pragma once

#include "launcher/DialogModule.h"
#include "platform/ControlRecord.h"

#include <optional>
#include <string>
#include <vector>

// The lock and socket paths in the per-user runtime directory, when that directory is usable.
std::optional<InstancePaths> findInstancePaths();

// A lock that cannot be taken (errno says why): this start runs a dialog all the same, which
// is then not the only one and cannot be reached. Said on stderr in one line.
void reportNoLock(const std::string& lockPath);

// --help or --version: the text on stdout; 1 only when it could not be written.
int printInformation(const std::string& text);

// A second start: forwards the control words' requests to the running dialog and ends. Loads
// no GUI.
int forwardToRunningDialog(const InstancePaths& paths, const std::vector<ControlRequest>& requests);

// A start that asks for the status: forwards the requests to the running dialog, if there is
// one, and prints its answers; 1 when there is no dialog, StatusNotAnswered (with a line on
// stderr) when one is there but gave no answer in time. Never takes the lock, so it never
// stands in the way of a first start.
constexpr int StatusNotAnswered = 2;
int reportStatus(const std::optional<InstancePaths>& paths,
                 const std::vector<ControlRequest>& requests);

// A start that watches the status: forwards the requests, the last of them the watch, and
// prints the status line (or the JSON line) at once and at each change until the dialog ends;
// then 0. 1 when there is no dialog or stdout could not be written; StatusNotAnswered, with
// its line on stderr, when the dialog gave no first answer within a second. Never takes the
// lock.
int watchStatus(const std::optional<InstancePaths>& paths,
                const std::vector<ControlRequest>& requests);

// A first start: loads the dialog module from the program directory and runs the dialog.
// The GUI toolkit comes with the module, so a second start never pays for loading it.
int loadAndRunDialog(DialogLaunch launch);
