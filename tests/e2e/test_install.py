"""An install into a temporary prefix, used the way a desktop user would: from the link in
bin/, with the desktop entry, icons, man page and completion where the desktop looks for them."""

import os
import shutil
import subprocess
import unittest

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb for this module)


class InstallTest(harness.ProgramTestCase):
    def setUp(self):
        super().setUp()
        build_dir = os.environ.get("TINDRAVEL_BUILD_DIR")
        if not build_dir:
            self.fail("TINDRAVEL_BUILD_DIR is not set")
        self.prefix = os.path.join(self.root, "prefix")
        subprocess.run(["cmake", "--install", build_dir, "--prefix", self.prefix],
                       check=True, stdout=subprocess.DEVNULL)

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_files_land_where_the_desktop_looks(self):
        expected = [
            ("lib", "tindravel", "tindravel"),
            ("lib", "tindravel", "tindravel-dialog.so"),
            ("lib", "tindravel", "beep.txt"),
            ("share", "applications", "org.tindravel.Tindravel.desktop"),
            ("share", "icons", "hicolor", "16x16", "apps", "tindravel.png"),
            ("share", "icons", "hicolor", "24x24", "apps", "tindravel.png"),
            ("share", "icons", "hicolor", "48x48", "apps", "tindravel.png"),
            ("share", "icons", "hicolor", "scalable", "apps", "tindravel.svg"),
            ("share", "man", "man1", "tindravel.1"),
            ("share", "bash-completion", "completions", "tindravel"),
        ]
        for parts in expected:
            with self.subTest(path=os.path.join(*parts)):
                self.assertTrue(os.path.isfile(self.installed(*parts)))
        link = self.installed("bin", "tindravel")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), "../lib/tindravel/tindravel")

    def test_desktop_entry_is_valid(self):
        validator = shutil.which("desktop-file-validate")
        if validator is None:
            self.skipTest("desktop-file-validate is not installed")
        result = subprocess.run(
            [validator, self.installed("share", "applications",
                                       "org.tindravel.Tindravel.desktop")],
            capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout + result.stderr, "")

    def test_man_page_renders_without_warnings(self):
        env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat")
        result = subprocess.run(
            ["man", "--warnings", "-l", self.installed("share", "man", "man1", "tindravel.1")],
            capture_output=True, text=True, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        for words in ("timer=stop", "beep.txt", "setting.ini", "beep_interval"):
            self.assertIn(words, result.stdout)

    def test_started_from_the_link_uses_its_real_directory(self):
        self.exe = self.installed("bin", "tindravel")
        process = self.start("time=1")
        code, seconds = self.wait_exit(process, timeout=10)
        self.assertEqual(code, 0, self.output_of(process))
        self.assertLess(seconds, 6)
        # setting.ini is written beside the real program, not beside the link.
        self.assertTrue(os.path.isfile(self.installed("lib", "tindravel", "setting.ini")))
        self.assertFalse(os.path.exists(self.installed("bin", "setting.ini")))


if __name__ == "__main__":
    unittest.main()
