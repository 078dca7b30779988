"""Sound devices that do not behave: one that never takes the sound, one whose reader goes away
in the middle of a pass, one that plays a long tone in real time. The tones play beside the
dialog, so whatever the device does, the dialog counts, takes control words, answers statuses
and closes at zero with exit code 0; a device that hangs costs silence, never a freeze."""

import os
import re
import signal
import subprocess
import threading
import time
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

LINE = re.compile(r"(running|stopped) (-?\d+) \d\d:\d\d:-?\d\d+")


class DeviceTestCase(harness.ProgramTestCase):
    def words(self, *words, timeout=5):
        """Runs one start with the words; returns (exit code, [(state, seconds)], stderr,
        seconds it took)."""
        before = time.monotonic()
        result = subprocess.run([self.exe, *words], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=timeout)
        took = time.monotonic() - before
        statuses = []
        for line in result.stdout.splitlines():
            match = LINE.fullmatch(line)
            self.assertIsNotNone(match, f"not a status line: {line!r}")
            statuses.append((match.group(1), int(match.group(2))))
        return result.returncode, statuses, result.stderr, took

    def assert_closes_at_zero(self, dialog, seconds, pass_seconds):
        """The dialog of `seconds` closes with exit code 0 once they are over, no later than the
        pass under way and a second (and a margin for a loaded machine)."""
        code, lasted = self.wait_exit(dialog, timeout=seconds + pass_seconds + 10)
        self.assertEqual(code, 0, self.output_of(dialog))
        self.assertGreaterEqual(lasted, seconds)
        self.assertLess(lasted, seconds + pass_seconds + 1 + 3, "the close waited on the device")


class DeviceNobodyReadsTest(DeviceTestCase):
    """The default device is ALSA's file plugin writing into a FIFO that nobody opens: the
    device's open waits in the kernel for a reader that never comes."""

    BEEP_TEXT = b"440,150\r\n880,100\r\n"

    def setUp(self):
        super().setUp()
        fifo = os.path.join(self.root, "tones.fifo")
        os.mkfifo(fifo)
        self.env["ALSA_CONFIG_PATH"] = harness.write_alsa_file_config(self.root, fifo)

    def test_dialog_counts_answers_and_closes_at_zero(self):
        self.write_settings("[timer]\ntime=8\nbeep_start=100\nbeep_interval=1000\n")
        dialog, _ = self.start_dialog()
        time.sleep(max(0.0, dialog.started + 3 - time.monotonic()))
        code, statuses, errors, took = self.words("timer=stop", "timer=restart", "timer=status")
        self.assertEqual(code, 0, errors)
        self.assertLess(took, 1.5)
        [(state, seconds)] = statuses
        self.assertEqual(state, "running")
        self.assertLessEqual(seconds, 6)  # it counted while the device hung
        self.assert_closes_at_zero(dialog, 8, 0.25)


class ReaderLeavesTest(DeviceTestCase):
    """The device's reader takes the first tone of a pass and goes away: the plugin's next
    open waits for a reader again, for ever."""

    BEEP_TEXT = b"440,300\r\n660,300\r\n"

    def setUp(self):
        super().setUp()
        self.fifo = os.path.join(self.root, "tones.fifo")
        os.mkfifo(self.fifo)
        self.env["ALSA_CONFIG_PATH"] = harness.write_alsa_file_config(self.root, self.fifo)
        self.taken = 0
        self.reader = threading.Thread(target=self.read_some_and_leave, daemon=True)

    def read_some_and_leave(self):
        """Opens the FIFO as the device's reader and leaves once half a tone has come."""
        fd = os.open(self.fifo, os.O_RDONLY)
        try:
            while self.taken < 2 * 48000 * 150 // 1000:
                chunk = os.read(fd, 4096)
                if not chunk:
                    break
                self.taken += len(chunk)
        finally:
            os.close(fd)

    def test_dialog_goes_on_and_ends_when_asked(self):
        self.reader.start()
        self.write_settings("[timer]\ntime=30\nbeep_start=100\nbeep_interval=1000\n")
        dialog, _ = self.start_dialog()
        self.reader.join(timeout=15)
        self.assertFalse(self.reader.is_alive(), "no pass reached the device")
        # Passes come and go on the hung device meanwhile; the dialog still answers at once.
        for _ in range(3):
            time.sleep(1)
            code, statuses, errors, took = self.words("timer=add=1", "timer=status")
            self.assertEqual(code, 0, errors)
            self.assertLess(took, 1.5)
            self.assertEqual(statuses[0][0], "running")
        ended = time.monotonic()
        self.assertEqual(self.words("timer=end")[0], 0)
        code, _ = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 0)
        # At most the pass under way (0.6 s) and a second, with a margin for a loaded machine.
        self.assertLess(time.monotonic() - ended, 0.6 + 1 + 2, "the close waited on the device")


class LongToneTest(harness.PacedToneTestCase):
    """A 4 s tone on a device that plays in real time."""

    BEEP_TEXT = b"880,4000\r\n"
    words = DeviceTestCase.words

    def test_words_and_status_during_the_tone(self):
        dialog, _ = self.start_dialog("time=60", "beepstart=100")
        playing = harness.wait_until(
            lambda: [stream for stream in self.streams() if stream.end is None], 15)
        self.assertTrue(playing, "no tone started")
        time.sleep(max(0.0, playing[0].start + 1 - time.monotonic()))
        code, statuses, errors, took = self.words("timer=status")
        self.assertEqual(code, 0, errors)
        [(_, before)] = statuses
        code, statuses, errors, took = self.words("timer=add=10", "timer=status")
        self.assertIsNone(self.streams()[-1].end, "the tone was over before the words")
        self.assertEqual(code, 0, errors)
        self.assertLess(took, 1.5)
        [(state, after)] = statuses
        self.assertEqual(state, "running")
        self.assertIn(after - before, (9, 10))
        self.assertEqual(self.words("timer=end")[0], 0)
        self.assertEqual(self.wait_exit(dialog, timeout=15)[0], 0)


class LazySoundLibraryTest(DeviceTestCase):
    """libasound is loaded at the first tone, on the tone thread, not at the start: a dialog
    that never sounds never maps it, nor starts a tone thread."""

    def maps_libasound(self, dialog):
        with open(f"/proc/{dialog.pid}/maps", encoding="utf-8", errors="replace") as maps:
            return "libasound.so" in maps.read()

    def threads(self, dialog):
        return len(os.listdir(f"/proc/{dialog.pid}/task"))

    def test_loaded_at_the_first_tone(self):
        self.write_settings("[timer]\ntime=60\nbeep_start=30\nbeep_interval=1000\n")
        dialog, _ = self.start_dialog()
        time.sleep(1)
        self.assertFalse(self.maps_libasound(dialog), "libasound loaded before any tone")
        before = self.threads(dialog)
        # Tones due from the next tick: the first pass comes a second later.
        self.assertEqual(self.words("timer=add=-40")[0], 0)
        self.assertTrue(harness.wait_until(lambda: self.maps_libasound(dialog), 10),
                        "no libasound after the first pass")
        self.assertEqual(self.threads(dialog), before + 1)  # the tone thread
        self.assertEqual(self.words("timer=end")[0], 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)


class StoppedDialogStatusTest(DeviceTestCase):
    """A dialog that exists but cannot answer (stopped with SIGSTOP): the status says so on
    stderr and exits with 2, not the 1 of no dialog."""

    def test_stopped_dialog(self):
        dialog, _ = self.start_dialog("time=60")
        for word in ("timer=status", "timer=status=json", "timer=watch", "timer=watch=json"):
            with self.subTest(word=word):
                harness.suspend(dialog)
                try:
                    code, statuses, errors, took = self.words(word)
                finally:
                    os.kill(dialog.pid, signal.SIGCONT)
                self.assertEqual((code, statuses), (2, []))
                self.assertEqual(errors,
                                 "tindravel: the running dialog gave no status within a second\n")
                self.assertLess(took, 1.5)
                self.assertEqual(self.words("timer=status")[0], 0)
        self.assertEqual(self.words("timer=end")[0], 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)


if __name__ == "__main__":
    unittest.main()
