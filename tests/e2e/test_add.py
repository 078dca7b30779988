"""timer=add=N from a second start: the running dialog's time changes by N seconds, running or
stopped, never below 0 (a running countdown then closes at its next tick); the tones stop above
the threshold; setting.ini keeps the length the user set; an N that is no integer changes
nothing. The tones are heard on a device that plays in real time (harness.write_alsa_paced_config)."""

import re
import subprocess
import time
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

LINE = re.compile(r"(running|stopped) (-?\d+) \d\d:\d\d:-?\d\d+")


class AddTest(harness.ProgramTestCase):
    def words(self, *words):
        """Runs one start with the words; returns (exit code, [(state, seconds)] it printed)."""
        result = subprocess.run([self.exe, *words], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=10)
        lines = result.stdout.splitlines()
        statuses = []
        for line in lines:
            match = LINE.fullmatch(line)
            self.assertIsNotNone(match, f"not a status line: {line!r}")
            statuses.append((match.group(1), int(match.group(2))))
        return result.returncode, statuses

    def end_dialog(self, dialog):
        self.assertEqual(self.run_second("timer=end")[0], 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)

    def test_running_countdown_gets_more_and_less_time(self):
        dialog, _ = self.start_dialog("time=3600")
        code, statuses = self.words("timer=status", "timer=add=60", "timer=status",
                                    "timer=add=-90", "timer=status")
        self.assertEqual(code, 0)
        (state0, before), (state1, added), (state2, taken) = statuses
        self.assertEqual((state0, state1, state2), ("running",) * 3)
        # The three answers come within moments of each other; a second may end between them.
        self.assertIn(added - before, (59, 60))
        self.assertIn(taken - added, (-91, -90))
        self.assert_running(dialog)
        self.end_dialog(dialog)

    def test_stopped_countdown_stays_stopped_with_the_new_time(self):
        self.write_settings("[timer]\ntime=3600\n")
        dialog, _ = self.start_dialog()
        self.assertEqual(self.run_second("timer=stop")[0], 0)
        code, statuses = self.words("timer=status", "timer=add=60", "timer=status",
                                    "timer=add=$FFFFFFE2", "timer=status")
        self.assertEqual(code, 0)
        seconds = statuses[0][1]
        self.assertEqual(statuses, [("stopped", seconds), ("stopped", seconds + 60),
                                    ("stopped", seconds + 30)])
        time.sleep(1.2)
        self.assertEqual(self.words("timer=status")[1], [("stopped", seconds + 30)])
        self.end_dialog(dialog)
        # The length the user set is what the next start counts down from.
        self.assertRegex(self.read_settings(), rb"\[timer\]\r\n(?:[^[]*\r\n)?time=3600\r\n")

    def test_words_without_an_integer_change_nothing(self):
        dialog, _ = self.start_dialog("time=3600")
        self.assertEqual(self.run_second("timer=stop")[0], 0)
        code, statuses = self.words("timer=status", "timer=add=abc", "timer=add=", "timer=add",
                                    "timer=add=60s", "timer=add=-2147483648", "TIMER=ADD=5",
                                    "timer=status")
        self.assertEqual(code, 0)
        self.assertEqual(len(statuses), 2)
        self.assertEqual(statuses[0], statuses[1])
        self.end_dialog(dialog)

    def test_taking_more_than_is_left_closes_at_the_next_tick(self):
        dialog, _ = self.start_dialog("time=600")
        self.assertEqual(self.run_second("timer=add=-1000")[0], 0)
        # The next tick is at most 0.3 s away; the bound only tells a close from 600 s.
        code, _ = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 0)

    def test_the_most_the_time_can_show(self):
        dialog, _ = self.start_dialog("time=3600")
        self.assertEqual(self.run_second("timer=stop")[0], 0)
        code, statuses = self.words("timer=add=2147483647", "timer=add=2147483647",
                                    "timer=status")
        self.assertEqual((code, statuses), (0, [("stopped", 2147483647)]))
        self.end_dialog(dialog)

    def test_a_first_start_ignores_it(self):
        dialog, _ = self.start_dialog("time=100", "timer=add=600")
        code, statuses = self.words("timer=status")
        self.assertEqual(code, 0)
        self.assertEqual(statuses[0][0], "running")
        self.assertLessEqual(statuses[0][1], 100)
        self.end_dialog(dialog)

    def test_it_brings_the_dialog_to_the_front(self):
        dialog, window = self.start_dialog("time=600")
        front = self.show_other_window()
        if harness.world() == "bare":
            # Without a window manager nothing keeps a window on top: the stacking shows it.
            self.x_tool("xdotool", "windowraise", str(front))
            in_front = lambda: self.stacking(window) > self.stacking(front)
        else:
            # The dialog stays on top of the others; coming forward, it takes the focus.
            self.x_tool("xdotool", "windowactivate", "--sync", str(front))
            self.assertEqual(self.active_window(), front)
            in_front = lambda: self.active_window() == window
        self.assertFalse(in_front(), "the dialog is in front before the word")

        self.assertEqual(self.run_second("timer=add=60")[0], 0)
        self.assertTrue(harness.wait_until(in_front, 5),
                        "timer=add did not bring the dialog to the front")
        self.end_dialog(dialog)

    def active_window(self):
        return int(self.x_tool("xdotool", "getactivewindow").stdout)


class AddDuringTonesTest(harness.PacedToneTestCase):
    """Time added above the threshold while the tones play: the pass under way plays to its
    end and no other starts; time taken back below it brings the passes back at a tick."""

    def test_more_time_above_the_threshold_silences_the_tones(self):
        self.write_settings("[timer]\ntime=60\nbeep_start=100\nbeep_interval=1000\n")
        dialog, _ = self.start_dialog()
        first = harness.wait_until(self.streams, 10)
        self.assertTrue(first, "no pass started")
        time.sleep(max(0.0, first[0].start + 0.5 - time.monotonic()))
        requested = time.monotonic()
        self.assertEqual(self.run_second("timer=add=200")[0], 0)

        # Two periods and a pass: a tone timer left on would have started another by now.
        time.sleep(2 * 1.0 + self.PASS_SECONDS + 0.5)
        self.assert_no_pass_after(requested, "timer=add")

        # Below the threshold again: a tick switches the tones back on.
        taken = time.monotonic()
        self.assertEqual(self.run_second("timer=add=-200")[0], 0)
        again = harness.wait_until(
            lambda: [stream for stream in self.streams() if stream.start > taken], 10)
        self.assertTrue(again, f"no pass after the time fell below the threshold: "
                               f"{self.streams()}")
        self.assertEqual(self.run_second("timer=end")[0], 0)
        self.assertEqual(self.wait_exit(dialog, timeout=4 * self.PASS_SECONDS + 10)[0], 0)


if __name__ == "__main__":
    unittest.main()
