#include "platform/DurableFile.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"
#include "platform/ExtendedAttributes.h"
#include "platform/LocaleCodec.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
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

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : path.left(slash + 1);
}

QByteArray baseNameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// What every temporary file of a save of target is called: ".<name>.tmp-<pid>-<count>-<random>".
QByteArray temporaryPrefix(const QByteArray& target) {
    return '.' + baseNameOf(target) + ".tmp-";
}

// A fresh name beside the target, so that the rename stays within one file system.
QByteArray temporaryName(const QByteArray& target) {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + temporaryPrefix(target) + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(counter++) + '-' + QByteArray::number(random(), 36);
}

bool writeAllAt(int fd, QByteArrayView bytes, off_t offset) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::pwrite(fd, data, static_cast<size_t>(left), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        left -= count;
        offset += count;
    }
    return true;
}

void syncDirectoryOf(const QByteArray& path) {
    UniqueFd fd(::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get()); // the data is safe already; this only makes the new name durable
}

// A new file beside the target, removed again unless it is put in place.
class TemporaryFile {
public:
    // Raises the file-create error, unless the folder refuses a new file (isOpen() is false).
    TemporaryFile(const QByteArray& target, const QByteArray& shownAs) {
        for (int attempt = 0; !m_fd.isOpen(); ++attempt) {
            m_name = temporaryName(target);
            // 0666 lets the umask (and a default ACL) decide a new file's permissions.
            m_fd.reset(::open(m_name.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
            if (m_fd.isOpen())
                break;
            m_error = errno;
            m_name.clear();
            if (m_error == EACCES || m_error == EPERM)
                return;
            if (m_error != EEXIST || attempt == 100)
                throw fileCreateError(shownPath(shownAs), m_error);
        }
    }
    ~TemporaryFile() {
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return m_fd.isOpen(); }
    // Why the folder refused it.
    int error() const { return m_error; }
    int fd() const { return m_fd.get(); }

    // Raises the write error.
    void write(QByteArrayView bytes) {
        if (!writeAllAt(m_fd.get(), bytes, 0))
            throw writeError();
    }
    // Makes the bytes durable and puts the file in place of target. A failing rename is the
    // file-create error: the new file could not be put in place.
    void replace(const QByteArray& target, const QByteArray& shownAs) {
        if (::fsync(m_fd.get()) != 0 || m_fd.close() != 0)
            throw writeError();
        if (::rename(m_name.constData(), target.constData()) != 0)
            throw fileCreateError(shownPath(shownAs), errno);
        m_name.clear();
        syncDirectoryOf(target);
    }

private:
    QByteArray m_name;
    UniqueFd m_fd;
    int m_error = 0;
};

// Gives a new file the old one's owner, group, mode and extended attributes. True when all of
// them came out the same: only root may give a file away, and only a member of a group may give
// it that group.
bool takeOverAttributes(int fd, const struct stat& old, const ExtendedAttributes& attributes) {
    // Owner first: a change of owner may clear the set-id bits that fchmod then restores.
    [[maybe_unused]] const int chownResult = ::fchown(fd, old.st_uid, old.st_gid);
    [[maybe_unused]] const int chmodResult = ::fchmod(fd, old.st_mode & 07777);
    // The access list last: it sets the group bits of the mode from its mask, as on the old file.
    setExtendedAttributes(fd, attributes);
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777) && extendedAttributesOf(fd) == attributes;
}

// Replaces the file by a new one with the same owner, mode and attributes. False, with nothing
// changed, when the new file would differ from the old in any of them or the folder takes no
// new file.
bool replaceKeepingAttributes(const QByteArray& path, const QByteArray& target,
                              const struct stat& old, QByteArrayView bytes) {
    const std::optional<ExtendedAttributes> attributes = extendedAttributesOf(target);
    if (!attributes)
        return false;
    TemporaryFile file(target, path);
    if (!file.isOpen())
        return false;
    // Before the bytes, so that whoever the old file keeps out cannot read them meanwhile, and
    // again after them, as a write may clear set-id bits and capabilities.
    if (!takeOverAttributes(file.fd(), old, *attributes))
        return false;
    file.write(bytes);
    if (!takeOverAttributes(file.fd(), old, *attributes))
        return false;
    file.replace(target, path);
    return true;
}

// The old bytes, to put back when an in-place write fails part way; nothing when unreadable.
std::optional<QByteArray> oldBytesOf(const QByteArray& target) {
    try {
        return readWholeFile(target);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// Writes over the file's own bytes: owner, mode, access list, attributes and every hard link
// stay, as they are the same file. Room for the new bytes is taken first, so that a full disk
// fails before a byte changes; a write that still fails puts the old bytes back.
void writeInPlace(const QByteArray& path, const QByteArray& target, QByteArrayView bytes) {
    const std::optional<QByteArray> old = oldBytesOf(target);
    UniqueFd file(::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen())
        throw fileCreateError(shownPath(path), errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw fileCreateError(shownPath(path), errno);
    if (!S_ISREG(status.st_mode))
        throw fileCreateError(shownPath(path), EINVAL);
    if (bytes.size() > status.st_size &&
        ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        throw writeError();
    if (writeAllAt(file.get(), bytes, 0) && ::ftruncate(file.get(), bytes.size()) == 0 &&
        ::fsync(file.get()) == 0)
        return;
    if (old && writeAllAt(file.get(), *old, 0) && ::ftruncate(file.get(), old->size()) == 0)
        ::fsync(file.get());
    throw writeError();
}

// A process that no longer runs, or a temporary file older than any save takes.
bool isStale(const QByteArray& suffix, const struct stat& status) {
    constexpr time_t OldestSave = 600;
    if (std::time(nullptr) - status.st_mtime > OldestSave)
        return true;
    bool ok = false;
    const qint64 pid = suffix.left(suffix.indexOf('-')).toLongLong(&ok);
    return ok && pid > 0 && pid != ::getpid() && pid <= INT_MAX && ::kill(pid_t(pid), 0) != 0 &&
           errno == ESRCH;
}

// A save killed between making its temporary file and the rename leaves the file behind; the
// next save of the same file removes it.
void removeStaleTemporaries(const QByteArray& target) {
    const QByteArray prefix = temporaryPrefix(target);
    DIR* folder = ::opendir(folderOf(target).constData());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        struct stat status {};
        if (!name.startsWith(prefix) ||
            ::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        if (isStale(name.mid(prefix.size()), status))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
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

// Not QSaveFile: the error texts need each step's errno, and the old file stays the same file.
// See "Saving setting.ini" in docs/ARCHITECTURE.md for which way is taken when.
void writeFileDurably(const QByteArray& path, QByteArrayView bytes) {
    const QByteArray target = resolveLinks(path);
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    if (!existed && errno != ENOENT)
        throw fileCreateError(shownPath(path), errno); // a link loop, an unreachable directory, ...
    if (!existed) {
        TemporaryFile file(target, path);
        if (!file.isOpen())
            throw fileCreateError(shownPath(path), file.error());
        file.write(bytes);
        file.replace(target, path);
    } else {
        if (S_ISDIR(old.st_mode))
            throw fileCreateError(shownPath(path), EISDIR);
        // Replacing by rename would get past a read-only file; creating it anew would not.
        if (::access(target.constData(), W_OK) != 0)
            throw fileCreateError(shownPath(path), errno);
        // A new file would leave the other names of a hard-linked file with the old text.
        if (!S_ISREG(old.st_mode) || old.st_nlink != 1 ||
            !replaceKeepingAttributes(path, target, old, bytes))
            writeInPlace(path, target, bytes);
    }
    removeStaleTemporaries(target);
}
