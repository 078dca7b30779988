"""The tone list at scale: a beep.txt of 100 000 lines, or with a line of 1 MB, loads without
holding the window back and plays without stalling the dialog for longer than one tone.

ALSA's null device returns from a tone at once, which would hide any stall. Here the tones go
through the file plugin into a FIFO that a thread drains at the real sample rate, so each tone
takes as long as on a sound card. The dialog's responsiveness is measured from outside through
its control socket: a connection accepted earlier is half-closed, and the dialog closes its end
on the next turn of its event loop, the same loop that runs the countdown's ticks and passes
control back between tones.
"""

import fcntl
import os
import select
import socket
import threading
import time
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

BYTES_PER_SECOND = 48000 * 2  # S16_LE mono at 48 kHz
MEGABYTE = 1024 * 1024

SMALL_LIST = b"440,150\r\n"
# Lines that cost no sound: below the lowest playable frequency, or no tone at all.
SILENT_LINES = (b"10,5\r\n" + b"no tone here\r\n") * 49998
TONE_LISTS = {
    "100 000 lines": (b"440,150\r\n" * 2 + SILENT_LINES + b"880,150\r\n" * 2, 0.150),
    # Neither number of the long lines fits an int: the 100 ms and 100 Hz fallbacks play.
    "1 MB lines": (b"440," + b"7" * MEGABYTE + b"\r\n" + b"7" * MEGABYTE + b",50\r\n" +
                   b"660,100\r\n" * 4, 0.100),
}
LOAD_ALLOWANCE = 0.5  # extra start-up CPU time a large tone list may cost
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system CPU time a process has used: unlike the wall clock, what other programs
    on a busy machine do leaves it alone."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
STALL_ALLOWANCE = 0.2  # beyond the longest tone, for a loaded 2-core machine
PROBE_INTERVAL = 0.2

class PacedSink:
    """A FIFO drained at the sample rate: a writer blocks once its small buffer is full."""

    def __init__(self, path):
        os.mkfifo(path)
        # Opened for both reading and writing, the FIFO never reports end of file between
        # tones and keeps its buffer size across the program's opens.
        self.fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
        fcntl.fcntl(self.fd, fcntl.F_SETPIPE_SZ, 4096)
        self.received = 0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def seconds_played(self):
        return self.received / BYTES_PER_SECOND

    def _drain(self):
        due = 0.0
        while not self.stopping.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, BYTES_PER_SECOND // 200)  # 5 ms of sound
            except BlockingIOError:
                continue
            now = time.monotonic()
            due = max(due, now) + len(chunk) / BYTES_PER_SECOND
            self.received += len(chunk)
            time.sleep(max(0.0, due - time.monotonic()))

    def close(self):
        self.stopping.set()
        self.thread.join(timeout=5)
        os.close(self.fd)


class LoopProbe:
    """Times turns of the dialog's event loop through its control socket.

    Each connection is opened one probe ahead, so the dialog has accepted it by the time it is
    used; half-closing it then needs one turn of the loop to be noticed and answered.
    """

    def __init__(self, test):
        self.test = test
        self.latencies = []
        self.next = test.connect_control()

    def measure(self):
        """Takes one sample; False once the dialog has gone away."""
        current = self.next
        try:
            self.next = self.test.connect_control()
        except OSError:
            current.close()
            return False
        with current:
            start = time.monotonic()
            current.shutdown(socket.SHUT_WR)
            try:
                current.recv(1)
            except ConnectionResetError:
                pass
            self.latencies.append(time.monotonic() - start)
        return True

    def close(self):
        self.next.close()


class ToneListScaleTest(harness.ProgramTestCase):
    BEEP_TEXT = None

    def time_to_window(self, beep_text):
        """CPU seconds the program spent until its window was mapped."""
        self.write_program_file("beep.txt", beep_text)
        dialog = self.start("time=60")
        windows = harness.wait_until(lambda: dialog.poll() is None and
                                     self.visible_windows(dialog), 10)
        self.assertTrue(windows, f"no window within 10 s:\n{self.output_of(dialog)}")
        shown = cpu_seconds(dialog.pid)
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)
        return shown

    def test_large_tone_lists_load_quickly(self):
        # The fastest of two starts each, alternating, so a busy moment hits neither side alone.
        kinds = {"small": SMALL_LIST, **{name: text for name, (text, _) in TONE_LISTS.items()}}
        fastest = {name: float("inf") for name in kinds}
        for _ in range(2):
            for name, text in kinds.items():
                fastest[name] = min(fastest[name], self.time_to_window(text))
        harness.report(", ".join(f"{name}: {seconds:.2f} s CPU" for name, seconds in fastest.items()))
        for name in TONE_LISTS:
            with self.subTest(tone_list=name):
                self.assertLess(fastest[name] - fastest["small"], LOAD_ALLOWANCE)

    def test_passes_do_not_stall_the_dialog(self):
        total = 3
        for name, (text, longest_tone) in TONE_LISTS.items():
            with self.subTest(tone_list=name):
                self.write_program_file("beep.txt", text)
                # Passes from the first tick on, one asked for every 300 ms.
                self.write_settings(f"[timer]\ntime={total}\nbeep_start=100\n"
                                    f"beep_interval=300\n")
                fifo = os.path.join(self.root, f"tones-{len(self.processes)}.fifo")
                sink = PacedSink(fifo)
                self.addCleanup(sink.close)
                # Each open of the device writes into the FIFO; raw samples, no header.
                config = harness.write_alsa_file_config(self.root, fifo)
                env = dict(self.env, ALSA_CONFIG_PATH=config)

                dialog = self.start(env=env)
                self.wait_window(dialog)
                # The countdown's own moment, not the spawn: a busy machine may take a while to
                # start the program, and the countdown starts just before the window shows.
                shown = time.monotonic()
                probe = LoopProbe(self)
                deadline = time.monotonic() + total + 10
                while time.monotonic() < deadline and dialog.poll() is None:
                    time.sleep(PROBE_INTERVAL)
                    if not probe.measure():
                        break
                probe.close()
                code, _ = self.wait_exit(dialog, timeout=5)
                seconds = time.monotonic() - shown
                played = sink.seconds_played()
                worst = max(probe.latencies, default=0.0)
                harness.report(f"{name}: ended {seconds:.2f} s after the window showed, "
                               f"{played:.2f} s of tones, longest wait {1000 * worst:.0f} ms "
                               f"in {len(probe.latencies)} probes")

                self.assertEqual(code, 0)
                # A close waits for the pass under way, which takes under a second here.
                self.assertGreater(seconds, total - 1.0)
                self.assertLess(seconds, total + 2.0)
                # Tones did take real time, or nothing was measured.
                self.assertGreater(played, 1.0)
                self.assertGreaterEqual(len(probe.latencies), 5)
                self.assertLess(worst, longest_tone + STALL_ALLOWANCE)


if __name__ == "__main__":
    unittest.main()
