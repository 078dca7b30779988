#pragma once

#include <string>

// The directory of the running executable (/proc/self/exe, links resolved) with a trailing '/'.
// Kept as the file system's own bytes, so a directory whose name is no valid text in any
// encoding still opens the same files. Empty when the link cannot be read.
std::string programDirectory();
