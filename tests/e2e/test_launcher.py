"""What every start runs before any window: the command line goes to the program alone, the
dialog module is found beside the executable whatever bytes name its directory, and a second
start loads no Qt library at all."""

import os
import re
import subprocess
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb per module)


class ToolkitOptionsTest(harness.ProgramTestCase):
    """The GUI toolkit hears of none of its own options: they are ignored like any argument."""

    def end(self, dialog):
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0, self.output_of(dialog))

    def test_toolkit_options_are_ignored(self):
        style = os.path.join(self.root, "style.qss")
        with open(style, "w") as file:
            file.write("* { min-width: 700px; min-height: 500px; background: red; }\n")

        plain = self.start("time=60")
        window = self.wait_window(plain)
        design = self.geometry(window)
        title = self.title(window)
        self.end(plain)
        settings = self.read_settings()

        cases = [
            ("-qwindowgeometry", "500x300+5+5"),
            ("-geometry", "500x300+5+5"),
            ("-qwindowtitle", "Foo"),
            ("-title", "Foo"),
            ("-platform", "x"),
            ("-display", ":987"),
            ("-stylesheet", style),
        ]
        for option, value in cases:
            with self.subTest(option=option):
                dialog = self.start("time=60", option, value)
                try:
                    window = self.wait_window(dialog)
                    geometry = self.geometry(window)
                    self.assertEqual((geometry["width"], geometry["height"]),
                                     (design["width"], design["height"]))
                    self.assertEqual((geometry["x"], geometry["y"]), (design["x"], design["y"]))
                    self.assertEqual(self.title(window), title)
                    self.end(dialog)
                    self.assertEqual(self.read_settings(), settings)
                finally:
                    # A case that failed leaves no dialog behind for the next one to meet.
                    if dialog.poll() is None:
                        dialog.kill()
                        dialog.wait(timeout=5)


class ProgramDirectoryTest(harness.ProgramTestCase):
    def test_directory_named_by_latin1_bytes(self):
        # "café" in Latin-1 is no valid UTF-8, the locale the program runs in.
        directory = os.path.join(self.root, os.fsdecode(b"caf\xe9"))
        os.rename(self.program_dir, directory)
        self.program_dir = directory
        self.exe = os.path.join(directory, "tindravel")

        # Only the launcher's part is checked here: the module loads and a window appears.
        # What the dialog then makes of the directory (settings, tones) is its own business.
        dialog = self.start("time=60")
        windows = harness.wait_until(lambda: self.visible_windows(dialog), 10)
        self.assertTrue(windows, f"no window within 10 s:\n{self.output_of(dialog)}")


class NoQtInLauncherTest(harness.ProgramTestCase):
    def test_executable_needs_no_qt_library(self):
        output = subprocess.run(["readelf", "-d", self.exe], capture_output=True, text=True,
                                check=True, timeout=10).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", output)
        self.assertIn("libc.so.6", needed)
        self.assertEqual([name for name in needed if name.startswith("libQt")], [])

    def test_second_start_opens_no_qt_library(self):
        dialog = self.start("time=60")
        self.wait_window(dialog)

        env = dict(self.env, LD_DEBUG="files")
        second = self.start("timer=stop", env=env)
        code, _ = self.wait_exit(second, timeout=5)
        self.assertEqual(code, 0)
        log = self.output_of(second)
        opened = re.findall(r"file=(\S+) \[\d+\];", log)
        self.assertIn("libc.so.6", opened)  # the dynamic loader did report what it opened
        self.assertEqual([name for name in opened if "Qt" in name], [])
        # A second start indeed: it never went near the dialog module.
        self.assertNotIn(harness.DIALOG_MODULE, log)

        self.run_second("timer=end")
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
