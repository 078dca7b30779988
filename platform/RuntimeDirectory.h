#pragma once

#include <optional>
#include <string>

// The per-user directory for the lock and the control socket, with a trailing '/':
// $XDG_RUNTIME_DIR/tindravel while $XDG_RUNTIME_DIR is this user's own directory that nobody
// else may enter, else the private fallback /tmp/tindravel-<uid>. Each is created with mode 0700
// and taken only when it is a real directory owned by this user that nobody else may read,
// write or enter; a folder someone else made (a start under sudo, a squatter in /tmp) is never
// used, as every start of this user must make the same choice. Nothing when neither will do.
std::optional<std::string> prepareRuntimeDirectory();

// The same choice with the variable's value (nullptr when unset) and the fallback given.
std::optional<std::string> prepareRuntimeDirectory(const char* runtimeDir,
                                                   const std::string& fallback);

// /tmp/tindravel-<uid>, without a trailing '/'.
std::string privateRuntimeFallback();
