"""timer=status=json and the watches: the JSON line a bar reads, and timer=watch(=json) printing
at once and at each change until the dialog ends. The README's recipes run as their bars run
them: i3blocks itself (it runs without a display), and waybar's and polybar's documented input
(one JSON object a line; each line replacing the text)."""

import json
import os
import re
import select
import subprocess
import tempfile
import time
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
LINE = re.compile(r"(running|stopped) (\d+) (\d\d:\d\d:\d\d)\n")


def time_text(seconds):
    return f"{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


class Lines:
    """The lines a running process writes to its stdout, read as they come."""

    def __init__(self, process):
        self.process = process
        self.buffer = b""

    def next(self, timeout=5):
        """The next line, or None when none came within timeout or the process ended."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("utf-8") + "\n"

    def until(self, predicate, timeout=10):
        """Reads lines until one meets predicate; returns it and those before it."""
        deadline = time.monotonic() + timeout
        seen = []
        while time.monotonic() < deadline:
            line = self.next(deadline - time.monotonic())
            if line is None:
                break
            seen.append(line)
            if predicate(line):
                return line, seen
        raise AssertionError(f"no such line within {timeout} s; read {seen!r}")


class WatchTestCase(harness.ProgramTestCase):
    def run_words(self, *words):
        result = subprocess.run([self.exe, *words], env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=5)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def start_reading(self, command, shell=False):
        """Starts a command whose stdout the test reads line by line."""
        env = dict(self.env, PATH=self.program_dir + os.pathsep + os.environ["PATH"])
        process = subprocess.Popen(command, shell=shell, env=env, cwd=self.root,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(process)
        self.addCleanup(process.stdout.close)
        self.addCleanup(harness.stop_process_group, process)
        return process, Lines(process)

    def end_dialog(self, dialog):
        self.assertEqual(self.run_second("timer=end")[0], 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)


class StatusJsonTest(WatchTestCase):
    def test_every_field(self):
        dialog, _ = self.start_dialog("time=240", "beepstart=30", 'caption=Tee "grün" \\ 1',
                                      "message=Tea<br>&time && cake")
        code, output, _ = self.run_words("timer=status=json")
        self.assertEqual(code, 0)
        self.assertTrue(output.endswith("\n") and output.count("\n") == 1, repr(output))
        status = json.loads(output)
        self.assertEqual(list(status), ["text", "alt", "tooltip", "class", "percentage", "state",
                                        "remaining", "total"])
        self.assertGreater(status["remaining"], 200)
        self.assertLessEqual(status["remaining"], 240)
        self.assertEqual(status["text"], time_text(status["remaining"]))
        self.assertEqual((status["state"], status["alt"], status["class"]),
                         ("running", "running", ["running"]))
        self.assertEqual(status["tooltip"], 'Tee "grün" \\ 1\nTea\ntime & cake')
        self.assertEqual(status["total"], 240)
        self.assertEqual(status["percentage"], status["remaining"] * 100 // 240)
        # Non-ASCII comes as UTF-8, not as \u escapes.
        self.assertIn("grün", output)

        # Stopped with fewer seconds left than the tone start: "ending".
        self.assertEqual(self.run_second("timer=add=-220")[0], 0)
        code, output, _ = self.run_words("timer=stop", "timer=status=json")
        status = json.loads(output)
        self.assertEqual((status["state"], status["class"]), ("stopped", ["stopped", "ending"]))
        self.assertLess(status["remaining"], 30)
        self.end_dialog(dialog)

    def test_no_dialog(self):
        for word in ("timer=status=json", "timer=watch", "timer=watch=json"):
            with self.subTest(word):
                self.assertEqual(self.run_words(word), (1, "", ""))
        self.assertEqual(self.visible_dialogs(), [])

    def test_plain_and_json_in_one_start(self):
        dialog, _ = self.start_dialog("time=100")
        code, output, _ = self.run_words("timer=status", "timer=stop", "timer=status=json")
        self.assertEqual(code, 0)
        plain, line = output.splitlines(keepends=True)
        self.assertRegex(plain, LINE)
        self.assertEqual(json.loads(line)["state"], "stopped")
        self.end_dialog(dialog)


class WatchTest(WatchTestCase):
    def test_follows_every_change_until_the_end(self):
        dialog, _ = self.start_dialog("time=3700")
        watch, lines = self.start_reading([self.exe, "timer=watch"])
        first = lines.next()
        self.assertRegex(first, LINE)
        state, seconds, _ = LINE.fullmatch(first).groups()
        self.assertEqual(state, "running")
        # Every second while it runs, each line one second less than the one before.
        previous = int(seconds)
        for _ in range(2):
            line = lines.next(timeout=3)
            state, seconds, shown = LINE.fullmatch(line).groups()
            self.assertEqual((state, int(seconds), shown),
                             ("running", previous - 1, time_text(previous - 1)))
            previous = int(seconds)

        self.assertEqual(self.run_second("timer=stop")[0], 0)
        stopped, _ = lines.until(lambda line: line.startswith("stopped"))
        stopped_at = int(LINE.fullmatch(stopped).group(2))
        self.assertEqual(self.run_second("timer=add=60")[0], 0)
        self.assertEqual(lines.next(), f"stopped {stopped_at + 60} {time_text(stopped_at + 60)}\n")
        # Stopped, nothing changes: nothing is printed.
        self.assertIsNone(lines.next(timeout=1.5))
        self.assertEqual(self.run_second("timer=restart")[0], 0)
        self.assertRegex(lines.next(), r"^running ")

        self.end_dialog(dialog)
        self.assertEqual(watch.wait(timeout=5), 0)

    def test_json_lines_and_words_before_the_watch(self):
        dialog, _ = self.start_dialog("time=50", "beepstart=45")
        watch, lines = self.start_reading([self.exe, "timer=stop", "timer=watch=json",
                                           "timer=end"])
        # The stop went first; the end after the watch was not looked at.
        status = json.loads(lines.next())
        self.assertEqual((status["state"], status["class"]), ("stopped", ["stopped"]))
        self.assertEqual(self.run_second("timer=add=-10")[0], 0)
        status = json.loads(lines.next())
        self.assertEqual(status["class"], ["stopped", "ending"])
        self.assert_running(dialog)
        self.end_dialog(dialog)
        self.assertEqual(watch.wait(timeout=5), 0)
        self.assertIsNone(lines.next(timeout=0.5))

    def test_watching_does_not_raise_the_dialog(self):
        dialog, window = self.start_dialog("time=60")
        front = self.show_other_window()
        self.x_tool("xdotool", "windowraise", str(front))
        self.assertLess(self.stacking(window), self.stacking(front))
        watchers = [self.start_reading([self.exe, word]) for word in ("timer=watch",
                                                                      "timer=watch=json")]
        for _, lines in watchers:
            self.assertIsNotNone(lines.next())
        time.sleep(0.3)
        self.assertLess(self.stacking(window), self.stacking(front))
        self.end_dialog(dialog)

    def test_a_watcher_that_stops_reading_holds_nothing(self):
        dialog, _ = self.start_dialog("time=600")
        # Watches that are never read, and one that is.
        stalled = [self.start_reading([self.exe, "timer=watch=json"]) for _ in range(5)]
        watch, lines = self.start_reading([self.exe, "timer=watch"])
        self.assertIsNotNone(lines.next())
        for _, stalled_lines in stalled:
            harness.suspend(stalled_lines.process)
        # The dialog goes on answering and counting, and the reader goes on hearing of it.
        for _ in range(3):
            self.assertRegex(lines.next(timeout=3), r"^running ")
        self.assertRegex(self.run_words("timer=status")[1], LINE)
        for _, stalled_lines in stalled:
            harness.resume(stalled_lines.process)
        self.end_dialog(dialog)
        self.assertEqual(watch.wait(timeout=5), 0)


def readme():
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as file:
        return file.read()


def fenced_block_after(text, marker, language):
    """The first fenced block of that language after the marker."""
    start = text.index(marker)
    match = re.compile(rf"^```{language}\n(.*?)^```$", re.MULTILINE | re.DOTALL).search(text, start)
    return match.group(1)


class BarRecipeTest(WatchTestCase):
    """The README's bar recipes for the watches."""

    def test_i3blocks(self):
        config = fenced_block_after(readme(), "\ni3blocks", "ini")
        path = os.path.join(self.root, "i3blocks.conf")
        with open(path, "w", encoding="utf-8") as file:
            file.write(config)
        dialog, _ = self.start_dialog("time=3700")
        bar, lines = self.start_reading(["i3blocks", "-c", path])

        def texts(line):
            """The block's text in one status line of i3bar's protocol ("[[]", then
            ",[...]" a line), or None."""
            line = line.strip().lstrip(",")
            if not line.startswith("[{"):
                return None
            named = [block["full_text"] for block in json.loads(line)
                     if block.get("name") == "tindravel"]
            return named[0] if named else None

        lines.until(lambda line: re.fullmatch(r"01:0[01]:\d\d", texts(line) or ""))
        self.assertEqual(self.run_second("timer=stop")[0], 0)
        lines.until(lambda line: re.fullmatch(r"paused 01:0[01]:\d\d", texts(line) or ""))
        # The dialog ends: the block is blanked.
        self.end_dialog(dialog)
        lines.until(lambda line: texts(line) == " ")
        # A new dialog is found again, without restarting the bar.
        dialog, _ = self.start_dialog("time=120")
        lines.until(lambda line: re.fullmatch(r"00:0[12]:\d\d", texts(line) or ""), timeout=15)
        self.end_dialog(dialog)

    def test_waybar_reads_one_object_a_line(self):
        module = json.loads("{" + fenced_block_after(readme(), "\nwaybar", "json") + "}")
        settings = module["custom/tindravel"]
        self.assertEqual(settings["return-type"], "json")
        self.assertNotIn("interval", settings)
        dialog, _ = self.start_dialog("time=3700", "caption=<b>&amp;")
        watch, lines = self.start_reading(settings["exec"], shell=True)
        # waybar-custom(5): text, alt, tooltip and class (a string or a list of them) are
        # strings, percentage a number; each line is one object.
        for _ in range(2):
            status = json.loads(lines.next())
            for key in ("text", "alt", "tooltip"):
                self.assertIsInstance(status[key], str, key)
            self.assertTrue(all(isinstance(name, str) for name in status["class"]))
            self.assertIsInstance(status["percentage"], int)
            self.assertRegex(status["text"], r"^01:0[01]:\d\d$")
        self.assertTrue(status["tooltip"].startswith("<b>&amp;\n"))
        self.end_dialog(dialog)
        self.assertEqual(watch.wait(timeout=5), 0)

    def test_polybar_tail(self):
        exec_line = re.search(r"^\[module/tindravel-watch\]\n(?:.*\n)*?exec = (.+)$", readme(),
                              re.MULTILINE).group(1)
        self.assertIn("\ntail = true\n", readme())
        dialog, _ = self.start_dialog("time=3700")
        watch, lines = self.start_reading(exec_line, shell=True)
        # With tail, polybar shows each line as it comes.
        self.assertRegex(lines.next(), r"^01:0[01]:\d\d\n$")
        self.assertEqual(self.run_second("timer=stop")[0], 0)
        lines.until(lambda line: re.fullmatch(r"paused 01:0[01]:\d\d\n", line))
        self.end_dialog(dialog)
        self.assertEqual(watch.wait(timeout=5), 0)


if __name__ == "__main__":
    unittest.main()
