// The few pieces of the C++ runtime the launcher's code calls, over the C library, so that the
// executable loads libc alone: a second start then costs little more than starting a C
// program. The launcher is built without exceptions, so every failure the runtime would
// throw ends the program with a message instead; the launcher never catches one anyway.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

namespace {

[[noreturn]] void failWith(const char* what) {
    std::fprintf(stderr, "tindravel: %s\n", what);
    std::abort();
}

} // namespace

void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    failWith("out of memory");
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace std {

void __throw_bad_alloc() {
    failWith("out of memory");
}
void __throw_bad_array_new_length() {
    failWith("out of memory");
}
void __throw_length_error(const char* what) {
    failWith(what);
}
void __throw_logic_error(const char* what) {
    failWith(what);
}
void __throw_out_of_range(const char* what) {
    failWith(what);
}

void __throw_out_of_range_fmt(const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    failWith(text);
}

namespace chrono {
inline namespace _V2 {

steady_clock::time_point steady_clock::now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

} // namespace _V2
} // namespace chrono
} // namespace std
