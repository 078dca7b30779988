#pragma once

#include <unistd.h>
#include <utility>

// Owns one file descriptor and closes it on every way out. Plain POSIX, so that the launcher,
// which links no Qt, can use it too.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : Fd(fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(UniqueFd&& other) noexcept : Fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return Fd; }
    bool IsOpen() const { return Fd >= 0; }
    void Reset(int fd = -1) {
        Close();
        Fd = fd;
    }
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(Fd, -1); }
    // Returns close()'s result so that a writer can see a late write failure.
    int Close() {
        const int fd = std::exchange(Fd, -1);
        return fd < 0 ? 0 : ::close(fd);
    }

private:
    int Fd = -1;
};
