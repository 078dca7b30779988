#pragma once

#include <string>

// The single-instance marker: an exclusive flock on a file, taken in one atomic step and held
// until the process ends (the kernel releases it even after kill -9).
class InstanceLock {
public:
    enum class Result { Acquired, HeldByOther, Failed };

    // Opens the file O_CLOEXEC|O_NOFOLLOW and tries LOCK_EX|LOCK_NB. On Acquired the
    // descriptor is kept open for the rest of the process's life.
    static Result tryAcquire(const std::string& lockPath);
};
