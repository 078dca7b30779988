// An ALSA PCM plugin that behaves like one playback device of a sound card, for the tests of the
// tone output:
//  - one program at a time: the device is held through an exclusive flock on the file `lock`
//    names. A blocking open waits until whoever holds it lets go, as the kernel makes an open of
//    a busy card wait; a non-blocking open reports EBUSY at once;
//  - it plays in real time, 48 kHz: written frames leave its buffer at that pace, so a
//    non-blocking write into a full buffer fails with EAGAIN, and a drain waits;
//  - every frame written is appended to the file `capture` names;
//  - with `failing_writes N`, the first N writes of each opening fail with an underrun (EPIPE)
//    that a prepare seems to mend, as behind a sound server that went away; each appends one
//    byte to the file `failures` names.
//
// Used as
//   pcm_type.fakecard { lib "/path/of/this/module.so" }
//   pcm.!default { type fakecard lock "/path/lock" capture "/path/capture.raw" }

#include <algorithm>
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

struct FakeCard {
    snd_pcm_ioplug_t io{};
    int lockFd = -1;
    int captureFd = -1;
    int failuresFd = -1;
    long failingWrites = 0;        // still to fail
    snd_pcm_uframes_t played = 0;  // frames gone from the buffer since the last prepare
    SteadyClock::time_point since; // up to when Played counts the time
    bool running = false;
};

FakeCard* cardOf(snd_pcm_ioplug_t* io) {
    return static_cast<FakeCard*>(io->private_data);
}

// Moves the play position on by the time that has passed, never beyond what was written: time
// without sound to play is not made up for later, as after a card's underrun.
void advance(FakeCard& card) {
    const SteadyClock::time_point now = SteadyClock::now();
    if (!card.running) {
        card.since = now;
        return;
    }
    const auto frames =
        snd_pcm_uframes_t((now - card.since) * card.io.rate / std::chrono::seconds(1));
    const snd_pcm_uframes_t written = card.io.appl_ptr;
    card.played = std::min(written, card.played + frames);
    // Whole frames only: the rest of the time counts towards the next one.
    card.since += std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(double(frames) / card.io.rate));
}

int start(snd_pcm_ioplug_t* io) {
    FakeCard& card = *cardOf(io);
    card.since = SteadyClock::now();
    card.running = true;
    return 0;
}

int stop(snd_pcm_ioplug_t* io) {
    cardOf(io)->running = false;
    return 0;
}

int prepare(snd_pcm_ioplug_t* io) {
    FakeCard& card = *cardOf(io);
    card.running = false;
    card.played = 0;
    return 0;
}

snd_pcm_sframes_t pointer(snd_pcm_ioplug_t* io) {
    FakeCard& card = *cardOf(io);
    advance(card);
    return snd_pcm_sframes_t(card.played);
}

snd_pcm_sframes_t transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                           snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    FakeCard& card = *cardOf(io);
    if (card.failingWrites > 0) {
        --card.failingWrites;
        if (write(card.failuresFd, "x", 1) != 1)
            return -EIO;
        return -EPIPE;
    }
    const char* bytes =
        static_cast<const char*>(areas[0].addr) + areas[0].first / 8 + offset * areas[0].step / 8;
    size_t left = size * sizeof(int16_t);
    while (left > 0) {
        const ssize_t written = write(card.captureFd, bytes, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return -EIO;
        }
        bytes += written;
        left -= size_t(written);
    }
    return snd_pcm_sframes_t(size);
}

// Waits until the last written frame has been played; a non-blocking caller is told to retry.
int drain(snd_pcm_ioplug_t* io) {
    FakeCard& card = *cardOf(io);
    if (!card.running)
        ::start(io);
    for (;;) {
        advance(card);
        if (card.played >= io->appl_ptr)
            return 0;
        if (io->nonblock)
            return -EAGAIN;
        usleep(1000);
    }
}

// The poll descriptor is always ready; waking once a millisecond stands in for the card's
// period interrupt, so that a blocking writer waits without spinning.
int pollRevents(snd_pcm_ioplug_t*, struct pollfd*, unsigned int, unsigned short* revents) {
    usleep(1000);
    *revents = POLLOUT;
    return 0;
}

int closeCard(snd_pcm_ioplug_t* io) {
    FakeCard* card = cardOf(io);
    close(card->io.poll_fd);
    close(card->captureFd);
    if (card->failuresFd >= 0)
        close(card->failuresFd);
    close(card->lockFd); // lets the next program have the device
    delete card;
    return 0;
}

const snd_pcm_ioplug_callback_t Callbacks = [] {
    snd_pcm_ioplug_callback_t callbacks{};
    callbacks.start = start;
    callbacks.stop = stop;
    callbacks.pointer = pointer;
    callbacks.transfer = transfer;
    callbacks.close = closeCard;
    callbacks.prepare = prepare;
    callbacks.drain = drain;
    callbacks.poll_revents = pollRevents;
    return callbacks;
}();

int restrictToS16Mono48k(snd_pcm_ioplug_t* io) {
    static const unsigned accesses[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned formats[] = {SND_PCM_FORMAT_S16_LE};
    int error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, accesses);
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 1);
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 48000, 48000);
    if (error >= 0)
        error =
            snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 4096, 64 * 1024);
    if (error >= 0)
        error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    return error;
}

// Takes the device as a kernel driver would: a blocking open waits for it.
int takeDevice(const std::string& lockPath, int mode) {
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -errno;
    const int operation = LOCK_EX | ((mode & SND_PCM_NONBLOCK) ? LOCK_NB : 0);
    while (flock(fd, operation) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno == EWOULDBLOCK ? -EBUSY : -errno;
        close(fd);
        return error;
    }
    return fd;
}

} // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(fakecard) {
    (void)root;
    std::string lockPath, capturePath, failuresPath;
    long failingWrites = 0;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(entry, &id) < 0)
            continue;
        const char* value = nullptr;
        if (std::strcmp(id, "lock") == 0 && snd_config_get_string(entry, &value) >= 0)
            lockPath = value;
        else if (std::strcmp(id, "capture") == 0 && snd_config_get_string(entry, &value) >= 0)
            capturePath = value;
        else if (std::strcmp(id, "failures") == 0 && snd_config_get_string(entry, &value) >= 0)
            failuresPath = value;
        else if (std::strcmp(id, "failing_writes") == 0)
            snd_config_get_integer(entry, &failingWrites);
    }
    if (lockPath.empty() || capturePath.empty() || stream != SND_PCM_STREAM_PLAYBACK ||
        (failingWrites > 0 && failuresPath.empty()))
        return -EINVAL;

    const int lockFd = takeDevice(lockPath, mode);
    if (lockFd < 0)
        return lockFd;
    auto* card = new FakeCard;
    card->lockFd = lockFd;
    card->captureFd = open(capturePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    card->failingWrites = failingWrites;
    if (failingWrites > 0)
        card->failuresFd =
            open(failuresPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int pollFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (card->captureFd < 0 || pollFd < 0 || (failingWrites > 0 && card->failuresFd < 0)) {
        const int error = -errno;
        if (pollFd >= 0)
            close(pollFd);
        if (card->failuresFd >= 0)
            close(card->failuresFd);
        if (card->captureFd >= 0)
            close(card->captureFd);
        close(lockFd);
        delete card;
        return error;
    }

    card->io.version = SND_PCM_IOPLUG_VERSION;
    card->io.name = "fake sound card";
    card->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
    card->io.poll_fd = pollFd;
    card->io.poll_events = POLLOUT;
    card->io.mmap_rw = 0;
    card->io.callback = &Callbacks;
    card->io.private_data = card;
    int error = snd_pcm_ioplug_create(&card->io, name, stream, mode);
    if (error < 0) {
        close(pollFd);
        close(card->captureFd);
        if (card->failuresFd >= 0)
            close(card->failuresFd);
        close(lockFd);
        delete card;
        return error;
    }
    error = restrictToS16Mono48k(&card->io);
    if (error < 0) {
        snd_pcm_ioplug_delete(&card->io); // closes through Close
        return error;
    }
    *pcmp = card->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(fakecard)
}
