#pragma once

#include <optional>
#include <string>

// The per-user directory for the lock and the control socket: $XDG_RUNTIME_DIR/tindravel, else
// /tmp/tindravel-<uid>, created with mode 0700. Refused (nullopt) unless it is a real directory
// owned by this user that nobody else may read or write. The path has a trailing '/'.
std::optional<std::string> PrepareRuntimeDirectory();
