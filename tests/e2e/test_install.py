"""An install as a distribution makes it, used the way desktop users would: under /usr (through
DESTDIR), started from the link in bin/ by an unprivileged user with a home of their own, with
the desktop entry, metainfo, icons, man page, completion and catalogues where desktops look."""

import errno
import locale
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from xml.etree import ElementTree

import harness
from harness import setUpModule, tearDownModule  # noqa: F401  (one Xvfb for this module)

PREFIX = "usr"
PROGRAM_DIR = ("usr", "libexec", "tindravel")
DATA_DIR = ("usr", "share", "tindravel")
USER_ID = 65534  # nobody: owns nothing of the install
FIRST_RUN_SECONDS = 10


def strerror_in(locale_name, number):
    """The C library's text for an errno as a program in that locale gets it (C if missing)."""
    saved = locale.setlocale(locale.LC_MESSAGES)
    try:
        locale.setlocale(locale.LC_MESSAGES, locale_name)
    except locale.Error:
        locale.setlocale(locale.LC_MESSAGES, "C")
    try:
        return os.strerror(number)
    finally:
        locale.setlocale(locale.LC_MESSAGES, saved)


class InstalledTestCase(harness.ProgramTestCase):
    """DESTDIR install into this test's folder; the program runs as another user when the
    tests run as root, else with the install made read-only."""

    def setUp(self):
        super().setUp()
        build_dir = os.environ.get("TINDRAVEL_BUILD_DIR")
        if not build_dir:
            self.fail("TINDRAVEL_BUILD_DIR is not set")
        self.build_dir = build_dir
        self.destdir = os.path.join(self.root, "dest")
        subprocess.run(["cmake", "--install", build_dir, "--prefix", "/" + PREFIX],
                       env=dict(os.environ, DESTDIR=self.destdir), check=True,
                       stdout=subprocess.DEVNULL)
        os.chmod(self.root, 0o755)
        self.as_root = os.geteuid() == 0
        if not self.as_root:
            subprocess.run(["chmod", "-R", "a-w", self.destdir], check=True)
            self.addCleanup(subprocess.run, ["chmod", "-R", "u+w", self.destdir])
        self.home = self.user_folder("home")
        # The administrators' folder, in place of the machine's /etc/xdg.
        self.site = os.path.join(self.root, "site")
        os.mkdir(self.site)
        self.exe = self.installed("usr", "bin", "tindravel")
        self.env = self.make_env()
        # An empty XDG_CONFIG_HOME stands for ~/.config, as if it were unset.
        self.env.update({"HOME": self.home, "USER": "nobody", "XDG_CONFIG_HOME": "",
                         "XDG_CONFIG_DIRS": f"{self.root}/no-such-folder:{self.site}"})

    def user_folder(self, name):
        path = os.path.join(self.root, name)
        os.mkdir(path, 0o700)
        if self.as_root:
            os.chown(path, USER_ID, USER_ID)
        return path

    def make_env(self):
        env = super().make_env()
        if getattr(self, "as_root", False):
            # The runtime directory must belong to the user who runs the program.
            os.chown(self.runtime_dir, USER_ID, USER_ID)
        return env

    def installed(self, *parts):
        return os.path.join(self.destdir, *parts)

    def change_installed(self, parts, change):
        """Runs change(folder) on a folder of the install, as its owner would."""
        folder = self.installed(*parts)
        os.chmod(folder, 0o755)
        try:
            change(folder)
        finally:
            if not self.as_root:
                os.chmod(folder, 0o555)

    def change_program_dir(self, change):
        self.change_installed(PROGRAM_DIR, change)

    def remove_packaged_beep_list(self):
        path = self.installed(*DATA_DIR, "beep.txt")
        self.change_installed(DATA_DIR, lambda _: os.remove(path))
        return path

    def write_site_file(self, name, data):
        """An administrator's file in tindravel/ of the XDG_CONFIG_DIRS folder."""
        os.makedirs(os.path.join(self.site, "tindravel"), exist_ok=True)
        with open(os.path.join(self.site, "tindravel", name), "wb") as file:
            file.write(data)

    def user_settings(self):
        """The bytes of the user's setting.ini, or None when there is none."""
        try:
            with open(os.path.join(self.home, ".config", "tindravel", "setting.ini"), "rb") as file:
                return file.read()
        except FileNotFoundError:
            return None

    def start(self, *args, env=None):
        if not self.as_root:
            return super().start(*args, env=env)
        real_exe = self.exe
        self.exe = "setpriv"
        try:
            return super().start(f"--reuid={USER_ID}", f"--regid={USER_ID}", "--clear-groups",
                                 "--", real_exe, *args, env=env)
        finally:
            self.exe = real_exe

    def run_to_end(self, *args, env=None):
        process = self.start(*args, env=env)
        code, _ = self.wait_exit(process, timeout=FIRST_RUN_SECONDS)
        self.assertEqual(code, 0, self.output_of(process))
        return process

    def tree(self, *parts):
        """Every file below a folder of the install, with its size and change time."""
        top = self.installed(*parts)
        found = {}
        for folder, _, files in os.walk(top):
            for name in files:
                path = os.path.join(folder, name)
                status = os.lstat(path)
                found[os.path.relpath(path, top)] = (status.st_size, status.st_mtime_ns)
        return found


class FilesTest(InstalledTestCase):
    def test_files_land_where_the_desktop_looks(self):
        expected = [
            PROGRAM_DIR + ("tindravel",),
            PROGRAM_DIR + ("tindravel-dialog.so",),
            DATA_DIR + ("beep.txt",),
            ("usr", "share", "tindravel", "translations", "tindravel_ja.qm"),
            ("usr", "share", "applications", "org.tindravel.tindravel.desktop"),
            ("usr", "share", "metainfo", "org.tindravel.tindravel.metainfo.xml"),
            ("usr", "share", "icons", "hicolor", "scalable", "apps", "tindravel.svg"),
            ("usr", "share", "man", "man1", "tindravel.1.gz"),
            ("usr", "share", "bash-completion", "completions", "tindravel"),
            ("usr", "share", "zsh", "vendor-completions", "_tindravel"),
            ("usr", "share", "fish", "vendor_completions.d", "tindravel.fish"),
            ("usr", "share", "doc", "tindravel", "copyright"),
            ("usr", "share", "doc", "tindravel", "changelog.gz"),
        ] + [("usr", "share", "icons", "hicolor", f"{size}x{size}", "apps", "tindravel.png")
             for size in (16, 24, 32, 48, 64, 128, 256)]
        for parts in expected:
            with self.subTest(path=os.path.join(*parts)):
                self.assertTrue(os.path.isfile(self.installed(*parts)))
        self.assertEqual(sorted(os.listdir(self.installed(*PROGRAM_DIR))),
                         sorted(["tindravel", "tindravel-dialog.so"]))
        link = self.installed("usr", "bin", "tindravel")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), "../libexec/tindravel/tindravel")

    def test_install_manifest_lists_the_link(self):
        with open(os.path.join(self.build_dir, "install_manifest.txt")) as file:
            manifest = file.read().split("\n")
        self.assertIn("/usr/bin/tindravel", manifest)

    def test_binaries_carry_no_search_path(self):
        for name in ("tindravel", "tindravel-dialog.so"):
            with self.subTest(name=name):
                dynamic = subprocess.run(
                    ["readelf", "-d", self.installed(*PROGRAM_DIR, name)],
                    capture_output=True, text=True, check=True).stdout
                self.assertNotRegex(dynamic, r"\((RUNPATH|RPATH)\)")

    def test_desktop_entry_is_valid(self):
        result = subprocess.run(
            ["desktop-file-validate",
             self.installed("usr", "share", "applications", "org.tindravel.tindravel.desktop")],
            capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout + result.stderr, "")

    def test_metainfo_is_valid_and_carries_the_version(self):
        path = self.installed("usr", "share", "metainfo", "org.tindravel.tindravel.metainfo.xml")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", path],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Not even a pedantic remark or a hint. The developer element and the older
        # developer_name stand side by side, so each generation of the validator notes the
        # one it does not know (or no longer wants) as a hint, and nothing else.
        version_line = subprocess.run(["appstreamcli", "--version"], capture_output=True,
                                      text=True, check=True).stdout
        validator = tuple(int(part) for part in
                          re.search(r"(\d+)\.(\d+)", version_line).groups())
        expected_hint = ("unknown-tag developer" if validator < (1, 0)
                         else "developer-name-tag-deprecated")
        remarks = [line for line in result.stdout.splitlines()
                   if re.match(r"[EWIP]: ", line) and not line.endswith(expected_hint)]
        self.assertEqual(remarks, [], result.stdout)
        with open(path, encoding="utf-8") as file:
            text = file.read()
        with open(os.path.join(self.build_dir, "generated", "Version.h")) as file:
            version = re.search(r'TINDRAVEL_VERSION "([^"]+)"', file.read()).group(1)
        self.assertIn(f'<release version="{version}"', text)

    def test_each_message_language_reaches_menu_and_software_centre(self):
        # A language with a message catalogue also has the menu entry's texts and the whole
        # software-centre description.
        catalogues = os.listdir(self.installed("usr", "share", "tindravel", "translations"))
        languages = sorted(re.fullmatch(r"tindravel_(.+)\.qm", name).group(1)
                           for name in catalogues)
        self.assertIn("de", languages)
        with open(self.installed("usr", "share", "applications",
                                 "org.tindravel.tindravel.desktop"), encoding="utf-8") as file:
            entry = file.read()
        metainfo = ElementTree.parse(
            self.installed("usr", "share", "metainfo", "org.tindravel.tindravel.metainfo.xml"))
        lang = "{http://www.w3.org/XML/1998/namespace}lang"
        paragraphs = metainfo.findall("description/p")
        english = [p for p in paragraphs if lang not in p.attrib]
        self.assertGreater(len(english), 1)
        for language in languages:
            with self.subTest(language=language):
                for key in ("GenericName", "Comment", "Keywords"):
                    self.assertRegex(entry, rf"(?m)^{key}\[{language}\]=\S")
                summaries = [s for s in metainfo.findall("summary") if s.get(lang) == language]
                self.assertEqual(len(summaries), 1)
                translated = [p for p in paragraphs if p.get(lang) == language]
                self.assertEqual(len(translated), len(english))

    def test_man_page_renders_without_warnings(self):
        env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat")
        result = subprocess.run(
            ["man", "--warnings", "-l", self.installed("usr", "share", "man", "man1",
                                                       "tindravel.1.gz")],
            capture_output=True, text=True, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        for words in ("timer=stop", "beep.txt", "setting.ini", "beep_interval", "FILES",
                      "ENVIRONMENT", "XDG_CONFIG_HOME", "EXIT STATUS", "@"):
            with self.subTest(words=words):
                if words == "@":
                    self.assertNotIn("@", result.stdout)  # every placeholder configured
                else:
                    self.assertIn(words, result.stdout)


    def test_man_page_reads_as_written(self):
        # The text a reader sees, not the source: a macro that alternates fonts joins its
        # arguments without spaces, and a font macro's last argument can leave a lone period.
        env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8")
        env.pop("MAN_KEEP_FORMATTING", None)
        result = subprocess.run(
            ["man", "--nh", "--nj", "-l",
             self.installed("usr", "share", "man", "man1", "tindravel.1.gz")],
            capture_output=True, text=True, env=env, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = " ".join(result.stdout.split())
        for phrase in (
                "the words are ignored (all but timer=status, timer=status=json and the "
                "watches) and a new dialog opens and counts down.",
                "the state (running or stopped), the remaining whole seconds and the same as "
                "HH:MM:SS, for example running 192 00:03:12.",
                "for timer=status and timer=status=json, no dialog runs; for timer=watch and "
                "timer=watch=json, the same,",
                "2 timer=status, timer=status=json and the watches: a dialog runs but gave no "
                "answer within a second, connecting included (stopped, say);",
                "{\"text\":\"00:03:12\",\"alt\":\"running\",\"tooltip\":\"Tea\\nTea\\ntime\",",
                "written to standard error as one line that starts with tindravel: followed "
                "by the message.",
                "LC_ALL, LC_MESSAGES, LANG, LANGUAGE",
                "it is ignored under the C (or POSIX) locale",
                "tindravel timer=status | awk '$1 == \"stopped\" { printf \"paused \" } "
                "{ print $3 }'"):
            with self.subTest(phrase=phrase):
                self.assertIn(phrase, text)
        self.assertNotRegex(text, r" [.,;:)]( |$)")  # punctuation cut off from its word


class PerUserSettingsTest(InstalledTestCase):
    def test_settings_are_the_users_own_and_read_back(self):
        before = self.tree(*PROGRAM_DIR)
        self.run_to_end("time=1", "caption=Tea")
        stored = os.path.join(self.home, ".config", "tindravel", "setting.ini")
        with open(stored, "rb") as file:
            self.assertIn(b"title=Tea\r\n", file.read())
        self.assertEqual(os.stat(stored).st_uid, os.geteuid() if not self.as_root else USER_ID)

        # The next start shows the stored title, and the install is as it was.
        dialog = self.start("time=30")
        window = self.wait_window(dialog)
        self.assertEqual(self.title(window), "Tea")
        # Docks match the window to the desktop entry by its class.
        with open(self.installed("usr", "share", "applications",
                                 "org.tindravel.tindravel.desktop")) as file:
            wm_class = re.search(r"(?m)^StartupWMClass=(.*)$", file.read()).group(1)
        classes = self.properties(window, "WM_CLASS").get("WM_CLASS") or ""
        self.assertEqual(classes.split(", ")[-1], f'"{wm_class}"')
        self.run_to_end("timer=end")
        code, _ = self.wait_exit(dialog, timeout=10)
        self.assertEqual(code, 0, self.output_of(dialog))
        self.assertEqual(self.tree(*PROGRAM_DIR), before)
        self.assertEqual(self.output_of(dialog), "")

    def test_administrators_files_are_the_starting_point(self):
        # Written before the user's first run, as an administrator would; a setting.ini left in
        # the program's folder (by an older version run as root) is no one's starting point.
        admin_settings = (b"[window]\r\ntitle=Site default\r\n\r\n"
                          b"[timer]\r\ntime=1\r\n\r\n[site]\r\nowner=IT\r\n\r\n")
        self.write_site_file("setting.ini", admin_settings)
        self.write_site_file("beep.txt", b"440,10\r\n")
        self.remove_packaged_beep_list()

        def leave_settings(folder):
            with open(os.path.join(folder, "setting.ini"), "wb") as file:
                file.write(b"[window]\r\ntitle=Left by root\r\n")

        self.change_program_dir(leave_settings)
        before = self.tree("usr")

        dialog = self.start("message=Tea")
        window = self.wait_window(dialog)
        self.assertEqual(self.title(window), "Site default")
        code, _ = self.wait_exit(dialog, timeout=FIRST_RUN_SECONDS)
        self.assertEqual(code, 0, self.output_of(dialog))
        self.assertEqual(self.output_of(dialog), "")  # the administrators' beep.txt was found

        # The user's new file is the administrator's, whole, with the run's changes.
        lines = self.user_settings().split(b"\r\n")
        for line in (b"title=Site default", b"message=Tea", b"time=1", b"[site]", b"owner=IT"):
            with self.subTest(line=line):
                self.assertIn(line, lines)
        self.assertEqual(lines[:2], [b"[window]", b"title=Site default"])
        with open(os.path.join(self.site, "tindravel", "setting.ini"), "rb") as file:
            self.assertEqual(file.read(), admin_settings)
        self.assertEqual(self.tree("usr"), before)

    def test_failed_first_start_leaves_the_user_on_the_administrators_values(self):
        # A bad colour stops the first start after the window's geometry was read.
        broken = (b"[window]\r\nwidth=400\r\ncolor=reddish\r\ntitle=Site default\r\n\r\n"
                  b"[timer]\r\ntime=1\r\n\r\n[site]\r\nowner=IT\r\n\r\n")
        self.write_site_file("setting.ini", broken)
        dialog = self.start("time=1")
        box = self.wait_window(dialog)
        self.assertIn("'reddish'", self.output_of(dialog))
        self.answer_box(dialog, box)
        window = harness.wait_until(
            lambda: [shown for shown in self.visible_windows(dialog) if shown != box], 5)
        self.assertTrue(window, "no dialog after the error box")
        self.double_click(window[0], 1, 1)
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0, self.output_of(dialog))
        # Nothing of the user's was written, not even the folder.
        self.assertFalse(os.path.exists(os.path.join(self.home, ".config")))

        # Once the administrator has mended the file, the user gets every value of it.
        self.write_site_file("setting.ini", broken.replace(b"reddish", b"clRed"))
        dialog = self.start()
        window = self.wait_window(dialog)
        self.assertEqual(self.title(window), "Site default")
        code, _ = self.wait_exit(dialog, timeout=FIRST_RUN_SECONDS)
        self.assertEqual(code, 0, self.output_of(dialog))
        lines = self.user_settings().split(b"\r\n")
        for line in (b"width=400", b"color=clRed", b"title=Site default", b"time=1", b"owner=IT"):
            with self.subTest(line=line):
                self.assertIn(line, lines)

    def test_users_beep_list_is_used(self):
        # Without the packaged list, only the user's own can make the start-up succeed.
        program_beep = self.remove_packaged_beep_list()
        config_home = self.user_folder("config")
        self.env["XDG_CONFIG_HOME"] = config_home

        failed = self.start("time=1")
        expected = f"{program_beep}: No such file or directory"
        self.assertTrue(harness.wait_until(lambda: expected in self.output_of(failed), 10),
                        self.output_of(failed))

        os.mkdir(os.path.join(config_home, "tindravel"))
        with open(os.path.join(config_home, "tindravel", "beep.txt"), "wb") as file:
            file.write(b"440,10\r\n")
        if self.as_root:
            subprocess.run(["chown", "-R", f"{USER_ID}:{USER_ID}", config_home], check=True)
        failed.kill()
        failed.wait(timeout=5)
        process = self.run_to_end("time=1")
        self.assertEqual(self.output_of(process), "")

    def test_folder_that_cannot_be_made_names_the_cause(self):
        # The user may not write where XDG_CONFIG_HOME points; as root the program runs as
        # nobody, who may not write the test's folders either.
        locked = os.path.join(self.root, "locked")
        os.mkdir(locked, 0o555)
        self.addCleanup(os.chmod, locked, 0o755)
        self.env["XDG_CONFIG_HOME"] = os.path.join(locked, "conf")
        dialog = self.start("time=1")
        path = os.path.join(locked, "conf", "tindravel", "setting.ini")
        expected = f'Cannot create file "{path}": Permission denied'
        shown = harness.wait_until(lambda: expected in self.output_of(dialog), FIRST_RUN_SECONDS)
        self.assertTrue(shown, self.output_of(dialog))
        self.answer_box(dialog, self.wait_window(dialog))
        code, _ = self.wait_exit(dialog, timeout=5)
        self.assertEqual(code, 0)
        self.assertEqual(os.listdir(locked), [])


class OwnerOfTheInstallTest(InstalledTestCase):
    """Root running the packaged program, or whoever owns an install under ~/.local: the
    program's folder is writable to them, and still only their home is written."""

    def test_runs_write_only_under_home(self):
        if not self.as_root:
            subprocess.run(["chmod", "-R", "u+w", self.destdir], check=True)
        home = os.path.join(self.root, "owner-home")
        os.mkdir(home, 0o700)
        runtime_dir = tempfile.mkdtemp(prefix="tindravel-run-")
        self.addCleanup(shutil.rmtree, runtime_dir, ignore_errors=True)
        env = dict(harness.program_env(harness.display(), runtime_dir), HOME=home,
                   XDG_CONFIG_HOME="", XDG_CONFIG_DIRS=self.site)
        before = self.tree("usr")
        folders = set(os.listdir(self.root))

        # The second run reads the first run's file and writes it again.
        for args in (("time=1", "caption=Mine"), ("time=1",)):
            process = harness.ProgramTestCase.start(self, *args, env=env)
            code, _ = self.wait_exit(process, timeout=FIRST_RUN_SECONDS)
            self.assertEqual(code, 0, self.output_of(process))
            self.assertEqual(self.output_of(process), "")
        self.assertEqual(self.tree("usr"), before)
        self.assertEqual(set(os.listdir(self.root)), folders | {"run1.log", "run2.log"})
        with open(os.path.join(home, ".config", "tindravel", "setting.ini"), "rb") as file:
            self.assertIn(b"title=Mine\r\n", file.read())


class LanguageTest(InstalledTestCase):
    """A missing beep.txt in the user's language, in the box and as one line on stderr."""

    def language_env(self, lang):
        env = dict(self.env, LANG=lang)
        for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            env.pop(name, None)
        return env

    def error_of_missing_beep_list(self, lang):
        path = self.remove_packaged_beep_list()
        process = self.start("time=5", env=self.language_env(lang))
        # The start-up error box opens before the dialog is shown, with the program's title.
        box = self.wait_window(process)
        self.assertEqual(self.title(box), "Tindravel")
        return path, self.output_of(process)

    def test_japanese(self):
        path, output = self.error_of_missing_beep_list("ja_JP.UTF-8")
        reason = strerror_in("ja_JP.UTF-8", errno.ENOENT).rstrip(" .\r\n")
        self.assertEqual(output, f"tindravel: ファイル {path} は開けません。 {reason} \n")

    def test_english(self):
        path, output = self.error_of_missing_beep_list("en_US.UTF-8")
        reason = strerror_in("en_US.UTF-8", errno.ENOENT).rstrip(" .\r\n")
        self.assertEqual(output, f"tindravel: Cannot open file {path}: {reason}.\n")

    def test_language_choice_reads_the_variables_as_the_c_library_does(self):
        path = self.remove_packaged_beep_list()
        opening = {
            "de": "Datei {} kann nicht geöffnet werden: ",
            "fr": "Impossible d’ouvrir le fichier {}\u00a0: ",
            "pt_BR": "Não foi possível abrir o arquivo {}: ",
            "en": "Cannot open file {}: ",
        }
        for lang, language, shown in (
                ("de_DE.UTF-8", None, "de"),
                ("de_DE.UTF-8", "fr:de", "fr"),  # LANGUAGE first, in its own order
                ("C", "de", "en"),  # ignored under the C locale
                ("POSIX", "de", "en"),
                ("C.UTF-8", "pt_BR", "pt_BR")):  # but not under C.UTF-8
            with self.subTest(lang=lang, language=language):
                env = self.language_env(lang)
                if language:
                    env["LANGUAGE"] = language
                process = self.start("time=5", env=env)
                try:
                    self.wait_window(process)
                    line = re.escape("tindravel: " + opening[shown].format(path))
                    self.assertRegex(self.output_of(process), rf"^{line}\S.*\.\n$")
                finally:
                    process.kill()
                    process.wait(timeout=5)


class WritableCopyTest(harness.ProgramTestCase):
    """A copy in a folder the user owns keeps both files beside itself, as always."""

    def test_settings_stay_beside_the_program(self):
        home = os.path.join(self.root, "home")
        os.mkdir(home)
        self.env.update({"HOME": home})
        self.env.pop("XDG_CONFIG_HOME", None)
        process = self.start("time=1", "caption=Tea")
        code, _ = self.wait_exit(process, timeout=FIRST_RUN_SECONDS)
        self.assertEqual(code, 0, self.output_of(process))
        self.assertIn(b"title=Tea\r\n", self.read_settings())
        self.assertEqual(os.listdir(home), [])


if __name__ == "__main__":
    unittest.main()
