"""Tones as they reach the sound device, captured by ALSA's file plugin, and the error box that
a missing beep.txt brings up before the dialog."""

import array
import os
import re
import sys
import time
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

SAMPLE_RATE = 48000
TONE_LIST = b"440,150\r\n880,100\r\n"
EXPECTED_TONES = [(440, 150), (880, 100)]

def read_samples(path):
    samples = array.array("h")
    with open(path, "rb") as file:
        samples.frombytes(file.read())
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def split_tones(samples, block=48):
    """Tones played back to back on one stream, told apart by the fades at their ends: where
    the level stays under a third of the loudest for a whole block (1 ms), one tone ends and
    the next begins, at the middle of that quiet stretch. Returns each tone's samples."""
    peak = max(map(abs, samples), default=0)
    if peak == 0:
        return []
    loud = [max(map(abs, samples[i:i + block])) >= peak / 3
            for i in range(0, len(samples), block)]
    tones, start, quiet_since = [], 0, None
    seen_loud = False
    for index, is_loud in enumerate(loud):
        if not is_loud:
            if quiet_since is None:
                quiet_since = index
            continue
        if quiet_since is not None and seen_loud:
            cut = (quiet_since + index) * block // 2
            tones.append(samples[start:cut])
            start = cut
        quiet_since = None
        seen_loud = True
    tones.append(samples[start:])
    return tones


def measure_tone(samples):
    """(frequency in Hz by rising zero crossings, duration in ms by sample count)."""
    rising = sum(1 for before, now in zip(samples, samples[1:]) if before < 0 <= now)
    seconds = len(samples) / SAMPLE_RATE
    return rising / seconds if seconds else 0.0, 1000.0 * seconds


class ToneCaptureTest(harness.ProgramTestCase):
    BEEP_TEXT = TONE_LIST

    def setUp(self):
        super().setUp()
        self.capture = os.path.join(self.root, "tones.raw")
        # Each open of the device (one per pass) writes the next file of the series
        # tones.raw, tones.raw.0001, ...
        self.env["ALSA_CONFIG_PATH"] = harness.write_alsa_file_config(
            self.root, self.capture, truncate=False)

    def captured_files(self):
        """The capture files, one per pass, in the order the passes were played."""
        pattern = re.compile(r"^tones\.raw(?:\.(\d{4}))?$")
        found = []
        for name in os.listdir(self.root):
            match = pattern.match(name)
            if match:
                found.append((int(match.group(1) or 0), os.path.join(self.root, name)))
        return [path for _, path in sorted(found)]

    def test_passes_play_the_tone_list_in_order(self):
        self.write_settings("[timer]\ntime=2\nbeep_start=10\nbeep_interval=300\n")
        dialog = self.start()
        code, _ = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 0)

        files = self.captured_files()
        self.assertGreaterEqual(len(files), 1, "not even one pass was played")
        # A close waits for the pass under way, so only whole passes are ever played.
        for path in files:
            with self.subTest(passage=os.path.basename(path)):
                tones = split_tones(read_samples(path))
                self.assertEqual(len(tones), len(EXPECTED_TONES))
                for samples, (expected_hz, expected_ms) in zip(tones, EXPECTED_TONES):
                    self.assertGreater(max(map(abs, samples)), 1000, "silent tone")
                    hz, ms = measure_tone(samples)
                    self.assertAlmostEqual(hz, expected_hz, delta=expected_hz * 0.03)
                    self.assertAlmostEqual(ms, expected_ms, delta=expected_ms * 0.10)

    def test_interval_zero_plays_nothing(self):
        self.write_settings("[timer]\ntime=2\nbeep_start=10\nbeep_interval=0\n")
        dialog = self.start()
        code, seconds = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 0)
        self.assertGreater(seconds, 1.5)
        self.assertEqual(self.captured_files(), [])

    def test_stop_silences_and_restart_resumes(self):
        self.write_settings("[timer]\ntime=60\nbeep_start=100\nbeep_interval=300\n")
        dialog = self.start()
        self.wait_window(dialog)
        self.assertTrue(harness.wait_until(lambda: len(self.captured_files()) >= 1, 5),
                        "no tones before the stop")
        code, _ = self.run_second("timer=stop")
        self.assertEqual(code, 0)
        time.sleep(0.5)  # the pass under way plays to its end
        stopped = len(self.captured_files())
        time.sleep(1.2)
        self.assertEqual(len(self.captured_files()), stopped, "tones went on while stopped")

        code, _ = self.run_second("timer=restart")
        self.assertEqual(code, 0)
        self.assertTrue(harness.wait_until(lambda: len(self.captured_files()) > stopped, 5),
                        "no tones after the restart")
        self.assert_running(dialog)
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)


class CloseDuringPassTest(harness.PacedToneTestCase):
    """A close asked for during a pass, on a device that plays in real time and whose close
    waits for the sound still to be heard (harness.write_alsa_paced_config): the pass under way
    plays to its end and the program ends then, however overdue the tone timer is by that time.
    Whether a pass started after the close comes from the device's own log, so the checks are
    on whole passes, not on tight wall-clock bounds."""

    def wait_exit_after_passes(self, dialog):
        code, _ = self.wait_exit(dialog, timeout=4 * self.PASS_SECONDS + 10)
        self.assertEqual(code, 0)
        return time.monotonic()

    def close_half_a_second_into_a_pass(self, interval, request):
        """Starts the dialog with tones due at once and the tone timer's period interval (ms);
        half a second into the first pass, calls request(window). Checks that the program ended
        with that pass."""
        if os.path.exists(self.streams_log):
            os.remove(self.streams_log)  # an earlier run's
        self.write_settings(f"[timer]\ntime=60\nbeep_start=100\nbeep_interval={interval}\n")
        dialog, window = self.start_dialog()
        first = harness.wait_until(self.streams, 10)
        self.assertTrue(first, "no pass started")
        time.sleep(max(0.0, first[0].start + 0.5 - time.monotonic()))
        requested = time.monotonic()
        request(window)
        exited = self.wait_exit_after_passes(dialog)

        streams = self.assert_no_pass_after(requested, "the close")
        self.assertLess(exited - streams[-1].end, self.PASS_SECONDS,
                        "the program went on long after the pass")

    def end_word(self, window):
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)

    def test_end_word_during_a_pass(self):
        # With a period of 10 ms the tone timer is overdue all through the pass; with one of
        # 1000 ms it falls due while the device's close waits for the last tone.
        for interval in (1000, 10):
            with self.subTest(beep_interval=interval):
                self.close_half_a_second_into_a_pass(interval, self.end_word)

    def test_double_click_during_a_pass(self):
        self.close_half_a_second_into_a_pass(
            1000, lambda window: self.double_click(window, 1, 113))

    def test_time_running_out_during_a_pass(self):
        # The tones are due from the first tick (0.3 s), the first pass starts a period later
        # (1.3 s), and the time runs out at the tick after 2 s, with the pass under way.
        self.write_settings("[timer]\ntime=2\nbeep_start=100\nbeep_interval=1000\n")
        dialog = self.start()
        self.wait_exit_after_passes(dialog)
        streams = self.streams()
        self.assertEqual(len(streams), 1, f"one pass, then the end: {streams}")
        self.assertEqual(streams[0].bytes, self.PASS_BYTES, "the pass was cut short")


class MissingToneListTest(harness.ProgramTestCase):
    BEEP_TEXT = None

    def test_error_box_comes_first_and_the_dialog_waits_for_a_double_click(self):
        stored = "[window]\ntitle=Kept\n\n[timer]\ntime=77\n"
        self.write_settings(stored)
        dialog = self.start("time=2")

        # Only the error box is on screen; the dialog's window exists but is not mapped yet.
        box = self.wait_window(dialog)
        self.assertEqual(self.title(box), "Tindravel")
        kinds = self.properties(box, "_NET_WM_WINDOW_TYPE").get("_NET_WM_WINDOW_TYPE") or ""
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", kinds)
        hidden = [window for window in self.search("--pid", str(dialog.pid)) if window != box]
        self.assertEqual(len(hidden), 1, f"windows besides the box: {hidden}")
        self.assertFalse(self.geometry(hidden[0])["viewable"], "dialog shown before the box")

        self.press_key(box, "Return")
        window = hidden[0]
        shown = harness.wait_until(lambda: self.visible_windows(dialog) == [window], 5)
        self.assertTrue(shown, f"after OK: visible {self.visible_windows(dialog)}, "
                               f"expected only the dialog {window}")
        geometry = self.geometry(window)
        self.assertEqual((geometry["width"], geometry["height"]), (316, 115))
        self.assertEqual(self.title(window), "Tindravel")

        # Without a tone list the countdown never starts, so time=2 does not end it.
        self.assert_running_for(dialog, 3.0, "without a running countdown")
        self.double_click(window, 1, 113)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)

        # What was never read is not written over.
        lines = (self.read_settings() or b"").decode("ascii").split("\r\n")
        self.assertIn("title=Kept", lines)
        self.assertIn("time=77", lines)


if __name__ == "__main__":
    unittest.main()
