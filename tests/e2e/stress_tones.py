"""Stress: a dialog whose tones play almost all the time, on a device that plays in real time
and that one program at a time may hold (tests/platform/FakeSoundCard.cpp, opened anew by every
pass), under a status every 100 ms and a stop, restart or add every second, each of these
followed by a status in the same start. Every status must answer within a second and none may
exit with anything but 0.

Slow (5 minutes), so no preset runs it: `ctest --test-dir build/test -L stress`.
TINDRAVEL_SOAK_SECONDS sets its length (300 by default)."""

import os
import subprocess
import time
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

SECONDS = float(os.environ.get("TINDRAVEL_SOAK_SECONDS", "300"))
WORDS = ("timer=stop", "timer=restart", "timer=add=10")


class TonesUnderControlSoak(harness.ProgramTestCase):
    # A long tone among short ones: words that come during it must not wait for its end.
    BEEP_TEXT = b"880,150\r\n1175,1500\r\n1760,250\r\n"

    def setUp(self):
        super().setUp()
        card = os.environ.get("TINDRAVEL_FAKE_SOUND_CARD")
        if not card:
            self.fail("TINDRAVEL_FAKE_SOUND_CARD is not set")
        self.capture = os.path.join(self.root, "capture.raw")
        config = os.path.join(self.root, "asound.conf")
        with open(config, "w", encoding="utf-8") as file:
            file.write(f'pcm_type.fakecard {{ lib "{card}" }}\n'
                       f'pcm.!default {{ type fakecard lock "{self.root}/card.lock" '
                       f'capture "{self.capture}" }}\n')
        self.env["ALSA_CONFIG_PATH"] = config

    def ask(self, *words):
        """Runs one start; returns (exit code, seconds it took)."""
        before = time.monotonic()
        result = subprocess.run([self.exe, *words], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=10)
        return result.returncode, time.monotonic() - before

    def test_statuses_answer_while_tones_play(self):
        # Tones due from the first tick, one pass right after the other.
        self.write_settings("[timer]\ntime=36000\nbeep_start=100000\nbeep_interval=100\n")
        dialog, _ = self.start_dialog()
        latencies, failures = [], []
        next_word, word = time.monotonic() + 1, 0
        end = time.monotonic() + SECONDS
        while time.monotonic() < end:
            words = ["timer=status"]
            if time.monotonic() >= next_word:
                words.insert(0, WORDS[word % len(WORDS)])
                word += 1
                next_word += 1
            code, took = self.ask(*words)
            latencies.append(took)
            if code != 0:
                failures.append((words, code, took))
            time.sleep(max(0.0, 0.1 - took))
        latencies.sort()
        harness.report(f"{len(latencies)} statuses, p50 {latencies[len(latencies) // 2]:.4f} s, "
                       f"p99 {latencies[len(latencies) * 99 // 100]:.4f} s, "
                       f"worst {latencies[-1]:.4f} s, {len(failures)} failed")
        self.assertEqual(failures, [])
        self.assertLess(latencies[-1], 1.0)
        # The tones did play meanwhile.
        self.assertGreater(os.path.getsize(self.capture), 2 * 48000 * SECONDS / 4)
        self.assert_running(dialog)
        self.assertEqual(self.ask("timer=end")[0], 0)
        self.assertEqual(self.wait_exit(dialog, timeout=10)[0], 0)


if __name__ == "__main__":
    unittest.main()
