#pragma once

// What the launcher and the dialog module agree on; the one header both sides include. The
// module's file name comes from the build as TINDRAVEL_DIALOG_MODULE.

#include <optional>
#include <string>
#include <vector>

// The per-user files of the single instance: the lock that marks the running dialog and the
// control socket it listens on.
struct InstancePaths {
    std::string lock;
    std::string socket;
};

struct DialogLaunch {
    const char* programName = ""; // argv[0], all the GUI toolkit is told of the command line
    std::vector<std::u16string> arguments; // decoded; element 0 is the program path
    std::optional<InstancePaths> paths;    // set when this start holds the lock
};

// The module's one entry: runs the dialog until it closes and returns the exit code.
extern "C" int TindravelRunDialog(const DialogLaunch& launch);
using DialogEntry = decltype(&TindravelRunDialog);
#define TINDRAVEL_DIALOG_ENTRY "TindravelRunDialog"
