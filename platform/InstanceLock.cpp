#include "platform/InstanceLock.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

InstanceLock::Result InstanceLock::tryAcquire(const std::string& lockPath) {
    UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.isOpen())
        return Result::Failed;

    int outcome = 0;
    do {
        outcome = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (outcome != 0 && errno == EINTR);
    if (outcome != 0) {
        return errno == EWOULDBLOCK ? Result::HeldByOther : Result::Failed;
    }

    // The descriptor is deliberately never closed: the lock must last as long as the process,
    // and the kernel drops it when the process ends, however it ends.
    fd.release();
    return Result::Acquired;
}
