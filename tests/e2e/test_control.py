"""Second starts: they open no window, forward timer=stop / timer=restart / timer=end to the
running dialog and end at once. The countdown's state is read from when the dialog exits."""

import re
import subprocess
import time
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

QUICK = 1.0  # a second start only connects, writes and ends


class ControlTest(harness.ProgramTestCase):
    def forward(self, *args):
        """A second start that must end quickly with code 0."""
        code, seconds = self.run_second(*args)
        self.assertEqual(code, 0, f"second start {args}")
        self.assertLess(seconds, QUICK, f"second start {args} took {seconds:.2f} s")
        return time.monotonic()

    def end_dialog(self, dialog):
        self.forward("timer=end")
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)

    def seconds_left_when_stopped(self):
        """The whole seconds a stopped countdown has left, as `timer=status` reports them: the
        countdown starts before its window appears, by a start-up time the test cannot see."""
        result = subprocess.run([self.exe, "timer=status"], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=5)
        match = re.fullmatch(r"stopped (\d+) \S+\n", result.stdout)
        self.assertIsNotNone(match, f"not a stopped countdown: {result.stdout!r}")
        return int(match.group(1))

    def test_second_start_without_arguments_opens_no_window(self):
        dialog, window = self.start_dialog("time=60")
        self.forward()
        self.assert_running_for(dialog, 0.5, "after a second start without arguments")
        self.assertEqual(self.visible_dialogs(), [window])
        self.end_dialog(dialog)

    def test_stop_then_restart_resumes_from_where_it_stopped(self):
        dialog, _ = self.start_dialog("time=3")
        # Just over a second: a stop folds whole seconds, so this leaves 2 s, or 1 s after a
        # slow start-up.
        time.sleep(1.05)
        self.forward("timer=stop")
        stopped = time.monotonic()
        left = self.seconds_left_when_stopped()
        self.assertIn(left, (1, 2))
        # Running on, it would have ended within `left` seconds and a tick of the stop.
        while time.monotonic() - stopped < left + 1.5:
            self.assert_running_for(dialog, 0.2, "while stopped")
        restarting = time.monotonic()
        self.forward("timer=restart")
        code, _ = self.wait_exit(dialog, timeout=8)
        after_restart = time.monotonic() - restarting
        self.assertEqual(code, 0)
        # The restart arrived after `restarting`: from there, `left` whole seconds at least.
        self.assertGreater(after_restart, left - 0.05)
        self.assertLess(after_restart, left + 2)

    def test_restart_then_stop_in_one_start_leaves_it_stopped(self):
        dialog, _ = self.start_dialog("time=2")
        self.forward("timer=restart", "timer=stop")
        while time.monotonic() - dialog.started < 3.5:
            self.assert_running_for(dialog, 0.2, "after timer=restart timer=stop")
        self.end_dialog(dialog)

    def test_restart_of_a_running_countdown_changes_nothing(self):
        dialog, _ = self.start_dialog("time=3")
        time.sleep(1.5)
        restarting = time.monotonic()
        self.forward("timer=restart")
        # A restart that took a new start reading would end it 3 s after the restart, which
        # arrived after `restarting`; the countdown started before its window appeared, so it
        # ends about 1.5 s after.
        code, _ = self.wait_exit(dialog, timeout=8)
        self.assertEqual(code, 0)
        self.assertLess(time.monotonic() - restarting, 2.9)

    def test_second_stop_is_ignored(self):
        dialog, _ = self.start_dialog("time=4")
        time.sleep(1.05)
        self.forward("timer=stop")  # 3 s left from here on (2 s after a slow start-up)
        left = self.seconds_left_when_stopped()
        time.sleep(1.5)
        # Taking the elapsed time off again would leave at least 2 s less.
        self.forward("timer=stop")
        self.forward("timer=stop", "timer=stop")
        self.assert_running(dialog)
        restarting = time.monotonic()
        self.forward("timer=restart")
        code, _ = self.wait_exit(dialog, timeout=8)
        after_restart = time.monotonic() - restarting
        self.assertEqual(code, 0)
        self.assertGreater(after_restart, left - 0.05)
        self.assertLess(after_restart, left + 2)

    def test_end_closes_and_later_words_are_not_looked_at(self):
        for words in (["timer=end"], ["timer=end", "timer=stop"], ["other", "timer=end"]):
            with self.subTest(words=words):
                dialog, _ = self.start_dialog("time=60")
                self.forward(*words)
                code, _ = self.wait_exit(dialog, timeout=3)
                self.assertEqual(code, 0)

    def test_words_that_differ_in_any_way_are_ignored(self):
        dialog, _ = self.start_dialog("time=60")
        for word in ("Timer=end", "TIMER=END", "timer=end ", " timer=end", "timer=ends",
                     "timer=en", "timer = end"):
            with self.subTest(word=word):
                self.forward(word)
                self.assert_running_for(dialog, 0.3, f"after {word!r}")
        # The dialog still takes the real word, so the ones above did reach it.
        self.end_dialog(dialog)

    def test_options_of_a_second_start_are_ignored(self):
        dialog, window = self.start_dialog("time=4", "caption=First")
        self.assertIsNone(self.read_settings())
        self.forward("time=1", "caption=X", "message=Other", "icon=1")
        self.assertEqual(self.title(window), "First")
        self.assertEqual(self.visible_dialogs(), [window])
        self.assertIsNone(self.read_settings(), "the second start wrote setting.ini")
        # time=1 would have ended it by now.
        self.assert_running_for(dialog, 1.5, "after a second start with time=1")
        self.assertIsNone(self.read_settings(), "setting.ini written while the dialog runs")
        code, _ = self.wait_exit(dialog, timeout=8)
        self.assertEqual(code, 0)
        settings = self.read_settings()
        self.assertIsNotNone(settings, "no setting.ini after the dialog ended")
        lines = settings.decode("ascii").split("\r\n")
        self.assertIn("title=First", lines)
        self.assertIn("time=4", lines)

    def test_control_words_on_a_first_start_are_ignored(self):
        dialog, _ = self.start_dialog("time=2", "timer=end", "timer=stop")
        self.assert_running_for(dialog, 1.0, "a first start obeyed its own control word")
        code, seconds = self.wait_exit(dialog, timeout=8)
        self.assertEqual(code, 0)
        self.assertGreater(seconds, 1.5)
        self.assertLess(seconds, 6)

    def test_a_killed_dialog_leaves_nothing_in_the_way(self):
        killed, _ = self.start_dialog("time=60")
        killed.kill()
        killed.wait(timeout=5)
        dialog, window = self.start_dialog("time=60")
        self.assertEqual(self.visible_dialogs(), [window])
        # The new dialog listens again: a control word reaches it.
        self.end_dialog(dialog)

    def test_two_starts_at_once_give_one_dialog(self):
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                starts = [self.start("time=60"), self.start("time=60")]
                ended = harness.wait_until(
                    lambda: [start for start in starts if start.poll() is not None], 3)
                self.assertEqual(len(ended or []), 1, "exactly one start should end")
                forwarder = ended[0]
                self.assertEqual(forwarder.returncode, 0)
                self.assertLess(time.monotonic() - forwarder.started, 3)
                dialog = starts[1] if forwarder is starts[0] else starts[0]
                window = self.wait_window(dialog)
                self.assert_running_for(dialog, 0.3)
                self.assertEqual(self.visible_dialogs(), [window])
                self.end_dialog(dialog)


class StalledDialogOrderTest(harness.ProgramTestCase):
    """Starts one after the other while the dialog's loop does not turn (stopped here with
    SIGSTOP, as under a debugger, under Ctrl-Z or on a machine too busy to run it): their words
    are handled in the order the starts ran."""

    def status(self):
        result = subprocess.run([self.exe, "timer=status"], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=5)
        return result.returncode, result.stdout.decode()

    def test_stop_then_restart_during_a_stall_leaves_it_running(self):
        dialog, _ = self.start_dialog("time=60")
        # A stop whose connection the dialog accepted before it stalled, and which it has not
        # read yet when the restart's connection comes in.
        stopper = self.connect_control()
        self.addCleanup(stopper.close)
        # Answered behind the stopper's connection: the dialog has accepted that one.
        self.assertEqual(self.status()[0], 0)
        harness.suspend(dialog)
        try:
            stopper.sendall(harness.control_record(harness.STOP_MESSAGE))
            stopper.close()
            code, _ = self.run_second("timer=restart")
            self.assertEqual(code, 0)
        finally:
            harness.resume(dialog)
        code, output = self.status()
        self.assertEqual(code, 0)
        self.assertTrue(output.startswith("running "), f"after stop, restart: {output!r}")
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
