"""What every start runs before any window: the command line goes to the program alone, the
dialog module is found beside the executable whatever bytes name its directory, and a second
start loads no Qt library at all."""

import os
import re
import shutil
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


class ArgumentCharsetTest(harness.ProgramTestCase):
    """Arguments are read in the locale's character set: a start whose arguments are ASCII skips
    loading the locale, one with any other byte must not."""

    def latin1_env(self):
        locales = os.path.join(self.root, "locales")
        os.mkdir(locales)
        built = subprocess.run(["localedef", "-i", "fr_FR", "-f", "ISO-8859-1",
                                os.path.join(locales, "fr_FR.ISO-8859-1")],
                               capture_output=True, text=True)
        # localedef warns (exit 1) about what it left out, yet writes a usable locale.
        self.assertTrue(os.path.exists(os.path.join(locales, "fr_FR.ISO-8859-1", "LC_CTYPE")),
                        built.stderr)
        env = dict(self.env, LOCPATH=locales, LANG="fr_FR.ISO-8859-1")
        env.pop("LC_ALL", None)
        env.pop("LC_CTYPE", None)
        return env

    def test_latin1_caption(self):
        env = self.latin1_env()
        dialog = self.start("time=60", b"caption=Caf\xe9", env=env)
        window = self.wait_window(dialog)
        self.assertEqual(self.title(window), "Caf\u00e9")
        ended = subprocess.run([self.exe, "timer=end"], env=env, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=10)
        self.assertEqual(ended.returncode, 0, ended.stderr)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0, self.output_of(dialog))


def run_program(test, *args):
    """Runs a start that ends by itself; returns (exit code, stdout, stderr)."""
    result = subprocess.run([test.exe, *args], env=test.env, cwd=test.root,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=5)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


class InformationTest(harness.ProgramTestCase):
    """--help and --version answer on stdout and do nothing else; any other unknown argument
    is still ignored."""

    def files_around(self):
        return sorted(os.listdir(self.program_dir)), sorted(os.listdir(self.runtime_dir))

    def test_help_and_version(self):
        before = self.files_around()
        cases = [
            # Files: where an installed program keeps them, and where a copy does.
            ("--help", ["Usage: tindravel", "time=N", "timer=stop", "timer=status",
                        "setting.ini", "beep.txt", "installed", "$XDG_CONFIG_HOME/tindravel/",
                        "$XDG_CONFIG_DIRS/tindravel/", "/etc/xdg/tindravel/",
                        "<prefix>/share/tindravel/beep.txt", "A copy", "beside itself"]),
            ("--version", []),
        ]
        for word, phrases in cases:
            for args in ([word], ["time=5", word, "timer=end"]):
                with self.subTest(args=args):
                    code, output, errors = run_program(self, *args)
                    self.assertEqual((code, errors), (0, ""))
                    for phrase in phrases:
                        self.assertIn(phrase, output)
                    if word == "--version":
                        self.assertRegex(output, r"\Atindravel \d+\.\d+\.\d+\n\Z")
                    self.assertEqual(self.visible_dialogs(), [])
                    self.assertEqual(self.files_around(), before, "a file was touched")
        # The first of the two words decides.
        self.assertEqual(run_program(self, "--version", "--help")[1],
                         run_program(self, "--version")[1])

    def test_running_dialog_gets_nothing(self):
        dialog, window = self.start_dialog("time=60")
        code, output, _ = run_program(self, "timer=end", "--help")
        self.assertEqual(code, 0)
        self.assertIn("Usage: tindravel", output)
        self.assert_running_for(dialog, 0.5, "after timer=end with --help")
        self.assertEqual(self.visible_dialogs(), [window])
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)

    def test_other_dashed_words_are_ignored(self):
        dialog, _ = self.start_dialog("time=60", "-h", "--HELP", "--help=1", "-version")
        self.assertEqual(self.output_of(dialog), "")
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)


class ManyWordsTest(harness.ProgramTestCase):
    def test_every_word_is_carried(self):
        dialog, _ = self.start_dialog("time=60")
        # More words than one connection carries: the last one still arrives.
        code, _ = self.run_second(*(["timer=restart"] * 64 + ["timer=end"]))
        self.assertEqual(code, 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)

    def test_status_after_many_words(self):
        dialog, _ = self.start_dialog("time=60")
        code, output, errors = run_program(self, *(["timer=restart"] * 100), "timer=stop",
                                           "timer=status")
        self.assertEqual(code, 0, errors)
        self.assertRegex(output, r"\Astopped \d+ ")
        code, _ = self.run_second("timer=end")
        self.assertEqual(code, 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)


# User ids from here on belong to no account: a test that runs the program under one of them
# has the fallback folder /tmp/tindravel-<id> to itself.
OWN_USER_IDS = 0x40000000


class RuntimeFolderTest(harness.ProgramTestCase):
    """A runtime folder that is not the user's alone is never used: the private fallback in
    /tmp takes its place, so single instance and control words keep working.

    The program runs under a user id of this test's own, in a user namespace that maps it to
    the user running the tests: its fallback folder is no folder that an earlier run left
    behind, a dialog of the user uses or another test (tst_InstanceLock) makes at the same
    time, and the test removes it at the end."""

    def setUp(self):
        super().setUp()
        self.uid = OWN_USER_IDS + os.getpid() % 1000000
        while os.path.lexists(f"/tmp/tindravel-{self.uid}"):
            self.uid += 1000000
        self.fallback = f"/tmp/tindravel-{self.uid}"
        self.addCleanup(remove_path, self.fallback)
        probe = subprocess.run(self.command("true"), capture_output=True, text=True, timeout=10)
        if probe.returncode != 0:
            message = f"no user namespace for a user id of the test's own: {probe.stderr}"
            if os.geteuid() == 0:
                self.fail(message)
            self.skipTest(message)

    def command(self, program, *args):
        return ["unshare", "--user", f"--map-user={self.uid}", "--", program, *args]

    def start(self, *args, env=None):
        real_exe = self.exe
        self.exe = "unshare"
        try:
            return super().start(*self.command(real_exe, *args)[1:], env=env)
        finally:
            self.exe = real_exe

    def run_program(self, *args):
        """Runs a start that ends by itself; returns (exit code, stdout, stderr)."""
        result = subprocess.run(self.command(self.exe, *args), env=self.env, cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=5)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_folder_not_the_users_own(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to make a folder of another user's")
        folder = os.path.join(self.runtime_dir, "tindravel")
        for case in ("made by another user", "runtime dir open to all"):
            with self.subTest(case):
                if case == "made by another user":
                    os.mkdir(folder, 0o700)
                    os.chown(folder, 65534, 65534)
                else:
                    shutil.rmtree(folder)
                    os.chmod(self.runtime_dir, 0o755)
                dialog, window = self.start_dialog("time=60")
                self.assertNotIn("tindravel:", self.output_of(dialog))
                # A second start finds it: it opens no dialog of its own and its word arrives.
                self.assertEqual(self.run_second("timer=stop")[0], 0)
                code, output, _ = self.run_program("timer=status")
                self.assertEqual(code, 0)
                self.assertTrue(output.startswith("stopped "), output)
                self.assertEqual(self.visible_dialogs(), [window])
                # The words went through the fallback folder.
                self.assertTrue(os.path.isdir(self.fallback))
                self.assertEqual(self.run_second("timer=end")[0], 0)
                self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)
                if case == "made by another user":
                    self.assertEqual(os.listdir(folder), [], "the other user's folder was used")

    def test_standard_error_is_the_programs_own(self):
        # Each row makes the toolkit speak: no XDG_RUNTIME_DIR at all (as under su or a bare
        # root login), so it makes up a runtime folder in TMPDIR, this test's; and a message in
        # Thaana, which the installed fonts cannot shape.
        del self.env["XDG_RUNTIME_DIR"]
        self.env["TMPDIR"] = os.path.join(self.root, "tmp")
        os.mkdir(self.env["TMPDIR"])
        rows = {"no runtime folder": ((), "XDG_RUNTIME_DIR not set"),
                "a script the fonts cannot shape": (("message=\u0780\u07a7",),
                                                    "OpenType support missing")}
        for name, (args, toolkit_words) in rows.items():
            with self.subTest(name):
                lines = self.lines_of_a_run(args)
                self.assertEqual([line for line in lines if not line.startswith("tindravel: ")],
                                 [])
                # Asked for, the toolkit's words come back: there was something to keep quiet.
                lines = self.lines_of_a_run(args, QT_LOGGING_RULES="tindravel.toolkit.debug=true")
                self.assertTrue(any(toolkit_words in line for line in lines), lines)

    def lines_of_a_run(self, args, **variables):
        """What a dialog started with args and ended by a second start wrote."""
        dialog = self.start("time=60", *args, env=dict(self.env, **variables))
        self.wait_window(dialog)
        self.assertEqual(self.run_second("timer=end")[0], 0)
        self.assertEqual(self.wait_exit(dialog, timeout=5)[0], 0)
        return self.output_of(dialog).splitlines()

    def test_lock_that_cannot_be_taken_is_said(self):
        os.makedirs(os.path.join(self.runtime_dir, "tindravel", "lock"), mode=0o700)
        os.chmod(os.path.join(self.runtime_dir, "tindravel"), 0o700)
        dialog, _ = self.start_dialog("time=60")
        lines = [line for line in self.output_of(dialog).splitlines()
                 if line.startswith("tindravel:")]
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("cannot take the lock", lines[0])

    def test_no_safe_folder_is_said(self):
        # A squatter's file where the fallback would go.
        with open(self.fallback, "w"):
            pass
        os.chmod(self.runtime_dir, 0o755)
        code, _, errors = self.run_program("timer=status")
        self.assertEqual(code, 1)
        lines = errors.splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("no private runtime directory", lines[0])
        self.assertIn(self.fallback, lines[0])


def remove_path(path):
    """Removes a folder with what it holds, or a file; nothing when there is none."""
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    elif os.path.lexists(path):
        os.remove(path)


class LongSocketPathTest(harness.ProgramTestCase):
    def test_control_off_is_said(self):
        # A runtime directory whose control socket's path cannot fit a socket address.
        deep = os.path.join(self.runtime_dir, "r" * 100)
        os.mkdir(deep, 0o700)
        self.env["XDG_RUNTIME_DIR"] = deep
        dialog, window = self.start_dialog("time=60")
        said = harness.wait_until(lambda: "cannot listen" in self.output_of(dialog), 5)
        self.assertTrue(said, self.output_of(dialog))
        self.assertEqual(len(self.output_of(dialog).splitlines()), 1, self.output_of(dialog))

        for args, code in ((["timer=end"], 1), (["timer=status"], 1)):
            with self.subTest(args=args):
                second = self.start(*args)
                self.assertEqual(self.wait_exit(second, timeout=5)[0], code)
                self.assertIn("cannot reach a running dialog", self.output_of(second))
        self.assert_running(dialog, "after words that could not reach it")
        self.assertEqual(self.visible_dialogs(), [window])


class NoQtInLauncherTest(harness.ProgramTestCase):
    def needed_libraries(self):
        output = subprocess.run(["readelf", "-d", self.exe], capture_output=True, text=True,
                                check=True, timeout=10).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", output)
        self.assertIn("libc.so.6", needed)
        return needed

    def test_executable_needs_no_qt_library(self):
        self.assertEqual([name for name in self.needed_libraries() if name.startswith("libQt")],
                         [])

    def test_executable_needs_no_cxx_runtime(self):
        # The C library alone (the dynamic loader's own libraries aside), and no C++ runtime
        # linked in either: its symbols would be in the executable's table.
        self.assertEqual([name for name in self.needed_libraries()
                          if not name.startswith(("libc.so", "ld-linux"))], [])
        symbols = subprocess.run(["nm", "--defined-only", "--demangle", self.exe],
                                 capture_output=True, text=True, check=True, timeout=10).stdout
        for runtime_symbol in ("__gxx_personality_v0", "__cxa_throw", "std::logic_error"):
            with self.subTest(symbol=runtime_symbol):
                self.assertNotIn(runtime_symbol, symbols)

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
