"""The Debian package as a distribution user gets it: made by cpack, checked by lintian,
installed with apt-get, started by an ordinary user, and removed without leftovers."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

USER_ID = 65534  # nobody
APT_LOCK_WAIT = ["-o", "DPkg::Lock::Timeout=300"]
_package = None
_folder = None


def setUpModule():
    global _package, _folder
    build_dir = os.environ.get("TINDRAVEL_BUILD_DIR")
    if not build_dir:
        raise unittest.SkipTest("TINDRAVEL_BUILD_DIR is not set")
    _folder = tempfile.mkdtemp(prefix="tindravel-package-")
    subprocess.run(["cpack", "-G", "DEB", "--config",
                    os.path.join(build_dir, "CPackConfig.cmake"), "-B", _folder],
                   check=True, stdout=subprocess.DEVNULL)
    packages = glob.glob(os.path.join(_folder, "tindravel_*.deb"))
    if len(packages) != 1:
        raise RuntimeError(f"cpack made {packages}")
    _package = packages[0]
    harness.setUpModule()


def field(name):
    return subprocess.run(["dpkg-deb", "--field", _package, name], capture_output=True,
                          text=True, check=True).stdout.strip()


class PackageTest(unittest.TestCase):
    def test_lintian_finds_no_errors(self):
        result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0",
                                 _package], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^E: ")

    def test_lintian_pedantic_says_nothing(self):
        # Every tag, pedantic and informational ones too; the few notes that hold no fault are
        # overridden in the package with their reasons, and an override that no longer matches
        # is reported as well.
        result = subprocess.run(["lintian", "--pedantic", "-I", "--tag-display-limit", "0",
                                 _package], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""), result.stderr)

    def test_binaries_are_hardened_and_stripped(self):
        unpacked = tempfile.mkdtemp(prefix="tindravel-unpacked-")
        self.addCleanup(shutil.rmtree, unpacked, ignore_errors=True)
        subprocess.run(["dpkg-deb", "--extract", _package, unpacked], check=True)
        folder = os.path.join(unpacked, "usr", "libexec", "tindravel")
        for name, kind in (("tindravel", "Position-Independent Executable"),
                           ("tindravel-dialog.so", "Shared object")):
            with self.subTest(name=name):
                path = os.path.join(folder, name)
                report = subprocess.run(["readelf", "--wide", "--file-header",
                                         "--section-headers", "--program-headers",
                                         "--dynamic", "--dyn-syms", path],
                                        capture_output=True, text=True, check=True).stdout
                self.assertIn(f"DYN ({kind} file)", report)
                self.assertIn("GNU_RELRO", report)
                self.assertRegex(report, r"\(FLAGS\)\s+BIND_NOW")
                self.assertIn("__stack_chk_fail", report)
                for section in (".comment", ".symtab", ".debug_info"):
                    self.assertNotRegex(report, rf"\] {re.escape(section)}\s")

    def test_version_and_dependencies(self):
        build_dir = os.environ["TINDRAVEL_BUILD_DIR"]
        with open(os.path.join(build_dir, "generated", "Version.h")) as file:
            version = re.search(r'TINDRAVEL_VERSION "([^"]+)"', file.read()).group(1)
        self.assertEqual(field("Version"), version)
        self.assertRegex(os.path.basename(_package), rf"^tindravel_{re.escape(version)}_")
        depends = field("Depends")
        # The X11 platform plugin is loaded at run time, out of dpkg-shlibdeps' sight.
        names = {re.match(r"[^\s(]+", entry.strip()).group(0) for entry in depends.split(",")}
        for package in ("libqt6widgets6", "libqt6core6", "libasound2", "libc6",
                        "qt6-qpa-plugins"):
            with self.subTest(package=package):
                self.assertIn(package, names)

    def test_installs_starts_for_a_user_and_removes_cleanly(self):
        if os.geteuid() != 0:
            self.skipTest("installing a package needs root")
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        # As a minimal system gets it: what Depends names must be enough to start.
        subprocess.run(["apt-get", *APT_LOCK_WAIT, "install", "-y", "-q",
                        "--no-install-recommends", _package],
                       check=True, env=env, stdout=subprocess.DEVNULL)
        installed = True
        try:
            self.assertTrue(os.path.isfile("/usr/libexec/tindravel/tindravel"))
            self.assertEqual(self.run_as_user("time=1"), 0)
            self.assertTrue(os.path.isfile(os.path.join(
                self.home, ".config", "tindravel", "setting.ini")))
            self.assertFalse(os.path.exists("/usr/libexec/tindravel/setting.ini"))
            subprocess.run(["apt-get", *APT_LOCK_WAIT, "remove", "-y", "-q", "tindravel"],
                           check=True, env=env, stdout=subprocess.DEVNULL)
            installed = False
        finally:
            if installed:
                subprocess.run(["apt-get", *APT_LOCK_WAIT, "remove", "-y", "-q", "tindravel"],
                               env=env, stdout=subprocess.DEVNULL)
        for path in ("/usr/bin/tindravel", "/usr/libexec/tindravel",
                     "/usr/share/tindravel", "/usr/share/applications/org.tindravel.tindravel.desktop"):
            with self.subTest(path=path):
                self.assertFalse(os.path.lexists(path))

    def run_as_user(self, *args):
        root = tempfile.mkdtemp(prefix="tindravel-user-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        os.chmod(root, 0o755)
        self.home = os.path.join(root, "home")
        runtime = os.path.join(root, "run")
        for folder in (self.home, runtime):
            os.mkdir(folder, 0o700)
            os.chown(folder, USER_ID, USER_ID)
        env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "DISPLAY": harness.display(),
               "DBUS_SESSION_BUS_ADDRESS": harness.session_bus_address(),
               "XDG_RUNTIME_DIR": runtime, "ALSA_CONFIG_PATH": "/dev/null", "LANG": "C.UTF-8"}
        result = subprocess.run(
            ["setpriv", f"--reuid={USER_ID}", f"--regid={USER_ID}", "--clear-groups", "--",
             "tindravel", *args], env=env, capture_output=True, text=True, timeout=20,
            stdin=subprocess.DEVNULL)
        self.assertEqual(result.stderr, "")
        return result.returncode


def tearDownModule():
    harness.tearDownModule()
    if _folder:
        shutil.rmtree(_folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
