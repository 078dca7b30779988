#include "platform/DurableFile.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"
#include "platform/LocaleCodec.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path as the error texts show it: decoded with the locale's character set.
QString shownPath(const QByteArray& path) {
    return decodeLocaleText(path).text;
}

// The file a save should replace: a symbolic link is followed so that the link stays a link.
QByteArray resolveLinks(const QByteArray& path) {
    QByteArray current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(current.constData(), target.data(), target.size());
        if (length < 0 || length >= target.size())
            return current;
        target.truncate(length);
        if (!target.startsWith('/')) {
            const qsizetype slash = current.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : current.left(slash + 1));
        }
        current = target;
    }
    return current; // a loop: let open() report ELOOP
}

// A fresh name beside the target, so that the rename stays within one file system.
QByteArray temporaryName(const QByteArray& target) {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray directory = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    return directory + '.' + base + ".tmp-" + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(counter++) + '-' + QByteArray::number(random(), 36);
}

bool writeAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::write(fd, data, static_cast<size_t>(left));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        left -= count;
    }
    return true;
}

void syncDirectoryOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray directory = slash < 0 ? QByteArray(".") : path.left(slash + 1);
    UniqueFd fd(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get()); // the data is safe already; this only makes the new name durable
}

} // namespace

QByteArray readWholeFile(const QByteArray& path) {
    // Without blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
    UniqueFd file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        throw fileOpenError(shownPath(path), errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw fileOpenError(shownPath(path), errno);
    if (S_ISDIR(status.st_mode))
        throw fileOpenError(shownPath(path), EISDIR);
    // A FIFO, socket or device has no settled content to read, and reading one may never end.
    if (!S_ISREG(status.st_mode))
        throw fileOpenError(shownPath(path), EINVAL);

    QByteArray bytes;
    if (status.st_size > 0)
        bytes.reserve(status.st_size);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw fileOpenError(shownPath(path), errno);
        if (count == 0)
            break;
        bytes.append(buffer, count);
    }
    return bytes;
}

// Not QSaveFile: the error texts need each step's errno, and the old file's owner and mode stay.
// A failing rename is reported as the file-create error: the new file could not be put in place.
void writeFileDurably(const QByteArray& path, QByteArrayView bytes) {
    const QByteArray target = resolveLinks(path);
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    if (!existed && errno != ENOENT)
        throw fileCreateError(shownPath(path), errno); // a link loop, an unreachable directory, ...
    if (existed) {
        if (S_ISDIR(old.st_mode))
            throw fileCreateError(shownPath(path), EISDIR);
        // Replacing by rename would get past a read-only file; creating it anew would not.
        if (::access(target.constData(), W_OK) != 0)
            throw fileCreateError(shownPath(path), errno);
    }

    QByteArray temporary;
    UniqueFd file;
    for (int attempt = 0; file.get() < 0; ++attempt) {
        temporary = temporaryName(target);
        // 0666 lets the umask (and a default ACL) decide a new file's permissions.
        file.reset(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                          0666));
        if (file.get() < 0 && (errno != EEXIST || attempt == 100))
            throw fileCreateError(shownPath(path), errno);
    }

    if (existed) {
        // Owner first: a change of owner may clear the set-id bits that fchmod then restores.
        // Only root may give a file away, so a refusal here is expected and harmless.
        [[maybe_unused]] const int chownResult = ::fchown(file.get(), old.st_uid, old.st_gid);
        if (::fchmod(file.get(), old.st_mode & 07777) != 0) {
            ::unlink(temporary.constData());
            throw writeError();
        }
    }
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0 || file.close() != 0) {
        ::unlink(temporary.constData());
        throw writeError();
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw fileCreateError(shownPath(path), error);
    }
    syncDirectoryOf(target);
}
