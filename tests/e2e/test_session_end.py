"""The end of a session as the running program meets it: a terminating signal (a logout, kill,
timeout, a closed terminal, Ctrl-C), the X server going away under the dialog, and a session
manager's request to save before a logout. Each way the run's settings are saved as at any
close, and at the end the socket file goes."""

import os
import select
import signal
import subprocess
import time

import harness
import test_faults
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


def blocked_signals(pid, thread):
    """The set of signals a thread of the process blocks, from its SigBlk mask."""
    with open(f"/proc/{pid}/task/{thread}/status") as status:
        for line in status:
            if line.startswith("SigBlk:"):
                mask = int(line.split()[1], 16)
                return {number for number in range(1, 65) if mask & (1 << (number - 1))}
    return set()


class SessionEndTestCase(test_faults.FaultTestCase):
    def assert_saved(self, title, seconds):
        lines = (self.read_settings() or b"").decode("ascii").split("\r\n")
        self.assertIn(f"title={title}", lines)
        self.assertIn(f"time={seconds}", lines)

    def assert_no_socket(self):
        self.assertFalse(os.path.exists(self.control_path()), "the socket file stayed")

    def assert_signal_waits_for_box(self, dialog, number):
        """The signal sent while the dialog's error box is open ends nothing until the box is
        answered; then the program ends by it."""
        box = self.wait_box(dialog)
        dialog.send_signal(number)
        self.assert_box_stays(dialog, box)
        self.answer_box(dialog, box)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, -number)


class SignalTest(SessionEndTestCase):
    def test_signal_saves_the_settings_and_ends_by_the_signal(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                self.write_settings("[window]\ntitle=Before\n[timer]\ntime=180\n")
                dialog, _ = self.start_dialog("time=600", "caption=Ended")
                dialog.send_signal(number)
                code, _ = self.wait_exit(dialog, timeout=10)
                # Killed by the signal as its default action kills: the shell sees 128 + it.
                self.assertEqual(code, -number, self.output_of(dialog))
                self.assert_saved("Ended", 600)
                self.assert_no_socket()
                self.assertEqual(self.output_of(dialog), "")

    def test_no_thread_meets_the_signals_default_action(self):
        dialog, _ = self.start_dialog("time=600")
        threads = os.listdir(f"/proc/{dialog.pid}/task")
        self.assertGreater(len(threads), 1, "expected the control thread and the toolkit's")
        for thread in threads:
            self.assertLessEqual(set(SIGNALS), blocked_signals(dialog.pid, thread),
                                 f"thread {thread} lets a terminating signal through")


class IgnoredSignalTest(SessionEndTestCase):
    # Started with a signal ignored (nohup ignores SIGHUP, a script's background job SIGINT),
    # the program leaves it ignored, and still closes on the others.
    def test_an_ignored_signal_stays_ignored(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                self.write_settings("[window]\ntitle=Before\n")
                dialog = self.start("time=600", "caption=Ended", preexec_fn=lambda ignored=number:
                                    signal.signal(ignored, signal.SIG_IGN))
                self.wait_window(dialog)
                dialog.send_signal(number)
                self.assert_running_for(dialog, 1, f"after {number.name}, which it ignores")
                other = next(caught for caught in SIGNALS if caught != number)
                dialog.send_signal(other)
                code, _ = self.wait_exit(dialog, timeout=10)
                self.assertEqual(code, -other, self.output_of(dialog))
                self.assert_saved("Ended", 600)


class SignalDuringPassTest(harness.PacedToneTestCase):
    # As timer=end: the pass under way plays whole, none starts after it, and then the signal
    # ends the program.
    def test_signal_during_a_pass_lets_it_end(self):
        self.write_settings("[timer]\ntime=60\nbeep_start=100\nbeep_interval=10\n")
        dialog, _ = self.start_dialog()
        first = harness.wait_until(self.streams, 10)
        self.assertTrue(first, "no pass started")
        time.sleep(max(0.0, first[0].start + 0.5 - time.monotonic()))
        requested = time.monotonic()
        dialog.send_signal(signal.SIGTERM)
        code, _ = self.wait_exit(dialog, timeout=4 * self.PASS_SECONDS + 10)
        self.assertEqual(code, -signal.SIGTERM)
        self.assert_no_pass_after(requested, "the signal")


class SignalDuringBoxTest(SessionEndTestCase):
    BEEP_TEXT = None  # the start-up stops with the file-open error

    # A signal is a close request like timer=end: it waits for the box to be answered.
    def test_signal_waits_for_the_box(self):
        self.assert_signal_waits_for_box(self.start("time=60"), signal.SIGTERM)


class SignalDuringExitBoxTest(SessionEndTestCase):
    # The box of a failed save opens inside the dialog's end; a signal then ends nothing early.
    def test_signal_during_the_exit_box_waits_for_it(self):
        os.mkdir(self.program_path("setting.ini"))  # read as no file, cannot be written
        self.assert_signal_waits_for_box(self.start("time=1"), signal.SIGHUP)


class DisplayLossTest(SessionEndTestCase):
    def test_killed_x_server_saves_and_says_so(self):
        server = harness.XServer()
        self.addCleanup(server.stop)
        self.env = dict(self.env, DISPLAY=server.display)
        dialog, _ = self.start_dialog("time=500", "caption=Gone")
        server.process.kill()
        server.process.wait(timeout=10)
        code, _ = self.wait_exit(dialog, timeout=10)
        output = self.output_of(dialog)
        self.assertNotEqual(code, 0)
        self.assertGreater(code, 0, "ended by a signal rather than by itself")
        self.assertEqual([line for line in output.splitlines() if line.startswith("tindravel:")],
                         ["tindravel: the display went away; saving the settings and ending"],
                         output)
        self.assert_saved("Gone", 500)
        self.assert_no_socket()

    def test_failed_save_after_the_display_went_away_is_a_line(self):
        os.mkdir(self.program_path("setting.ini"))  # read as no file, cannot be written
        server = harness.XServer()
        self.addCleanup(server.stop)
        self.env = dict(self.env, DISPLAY=server.display)
        dialog, _ = self.start_dialog("time=500")
        server.process.kill()
        server.process.wait(timeout=10)
        code, _ = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 1)
        lines = self.output_of(dialog).splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertIn("setting.ini", lines[1])
        self.assertTrue(lines[1].startswith("tindravel: "), lines)


class SessionManager:
    """The test's XSMP session manager (session_manager.cpp), spoken to by lines."""

    def __init__(self):
        self.process = subprocess.Popen([os.environ["TINDRAVEL_SESSION_MANAGER"]],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        preexec_fn=harness.end_with_parent)
        self.pending = b""
        self.address = self.wait_line("address ").removeprefix("address ")

    def wait_line(self, start, timeout=10):
        """The next line it prints that starts so; earlier lines are passed over."""
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                if line.decode().startswith(start):
                    return line.decode()
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"the session manager said no {start!r} in {timeout} s")
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    raise AssertionError("the session manager ended")
                self.pending += chunk

    def ask_to_save(self):
        self.process.stdin.write(b"save\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.stdin.close()
        harness.stop_process(self.process)
        self.process.stdout.close()


class SessionManagerTest(SessionEndTestCase):
    # A save asked for before a logout, after which a session may end its programs any way.
    def test_save_request_saves_while_the_dialog_runs(self):
        self.write_settings("[window]\ntitle=Before\n[timer]\ntime=180\n")
        manager = SessionManager()
        self.addCleanup(manager.stop)
        self.env = dict(self.env, SESSION_MANAGER=manager.address)
        dialog, _ = self.start_dialog("time=420", "caption=Asked")
        manager.wait_line("registered")
        manager.ask_to_save()
        self.assertEqual(manager.wait_line("saved"), "saved 1")
        self.assert_running(dialog, "after the save")
        self.assert_saved("Asked", 420)
        dialog.kill()
        dialog.wait(timeout=10)
        self.assert_saved("Asked", 420)


if __name__ == "__main__":
    import unittest
    unittest.main()
