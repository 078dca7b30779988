"""The dialog as a screen reader meets it over AT-SPI: a dialog under its title, an image named
for its icon, and labels whose text can be read and whose changes come as text changes.

The module's session bus gets the accessibility bus of at-spi2-core: at-spi-bus-launcher, which
starts the accessibility bus and on it, when first asked, the registry (at-spi2-registryd) that
screen readers ask for applications. All three run in one process group that the module stops.
What a screen reader sees is read by atspi_probe.py with pyatspi."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# python3-pyatspi belongs to the distribution's Python, which may not be the one running this.
PROBE_PYTHON = "/usr/bin/python3"
PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")
TIME_TEXT = re.compile(r"^\d\d:\d\d:\d\d$")

_accessibility_bus = None


class AccessibilityBus:
    """at-spi-bus-launcher on the module's session bus, with a home and runtime folder of its
    own and no display (so it marks no X root window): programs find the bus through the
    session bus's org.a11y.Bus."""

    def __init__(self, session_bus_address):
        for tool in (BUS_LAUNCHER, PROBE_PYTHON):
            if not os.path.exists(tool):
                raise RuntimeError(f"{tool} is missing (scripts/install-deps.sh installs it)")
        self.home = tempfile.mkdtemp(prefix="tindravel-atspi-")
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_RUNTIME_DIR": runtime, "GSETTINGS_BACKEND": "memory",
               "DBUS_SESSION_BUS_ADDRESS": session_bus_address}
        self.process = subprocess.Popen(
            [BUS_LAUNCHER, "--launch-immediately", "--a11y=1"], env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        if not harness.wait_until(lambda: self.process.poll() is not None or
                                  self.address(session_bus_address), 15) \
                or self.process.poll() is not None:
            code = self.process.poll()
            self.stop()
            raise RuntimeError(f"at-spi-bus-launcher did not answer (exit code {code})")

    @staticmethod
    def address(session_bus_address):
        """The accessibility bus's address as org.a11y.Bus gives it, or None."""
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=session_bus_address),
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 else None

    def stop(self):
        # The launcher's group holds the accessibility bus and the registry it activated.
        harness.stop_process_group(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


def setUpModule():
    global _accessibility_bus
    harness.setUpModule()
    try:
        _accessibility_bus = AccessibilityBus(harness.session_bus_address())
    except Exception:
        harness.tearDownModule()
        raise


def tearDownModule():
    global _accessibility_bus
    try:
        if _accessibility_bus is not None:
            _accessibility_bus.stop()
            _accessibility_bus = None
    finally:
        harness.tearDownModule()


class ScreenReaderTest(harness.ProgramTestCase):
    def make_env(self):
        # The bridge on even though nobody asked for a screen reader; a bus named outright
        # would win over the module's.
        env = super().make_env()
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.pop("AT_SPI_BUS_ADDRESS", None)
        return env

    def probe(self, process, mode, seconds=None):
        """What atspi_probe.py reads of the process in that mode, decoded from its JSON."""
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=harness.session_bus_address())
        for name in ("AT_SPI_BUS_ADDRESS", "DISPLAY"):
            env.pop(name, None)
        command = [PROBE_PYTHON, PROBE, mode, str(process.pid)]
        if seconds is not None:
            command.append(str(seconds))
        result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=(seconds or 0) + 30)
        self.assertEqual(result.returncode, 0, f"{mode}: {result.stderr}")
        return json.loads(result.stdout)

    def start_reader_dialog(self):
        dialog = self.start("time=60", "message=Tea<br>time", "caption=Kitchen", "icon=2")
        self.wait_window(dialog)
        return dialog

    def test_window_reads_as_a_dialog_with_an_image_and_text(self):
        dialog = self.start_reader_dialog()
        application = self.probe(dialog, "tree")
        self.assertEqual(application["name"], "tindravel")
        self.assertEqual(len(application["children"]), 1, application)
        window = application["children"][0]
        self.assertIn(window["role"], ("dialog", "frame"))
        self.assertEqual(window["name"], "Kitchen")

        parts = {part["role"]: [] for part in window["children"]}
        for part in window["children"]:
            parts[part["role"]].append(part)
        self.assertEqual(sorted(parts), ["image", "label"], window["children"])
        (image,) = parts["image"]
        self.assertEqual(image["name"], "question")
        texts = sorted(label["text"] for label in parts["label"])
        self.assertEqual(len(texts), 2, parts["label"])
        message, time_text = texts[1], texts[0]
        self.assertEqual(message, "Tea time")
        self.assertRegex(time_text, TIME_TEXT)
        for label in parts["label"]:
            self.assertEqual(label["name"], label["text"])

    def test_time_changes_come_as_text_changes(self):
        dialog = self.start_reader_dialog()
        events = self.probe(dialog, "events", seconds=4)
        self.assertTrue(all(event["role"] == "label" for event in events), events)
        changes = [(event["type"].rsplit(":", 1)[1], event["text"]) for event in events
                   if event["type"].startswith("object:text-changed:")]
        inserted = [text for kind, text in changes if kind == "insert"]
        self.assertGreaterEqual(len(inserted), 2, events)
        # Each new time replaces the whole time before it.
        last_inserted = None
        for kind, text in changes:
            self.assertRegex(text, TIME_TEXT)
            if kind == "delete" and last_inserted is not None:
                self.assertEqual(text, last_inserted, events)
            if kind == "insert":
                last_inserted = text


if __name__ == "__main__":
    unittest.main()
