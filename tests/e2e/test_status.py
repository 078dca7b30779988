"""timer=status: one line on stdout with the countdown's state, its remaining seconds and the
same as HH:MM:SS; exit code 1 and no output when no dialog runs. Polling it never opens a
dialog and never brings the running one forward."""

import fcntl
import os
import re
import select
import signal
import socket
import subprocess
import termios
import threading
import time
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

LINE = re.compile(r"(running|stopped) (-?\d+) (\d\d):(\d\d):(-?\d\d+)\n")


class StatusTest(harness.ProgramTestCase):
    def status(self, *extra):
        """Runs `tindravel timer=status`; returns (exit code, stdout, stderr)."""
        result = subprocess.run([self.exe, "timer=status", *extra], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=5)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def parse(self, output):
        match = LINE.fullmatch(output)
        self.assertIsNotNone(match, f"not a status line: {output!r}")
        state, seconds, hours, minutes, rest = match.groups()
        seconds = int(seconds)
        # The time text is the same value as the seconds.
        self.assertEqual(int(hours) * 3600 + int(minutes) * 60 + int(rest), seconds)
        return state, seconds

    def end_dialog(self, dialog):
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)

    def test_running_countdown(self):
        dialog, _ = self.start_dialog("time=200")
        # The countdown starts after the process and before its window appears.
        shown = time.monotonic()
        for _ in range(2):
            before = time.monotonic()
            code, output, _ = self.status()
            after = time.monotonic()
            self.assertEqual(code, 0)
            state, seconds = self.parse(output)
            self.assertEqual(state, "running")
            # Whole seconds counted down: at least those since the window appeared, at most
            # those since the process started, however long the start-up took.
            self.assertLessEqual(seconds, 200 - int(before - shown))
            self.assertGreaterEqual(seconds, 200 - int(after - dialog.started))
            time.sleep(1.1)
        self.end_dialog(dialog)

    def test_stopped_countdown_is_frozen(self):
        dialog, _ = self.start_dialog("time=3700")
        code, _ = self.run_second("timer=stop")
        stopped = time.monotonic()
        self.assertEqual(code, 0)
        first = self.status()
        time.sleep(1.2)
        second = self.status()
        self.assertEqual(first[0], 0)
        self.assertEqual(first[1], second[1])
        state, seconds = self.parse(first[1])
        self.assertEqual(state, "stopped")
        # Stopped before the second start ended; the countdown started after the process, so
        # however long the start-up took, no more than that time was counted off.
        self.assertLessEqual(seconds, 3700)
        self.assertGreaterEqual(seconds, 3700 - int(stopped - dialog.started))
        self.assertEqual(first[1][-9:-1],
                         f"{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}")

        # Restarted, it runs again from where it stopped.
        self.run_second("timer=restart")
        state, seconds = self.parse(self.status()[1])
        self.assertEqual(state, "running")
        self.assertLessEqual(seconds, 3700)
        self.end_dialog(dialog)

    def test_no_dialog(self):
        code, output, errors = self.status()
        self.assertEqual((code, output, errors), (1, "", ""))
        # The words around it change nothing: still no dialog.
        code, output, _ = self.status("time=30")
        self.assertEqual((code, output), (1, ""))
        self.assertEqual(self.visible_dialogs(), [])
        # It held no lock: the next start is a normal first start.
        dialog, _ = self.start_dialog("time=60")
        self.end_dialog(dialog)

    def test_other_words_keep_their_meaning_and_order(self):
        dialog, _ = self.start_dialog("time=60")
        code, output, _ = self.status("timer=stop")
        self.assertEqual(code, 0)
        # The status was asked before the stop arrived.
        self.assertEqual(self.parse(output)[0], "running")
        self.assertEqual(self.parse(self.status()[1])[0], "stopped")

        # Asked after words of the same start, it answers for what they did.
        result = subprocess.run([self.exe, "timer=restart", "timer=status", "timer=stop",
                                 "timer=status"], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=5)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode().splitlines(keepends=True)
        self.assertEqual([self.parse(line)[0] for line in lines], ["running", "stopped"])
        self.end_dialog(dialog)

    def test_bound_covers_connecting(self):
        dialog, _ = self.start_dialog("time=60")
        # A dialog that accepts no connection (stopped here) lets its listen backlog fill.
        os.kill(dialog.pid, signal.SIGSTOP)
        waiting = []
        try:
            while len(waiting) < 1000:
                peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                peer.setblocking(False)
                waiting.append(peer)
                try:
                    peer.connect(self.control_path())
                except BlockingIOError:
                    break
            before = time.monotonic()
            code, output, errors = self.status()
            took = time.monotonic() - before
            # A dialog is there: not the 1 of no dialog, and it says so.
            self.assertEqual((code, output), (2, ""))
            self.assertEqual(errors,
                             "tindravel: the running dialog gave no status within a second\n")
            self.assertLess(took, 1.5, f"timer=status took {took:.2f} s")
        finally:
            for peer in waiting:
                peer.close()
            os.kill(dialog.pid, signal.SIGCONT)
        self.end_dialog(dialog)

    def test_polling_does_not_raise_the_dialog(self):
        dialog, window = self.start_dialog("time=60")
        front = self.show_other_window()
        self.x_tool("xdotool", "windowraise", str(front))

        self.assertLess(self.stacking(window), self.stacking(front))
        for _ in range(5):
            self.assertEqual(self.status()[0], 0)
        time.sleep(0.3)
        self.assertLess(self.stacking(window), self.stacking(front))

        # A second start with no words does bring it forward: the check above can tell.
        self.assertEqual(self.run_second()[0], 0)
        raised = harness.wait_until(
            lambda: self.stacking(window) > self.stacking(front), 5)
        self.assertTrue(raised, "a second start without words did not raise the dialog")
        self.end_dialog(dialog)


SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def panel_recipes():
    """The shell commands the documents give for a panel: the README's polybar module (exec,
    exec-if) and the man page's status-bar script (the command inside its loop)."""
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as file:
        readme = file.read()
    with open(os.path.join(SOURCE_DIR, "assets", "tindravel.1.in"), encoding="utf-8") as file:
        man_page = file.read()
    recipes = {key: re.search(rf"^{key} = (.+)$", readme, re.MULTILINE).group(1)
               for key in ("exec", "exec-if")}
    line = re.search(r"(tindravel timer=status \|.*?)(?:; done)?$", man_page, re.MULTILINE)
    recipes["man page"] = line.group(1).replace("\\-", "-").replace("\\(aq", "'")
    return recipes


class PanelRecipeTest(harness.ProgramTestCase):
    """The status-bar recipes of README and man page, run as a panel runs them: the time while
    the countdown runs, "paused" and the time while it is stopped, nothing without a dialog."""

    def run_recipe(self, command):
        env = dict(self.env, PATH=self.program_dir + os.pathsep + os.environ["PATH"])
        result = subprocess.run(["sh", "-c", command], env=env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=10)
        return result.returncode, result.stdout

    def test_recipes_show_the_state(self):
        recipes = panel_recipes()
        shows_time = {name: command for name, command in recipes.items() if name != "exec-if"}
        self.assertEqual(self.run_recipe(recipes["exec-if"]), (1, ""))
        self.assertEqual(self.run_recipe(recipes["man page"]), (0, ""))

        dialog, _ = self.start_dialog("time=3700")
        self.assertEqual(self.run_recipe(recipes["exec-if"])[0], 0)
        for name, command in shows_time.items():
            with self.subTest(name, state="running"):
                code, output = self.run_recipe(command)
                self.assertEqual(code, 0)
                self.assertRegex(output, r"\A01:0[01]:\d\d\n\Z")

        self.assertEqual(self.run_second("timer=stop")[0], 0)
        for name, command in shows_time.items():
            with self.subTest(name, state="stopped"):
                code, output = self.run_recipe(command)
                self.assertEqual(code, 0)
                self.assertRegex(output, r"\Apaused 01:0[01]:\d\d\n\Z")
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)
class BusyDialogStatusTest(harness.ProgramTestCase):
    """A status while the dialog's thread plays a long tone: the words it handled before leave
    nothing to wait for, so the answer comes at once."""

    BEEP_TEXT = b"440,2500\r\n"
    status = StatusTest.status
    parse = StatusTest.parse
    end_dialog = StatusTest.end_dialog

    def setUp(self):
        super().setUp()
        # The tones go into a pipe that this test drains; while it does not, the dialog's
        # thread stays inside a tone, as it does for the tone's length on a real device.
        fifo = os.path.join(self.root, "tones.fifo")
        os.mkfifo(fifo)
        self.tones = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, self.tones)
        self.env["ALSA_CONFIG_PATH"] = harness.write_alsa_file_config(self.root, fifo)
        self.draining = threading.Event()
        self.finished = threading.Event()
        drainer = threading.Thread(target=self.drain)
        drainer.start()
        self.addCleanup(drainer.join)
        self.addCleanup(self.finished.set)

    def drain(self):
        while not self.finished.is_set():
            if not self.draining.is_set():
                time.sleep(0.01)
                continue
            ready, _, _ = select.select([self.tones], [], [], 0.05)
            if ready:
                try:
                    os.read(self.tones, 65536)
                except BlockingIOError:
                    pass

    def tone_holds_dialog(self):
        """Whether the pipe is all but full: a tone of 2.5 s is far more than it holds, so the
        dialog's thread waits inside the tone's write until the pipe is drained again. (ALSA
        writes in periods, and the pipe fills by pages, so a little room may stay.)"""
        queued = fcntl.ioctl(self.tones, termios.FIONREAD, b"\0\0\0\0")
        room = fcntl.fcntl(self.tones, fcntl.F_GETPIPE_SZ) - int.from_bytes(queued, "little")
        return room <= 16384

    def test_status_while_a_tone_plays(self):
        self.write_settings("[timer]\ntime=60\nbeep_start=100\nbeep_interval=300\n")
        self.draining.set()
        dialog, _ = self.start_dialog()
        self.assertEqual(self.run_second("timer=stop")[0], 0)
        self.assertEqual(self.run_second("timer=restart")[0], 0)
        time.sleep(0.5)  # both handled long since
        self.draining.clear()
        self.assertTrue(harness.wait_until(self.tone_holds_dialog, 5), "no tone holds the dialog")
        before = time.monotonic()
        code, output, _ = self.status()
        took = time.monotonic() - before
        self.assertEqual(code, 0, f"no answer after {took:.2f} s")
        self.assertEqual(self.parse(output)[0], "running")
        self.draining.set()
        self.end_dialog(dialog)


if __name__ == "__main__":
    unittest.main()
