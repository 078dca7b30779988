"""Faults at the edges, each as a user meets it: a close request while an error box shows, a
box at exit, a failed start-up under a window manager, odd file types and directory names, key
names that only fold by full case mapping, extreme font sizes. Run on a bare X server and under
window managers (TINDRAVEL_WM)."""

import os
import shutil
import stat
import time
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)

BOX_TITLE = "Tindravel"
# A box that vanishes by itself does so within a tick or two (0.3 s each).
BOX_STAYS_FOR = 1.5


class FaultTestCase(harness.ProgramTestCase):
    def wait_box(self, process, timeout=10):
        """The error box of the process: its only visible dialog box titled as the program."""
        def found():
            if process.poll() is not None:
                self.fail(f"tindravel ended with {process.returncode} before its error box:\n"
                          f"{self.output_of(process)}")
            return [window for window in self.visible_windows(process)
                    if self.title(window) == BOX_TITLE and self.is_dialog_type(window)]

        boxes = harness.wait_until(found, timeout)
        if not boxes:
            self.fail(f"no error box within {timeout} s; visible: "
                      f"{self.visible_windows(process)}")
        self.assertEqual(len(boxes), 1, f"expected one box, found {boxes}")
        time.sleep(0.1)
        return boxes[0]

    def is_dialog_type(self, window):
        """Whether the window is a dialog box: the countdown's own window is a normal one."""
        values = self.properties(window, "_NET_WM_WINDOW_TYPE")
        return "_NET_WM_WINDOW_TYPE_DIALOG" in (values.get("_NET_WM_WINDOW_TYPE") or "")

    def assert_box_stays(self, process, box, seconds=BOX_STAYS_FOR):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertIn(box, self.visible_windows(process),
                          "the error box closed without being answered")
            self.assert_running(process, "while its error box showed")
            time.sleep(harness.POLL_SECONDS)

    def close_by_double_click(self, process):
        window = self.wait_window(process)
        self.double_click(window, 1, 113)
        code, _ = self.wait_exit(process, timeout=5)
        self.assertEqual(code, 0)


class StartupBoxTest(FaultTestCase):
    BEEP_TEXT = None  # the start-up stops with the file-open error

    def test_end_request_waits_for_the_box_and_then_ends_the_program(self):
        dialog = self.start("time=60")
        box = self.wait_box(dialog)
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        self.assert_box_stays(dialog, box)

        # Answered, the box goes, and the request made meanwhile ends the program at once.
        self.answer_box(dialog, box)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)

    def test_stored_geometry_survives_a_failed_start(self):
        stored = "[window]\nleft=10\ntop=20\nwidth=400\nheight=150\n"
        self.write_settings(stored)
        dialog = self.start("time=60")
        self.answer_box(dialog, self.wait_box(dialog))
        window = self.wait_window(dialog)
        self.wait_settled(window)  # framed and placed by the window manager, if one runs
        self.close_by_double_click(dialog)
        lines = self.read_settings().decode("ascii").split("\r\n")
        for line in stored.split():
            self.assertIn(line, lines, "stored geometry replaced by values never read")

    def test_no_settings_file_appears_when_none_was_read(self):
        dialog = self.start("time=60")
        self.answer_box(dialog, self.wait_box(dialog))
        self.close_by_double_click(dialog)
        self.assertIsNone(self.read_settings(), "setting.ini created with nothing to store")


class ExitBoxTest(FaultTestCase):
    def test_failed_save_box_stays_until_answered(self):
        os.mkdir(self.program_path("setting.ini"))  # read as no file, cannot be written
        dialog = self.start("time=1")
        self.wait_window(dialog)
        box = self.wait_box(dialog)  # the countdown ends, the save fails
        self.assert_box_stays(dialog, box)
        self.answer_box(dialog, box)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)


class OddFilesTest(FaultTestCase):
    def start_with_fifo(self, name):
        """Starts the program with a FIFO in place of the named file; answers the box the
        file-open error brings up and returns the process and the FIFO's path."""
        path = self.program_path(name)
        if os.path.exists(path):
            os.remove(path)
        os.mkfifo(path)
        dialog = self.start("time=60")
        # A FIFO without a writer used to block the start for ever, with no window.
        self.answer_box(dialog, self.wait_box(dialog, timeout=5))
        return dialog, path

    def assert_still_fifo(self, path):
        self.assertTrue(stat.S_ISFIFO(os.stat(path).st_mode), f"{path} was replaced")

    def test_fifo_as_tone_list_gives_the_open_error(self):
        dialog, path = self.start_with_fifo("beep.txt")
        self.close_by_double_click(dialog)
        self.assert_still_fifo(path)

    def test_fifo_as_settings_gives_the_open_error_at_start_and_exit(self):
        dialog, path = self.start_with_fifo("setting.ini")
        window = self.wait_window(dialog)
        self.double_click(window, 1, 113)
        # The save reads the file first, and says again why it cannot.
        self.answer_box(dialog, self.wait_box(dialog))
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)
        self.assert_still_fifo(path)

    def test_program_directory_that_is_not_utf8(self):
        # Latin-1 "café": the bytes 63 61 66 E9 are no UTF-8, and the locale is UTF-8.
        latin1 = os.path.join(self.root, os.fsdecode(b"caf\xe9"))
        os.mkdir(latin1)
        for name in ("tindravel", harness.DIALOG_MODULE, "beep.txt"):
            shutil.copy2(self.program_path(name), os.path.join(latin1, name))
        self.program_dir = latin1
        self.exe = os.path.join(latin1, "tindravel")
        self.write_program_file("setting.ini",
                                "[window]\r\ntitle=From caf\u00e9\r\n[timer]\r\ntime=2\r\n"
                                .encode("utf-8"))

        dialog = self.start()
        window = self.wait_window(dialog)  # no error box: beep.txt and setting.ini were read
        self.assertEqual(self.title(window), "From caf\u00e9")
        code, _ = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 0)
        lines = self.read_settings().split(b"\r\n")
        self.assertIn(b"title=From caf\xc3\xa9", lines)
        self.assertIn(b"time=2", lines)


class KeyAndSizeTest(FaultTestCase):
    def run_with_settings(self, text):
        self.write_program_file("setting.ini", text.replace("\n", "\r\n").encode("utf-8"))
        dialog = self.start()
        self.wait_window(dialog)
        code, _ = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 0)
        return self.read_settings().decode("utf-8").split("\r\n")

    def test_ligature_key_is_not_beep_start(self):
        lines = self.run_with_settings("[timer]\ntime=2\nbeep_\ufb06art=1\n")
        # The user's own line stays as written; the real key is added with its default.
        self.assertIn("beep_\ufb06art=1", lines)
        self.assertIn("beep_start=30", lines)

    def test_extreme_font_size_keeps_its_sign(self):
        lines = self.run_with_settings("[message]\nfontsize=-1610612736\n\n[timer]\ntime=2\n")
        sizes = [line for line in lines if line.startswith("fontsize=")]
        self.assertTrue(sizes, lines)
        self.assertTrue(sizes[0].startswith("fontsize=-"), f"sign flipped: {sizes[0]}")


if __name__ == "__main__":
    unittest.main()
