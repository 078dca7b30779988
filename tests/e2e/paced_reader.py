"""The far end of the e2e tests' paced sound device: reads raw 48 kHz mono S16 samples from
standard input no faster than a sound card plays them, and notes in the log file named by its
one argument when its stream starts and when it has played to the end.

ALSA's file plugin starts one of these per opening of the device and waits for it at the
close, so a close takes as long as the sound still to be heard, as a real card's drain does.
The pipe between them holds 64 KiB, about 0.68 s of sound: the writes of a pass run that far
ahead of what is heard, and the close waits out the rest.
Log lines: "<pid> start <monotonic seconds>" and "<pid> end <monotonic seconds> <bytes>".
"""

import os
import sys
import time

BYTES_PER_SECOND = 96000
CHUNK_BYTES = 4800  # 50 ms


def note(log, *words):
    line = " ".join(str(word) for word in (os.getpid(), *words)) + "\n"
    fd = os.open(log, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
    try:
        os.write(fd, line.encode("ascii"))
    finally:
        os.close(fd)


def main():
    log = sys.argv[1]
    note(log, "start", f"{time.monotonic():.6f}")
    total = 0
    heard_until = time.monotonic()  # when the sound read so far has been played
    while True:
        chunk = os.read(sys.stdin.fileno(), CHUNK_BYTES)
        if not chunk:
            break
        total += len(chunk)
        # Sound that comes late starts when it comes, as after a card's underrun.
        heard_until = max(heard_until, time.monotonic()) + len(chunk) / BYTES_PER_SECOND
        delay = heard_until - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    note(log, "end", f"{time.monotonic():.6f}", total)


if __name__ == "__main__":
    main()
